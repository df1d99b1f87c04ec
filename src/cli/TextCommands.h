// The "text" commands: listing, showing and changing the strings of a
// text-table entry, and a whole table to and from a UTF-8 text file.
#pragma once

#include <span>
#include <string>

namespace quarvane::cli {

struct Command;

// What the text commands take besides the common arguments.
struct TextArgs {
    std::string entry;    // FILE or ARCHIVE#N
    std::string number;   // the string number, from 1
    std::string text;     // the new text, in display form
    std::string file;     // the text file to import
    std::string output;
};

std::span<const Command> textCommands();

} // namespace quarvane::cli
