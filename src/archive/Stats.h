// The archive statistics file, a developer aid for comparing archives: one
// line per entry with its size and, in the detailed form, a checksum of its
// decoded content.
//
//     # stats for "<archive path>"
//     000          3 ($       3) $00000129
//
// The size is the entry's unpacked size, or 1 for an entry without a header
// (stored size below 4). The checksum is 0 unless the detailed form was
// chosen and the size is above 1.
#pragma once

#include "base/Status.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace quarvane {

class WarArchive;

// XOR over the bytes of b[k] << (k mod 24), as 32 bits. "abc" gives 0x129.
std::uint32_t statsChecksum(std::span<const std::uint8_t> bytes);

// Writes the statistics of archive to targetPath, which is replaced only
// when the whole file was written. Only the detailed form reads the archive
// (opened once by its path); onEntry is called with each entry's number
// before that entry is read, as progress. Throws Error:
// "Error opening file \"<path>\" : <system text>" when the archive cannot be
// opened, "error in <number>" when an entry cannot be read, and
// "Error writing file \"<target>\" : <system text>" when the target cannot
// be written.
void writeArchiveStats(const WarArchive& archive, bool detailed, const std::string& targetPath,
    const std::function<void(int entryNumber)>& onEntry = {}, StatusSink& status = silentStatus());

} // namespace quarvane
