// Text-table entries: a numbered list of strings (menu texts, messages …),
// and the readable display form the text editor shows them in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvane::texts {

using Bytes = std::vector<std::uint8_t>;

// The entry's layout: a uint16 count, one uint16 offset per string from the
// start of the entry, then the strings, each followed by one terminating byte.
inline constexpr std::size_t kCountSize = 2;
inline constexpr std::size_t kOffsetSize = 2;
inline constexpr std::size_t kMaxOffset = 0xFFFF;
// The largest display-form text file read: every byte of the largest table
// in a form far wider than its widest ("<NETDRIVE>", and a line break).
inline constexpr std::uint64_t kMaxDisplayFileSize = std::uint64_t{kMaxOffset + 1} * 16;

// The messages of reading the display form back. Line and position count
// from 1.
inline constexpr const char* kInvalidCharacter = "Invalid character at line %d, position %d.";
inline constexpr const char* kInvalidCharacterInWord = "Invalid character in control word at line %d, position %d.";
inline constexpr const char* kInvalidControlWord = "Invalid control word: <%s> in line %d.";
inline constexpr const char* kUnclosedControlWord = "Control word not closed: <%s in line %d.";
// What the editor puts before a reconversion message.
inline constexpr const char* kReconvertErrorPrefix = "Error reconverting text: ";
// Shown with a string that holds a 0 byte.
inline constexpr const char* kZeroByteWarning =
    "This text contains <0> characters - make sure you don't delete these !";
// The editor window's caption, with the entry number in decimal and hex.
inline constexpr const char* kEditorCaption = "Texts in file #%d ($%x)";
inline constexpr const char* kReferenceCaption = "Control char reference";

// A list row shows this many characters of a string's display form before "...".
inline constexpr std::size_t kListRowChars = 50;

// A parsed text-table entry. Strings are numbered from 0 here; the editor
// shows them from 1.
class TextTable {
public:
    // Reads an entry; throws Error when the count, an offset or the order of
    // the offsets does not fit the entry. Nothing is kept of a failed read.
    static TextTable parse(std::span<const std::uint8_t> entry);
    // A new table of these strings, laid out densely, each with a 0
    // terminator. Throws Error when a string would start beyond what an
    // offset can hold.
    static TextTable fromStrings(std::vector<Bytes> strings);

    std::size_t count() const { return mStrings.size(); }
    // The bytes of string i, without its terminating byte.
    const Bytes& string(std::size_t i) const { return mStrings.at(i).bytes; }
    // Where string i starts in bytes().
    std::size_t offset(std::size_t i) const;

    // Replaces string i (it gets a 0 terminator). The entry is laid out
    // anew, densely in table order; throws Error (and changes nothing) when
    // a string would start beyond what an offset can hold.
    void setString(std::size_t i, Bytes text);
    // Replaces several strings at once (index from 0, new text), laid out
    // once, so only the final sizes have to fit.
    void setStrings(std::vector<std::pair<std::size_t, Bytes>> changes);

    // The entry: the bytes read while nothing was changed, else the dense
    // layout, strings that were not changed copied with the byte after them.
    const Bytes& bytes() const { return mBytes; }
    bool modified() const { return mModified; }

private:
    struct Text {
        Bytes bytes;
        std::uint8_t terminator = 0;
    };
    static Bytes layOut(const std::vector<Text>& strings, std::vector<std::size_t>& offsets);

    std::vector<Text> mStrings;
    std::vector<std::size_t> mOffsets;
    Bytes mBytes;
    bool mModified = false;
};

// The display form of stored bytes (UTF-8): printable ASCII as itself, the
// code-page characters as their Windows-1252 pairs, named control bytes as
// "<NAME>", every other byte as "<decimal>".
std::string toDisplay(std::span<const std::uint8_t> text);

// Reads the display form back into bytes. The lines are joined without
// separators (a line break carries no data); firstLine is the number the
// messages give the first line. Throws Error with the messages above.
// "<0>" gives the 0 byte, so that every string can be written back.
Bytes fromDisplay(const std::vector<std::string>& lines, int firstLine = 1);

// The whole table as a text file: every string in display form, each on a
// line of its own ended by "\n" (what `text export` writes and the mod kit
// unpacks).
std::string tableToText(const TextTable& table);

// The lines of such a file: "\n" ends a line (the last may lack it); a "\r"
// before it, and a byte order mark at the start, are dropped: neither can be
// part of the display form.
std::vector<std::string> textFileLines(std::string_view text);

// The lines the editor's memo shows: split after every "<LF>", which stays
// at the end of its line. Never empty; no empty line after a final "<LF>".
std::vector<std::string> memoLines(std::string_view display);

// Whether the display form holds a 0 byte (the editor then warns).
bool hasZeroByte(std::span<const std::uint8_t> text);

// A row of the editor's list: "%*d: " with the number (from 1) right-aligned
// to the width of count, then the display form, cut with "..." after the
// first point where it reaches kListRowChars characters.
std::string listRow(std::size_t number, std::size_t count, std::span<const std::uint8_t> text);

// The lines of the control-character reference window.
std::vector<std::string> controlReference();

} // namespace quarvane::texts
