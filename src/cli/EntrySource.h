// ENTRY on the command line: a file holding one entry's content, or
// ARCHIVE#N for entry N of an archive (decoded when it is compressed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvane::cli {

struct EntrySource {
    std::string path;   // the file, or the archive
    int entry = -1;     // -1 for a plain file

    bool inArchive() const { return entry >= 0; }
};

// Splits ENTRY at its last "#"; a file whose name holds a "#" is still a
// file. Throws Error for an entry number that is not one.
EntrySource parseEntrySource(const std::string& text);

// Refuses, before anything is read, an output that is the archive the entry
// comes from (the same file, however it is named): the lone entry written
// there would replace the whole archive. Every command that reads ENTRY and
// writes -o calls it. Throws Error.
void checkOutputIsNotArchive(const EntrySource& source, const std::string& output);

// The entry's bytes: a file's whole content, or the archive's entry decoded.
// Throws Error ("Cannot read file …", the archive's messages, "… has only N
// entries.").
std::vector<std::uint8_t> readEntrySource(const EntrySource& source);

} // namespace quarvane::cli
