// Loading one entry straight out of a maindat.war and writing it back in
// place, without a rebuild. An entry can be overwritten only when its new
// content fits into the room it already occupies: up to the next entry's
// data, or the end of the file.
#pragma once

#include "base/Status.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvane {

// Reads the content of an uncompressed entry. Throws Error when the entry
// does not exist, has no data, is compressed ("Cannot direct load
// compressed entry.") or holds fewer bytes than its header claims.
std::vector<std::uint8_t> directLoad(const std::string& archivePath, int entryNumber,
    StatusSink& status = silentStatus());

// Writes header and data over the entry in place; header 0 means stored:
// the data's size with flag byte 0 is written. The offset table is not
// touched and the rest of the old room keeps its bytes. Throws Error when
// the entry does not exist (" has only N entries."), has no room of its
// own, or is too small ("Entry in … is too small for direct save. …").
void directSave(const std::string& archivePath, int entryNumber, std::span<const std::uint8_t> data,
    std::uint32_t header, StatusSink& status = silentStatus());

// directSave of the whole content of the file at dataPath.
void directSaveFile(const std::string& archivePath, int entryNumber, const std::string& dataPath,
    std::uint32_t header, StatusSink& status = silentStatus());

// Compresses data and direct-saves the stream with the compressed header
// (size OR 0x20000000). Such an entry can no longer be direct-loaded.
void directSaveCompressed(const std::string& archivePath, int entryNumber, std::span<const std::uint8_t> data,
    StatusSink& status = silentStatus());

constexpr const char* kDirectCompressQuestion =
    "When compressing now you cannot use Direct Load later.\nAre you sure you want to compress ?";

} // namespace quarvane
