// Any bytes as an ini file: the text written again reads back the same
// sections, keys and values (a line's trailing blanks, a stray carriage
// return among them, are no data); setting a key keeps the file readable; and
// the same ini read as the unit-script editor's Ed278.ini and as the AI
// editor's AIEd.ini ends in a value or an Error.
#include "FuzzTarget.h"
#include "ai/AiDefinitions.h"
#include "base/Error.h"
#include "base/Ini.h"
#include "unitscript/Config.h"

#include <string_view>

using namespace quarvane;

namespace {

// Every section's keys and values as a lookup sees them.
std::vector<std::string> content(const IniFile& ini)
{
    std::vector<std::string> items;
    for (const std::string& section : ini.sectionNames()) {
        items.push_back("[" + section + "]");
        for (const std::string& key : ini.keys(section))
            items.push_back(key + "=" + ini.value(section, key).value_or("<missing>"));
    }
    return items;
}

} // namespace

QUARVANE_FUZZ_TARGET(ini)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    IniFile ini = IniFile::parse(text);
    fuzz::require(content(IniFile::parse(ini.toString())) == content(ini), "a written ini reads back the same values");

    const auto sections = ini.sectionNames();
    for (const std::string& section : sections) {
        for (const std::string& key : ini.keys(section)) {
            ini.readInt(section, key, 0);
            ini.readBool(section, key, false);
        }
    }
    const std::string section = sections.empty() ? std::string("Other") : sections.back();
    try {
        ini.writeInt(section, "GlobalSize", 42);
        fuzz::require(IniFile::parse(ini.toString()).readInt(section, "GlobalSize", 0) == 42,
            "a key that was set reads back");
    } catch (const Error&) {
    }

    try {
        unitscript::readConfig(ini);
    } catch (const Error&) {
    }
    ai::parseAiDefinitions(text);
}
