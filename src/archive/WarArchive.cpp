/*
 * Opens a war archive by reading its header and offset table into an ArchiveLayout, then turns
 * each slot into a TWarEntry. analyseEntry reads the entry header and a short peek for type
 * detection, and placeEntry sets the sizes and the damaged flag from the layout. WarArchive keeps
 * only the path, the entries, the archive id and how far offsets run past the end of the file.
 * Entry content is read later by readEntry from a separately opened File, and extractEntry wraps
 * that with a SaveFile. A failed open clears the path.
 */
#include "archive/WarArchive.h"

#include "archive/Codec.h"
#include "archive/Detection.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quarvane {

namespace {


// The analysis of one table slot: header, peek and detection, from the
// dataSize bytes the entry holds. An entry that holds nothing (an empty
// slot as a rebuild writes it, or an offset outside the file) is read no
// further, as a slot without an offset: the bytes at its offset belong to
// another entry, or to none. The stored size is filled in later.
TWarEntry analyseEntry(File& file, std::int32_t number, std::uint32_t rawOffset, std::int64_t dataSize)
{
    TWarEntry entry;
    entry.number = number;
    std::array<std::uint8_t, war::kEntryHeaderSize + war::kPeekSize> head{};
    // A kNoData slot gets offset -1 and reads nothing; its zeroed head still goes through
    // detection below.
    if (rawOffset == war::kNoData) {
        entry.offset = -1;
    } else {
        entry.offset = rawOffset;
        // Reads at most the header plus the peek, and never more than this entry holds, so a
        // neighbour's bytes are not taken as its header. A dataSize of -1 (an offset outside the
        // data) or 0 reads nothing.
        const std::size_t own =
            dataSize <= 0 ? 0 : static_cast<std::size_t>(std::min<std::int64_t>(dataSize, head.size()));
        const std::size_t got = own == 0 ? 0 : file.readAt(rawOffset, std::span(head.data(), own));
        if (got >= war::kEntryHeaderSize) {
            const std::uint32_t header = loadU32le(head.data());
            entry.flags = static_cast<std::uint8_t>(header >> war::kFlagShift);
            entry.unpackedSize = static_cast<std::int32_t>(header & war::kUnpackedSizeMask);
        } else {
            entry.unpackedSize = static_cast<std::int32_t>(got);
            head.fill(0);
        }
    }

    std::span<const std::uint8_t> peek(head.data() + war::kEntryHeaderSize, war::kPeekSize);
    std::vector<std::uint8_t> decoded;
    // A compressed entry's peek is decoded first and then padded or cut to kDecodedPeekSize, so
    // detection always gets decoded bytes of a fixed length.
    if (entry.flags == war::kCompressedFlag) {
        decoded = codec::peekDecode(peek);
        decoded.resize(war::kDecodedPeekSize);
        peek = decoded;
    }
    Detection found = detectEntryType(peek, static_cast<std::uint32_t>(entry.unpackedSize));
    // kind, paletteEntry and description start equal to their guess counterparts.
    entry.kind = entry.guessKind = found.type;
    entry.paletteEntry = entry.guessPaletteEntry = found.paletteEntry;
    // This copy must come before the move on the next line, which leaves found.description in a
    // moved-from state.
    entry.guessDescription = found.description;
    entry.description = std::move(found.description);
    return entry;
}

// The sizes the list shows for an entry, from the table's derived size and
// the bytes the file really holds. A derived size that does not fit the
// file (offsets that go backwards, or past the end) gives way to what the
// entry holds, so no size is negative. The entry is damaged when it holds
// nothing readable, or when the end of the file cuts it short of where
// the table ends it.
void placeEntry(TWarEntry& entry, std::int64_t derived, std::int64_t dataSize, std::uint64_t fileSize)
{
    // For example, offset 100, file size 150, derived 80 (the next offset lies past the end) and
    // dataSize 50 give room 50. The derived size does not fit, so storedSize is 50, and the entry
    // is damaged because dataSize equals room.
    entry.dataSize = dataSize;
    // When hasData is false, only dataSize is set here.
    if (!entry.hasData())
        return;
    const std::int64_t room = static_cast<std::int64_t>(fileSize) - entry.offset;
    // derived is negative when a later slot's offset is smaller than this one's.
    const bool fits = dataSize >= 0 && derived >= 0 && derived <= room;
    entry.storedSize = fits ? derived : std::max<std::int64_t>(dataSize, 0);
    entry.damaged = dataSize < 0 || (derived > room && dataSize == room);
}

} // namespace

File openArchiveFile(const std::string& path, FileMode mode)
{
    return openFileOrFail(path, mode, "Error: Cannot open file");
}

void checkEntrySize(std::uint64_t size)
{
    if (size > war::kMaxUnpackedSize)
        throw Error(format("A file of %llu bytes is too large for an archive entry (at most %u bytes)",
            static_cast<unsigned long long>(size), war::kMaxUnpackedSize));
}

std::vector<std::uint8_t> readEntrySourceFile(const std::string& path)
{
    File source = openFileOrFail(path, FileMode::Read, kOpenInputPrefix);
    try {
        const std::uint64_t size = source.size();
        // The size is checked before the buffer is allocated, so an oversized source is rejected
        // without loading it.
        checkEntrySize(size);
        std::vector<std::uint8_t> content(static_cast<std::size_t>(size));
        // The buffer is cut to the count read, so a file that shrank after size() yields fewer
        // bytes rather than trailing zeros.
        content.resize(source.read(content));
        return content;
    } catch (const SystemError& e) {
        throw Error(std::string(kOpenInputPrefix) + " " + inQuotes(path) + " : " + e.what());
    }
}

ArchiveLayout readArchiveLayout(File& file)
{
    ArchiveLayout layout;
    layout.fileSize = file.size();
    const std::size_t headerBytes = file.readAt(0, layout.header);
    if (headerBytes < war::kHeaderSize)
        throw Error(format("The file holds %zu bytes, too few for the archive header of %zu bytes", headerBytes,
            war::kHeaderSize));
    const std::size_t count = loadU16le(layout.header.data() + war::kCountOffset);
    // The table's extent is checked against the file size before the table is allocated or read.
    const std::uint64_t tableEnd = war::kOffsetTableStart + war::kOffsetSize * count;
    if (tableEnd > layout.fileSize)
        throw Error(format("The archive claims %zu entries, but the file of %llu bytes cannot hold their offset "
                           "table (%llu bytes)",
            count, static_cast<unsigned long long>(layout.fileSize), static_cast<unsigned long long>(tableEnd)));
    std::vector<std::uint8_t> table(war::kOffsetSize * count);
    if (file.readAt(war::kOffsetTableStart, table) != table.size())
        throw Error("The file ended while its offset table was read");

    // A slot's stored size runs to the next slot with data; slots without
    // data do not interrupt that chain. The last slot with data runs to the
    // end of the file.
    layout.offsets.resize(count);
    layout.storedSizes.assign(count, 0);
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < count; ++i) {
        layout.offsets[i] = loadU32le(table.data() + war::kOffsetSize * i);
        if (layout.offsets[i] == war::kNoData)
            continue;
        // For example, offsets 100, kNoData, 160, 150 in a file of 400 bytes give stored sizes 60,
        // 0, -10 and 250.
        if (previous)
            layout.storedSizes[*previous] = std::int64_t{layout.offsets[i]} - layout.offsets[*previous];
        previous = i;
    }
    if (previous)
        layout.storedSizes[*previous] = static_cast<std::int64_t>(layout.fileSize) - layout.offsets[*previous];

    // The sorted offsets let a slot whose derived size cannot be used find the nearest offset
    // above its own.
    std::vector<std::uint32_t> ascending;
    for (const std::uint32_t offset : layout.offsets)
        if (offset != war::kNoData)
            ascending.push_back(offset);
    std::sort(ascending.begin(), ascending.end());
    layout.dataSizes.assign(count, 0);
    const auto fileSize = static_cast<std::int64_t>(layout.fileSize);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t offset = layout.offsets[i];
        if (offset == war::kNoData)
            continue;
        const std::int64_t stored = layout.storedSizes[i];
        // An offset inside the header or offset table, or past the end of the file, gets -1,
        // meaning nothing can be read there.
        if (offset < layout.dataStart() || offset > layout.fileSize)
            layout.dataSizes[i] = -1;
        else if (stored >= 0 && stored <= fileSize - offset)
            layout.dataSizes[i] = stored;
        else {
            // upper_bound skips slots with the same offset, so duplicates do not give a size of 0.
            // In the example, slot 2 (stored -10) finds no offset above 160 and runs to the end of
            // the file: 400 - 160 = 240.
            const auto next = std::upper_bound(ascending.begin(), ascending.end(), offset);
            const std::int64_t end = next == ascending.end() ? fileSize : std::min<std::int64_t>(*next, fileSize);
            layout.dataSizes[i] = end - offset;
        }
    }
    return layout;
}

void WarArchive::clear()
{
    mPath.clear();
    mEntries.clear();
    mMissingBytes = 0;
    mArchiveId = 0;
}

std::string WarArchive::truncationWarning() const
{
    if (mMissingBytes == 0)
        return {};
    // Counted when the warning is built, giving for example "1 entry is" or "2 entries are".
    const auto damaged = std::count_if(mEntries.begin(), mEntries.end(), [](const TWarEntry& e) { return e.damaged; });
    return format("The archive is %llu bytes shorter than its offset table claims; %lld %s damaged",
        static_cast<unsigned long long>(mMissingBytes), static_cast<long long>(damaged),
        damaged == 1 ? "entry is" : "entries are");
}

void WarArchive::open(const std::string& path, StatusSink& status)
{
    // Clearing first drops the previous archive's entries even when this open fails.
    clear();
    mPath = path;
    StatusScope scope(status, war::kAnalyzingStatus);

    File file;
    try {
        file = openArchiveFile(path, FileMode::Read);
    } catch (const Error&) {
        // Opening errors are rethrown unchanged, unlike the reading errors below, which gain the
        // quoted path.
        mPath.clear();
        throw;
    }

    try {
        const ArchiveLayout layout = readArchiveLayout(file);
        mArchiveId = static_cast<std::uint16_t>(loadU16le(layout.header.data() + war::kArchiveIdOffset));
        mEntries.reserve(layout.count());
        for (std::size_t i = 0; i < layout.count(); ++i) {
            mEntries.push_back(
                analyseEntry(file, static_cast<std::int32_t>(i), layout.offsets[i], layout.dataSizes[i]));
            placeEntry(mEntries.back(), layout.storedSizes[i], layout.dataSizes[i], layout.fileSize);
            // Keeps the largest overshoot of any offset past the end of the file;
            // truncationWarning reports it.
            if (layout.offsets[i] != war::kNoData && layout.offsets[i] > layout.fileSize)
                mMissingBytes = std::max<std::uint64_t>(mMissingBytes, layout.offsets[i] - layout.fileSize);
        }
    } catch (const Error& e) {
        mPath.clear();
        throw Error("Error reading file " + inQuotes(path) + " : " + e.what());
    }
}

std::vector<std::uint8_t> readEntry(File& archive, const TWarEntry& entry, bool decode, StatusSink& status)
{
    // Decoding applies only to compressed entries; asking to decode a stored entry returns its
    // bytes as they are.
    const bool decoding = decode && entry.isCompressed();
    StatusScope scope(status, decoding ? war::kDecompressingStatus : war::kExtractingStatus);
    // The checks run in this order: no data gives empty content, an impossible offset throws, and
    // a dataSize of 0 gives empty content.
    if (!entry.hasData())
        return {};
    if (entry.hasImpossibleOffset())
        throw Error(format("Entry #%d has an impossible offset (%lld): it points outside the archive's data",
            entry.number, static_cast<long long>(entry.offset)));
    if (entry.dataSize == 0)
        return {};

    const auto offset = static_cast<std::uint64_t>(entry.offset);
    const auto stored = static_cast<std::size_t>(entry.dataSize);
    const auto readBytes = [&](std::uint64_t at, std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        // A short read throws rather than returning partial content.
        if (archive.readAt(at, bytes) != count)
            throw Error(format("Entry #%d: the archive ended while it was read", entry.number));
        return bytes;
    };
    if (!entry.hasHeader())
        return readBytes(offset, stored);

    const std::size_t body = stored - war::kEntryHeaderSize;
    const auto unpacked = static_cast<std::size_t>(entry.unpackedSize);
    // A stored entry that claims more than its body throws. A compressed entry reads its whole
    // body, because the unpacked size says nothing of the packed length.
    if (!entry.isCompressed() && unpacked > body)
        throw Error(format("Entry #%d claims %zu bytes but holds only %zu", entry.number, unpacked, body));

    // For a stored entry, only the claimed bytes are read: a body of 10 bytes claiming 8 gives 8
    // bytes, and the rest is left out.
    const auto raw = readBytes(offset + war::kEntryHeaderSize, entry.isCompressed() ? body : unpacked);
    // Without decoding, a compressed entry comes back as its packed body, without the header word.
    if (!decoding)
        return raw;
    try {
        return codec::decode(raw, unpacked);
    } catch (const Error& e) {
        throw Error(format("Entry #%d: %s", entry.number, e.what()));
    }
}

void extractEntry(const WarArchive& archive, const TWarEntry& entry, bool decode, const std::string& targetPath,
    StatusSink& status)
{
    File input;
    try {
        // The archive is opened by its path for each extraction, and opening the target comes
        // before any entry byte is read.
        input = File::open(archive.path(), FileMode::Read);
    } catch (const SystemError& e) {
        throw Error(std::string("Error opening input file: ") + e.what());
    }
    std::optional<SaveFile> output;
    try {
        output.emplace(targetPath);
    } catch (const SystemError& e) {
        throw Error(std::string("Error opening output file: ") + e.what());
    }
    try {
        const auto content = readEntry(input, entry, decode, status);
        output->file().write(content);
        // commit comes only after the whole write, so an error before it leaves the file at
        // targetPath as it was.
        output->commit();
    } catch (const Error& e) {
        throw Error(std::string("Error extracting file: ") + e.what());
    }
}

} // namespace quarvane
