// Rebuilding an archive with one entry replaced, inserted or deleted, and
// putting the rebuilt archive where the user wants it. The open archive is
// never changed by a rebuild.
#pragma once

#include "base/Status.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvane {

class File;

enum class RebuildMode { InsertBefore, Replace, InsertAfter, Delete };

// The content of a new entry as it goes into the archive: its header word
// and the bytes after it.
struct NewEntry {
    std::uint32_t header = 0;
    std::vector<std::uint8_t> data;

    // The entry as the archive stores it: the header word, then the data.
    std::vector<std::uint8_t> storedBytes() const;
};

// Makes a new entry from content: stored (header = length, flag 0) or
// compressed (header = uncompressed length with flag 0x20). Throws Error
// when content is too large for the 24-bit size of an entry header.
NewEntry makeNewEntry(std::span<const std::uint8_t> content, bool compress, StatusSink& status = silentStatus());

// Reads sourcePath and makes a new entry of it. Throws Error
// "File not found: <name>" when it does not exist, and the entry-size error
// for a file too large for an entry before reading any of it.
NewEntry makeNewEntryFromFile(const std::string& sourcePath, bool compress, StatusSink& status = silentStatus());

// What a rebuild had to change beyond the requested entry.
struct RebuildReport {
    // Old entries whose offset pointed outside the archive's data: nothing
    // could be copied, and they are empty entries now.
    std::vector<int> emptiedEntries;
};

// Writes a new archive to out (an empty file open for writing): the archive
// at archivePath with the entry at index selected replaced or deleted, or
// newEntry inserted before or after it. Every other entry is copied byte
// for byte, header included, as far as the file holds it; bytes 0–3 and 6–7
// of the archive header are kept; a slot without data becomes a zero-length
// entry. newEntry is ignored when deleting. Throws Error for an entry
// number out of range or a result the format cannot hold.
RebuildReport rebuildArchive(const std::string& archivePath, RebuildMode mode, int selected,
    const NewEntry& newEntry, File& out, StatusSink& status = silentStatus());

// Rebuilds as rebuildArchive does into targetPath (the working archive)
// through a SaveFile: the file there is replaced only when the rebuild is
// complete. Throws Error when targetPath is the archive itself, which the
// rebuild would otherwise destroy while reading it.
RebuildReport rebuildArchiveToFile(const std::string& archivePath, RebuildMode mode, int selected,
    const NewEntry& newEntry, const std::string& targetPath, StatusSink& status = silentStatus());

// The caption of the rebuild's progress window; its Cancel stops the
// rebuild, and the working archive stays as it was.
constexpr const char* kRebuildCaption = "Rebuilding archive";

// The messages of the save loop.
constexpr const char* kImportSavedTitle = "Import successful. Save resulting archive as ...";
constexpr const char* kDeletionSavedTitle = "Deletion successful. Save resulting archive as ...";

// Moves the rebuilt archive at workingPath to chosenPath. Returns true when
// chosenPath is the open archive itself (the caller reopens it). Throws
// Error with the text to show before asking again: the working file itself
// chosen ("Please select another filename. …"), an existing file that
// cannot be replaced, or a failed rename.
bool placeRebuiltArchive(const std::string& workingPath, const std::string& chosenPath,
    const std::string& openArchivePath);

} // namespace quarvane
