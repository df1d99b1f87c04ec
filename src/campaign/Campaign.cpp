/*
 * Converts a campaign between a text template (description lines, then patches grouped under
 * archive sections) and a binary data file in the archive format. Reading throws TemplateError
 * with the line number. Writing and building both sort a copy of the patches by archive name. In
 * the data file, entry 0 is an index of tagged chunks that maps each archive's entry numbers and
 * actions to the later entries holding the patch files.
 */
#include "campaign/Campaign.h"

#include "archive/Codec.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/File.h"
#include "base/Text.h"

#include <algorithm>

namespace quarvane::campaign {

namespace {

constexpr std::string_view kDescPrefix = "Desc:";
// Entry numbers must stay below this, because the bits from kActionShift up carry the action in
// the packed index word.
constexpr std::uint32_t kMaxEntryNumber = std::uint32_t{1} << kActionShift;
// "READ" puts CR LF and a 0 byte after every description line.
constexpr std::uint8_t kLineEnd[] = {13, 10, 0};

char actionLetter(Action a)
{
    switch (a) {
    case Action::InsertBefore:
        return 'B';
    case Action::InsertAfter:
        return 'A';
    case Action::Replace:
        break;
    }
    // Replace and any value outside the three cases both write 'R'.
    return 'R';
}

std::string upper(std::string_view s)
{
    return toUpper(s);
}

// A patch line: "R,278=U,path". Nullopt for anything else.
std::optional<TWCMEntry> parsePatch(std::string_view line, const std::string& archive)
{
    // The action letter and a comma must open the line; the first "=" ends the entry number, so a
    // file name may contain further "=" signs.
    if (line.size() < 2 || line[1] != ',')
        return std::nullopt;
    TWCMEntry e;
    e.archiveName = archive;
    switch (line[0]) {
    case 'B':
        e.action = Action::InsertBefore;
        break;
    case 'R':
        e.action = Action::Replace;
        break;
    case 'A':
        e.action = Action::InsertAfter;
        break;
    default:
        return std::nullopt;
    }
    const std::size_t eq = line.find('=');
    // "=" at position 4 or later (counting from 1): an entry number between.
    if (eq == std::string_view::npos || eq < 3)
        return std::nullopt;
    // parseInt also accepts "$" hexadecimal, blanks around the number and negatives, which
    // buildDataFile refuses later.
    const auto number = parseInt(line.substr(2, eq - 2));
    if (!number)
        return std::nullopt;
    e.entryNumber = *number;
    const std::string_view rest = line.substr(eq + 1);
    // After "=" comes C or U and a comma; "U," alone yields an empty file name.
    if (rest.size() < 2 || rest[1] != ',' || (rest[0] != 'C' && rest[0] != 'U'))
        return std::nullopt;
    e.compress = rest[0] == 'C';
    e.fileName = std::string(rest.substr(2));
    return e;
}

void chunk(ByteWriter& out, std::string_view tag, std::span<const std::uint8_t> data)
{
    // Each chunk is the tag's bytes, the data length as a little-endian u32, then the data.
    out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
    out.u32le(static_cast<std::uint32_t>(data.size()));
    out.bytes(data);
}

Bytes readWhole(const std::string& path)
{
    // Capped at the largest entry, so no file read through here is larger than buildDataFile's own
    // size check allows.
    return readWholeFile(path, war::kMaxUnpackedSize);
}

} // namespace

void sortPatches(std::vector<TWCMEntry>& patches, SortColumn column)
{
    const auto key = [column](const TWCMEntry& a, const TWCMEntry& b) {
        switch (column) {
        case SortColumn::Archive:
            // Archive names compare case-insensitively, so "Maps" and "MAPS" are equal keys and
            // keep their relative order.
            return upper(a.archiveName) < upper(b.archiveName);
        case SortColumn::Action:
            return a.action < b.action;
        case SortColumn::Entry:
            return a.entryNumber < b.entryNumber;
        case SortColumn::Compress:
            // Compressed patches sort before uncompressed ones; the sort is stable, so patches
            // with equal keys keep their order.
            return a.compress && !b.compress;
        case SortColumn::File:
            return upper(a.fileName) < upper(b.fileName);
        }
        return false;
    };
    std::stable_sort(patches.begin(), patches.end(), key);
}

std::string writeTemplate(const CampaignTemplate& campaign)
{
    std::string out = std::string(kTemplateHeader) + '\n';
    if (!campaign.description.empty()) {
        out += '\n';
        for (const std::string& line : campaign.description)
            out += std::string(kDescPrefix) + line + '\n';
    }
    std::vector<TWCMEntry> sorted = campaign.patches;
    sortPatches(sorted, SortColumn::Archive);
    const std::string* previous = nullptr;
    for (const TWCMEntry& e : sorted) {
        // A new "[name]" header starts whenever the exact name changes, case included.
        if (!previous || *previous != e.archiveName)
            out += "\n[" + e.archiveName + "]\n";
        previous = &e.archiveName;
        out += format("%c,%d=%c,", actionLetter(e.action), e.entryNumber, e.compress ? 'C' : 'U') + e.fileName + '\n';
    }
    return out;
}

void readTemplate(std::string_view text, CampaignTemplate& campaign)
{
    // Reset first; an error part-way leaves only what was read before the bad line.
    campaign = {};
    std::optional<std::string> section;
    int lineNo = 0;
    for (const std::string& raw : splitLines(text)) {
        // Counted over every line, blank and comment lines too, so TemplateError points at the
        // text's own line.
        ++lineNo;
        const std::string_view line = trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos)
                throw TemplateError(kInvalidLinePrefix + inQuotes(line), lineNo);
            // The name is everything between "[" and the first "]"; any text after "]" is ignored.
            section = std::string(line.substr(1, close - 1));
            continue;
        }
        if (!section) {
            // "Desc:" is matched case-insensitively and only before the first section; the text
            // after it keeps its leading blanks.
            if (line.size() >= kDescPrefix.size() && iequals(line.substr(0, kDescPrefix.size()), kDescPrefix)) {
                campaign.description.emplace_back(line.substr(kDescPrefix.size()));
                continue;
            }
            throw TemplateError(kNoArchiveSpecified, lineNo);
        }
        const auto patch = parsePatch(line, *section);
        if (!patch)
            throw TemplateError(kInvalidLinePrefix + inQuotes(line), lineNo);
        campaign.patches.push_back(*patch);
    }
}

void saveTemplate(const std::string& path, const CampaignTemplate& campaign)
{
    const std::string text = writeTemplate(campaign);
    writeWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

CampaignTemplate openTemplate(const std::string& path)
{
    const Bytes bytes = readWholeFile(path, kMaxTemplateSize);
    CampaignTemplate campaign;
    readTemplate(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), campaign);
    return campaign;
}

Bytes buildDataFile(const CampaignTemplate& campaign, FileReader readFile)
{
    std::vector<TWCMEntry> sorted = campaign.patches;
    if (sorted.empty())
        throw Error("The campaign has no patches to build.");
    // Entry 0 is the index, so one entry fewer than an archive holds.
    if (sorted.size() > war::kMaxEntries - 1)
        throw Error(format("The campaign has %zu patches; a data file holds at most %zu.", sorted.size(),
            war::kMaxEntries - 1));
    sortPatches(sorted, SortColumn::Archive);
    // One more than the number of patches, because entry 0 holds the index.
    const std::size_t count = sorted.size() + 1;

    ByteWriter index;
    const std::uint8_t version[] = {static_cast<std::uint8_t>(kIndexVersion), 0, 0, 0};
    chunk(index, "WCM ", version);
    if (!campaign.description.empty()) {
        ByteWriter read;
        for (const std::string& line : campaign.description) {
            read.bytes(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
            read.bytes(kLineEnd);
        }
        chunk(index, "READ", read.data());
    }
    for (std::size_t i = 0; i < sorted.size();) {
        const std::string& name = sorted[i].archiveName;
        ByteWriter subs;
        std::size_t j = i;
        for (; j < sorted.size() && sorted[j].archiveName == name; ++j) {
            // The top two bits carry the action: a larger or negative number
            // would change it.
            if (sorted[j].entryNumber < 0 || static_cast<std::uint32_t>(sorted[j].entryNumber) >= kMaxEntryNumber)
                throw Error(format("The patch of %s for %s has the entry number %d, outside 0 to %u.",
                    inQuotes(sorted[j].fileName).c_str(), name.c_str(), sorted[j].entryNumber, kMaxEntryNumber - 1));
            const auto entry = static_cast<std::uint32_t>(sorted[j].entryNumber);
            subs.u32le((static_cast<std::uint32_t>(sorted[j].action) << kActionShift) + entry);
            // Patch j's content is written below as entry j + 1, since contents follow the index
            // in the same sorted order.
            subs.u32le(static_cast<std::uint32_t>(j + 1));
        }
        chunk(index, "NAME", std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
        chunk(index, "SUBS", subs.data());
        i = j;
    }

    std::vector<Bytes> contents;
    std::vector<std::uint32_t> headers;
    for (const TWCMEntry& e : sorted) {
        Bytes file;
        try {
            file = readFile(e.fileName);
        } catch (const SystemError& err) {
            // A read failure becomes an Error that names the patch file in quotes.
            throw Error(std::string(kOpenInputPrefix) + " " + inQuotes(e.fileName) + " : " + err.what());
        }
        if (file.size() > war::kMaxUnpackedSize)
            throw Error(format("%s holds %zu bytes; an entry holds at most %u.", inQuotes(e.fileName).c_str(),
                file.size(), war::kMaxUnpackedSize));
        const auto length = static_cast<std::uint32_t>(file.size());
        if (e.compress) {
            // The flag bit marks the entry as compressed; the length stored is the unpacked size,
            // not the encoded one.
            headers.push_back(war::kCompressedHeaderBit + length);
            contents.push_back(codec::encode(file));
        } else {
            headers.push_back(length);
            contents.push_back(std::move(file));
        }
    }

    ByteWriter out;
    out.u32le(kDataFileId);
    out.u16le(static_cast<std::uint16_t>(count));
    out.u16le(0);
    // Content starts after the header and one offset slot per entry; with two patches, count is 3,
    // so the index begins after three slots.
    std::uint64_t at = war::kHeaderSize + war::kOffsetSize * count;
    const auto offsetOf = [&](std::size_t contentSize) {
        // Checked before each entry is placed, so every offset written stays below kNoData; at is
        // 64-bit and cannot wrap first.
        if (at >= war::kNoData)
            throw Error("The data file would grow beyond what an archive's offsets can hold.");
        const auto offset = static_cast<std::uint32_t>(at);
        at += war::kEntryHeaderSize + contentSize;
        return offset;
    };
    // Offsets are computed in writing order, the index first and then each content, each one
    // advanced by its entry header plus its bytes.
    out.u32le(offsetOf(index.size()));
    for (const Bytes& c : contents)
        out.u32le(offsetOf(c.size()));
    // The index is stored unpacked, so its entry header is just its length.
    out.u32le(static_cast<std::uint32_t>(index.size()));
    out.bytes(index.data());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        out.u32le(headers[i]);
        out.bytes(contents[i]);
    }
    return out.take();
}

void buildDataFileTo(const std::string& path, const CampaignTemplate& campaign)
{
    // Reads each patch file from disk through readWhole and writes the finished data file at once.
    writeWholeFile(path, buildDataFile(campaign, readWhole));
}

} // namespace quarvane::campaign
