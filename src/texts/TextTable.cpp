/*
 * Reads and rebuilds text-table entries, and converts their strings to and from a readable display
 * form. parse checks the count, the offset table and the order of the offsets, splits out each
 * string and its terminating byte, and keeps the bytes it read. setStrings edits a copy and calls
 * layOut to build a dense entry, so the members change only once the layout has succeeded.
 * toDisplay maps each byte through displayOf using kCodePage and kControlNames. fromDisplay
 * reverses this with a small state machine over UTF-8 characters that gathers control words
 * between '<' and '>'. memoLines, listRow and controlReference shape that form for the editor
 * window.
 */
#include "texts/TextTable.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/Text.h"

#include <array>
#include <optional>

namespace quarvane::texts {

namespace {

constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kLastPrintable = 126;
constexpr char kOpen = '<';
constexpr char kClose = '>';
constexpr const char* kEllipsis = "...";
// The upper bound for a numeric control word such as "<200>".
constexpr int kMaxByte = 255;

struct ControlName {
    std::uint8_t byte;
    const char* name;
};

// Named control bytes. The game draws the colour codes, keys and drive
// images with them.
constexpr std::array<ControlName, 26> kControlNames = {{
    {1, "C0"}, {2, "C1"}, {3, "C2"}, {4, "C3"}, {5, "C4"}, {6, "C5"},
    {10, "LF"}, {13, "CR"}, {16, "ESC"},
    {20, "F1"}, {21, "F2"}, {22, "F3"}, {23, "F4"}, {24, "F5"}, {25, "F6"},
    {26, "F7"}, {27, "F8"}, {28, "F9"}, {29, "F10"}, {30, "F11"}, {31, "F12"},
    {60, "ABRK"},
    {176, "FOLDER"}, {177, "DRIVE"}, {178, "NETDRIVE"}, {179, "CDROM"},
}};

struct CodePagePair {
    std::uint8_t stored;   // the game's code page 437 byte
    char32_t shown;        // the Windows-1252 character, as Unicode
};

// The game stores code page 437; the editor shows the Windows-1252
// character of the same letter. Lookups take the first match both ways.
// Windows-1252's 131 is U+0192; the others equal their Unicode values.
constexpr std::array<CodePagePair, 41> kCodePage = {{
    {128, 199}, {129, 252}, {130, 233}, {131, 226}, {132, 228}, {133, 224}, {134, 229},
    {135, 231}, {136, 234}, {137, 235}, {138, 232}, {139, 239}, {140, 238}, {141, 236},
    {142, 196}, {143, 197}, {144, 200}, {145, 230}, {146, 198}, {147, 244}, {148, 246},
    {149, 242}, {150, 251}, {151, 249}, {152, 255}, {153, 214}, {154, 220}, {155, 162},
    {156, 163}, {157, 165}, {159, 0x0192}, {160, 225}, {161, 237}, {162, 243}, {163, 250},
    {164, 241}, {165, 209}, {166, 170}, {167, 186}, {168, 191}, {225, 223},
}};

// Printable ASCII except '<', which opens a control word. A stored '<' (byte 60) is therefore
// shown as "<ABRK>" and is never read back as plain text.
bool isPlain(std::uint32_t c)
{
    return c >= kFirstPrintable && c <= kLastPrintable && c != static_cast<std::uint8_t>(kOpen);
}

// Writes one to three UTF-8 bytes. Every shown value in kCodePage lies between 0x80 and 0x7FF, so
// each takes two bytes; 0x0192, for example, becomes 0xC6 0x92.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next character of UTF-8 text, or nullopt for a malformed sequence
// (which then counts as one invalid character). Advances pos either way.
std::optional<char32_t> nextChar(std::string_view s, std::size_t& pos)
{
    const auto lead = static_cast<std::uint8_t>(s[pos++]);
    if (lead < 0x80)
        return lead;
    // more is the number of continuation bytes, and min rejects overlong forms: 0xC0 0x80 decodes
    // to c = 0, which is below 0x80 and so gives nullopt.
    std::size_t more = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3, c = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < more; ++k) {
        // A missing or non-continuation byte ends the sequence without consuming that byte, so it
        // is read again as the next character.
        if (pos >= s.size() || (static_cast<std::uint8_t>(s[pos]) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (static_cast<std::uint8_t>(s[pos++]) & 0x3F);
    }
    if (c < min || c > 0x10FFFF)
        return std::nullopt;
    return c;
}

// The order of the checks sets the form: plain ASCII first, then the code page, then the control
// names, then the decimal fallback. Byte 7 is in neither table and shows as "<7>"; byte 0 shows as
// "<0>".
std::string displayOf(std::uint8_t b)
{
    std::string out;
    if (isPlain(b)) {
        out += static_cast<char>(b);
        return out;
    }
    for (const CodePagePair& p : kCodePage)
        if (p.stored == b) {
            appendUtf8(out, p.shown);
            return out;
        }
    for (const ControlName& n : kControlNames)
        if (n.byte == b)
            return std::string(1, kOpen) + n.name + kClose;
    return format("<%u>", static_cast<unsigned>(b));
}

// The byte a closed control word stands for, or nullopt.
std::optional<std::uint8_t> controlByte(const std::string& word)
{
    // Names are tried before digits. fromDisplay has passed every character through toUpper, and
    // each name here is upper case.
    for (const ControlName& n : kControlNames)
        if (word == n.name)
            return n.byte;
    if (word.empty())
        return std::nullopt;
    // A decimal from 0 to 255, with leading zeros allowed: "007" gives 7, while "256" fails at its
    // last digit.
    int value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked at every digit, so a long run of digits cannot overflow.
        if (value > kMaxByte)
            return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// Number of characters (not bytes) of UTF-8 text.
std::size_t charCount(std::string_view s)
{
    // Counts every byte that is not a continuation byte (10xxxxxx), so each lead byte starts one
    // character.
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

TextTable TextTable::parse(std::span<const std::uint8_t> entry)
{
    ByteReader in(entry);
    if (entry.size() < kCountSize)
        throw Error(format("The text entry is too short: %zu bytes, a text entry starts with a 2-byte count.",
            entry.size()));
    const std::size_t count = in.u16le();
    // With count 3, tableEnd is 2 + 2*3 = 8, so no string may start before offset 8.
    const std::size_t tableEnd = kCountSize + kOffsetSize * count;
    if (tableEnd > entry.size())
        throw Error(format("The text entry counts %zu strings, but its %zu bytes cannot hold their %zu-byte "
                           "offset table.",
                        count, entry.size(), kOffsetSize * count),
            0);
    std::vector<std::size_t> offsets(count);
    for (std::size_t i = 0; i < count; ++i) {
        offsets[i] = in.u16le();
        // Each string needs at least its terminating byte inside the entry.
        if (offsets[i] < tableEnd || offsets[i] >= entry.size())
            throw Error(format("String %zu starts at offset %zu, outside the entry's strings (%zu to %zu).", i + 1,
                            offsets[i], tableEnd, entry.size() - 1),
                kCountSize + kOffsetSize * i);
        // The offsets must strictly increase, so each string holds at least its terminator before
        // the next one starts; two equal offsets are refused.
        if (i > 0 && offsets[i] <= offsets[i - 1])
            throw Error(format("String %zu starts at offset %zu, not after string %zu at offset %zu.", i + 1,
                            offsets[i], i, offsets[i - 1]),
                kCountSize + kOffsetSize * i);
    }
    TextTable table;
    table.mStrings.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A string runs to the next offset, and the last one to the end of the entry. With offsets
        // 8 and 12 in a 15-byte entry, string 0 is bytes 8 to 10 with its terminator at 11, and
        // string 1 is bytes 12 to 13 with its terminator at 14.
        const std::size_t end = i + 1 < count ? offsets[i + 1] : entry.size();
        // offsets[i] < end, checked above: the terminator is at end - 1.
        Text& t = table.mStrings[i];
        t.bytes.assign(entry.begin() + static_cast<std::ptrdiff_t>(offsets[i]),
            entry.begin() + static_cast<std::ptrdiff_t>(end - 1));
        // The terminator is kept whatever its value, so a later layOut writes it back for strings
        // that were not replaced.
        t.terminator = entry[end - 1];
    }
    table.mOffsets = std::move(offsets);
    // The bytes read are kept as they are, so an unchanged table writes back exactly, including
    // any bytes between the offset table and the first string.
    table.mBytes.assign(entry.begin(), entry.end());
    return table;
}

TextTable TextTable::fromStrings(std::vector<Bytes> strings)
{
    TextTable table;
    for (Bytes& s : strings)
        table.mStrings.push_back(Text{std::move(s), 0});
    // layOut fills mOffsets, and mModified stays false.
    table.mBytes = layOut(table.mStrings, table.mOffsets);
    return table;
}

std::size_t TextTable::offset(std::size_t i) const
{
    return mOffsets.at(i);
}

// Only the starts are checked against kMaxOffset, because the starts are all the format stores.
// Two strings of 3 and 5 bytes get offsets 6 and 10, giving a 16-byte entry.
Bytes TextTable::layOut(const std::vector<Text>& strings, std::vector<std::size_t>& offsets)
{
    ByteWriter out;
    out.u16le(static_cast<std::uint16_t>(strings.size()));
    std::size_t at = kCountSize + kOffsetSize * strings.size();
    offsets.assign(strings.size(), 0);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (at > kMaxOffset)
            throw Error(format("The texts are too long: string %zu would start at offset %zu, beyond the %zu an "
                               "entry's offsets can hold.",
                i + 1, at, kMaxOffset));
        offsets[i] = at;
        out.u16le(static_cast<std::uint16_t>(at));
        // The + 1 makes room for the terminator that the second loop writes after each string.
        at += strings[i].bytes.size() + 1;
    }
    for (const Text& t : strings) {
        out.bytes(t.bytes);
        out.u8(t.terminator);
    }
    return out.take();
}

// Goes through setStrings so that a single change gets the same copy-then-commit handling.
void TextTable::setString(std::size_t i, Bytes text)
{
    std::vector<std::pair<std::size_t, Bytes>> changes;
    changes.emplace_back(i, std::move(text));
    setStrings(std::move(changes));
}

void TextTable::setStrings(std::vector<std::pair<std::size_t, Bytes>> changes)
{
    // Works on a copy: strings.at throws for a bad index, and layOut throws for a start beyond
    // kMaxOffset. Either happens before any member changes.
    std::vector<Text> strings = mStrings;
    for (auto& [i, text] : changes)
        strings.at(i) = Text{std::move(text), 0};
    std::vector<std::size_t> offsets;
    Bytes laidOut = layOut(strings, offsets);
    // Committed only after the layout has succeeded. The replaced strings get a 0 terminator, and
    // the others keep their parsed one.
    mStrings = std::move(strings);
    mOffsets = std::move(offsets);
    mBytes = std::move(laidOut);
    mModified = true;
}

std::string toDisplay(std::span<const std::uint8_t> text)
{
    std::string out;
    for (const std::uint8_t b : text)
        out += displayOf(b);
    return out;
}

// A stored byte 10 shows as "<LF>", so each string stays on the single file line its '\n' ends.
std::string tableToText(const TextTable& table)
{
    std::string text;
    for (std::size_t i = 0; i < table.count(); ++i)
        text += toDisplay(table.string(i)) + '\n';
    return text;
}

std::vector<std::string> textFileLines(std::string_view text)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The byte order mark is dropped before splitting, so it never reaches the first line.
    if (startsWith(text, kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return splitLines(text);
}

Bytes fromDisplay(const std::vector<std::string>& lines, int firstLine)
{
    Bytes out;
    bool inWord = false;
    std::string word;
    int wordLine = firstLine;
    // inWord and word carry over from one line to the next, so a control word may be split by a
    // line break; wordLine keeps the line where it opened for the unclosed message.
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const int lineNo = firstLine + static_cast<int>(l);
        const std::string_view line = lines[l];
        // position counts characters from 1, not bytes. A malformed sequence counts as one
        // character.
        int position = 0;
        for (std::size_t pos = 0; pos < line.size();) {
            ++position;
            const std::optional<char32_t> c = nextChar(line, pos);
            if (inWord) {
                // Only '>' closes a word. A second '<' is not plain, so it fails with
                // kInvalidCharacterInWord.
                if (c && *c == static_cast<char32_t>(kClose)) {
                    const auto b = controlByte(word);
                    if (!b)
                        throw Error(format(kInvalidControlWord, word.c_str(), lineNo));
                    out.push_back(*b);
                    inWord = false;
                } else if (c && isPlain(*c)) {
                    word += static_cast<char>(toUpper(std::string(1, static_cast<char>(*c)))[0]);
                } else {
                    throw Error(format(kInvalidCharacterInWord, lineNo, position));
                }
                continue;
            }
            // Plain characters are stored as their own byte.
            if (c && isPlain(*c)) {
                out.push_back(static_cast<std::uint8_t>(*c));
                continue;
            }
            if (c && *c == static_cast<char32_t>(kOpen)) {
                inWord = true;
                word.clear();
                wordLine = lineNo;
                continue;
            }
            // Anything else must equal a shown value in kCodePage, and the first matching pair
            // gives the byte. A malformed sequence, or an unmapped character such as a tab, is an
            // error.
            bool found = false;
            if (c)
                for (const CodePagePair& p : kCodePage)
                    if (p.shown == *c) {
                        out.push_back(p.stored);
                        found = true;
                        break;
                    }
            if (!found)
                throw Error(format(kInvalidCharacter, lineNo, position));
        }
    }
    // A "<" without its ">" would lose what follows it; refuse it.
    if (inWord)
        throw Error(format(kUnclosedControlWord, word.c_str(), wordLine));
    return out;
}

std::vector<std::string> memoLines(std::string_view display)
{
    static constexpr std::string_view kBreak = "<LF>";
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        // Example: "a<LF>b<LF>" gives "a<LF>" and "b<LF>" with no empty third line, and an empty
        // display gives one empty line.
        const std::size_t at = display.find(kBreak, start);
        if (at == std::string_view::npos)
            break;
        lines.emplace_back(display.substr(start, at + kBreak.size() - start));
        start = at + kBreak.size();
    }
    if (start < display.size() || lines.empty())
        lines.emplace_back(display.substr(start));
    return lines;
}

bool hasZeroByte(std::span<const std::uint8_t> text)
{
    for (const std::uint8_t b : text)
        if (b == 0)
            return true;
    return false;
}

std::string listRow(std::size_t number, std::size_t count, std::span<const std::uint8_t> text)
{
    // width is the digit count of count: with count 120, number 7 becomes "  7: ".
    const int width = static_cast<int>(std::to_string(count).size());
    std::string row = format("%*zu: ", width, number);
    std::string shown;
    // The text grows one display unit at a time, so the cut falls after the unit that reaches
    // kListRowChars and never inside a "<NAME>". No "..." is added when that unit comes from the
    // last byte.
    for (std::size_t i = 0; i < text.size(); ++i) {
        shown += displayOf(text[i]);
        if (charCount(shown) >= kListRowChars && i + 1 < text.size()) {
            shown += kEllipsis;
            break;
        }
    }
    return row + shown;
}

std::vector<std::string> controlReference()
{
    struct Line {
        const char* word;
        const char* meaning;
    };
    static constexpr Line kLines[] = {
        {"<CR>", "Carriage Return"},
        {"<LF>", "Line Feed"},
        {"<ESC>", "Esc key"},
        {"<ABRK>", "Angle Bracket (<)"},
        {"<C0>", "Previous color"},
        {"<C1>", "Color 1 (yellow)"},
        {"<C2>", "Color 2 (red)"},
        {"<C3>", "Color 3 (white)"},
        {"<C4>", "Color 4 (gray)"},
        {"<C5>", "Color 5 (black)"},
        {"<F1> - <F12>", "Function keys"},
        {"<FOLDER>", "Image of a Folder"},
        {"<DRIVE>", "Image of a Drive"},
        {"<NETDRIVE>", "Image of a Net-Drive"},
        {"<CDROM>", "Image of a CD-ROM"},
        {"<1> - <255>", "ASCII code"},
    };
    std::vector<std::string> out;
    for (const Line& l : kLines)
        out.push_back(format("%-12s... %s", l.word, l.meaning));
    return out;
}

} // namespace quarvane::texts
