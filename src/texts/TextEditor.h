// What the text editor does with one entry, without the window: the list
// rows, the memo lines of the selected string, and the edited memo read back
// into the table.
#pragma once

#include "texts/TextTable.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace quarvane::texts {

// The caption of the editor for an entry: "Texts in file #N ($n)".
std::string editorCaption(int entry);

class TextEditor {
public:
    // Reads the entry; throws Error as TextTable::parse does.
    explicit TextEditor(std::span<const std::uint8_t> entry);

    const TextTable& table() const { return mTable; }
    // One list row per string, numbered from 1.
    std::vector<std::string> rows() const;

    // What the memo shows for string i (from 0): its lines, and the warning
    // to show first when the string holds a 0 byte.
    struct Shown {
        std::vector<std::string> lines;
        std::string warning;   // empty or kZeroByteWarning
    };
    Shown show(std::size_t i) const;

    // Reads the edited memo back into string i and lays the entry out anew.
    // Throws Error "Error reconverting text: <why>"; the table is then as it was.
    void apply(std::size_t i, const std::vector<std::string>& memo);

    // Whether any string was applied since the entry was read.
    bool changed() const { return mTable.modified(); }
    // The entry to write: the bytes read while nothing changed.
    const Bytes& bytes() const { return mTable.bytes(); }

private:
    TextTable mTable;
};

} // namespace quarvane::texts
