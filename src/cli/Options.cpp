/*
 * Wraps CLI11 so commands declare their arguments through option and flag, which bind a CLI::App
 * entry to a caller's variable and return an OptionRef around the created CLI::Option. OptionRef's
 * required, excludes and needs forward to that option and return a copy holding the same pointer,
 * so constraints can be chained.
 */
#include "cli/Options.h"

#include <CLI/CLI.hpp>

namespace quarvane::cli {

OptionRef OptionRef::required()
{
    mOption->required();
    // The copy refers to the same CLI::Option, so chained calls all act on one option.
    return *this;
}

OptionRef OptionRef::excludes(OptionRef other)
{
    mOption->excludes(other.mOption);
    return *this;
}

OptionRef OptionRef::excludes(const std::string& otherName)
{
    mOption->excludes(otherName);
    return *this;
}

OptionRef OptionRef::needs(OptionRef other)
{
    mOption->needs(other.mOption);
    return *this;
}

OptionRef OptionRef::needs(const std::string& otherName)
{
    mOption->needs(otherName);
    return *this;
}

OptionRef option(CLI::App& app, const std::string& name, std::string& into, const std::string& description)
{
    // CLI11 stores into the bound string when the command line is parsed, so into must outlive
    // parsing.
    return OptionRef(app.add_option(name, into, description));
}

OptionRef option(CLI::App& app, const std::string& name, std::vector<std::string>& into,
    const std::string& description)
{
    return OptionRef(app.add_option(name, into, description));
}

OptionRef flag(CLI::App& app, const std::string& name, bool& into, const std::string& description)
{
    return OptionRef(app.add_flag(name, into, description));
}

OptionRef declaredOption(CLI::App& app, const std::string& name)
{
    // Looks up an option already added to app; CLI11's get_option throws OptionNotFound when the
    // name is unknown.
    return OptionRef(app.get_option(name));
}

} // namespace quarvane::cli
