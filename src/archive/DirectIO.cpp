/*
 * Reads or overwrites the data of one archive entry in place, without rebuilding the archive. Each
 * operation opens the file, reads its layout and asks roomOf how many bytes lie between the
 * entry's header word and the next entry's data or the file end. directLoad then reads an
 * uncompressed entry of its header's size; directSave writes a header word and the data over the
 * old entry when they fit, and the compressed and file forms only prepare data for it.
 */
#include "archive/DirectIO.h"

#include "archive/Codec.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <algorithm>
#include <limits>

namespace quarvane {

namespace {

// The entry's offset and the bytes after its header word up to the next
// entry's data or the end of the file. Offsets of 0xFFFFFFFF never limit
// the room; an entry without data, or whose offset lies in the header or
// offset table, has no room to write into.
struct Room {
    std::uint64_t offset;
    // Signed: a following offset closer than one header word past this entry makes it negative,
    // which both callers treat as too small.
    std::int64_t bytes;
};

Room roomOf(const ArchiveLayout& layout, const std::string& path, int entryNumber)
{
    if (entryNumber < 0 || static_cast<std::size_t>(entryNumber) >= layout.count())
        throw Error(inQuotes(path) + " has only " + std::to_string(layout.count()) + " entries.");
    const std::uint32_t offset = layout.offsets[static_cast<std::size_t>(entryNumber)];
    if (offset == war::kNoData || offset < layout.dataStart())
        throw Error(format("Entry #%d in %s has no data of its own to overwrite.", entryNumber, inQuotes(path).c_str()));
    const auto b = static_cast<std::int64_t>(offset);
    // Starts at the end of the file and shrinks to the nearest offset above this one; an offset
    // equal to it (shared data) does not limit it. Example: offset 1000 and the next at 1500 leave
    // 500 bytes less one header word.
    std::int64_t room = static_cast<std::int64_t>(layout.fileSize) - b - static_cast<std::int64_t>(war::kEntryHeaderSize);
    for (const std::uint32_t other : layout.offsets)
        if (other != war::kNoData && static_cast<std::int64_t>(other) > b)
            room = std::min(room, static_cast<std::int64_t>(other) - b - static_cast<std::int64_t>(war::kEntryHeaderSize));
    return {offset, room};
}

} // namespace

std::vector<std::uint8_t> directLoad(const std::string& archivePath, int entryNumber, StatusSink& status)
{
    StatusScope scope(status, "");
    File file = openArchiveFile(archivePath, FileMode::Read);
    const ArchiveLayout layout = readArchiveLayout(file);
    const Room room = roomOf(layout, archivePath, entryNumber);

    std::uint8_t headerBytes[war::kEntryHeaderSize];
    if (file.readAt(room.offset, headerBytes) != war::kEntryHeaderSize)
        throw Error(format("Entry #%d: the archive ends inside its header.", entryNumber));
    const std::uint32_t header = loadU32le(headerBytes);
    // Any bit above the size mask marks a compressed entry, which this path cannot unpack.
    if (header > war::kUnpackedSizeMask)
        throw Error("Cannot direct load compressed entry.");
    if (static_cast<std::int64_t>(header) > room.bytes)
        throw Error(format("Entry #%d claims %u bytes but holds only %lld.", entryNumber, header,
            static_cast<long long>(std::max<std::int64_t>(room.bytes, 0))));

    std::vector<std::uint8_t> content(header);
    if (file.readAt(room.offset + war::kEntryHeaderSize, content) != content.size())
        throw Error(format("Entry #%d: the archive ended while it was read.", entryNumber));
    return content;
}

void directSave(const std::string& archivePath, int entryNumber, std::span<const std::uint8_t> data,
    std::uint32_t header, StatusSink& status)
{
    // A zero header means plain data whose header is its own size; a given header, as from
    // directSaveCompressed, skips this check because that caller checks the unpacked size itself.
    if (header == 0)
        checkEntrySize(data.size());
    StatusScope scope(status, "");
    File file = openArchiveFile(archivePath, FileMode::ReadWrite);
    const ArchiveLayout layout = readArchiveLayout(file);
    const Room room = roomOf(layout, archivePath, entryNumber);
    // Compares the bytes actually written, the stream length for a compressed entry, not the size
    // the header names.
    if (room.bytes < 0 || static_cast<std::uint64_t>(room.bytes) < data.size())
        throw Error("Entry in " + inQuotes(archivePath)
            + " is too small for direct save. Do a regular import (uncompressed), then try again.");

    std::uint8_t headerBytes[war::kEntryHeaderSize];
    storeU32le(headerBytes, header != 0 ? header : static_cast<std::uint32_t>(data.size()));
    // The header word goes first at the entry's offset, then the data straight after it; bytes of
    // the old entry beyond the new data are not touched here.
    file.seek(room.offset);
    file.write(headerBytes);
    file.write(data);
    file.close();
}

void directSaveFile(const std::string& archivePath, int entryNumber, const std::string& dataPath,
    std::uint32_t header, StatusSink& status)
{
    std::vector<std::uint8_t> data;
    try {
        data = readEntrySourceFile(dataPath);
    } catch (const std::bad_alloc&) {
        throw Error("Out of memory.");
    }
    directSave(archivePath, entryNumber, data, header, status);
}

void directSaveCompressed(const std::string& archivePath, int entryNumber, std::span<const std::uint8_t> data,
    StatusSink& status)
{
    checkEntrySize(data.size());
    const auto stream = codec::encode(data, status);
    directSave(archivePath, entryNumber, stream, static_cast<std::uint32_t>(data.size()) | war::kCompressedHeaderBit,
        status);
}

} // namespace quarvane
