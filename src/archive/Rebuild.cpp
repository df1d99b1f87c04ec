/*
 * Builds new entries and rewrites an archive with one entry inserted, replaced or deleted.
 * makeNewEntry turns content into a header word plus stored bytes, optionally encoded.
 * rebuildArchive plans the new order, computes every offset up front, copies data after the offset
 * table and writes header and table last. rebuildArchiveToFile refuses to write over its source
 * and commits only after a complete rebuild; placeRebuiltArchive then renames the working file to
 * the chosen name.
 */
#include "archive/Rebuild.h"

#include "archive/Codec.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>

namespace quarvane {

namespace {

constexpr std::size_t kCopyBuffer = 64 * 1024;

} // namespace

std::vector<std::uint8_t> NewEntry::storedBytes() const
{
    // Stored form: the header word, little-endian, followed by the data.
    std::vector<std::uint8_t> bytes(war::kEntryHeaderSize + data.size());
    storeU32le(bytes.data(), header);
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(war::kEntryHeaderSize));
    return bytes;
}

NewEntry makeNewEntry(std::span<const std::uint8_t> content, bool compress, StatusSink& status)
{
    checkEntrySize(content.size());
    NewEntry entry;
    // The header holds the unpacked size even when the data is encoded; compression only ORs
    // kCompressedHeaderBit on top.
    entry.header = static_cast<std::uint32_t>(content.size());
    if (compress) {
        entry.header |= war::kCompressedHeaderBit;
        entry.data = codec::encode(content, status);
    } else {
        entry.data.assign(content.begin(), content.end());
    }
    return entry;
}

NewEntry makeNewEntryFromFile(const std::string& sourcePath, bool compress, StatusSink& status)
{
    if (!fileExists(sourcePath))
        throw Error("File not found: " + sourcePath);
    return makeNewEntry(readEntrySourceFile(sourcePath), compress, status);
}

RebuildReport rebuildArchive(const std::string& archivePath, RebuildMode mode, int selected,
    const NewEntry& newEntry, File& out, StatusSink& status)
{
    RebuildReport report;
    StatusScope scope(status, "");
    File in = openArchiveFile(archivePath, FileMode::Read);
    const ArchiveLayout layout = readArchiveLayout(in);
    const std::size_t oldCount = layout.count();

    // Inserting before the slot just past the end appends, so that an empty
    // archive can receive its first entry.
    const std::size_t limit = mode == RebuildMode::InsertBefore ? oldCount + 1 : oldCount;
    // Replace, Delete and InsertAfter need an existing entry; only InsertBefore also accepts
    // oldCount.
    if (selected < 0 || static_cast<std::size_t>(selected) >= limit)
        throw Error(format("There is no entry #%d in an archive of %zu entries", selected, oldCount));
    const auto sel = static_cast<std::size_t>(selected);

    // What goes at each new index: an old entry, or (nullopt) the new one.
    std::vector<std::optional<std::size_t>> plan;
    plan.reserve(oldCount + 1);
    for (std::size_t j = 0; j < oldCount; ++j) {
        if (j == sel) {
            switch (mode) {
            // With 3 entries and selected 1: InsertBefore gives {0, new, 1, 2}, InsertAfter {0, 1,
            // new, 2}, Replace {0, new, 2}, Delete {0, 2}.
            case RebuildMode::InsertBefore: plan.push_back(std::nullopt); plan.push_back(j); break;
            case RebuildMode::Replace: plan.push_back(std::nullopt); break;
            case RebuildMode::InsertAfter: plan.push_back(j); plan.push_back(std::nullopt); break;
            case RebuildMode::Delete: break;
            }
        } else {
            plan.push_back(j);
        }
    }
    // The loop never reaches j == oldCount, so appending after the last entry is handled here.
    if (mode == RebuildMode::InsertBefore && sel == oldCount)
        plan.push_back(std::nullopt);
    if (plan.size() > war::kMaxEntries)
        throw Error(format("The archive already holds %zu entries, the most it can", oldCount));

    ByteWriter head;
    // The old header is copied except for its 16-bit count, which takes the planned count.
    head.bytes(std::span(layout.header).first(war::kCountOffset));
    head.u16le(static_cast<std::uint16_t>(plan.size()));
    head.bytes(std::span(layout.header).subspan(war::kCountOffset + 2));
    const std::uint64_t tableStart = head.size();

    // Every entry's place in the new archive, known before a byte is
    // written: a result too large for the offsets fails at once instead of
    // after gigabytes of copying.
    auto sizeAt = [&](const std::optional<std::size_t>& source) -> std::uint64_t {
        if (!source)
            return war::kEntryHeaderSize + newEntry.data.size();
        // Entries whose data lies outside the archive or with no data take no room, so the next
        // slot gets the same offset.
        if (layout.dataSizes[*source] < 0 || layout.offsets[*source] == war::kNoData)
            return 0;
        return static_cast<std::uint64_t>(layout.dataSizes[*source]);
    };
    std::vector<std::uint32_t> offsets;
    offsets.reserve(plan.size());
    std::uint64_t pos = tableStart + war::kOffsetSize * plan.size();
    for (const auto& source : plan) {
        // The check runs before each offset is stored, on the position where that slot's data
        // would start.
        if (pos > std::numeric_limits<std::uint32_t>::max() - 1)
            throw Error("The rebuilt archive would be larger than an archive's offsets can address");
        offsets.push_back(static_cast<std::uint32_t>(pos));
        pos += sizeAt(source);
    }

    std::vector<std::uint8_t> buffer(kCopyBuffer);
    // Data starts after the room for the table; header and table are written over the start once
    // all data is out.
    out.seek(tableStart + war::kOffsetSize * plan.size());
    ProgressScope progress(status, kRebuildCaption);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const auto& source = plan[i];
        status.setProgress(static_cast<int>(i * 100 / plan.size()));
        status.breathe();
        if (!source) {
            std::uint8_t header[war::kEntryHeaderSize];
            storeU32le(header, newEntry.header);
            out.write(header);
            out.write(newEntry.data);
        } else if (layout.dataSizes[*source] < 0) {
            // Nothing can be copied for an offset outside the archive's
            // data: the slot becomes an empty entry at a real position.
            report.emptiedEntries.push_back(static_cast<int>(*source));
        } else if (layout.offsets[*source] != war::kNoData) {
            // Reached only for entries with data; a kNoData entry writes nothing, matching the
            // size 0 it was given above.
            auto remaining = static_cast<std::uint64_t>(layout.dataSizes[*source]);
            std::uint64_t from = layout.offsets[*source];
            while (remaining > 0) {
                // Copies in chunks of at most 64 KiB; a read returning nothing before the expected
                // size is reached ends the rebuild with an Error.
                const auto n = in.readAt(from, std::span(buffer).first(std::min<std::uint64_t>(remaining, buffer.size())));
                if (n == 0)
                    throw Error("Copy-Bug!");
                out.write(std::span(buffer).first(n));
                from += n;
                remaining -= n;
            }
        }
    }
    for (const auto offset : offsets)
        head.u32le(offset);
    out.seek(0);
    out.write(head.data());
    return report;
}

RebuildReport rebuildArchiveToFile(const std::string& archivePath, RebuildMode mode, int selected,
    const NewEntry& newEntry, const std::string& targetPath, StatusSink& status)
{
    // Writing into the archive being read would overwrite the data still to be copied, so the same
    // file is refused.
    if (sameFile(archivePath, targetPath))
        throw Error("The open archive is the working file " + inQuotes(targetPath)
            + " that import and delete write their result to. Copy it to another name and open the copy.");
    SaveFile out(targetPath);
    RebuildReport report = rebuildArchive(archivePath, mode, selected, newEntry, out.file(), status);
    // An Error from rebuildArchive skips commit.
    out.commit();
    return report;
}

bool placeRebuiltArchive(const std::string& workingPath, const std::string& chosenPath,
    const std::string& openArchivePath)
{
    const std::string chosen = absolutePath(chosenPath);
    const std::string working = absolutePath(workingPath);
    // Compared both as absolute paths and by file identity.
    if (chosen == working || sameFile(chosen, working))
        throw Error("Please select another filename. " + inQuotes(working) + " is used by the editor.");
    // Decided before the rename, by the file itself: a link or a second path
    // to the open archive replaces it just the same.
    const bool replacesOpenArchive = !openArchivePath.empty() && sameFile(chosen, openArchivePath);
    std::error_code ec;
    if (std::filesystem::is_directory(chosen, ec))
        throw Error("Error deleting existing file " + inQuotes(chosenPath));
    try {
        // A SystemError from the rename becomes the user's message; other errors pass through
        // unchanged.
        renameFile(working, chosen);
    } catch (const SystemError&) {
        throw Error("Error renaming file " + inQuotes(working) + " to " + inQuotes(chosenPath));
    }
    // Tells the caller whether the open archive's file was replaced.
    return replacesOpenArchive;
}

} // namespace quarvane
