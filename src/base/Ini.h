// Ini files: named sections of key=value lines, as the program's settings
// ("Quarvane.ini") and the editors' definition files use them.
//
// Sections and keys are looked up case-insensitively, but their text is kept
// exactly as written, and every line that is not a key=value pair (comments,
// blank lines, stray text) stays in its place when the file is saved again.
// Values are read and written as text; booleans as 1 and 0, integers in
// decimal (reading also accepts a "$"-prefixed hexadecimal value).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

// The largest ini-style file read: far more than any settings file,
// definitions file or layout file holds.
constexpr std::uint64_t kMaxIniFileSize = 16u << 20;

class IniFile {
public:
    // An empty ini.
    IniFile() = default;

    // Parses ini text. Never fails: lines that are neither a section header
    // ("[name]") nor a key=value pair are kept as they are and otherwise
    // ignored. Key=value lines before the first section belong to no section
    // and cannot be looked up.
    static IniFile parse(std::string_view text);

    // Loads the ini at path. A file that does not exist gives an empty ini;
    // any other failure throws SystemError with the system's text.
    static IniFile load(const std::string& path);

    // The value of key in section, or nothing when either is missing. When a
    // section or key occurs twice, the first one counts.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool contains(std::string_view section, std::string_view key) const { return value(section, key).has_value(); }

    // The value, or fallback when the key is missing. An empty value is a
    // value, not a missing key.
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Any integer value other than 0 is true; anything that is not an
    // integer gives fallback.
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;
    // A decimal or "$"-hexadecimal integer; anything else, or a value outside
    // the range of int, gives fallback.
    int readInt(std::string_view section, std::string_view key, int fallback) const;

    // Sets key in section. An existing key keeps its spelling and place; a new
    // key goes after the last non-blank line of its section; a new section
    // goes at the end of the file. Blanks around the value are not kept (they
    // are trimmed when read). Throws Error when the section name, key or value
    // could not be read back (a line break anywhere, an empty or "]"-holding
    // section name, an empty key, a "=" in a key or one that reads as a
    // comment or a header).
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void writeInt(std::string_view section, std::string_view key, std::int64_t value);

    // The names of all sections, and the keys of one section, in file order
    // and spelled as in the file.
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keys(std::string_view section) const;

    // The ini as text. Lines end as the parsed text's first line did ("\r\n"
    // or "\n"; "\n" for a new ini).
    std::string toString() const;

    // Writes toString() to path through a SaveFile, so that the old file is
    // replaced only when the new one is complete. Throws SystemError.
    void save(const std::string& path) const;

private:
    struct Line {
        std::string text;   // the line as written (without its line break)
        // For a key=value line: where the key and the value lie in text.
        std::size_t keyBegin = 0, keyLength = 0;
        std::size_t valueBegin = 0, valueLength = 0;
        bool isPair = false;

        std::string_view key() const { return std::string_view(text).substr(keyBegin, keyLength); }
        std::string_view pairValue() const { return std::string_view(text).substr(valueBegin, valueLength); }
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;   // the header line first
    };

    static Line parseLine(std::string text);
    const Section* findSection(std::string_view name) const;
    Section* findSection(std::string_view name);
    static const Line* findKey(const Section& section, std::string_view key);

    std::vector<Line> mLeading;      // lines before the first section
    std::vector<Section> mSections;
    std::string mLineEnd = "\n";
    bool mByteOrderMark = false;
};

} // namespace quarvane
