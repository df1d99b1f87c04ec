/*
 * Computes the per-entry checksum and writes the statistics text for an opened WarArchive. The
 * whole text is built in memory and written to the target through a SaveFile in one write. Only
 * the detailed form opens the archive file, reading each entry through readEntry and decoding
 * compressed entries before the checksum.
 */
#include "archive/Stats.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <optional>

namespace quarvane {

namespace {

constexpr unsigned kChecksumShiftCycle = 24;
constexpr std::int32_t kHeaderlessSize = 1;

} // namespace

std::uint32_t statsChecksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < bytes.size(); ++k)
        sum ^= std::uint32_t{bytes[k]} << (k % kChecksumShiftCycle);
    return sum;
}

void writeArchiveStats(const WarArchive& archive, bool detailed, const std::string& targetPath,
    const std::function<void(int entryNumber)>& onEntry, StatusSink& status)
{
    std::optional<File> source;
    if (detailed)
        source = openFileOrFail(archive.path(), FileMode::Read, "Error opening file");

    std::string text = format("# stats for \"%s\"\n", archive.path().c_str());
    for (const TWarEntry& entry : archive.entries()) {
        const std::int32_t size = entry.hasHeader() ? entry.unpackedSize : kHeaderlessSize;
        std::uint32_t checksum = 0;
        // Entries of size 0 or 1 are neither passed to onEntry nor read, and they keep checksum 0.
        if (detailed && size > kHeaderlessSize) {
            if (onEntry)
                onEntry(entry.number);
            try {
                checksum = statsChecksum(readEntry(*source, entry, entry.isCompressed(), status));
            } catch (const Error&) {
                throw Error(format("error in %d", entry.number));
            }
        }
        text += format("%.3d %10d ($%8X) $%.8X\n", entry.number, size, static_cast<unsigned>(size),
            static_cast<unsigned>(checksum));
    }

    try {
        SaveFile target(targetPath);
        target.file().write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        target.commit();
    } catch (const SystemError& e) {
        throw Error(format("Error writing file \"%s\" : %s", targetPath.c_str(), e.what()));
    }
}

} // namespace quarvane
