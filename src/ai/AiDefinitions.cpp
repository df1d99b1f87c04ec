/*
 * Reads the editor's definitions text into an AiDefinitions. parseAiDefinitions takes the AI names
 * from the "AI-Names" section through the ini parser, then splits the raw text into lines and
 * hands them to four section readers in a fixed order: Vars, Items, Waits, Rates. Each reader
 * splits a key=value line into key, comment and template with splitLine, strips an optional H or O
 * style prefix from the key, and writes the text into the Human form, the Orc form or both of one
 * record. The find methods later look those records up by number.
 */
#include "ai/AiDefinitions.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Ini.h"
#include "base/IntFormat.h"
#include "base/Text.h"

#include <cctype>

namespace quarvane::ai {

namespace {

// The text of every content error; the offending line is appended as written.
constexpr std::string_view kInvalidLine = "Invalid line in \"AIEd.ini\": ";
constexpr std::string_view kDefaultKey = "def";
// Item numbers from 0 to 255 are accepted, the range of one byte.
constexpr std::size_t kMaxItem = 255;

// The key=value lines of one section, in file order, as written.
std::vector<std::string> sectionLines(const std::vector<std::string>& lines, std::string_view section)
{
    std::vector<std::string> result;
    // A bracketed line switches sections; its trimmed name is compared ignoring case, so "[ vars
    // ]" matches "Vars". A section written twice contributes the lines of both, in file order, and
    // lines starting with ';' are skipped.
    bool inside = false;
    for (const std::string& raw : lines) {
        const std::string_view line = trim(raw);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            inside = iequals(trim(line.substr(1, line.size() - 2)), section);
            continue;
        }
        if (inside && !line.empty() && line.front() != ';')
            result.emplace_back(line);
    }
    return result;
}

// One line taken apart: the key comes before the first '=', and the value is split at its first
// '|' into the comment before it and the template after it; templ stays empty when there is no
// '|'.
struct Parsed {
    std::string line;
    std::string key;
    std::string comment, templ;
};

Parsed splitLine(const std::string& line)
{
    Parsed p;
    p.line = line;
    const std::size_t eq = line.find('=');
    const std::string_view key = trim(std::string_view(line).substr(0, eq));
    const std::string_view value = eq == std::string::npos ? std::string_view() : trim(std::string_view(line).substr(eq + 1));
    // Both key and value must be non-empty after trimming, which lets later readers take
    // key.front(); a line without '=' fails here too. Example: "H5.2 = Attack | #x" gives key
    // "H5.2", comment "Attack" and templ "#x".
    if (key.empty() || value.empty())
        throw Error(std::string(kInvalidLine) + line);
    p.key = std::string(key);
    const std::size_t bar = value.find('|');
    p.comment = std::string(trim(value.substr(0, bar)));
    if (bar != std::string_view::npos)
        p.templ = std::string(trim(value.substr(bar + 1)));
    return p;
}

enum class Forms { Both, Human, Orc };

// A leading H or O, in either case, selects a single style and is removed; any other first
// character keeps the whole key and both styles. Example: "o12" gives Orc and the key "12".
Forms takePrefix(std::string& key)
{
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key.front())));
    if (c == 'H' || c == 'O') {
        key.erase(0, 1);
        return c == 'H' ? Forms::Human : Forms::Orc;
    }
    return Forms::Both;
}

void setForms(StyledText& target, Forms forms, const std::string& text)
{
    if (forms != Forms::Orc)
        target.human = text;
    if (forms != Forms::Human)
        target.orc = text;
}

void readVars(const std::vector<std::string>& lines, AiDefinitions& defs)
{
    for (const std::string& line : sectionLines(lines, "Vars")) {
        Parsed p = splitLine(line);
        // The "def" key fills both styles of the fallback record that findVar's callers use when
        // no record matches.
        if (iequals(p.key, kDefaultKey)) {
            setForms(defs.defaultVar.templ, Forms::Both, p.templ);
            setForms(defs.defaultVar.comment, Forms::Both, p.comment);
            continue;
        }
        const Forms forms = takePrefix(p.key);
        // Keys are "variable" or "variable.value"; without a dot the record applies to any value
        // of that variable. Example: "O7.3" gives Orc, variable 7, value 3.
        const std::size_t dot = p.key.find('.');
        const int variable = toInt(p.key.substr(0, dot));
        std::optional<int> value;
        if (dot != std::string::npos)
            value = toInt(p.key.substr(dot + 1));
        VarRecord* record = nullptr;
        // Lines naming the same (variable, value) share one record, so an H line and an O line for
        // one key fill its two styles, and a repeated line overwrites the earlier text.
        for (VarRecord& r : defs.vars)
            if (r.variable == variable && r.value == value)
                record = &r;
        if (!record) {
            defs.vars.push_back({variable, value, {}, {}});
            // The pointer into the vector stays valid because nothing else is pushed before it is
            // used.
            record = &defs.vars.back();
        }
        setForms(record->templ, forms, p.templ);
        setForms(record->comment, forms, p.comment);
    }
}

void readItems(const std::vector<std::string>& lines, AiDefinitions& defs)
{
    for (const std::string& line : sectionLines(lines, "Items")) {
        Parsed p = splitLine(line);
        const Forms forms = takePrefix(p.key);
        // Catches a key that was only a prefix letter, such as "H=...".
        if (p.key.empty())
            throw Error(std::string(kInvalidLine) + line);
        const int item = toInt(p.key);
        if (item < 0 || static_cast<std::size_t>(item) > kMaxItem)
            throw Error(std::string(kInvalidLine) + line);
        ItemRecord* record = nullptr;
        for (ItemRecord& r : defs.items)
            if (r.item == item)
                record = &r;
        if (!record) {
            defs.items.push_back({item, {}, {}});
            record = &defs.items.back();
        }
        // For items the template part is the source form, as read by itemSourceText, and the
        // comment part is the description.
        setForms(record->form, forms, p.templ);
        setForms(record->description, forms, p.comment);
    }
}

void readWaits(const std::vector<std::string>& lines, AiDefinitions& defs)
{
    for (const std::string& line : sectionLines(lines, "Waits")) {
        Parsed p = splitLine(line);
        Forms forms = Forms::Both;
        // "def" has no prefix letter, so it is tested first; a key such as "Hdef" is stripped to
        // "def" and then sets only the Human form of the default wait.
        if (!iequals(p.key, kDefaultKey))
            forms = takePrefix(p.key);
        if (iequals(p.key, kDefaultKey)) {
            setForms(defs.defaultWait.templ, forms, p.templ);
            setForms(defs.defaultWait.comment, forms, p.comment);
            continue;
        }
        if (p.key.empty())
            throw Error(std::string(kInvalidLine) + line);
        const int type = toInt(p.key);
        WaitRecord* record = nullptr;
        for (WaitRecord& r : defs.waits)
            if (r.type == type)
                record = &r;
        if (!record) {
            defs.waits.push_back({type, {}, {}});
            record = &defs.waits.back();
        }
        setForms(record->templ, forms, p.templ);
        setForms(record->comment, forms, p.comment);
    }
}

void readRates(const std::vector<std::string>& lines, AiDefinitions& defs)
{
    for (const std::string& line : sectionLines(lines, "Rates")) {
        const Parsed p = splitLine(line);
        // The key is an index into the rate table; rates have no styles, and a later line for the
        // same index replaces the earlier one entirely.
        const int rate = toInt(p.key);
        if (rate < 0 || rate >= kRateCount)
            throw Error(std::string(kInvalidLine) + line);
        defs.rates[static_cast<std::size_t>(rate)] = {p.templ, p.comment};
    }
}

} // namespace

const VarRecord* AiDefinitions::findVar(int variable, int value) const
{
    // An exact (variable, value) match returns at once; otherwise the any-value record of the
    // variable is kept. readVars never creates duplicate records, so at most one of each exists.
    const VarRecord* any = nullptr;
    for (const VarRecord& r : vars) {
        if (r.variable != variable)
            continue;
        if (r.value == value)
            return &r;
        if (!r.value)
            any = &r;
    }
    return any;
}

const ItemRecord* AiDefinitions::findItem(int item) const
{
    for (const ItemRecord& r : items)
        if (r.item == item)
            return &r;
    return nullptr;
}

const WaitRecord* AiDefinitions::findWait(int type) const
{
    for (const WaitRecord& r : waits)
        if (r.type == type)
            return &r;
    return nullptr;
}

LoadedDefinitions parseAiDefinitions(std::string_view text)
{
    LoadedDefinitions result;
    AiDefinitions& defs = result.defs;
    const IniFile ini = IniFile::parse(text);
    for (int i = 0; i < kAiSlots; ++i) {
        // Keys are '$' and two uppercase hex digits, so slot 10 is "$0A". A value "A : B" gives
        // "A" for the first style and "B" for the second; without a colon both get the whole
        // value.
        const auto value = ini.value("AI-Names", formatIntegers("$%.2X", {i}));
        auto& names = defs.names[static_cast<std::size_t>(i)];
        if (!value) {
            names = {std::string(kMissingName), std::string(kMissingName)};
            continue;
        }
        const std::size_t colon = value->find(':');
        names[0] = std::string(trim(std::string_view(*value).substr(0, colon)));
        names[1] = colon == std::string::npos ? names[0] : std::string(trim(std::string_view(*value).substr(colon + 1)));
    }
    const std::vector<std::string> lines = splitLines(text);
    // The first Error stops reading: sections after the failing one stay empty and only its
    // message is kept, while the names and earlier sections stay usable.
    try {
        readVars(lines, defs);
        readItems(lines, defs);
        readWaits(lines, defs);
        readRates(lines, defs);
    } catch (const Error& e) {
        result.error = e.what();
    }
    return result;
}

LoadedDefinitions loadAiDefinitions(const std::string& path)
{
    // The read is capped at kMaxIniFileSize bytes.
    const std::vector<std::uint8_t> bytes = readWholeFile(path, kMaxIniFileSize);
    return parseAiDefinitions(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string itemSourceText(std::string_view form)
{
    static constexpr std::array<std::string_view, 3> kKinds = {"build ", "upgrd ", "learn "};
    // Example: "1abc" becomes "upgrd abc". A form without a kind digit, or with a digit above 2,
    // counts as build and is kept whole, so "3abc" becomes "build 3abc".
    if (!form.empty() && form.front() >= '0' && form.front() <= '2')
        return std::string(kKinds[static_cast<std::size_t>(form.front() - '0')]) + std::string(form.substr(1));
    return std::string(kKinds[0]) + std::string(form);
}

} // namespace quarvane::ai
