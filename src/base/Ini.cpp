/*
 * Parses ini text into a leading block and a list of sections, each a vector of lines that keep
 * their exact text plus, for key=value lines, the offsets of the trimmed key and value inside that
 * text. Lookups walk these lines case-insensitively. Writes either rebuild one line around its
 * value or insert a new line, so toString() gives back every other line exactly as it was read.
 * load() and save() wrap parse() and toString() around readWholeFile and writeWholeFile. The byte
 * order mark and the line ending found while parsing are written back on save.
 */
#include "base/Ini.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <cerrno>

namespace quarvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlankLine(std::string_view line)
{
    return trim(line).empty();
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool isCommentStart(char c)
{
    return c == ';' || c == '#';
}

// The section name of a header line ("[name]", blanks allowed around the
// line and the name), or nothing for any other line.
std::optional<std::string_view> headerName(std::string_view line)
{
    const std::string_view t = trim(line);
    // "[]" passes this test and yields an empty section name.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return std::nullopt;
    return trim(t.substr(1, t.size() - 2));
}

void checkWritable(std::string_view section, std::string_view key, std::string_view value)
{
    // Each refused form would read back differently. Blanks around a name or key are trimmed away
    // when read, a line break splits the line, a "=" in a key moves the split, and a key starting
    // with ";", "#" or "[" can read as a comment or a header.
    if (section.empty() || trim(section) != section || hasLineBreak(section) || section.find(']') != std::string_view::npos)
        throw Error(format("\"%.*s\" cannot be written as an ini section name", static_cast<int>(section.size()),
            section.data()));
    if (key.empty() || trim(key) != key || hasLineBreak(key) || key.find('=') != std::string_view::npos
        || isCommentStart(key.front()) || key.front() == '[')
        throw Error(format("\"%.*s\" cannot be written as an ini key", static_cast<int>(key.size()), key.data()));
    if (hasLineBreak(value))
        throw Error(format("The value of \"%.*s\" cannot be written to an ini file: it holds a line break",
            static_cast<int>(key.size()), key.data()));
}

} // namespace

// Blank lines, comments and headers are checked before "=", so "; a=b" stays a comment. Offsets
// are stored rather than views, so a Line stays valid when it is copied or moved. For " size = 12
// " the key lies at 1 (length 4) and the value at 8 (length 2).
IniFile::Line IniFile::parseLine(std::string text)
{
    Line line;
    line.text = std::move(text);
    const std::string_view t = line.text;
    const std::string_view trimmed = trim(t);
    if (trimmed.empty() || isCommentStart(trimmed.front()) || headerName(t))
        return line;
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return line;
    const std::string_view key = trim(t.substr(0, eq));
    if (key.empty())
        return line;
    const std::string_view value = trim(t.substr(eq + 1));
    line.isPair = true;
    line.keyBegin = static_cast<std::size_t>(key.data() - t.data());
    line.keyLength = key.size();
    // An empty value is placed right after the "=", which is where writeString splices a new value
    // in.
    line.valueBegin = value.empty() ? eq + 1 : static_cast<std::size_t>(value.data() - t.data());
    line.valueLength = value.size();
    return line;
}

IniFile IniFile::parse(std::string_view text)
{
    IniFile ini;
    // The mark is taken off before parsing and remembered, so it does not end up in the first key
    // or header.
    if (startsWith(text, kByteOrderMark)) {
        ini.mByteOrderMark = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t firstBreak = text.find('\n');
    // Only the first line break decides the ending that toString() writes after every line.
    if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r')
        ini.mLineEnd = "\r\n";

    for (std::string& raw : splitLines(text)) {
        // A header line opens a new Section and is kept as that section's first line. A repeated
        // name still makes a second Section, which lookups never reach.
        if (const auto name = headerName(raw)) {
            Section section;
            section.name = std::string(*name);
            section.lines.push_back(parseLine(std::move(raw)));
            ini.mSections.push_back(std::move(section));
        } else if (ini.mSections.empty()) {
            ini.mLeading.push_back(parseLine(std::move(raw)));
        } else {
            ini.mSections.back().lines.push_back(parseLine(std::move(raw)));
        }
    }
    return ini;
}

// Only a missing file (ENOENT) is treated as an empty ini. A file that is too large, unreadable or
// not a regular file still throws.
IniFile IniFile::load(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readWholeFile(path, kMaxIniFileSize);
    } catch (const SystemError& e) {
        if (e.code() == ENOENT)
            return IniFile();
        throw;
    }
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

const IniFile::Section* IniFile::findSection(std::string_view name) const
{
    // The match is case-insensitive and the first one wins, as value() promises.
    for (const Section& section : mSections)
        if (iequals(section.name, name))
            return &section;
    return nullptr;
}

IniFile::Section* IniFile::findSection(std::string_view name)
{
    for (Section& section : mSections)
        if (iequals(section.name, name))
            return &section;
    return nullptr;
}

const IniFile::Line* IniFile::findKey(const Section& section, std::string_view key)
{
    // The header line is never a pair, so only key lines can match.
    for (const Line& line : section.lines)
        if (line.isPair && iequals(line.key(), key))
            return &line;
    return nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const Line* line = findKey(*s, key);
    if (!line)
        return std::nullopt;
    return std::string(line->pairValue());
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    if (auto v = value(section, key))
        return std::move(*v);
    return std::string(fallback);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    const auto v = value(section, key);
    if (!v)
        return fallback;
    // A nonzero integer gives true, for example "2". Text such as "yes" is no integer and gives
    // fallback.
    const auto number = parseInteger(*v);
    return number ? *number != 0 : fallback;
}

int IniFile::readInt(std::string_view section, std::string_view key, int fallback) const
{
    const auto v = value(section, key);
    if (!v)
        return fallback;
    return parseInt(*v).value_or(fallback);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // The check comes before any change, so a refused write leaves the ini untouched.
    checkWritable(section, key, value);
    const std::string_view newValue = trim(value);

    Section* s = findSection(section);
    if (!s) {
        // Keep a blank line between the last section and the new one.
        std::vector<Line>& last = mSections.empty() ? mLeading : mSections.back().lines;
        // No blank line is added when the previous block is empty or already ends in one.
        if (!last.empty() && !isBlankLine(last.back().text))
            last.push_back(Line{});
        Section added;
        added.name = std::string(section);
        added.lines.push_back(parseLine("[" + added.name + "]"));
        mSections.push_back(std::move(added));
        // The pointer is taken after push_back, so reallocation cannot leave it dangling.
        s = &mSections.back();
    }

    for (Line& line : s->lines) {
        if (line.isPair && iequals(line.key(), key)) {
            // Only the value span is replaced, so the key's spelling, the blanks around "=" and
            // any trailing text stay. "Size = 12  " set to "7" becomes "Size = 7  ". The line is
            // then reparsed so its offsets match the new text.
            line = parseLine(line.text.substr(0, line.valueBegin) + std::string(newValue)
                + line.text.substr(line.valueBegin + line.valueLength));
            return;
        }
    }

    // After the section's last non-blank line, so that the blank lines that
    // part it from the next section stay where they are.
    std::size_t at = s->lines.size();
    // Stopping at index 1 keeps the header first. For [header, "a=1", "", ""] this stops at 2, so
    // the new key follows "a=1".
    while (at > 1 && isBlankLine(s->lines[at - 1].text))
        --at;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at),
        parseLine(std::string(key) + "=" + std::string(newValue)));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::writeInt(std::string_view section, std::string_view key, std::int64_t value)
{
    // Any int64 is written in decimal, but readInt only reads values that fit an int back.
    writeString(section, key, format("%lld", static_cast<long long>(value)));
}

std::vector<std::string> IniFile::sectionNames() const
{
    std::vector<std::string> names;
    for (const Section& section : mSections)
        names.push_back(section.name);
    return names;
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> result;
    if (const Section* s = findSection(section))
        for (const Line& line : s->lines)
            if (line.isPair)
                result.emplace_back(line.key());
    return result;
}

std::string IniFile::toString() const
{
    std::string text;
    if (mByteOrderMark)
        text += kByteOrderMark;
    // Every line, the last one included, gets mLineEnd, so a saved file always ends in a line
    // break.
    const auto put = [&](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            text += line.text;
            text += mLineEnd;
        }
    };
    put(mLeading);
    for (const Section& section : mSections)
        put(section.lines);
    return text;
}

void IniFile::save(const std::string& path) const
{
    const std::string text = toString();
    writeWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace quarvane
