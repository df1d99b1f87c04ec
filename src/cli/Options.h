// How a sub-command declares its options. The command files see only this
// header; the command-line library (CLI11, header-only and heavy: every
// file that includes it compiles its whole parser again) stays in
// Options.cpp and Cli.cpp.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace quarvane::cli {

// One declared option; its methods chain as the library's do.
class OptionRef {
public:
    explicit OptionRef(CLI::Option* option) : mOption(option) {}
    // The option must be given.
    OptionRef required();
    // The option cannot be given together with other.
    OptionRef excludes(OptionRef other);
    OptionRef excludes(const std::string& otherName);
    // The option can only be given together with other.
    OptionRef needs(OptionRef other);
    OptionRef needs(const std::string& otherName);

private:
    CLI::Option* mOption;
};

// An option with a value ("-o,--output"), or a positional one ("N"), read
// as text into into; a list option collects every value given.
OptionRef option(CLI::App& app, const std::string& name, std::string& into, const std::string& description);
OptionRef option(CLI::App& app, const std::string& name, std::vector<std::string>& into,
    const std::string& description);
// A flag: into becomes true when it is given.
OptionRef flag(CLI::App& app, const std::string& name, bool& into, const std::string& description);
// An option declared before, by its name ("N").
OptionRef declaredOption(CLI::App& app, const std::string& name);

} // namespace quarvane::cli
