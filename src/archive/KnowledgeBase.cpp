/*
 * Parses a knowledge-base file into a copy of the archive's entries. The copy first gets its
 * detection results back. scan then walks the lines, collects every section header and hands each
 * line of the wanted section to applyEntryLine, which decodes range, code, fields and description.
 * If the file-name section is missing, a second scan tries the archive id's section. The copy
 * replaces the entries only when every scan succeeds, and errors are rewrapped with the path and
 * last line number.
 */
#include "archive/KnowledgeBase.h"

#include "archive/EntryType.h"
#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace quarvane {

namespace {

constexpr const char* kNotKnowledgeBase = "This is not a knowledge base.";
constexpr const char* kInvalidLine = "Invalid line in knowledge base.";
constexpr std::size_t kMinHeaderLength = 3;   // "[" + at least one character + "]"
constexpr std::size_t kMaxFields = 3;

// What an entry line of one code carries after the code.
struct FieldRule {
    std::size_t count = 0;     // numeric fields before the description
    std::string missing;       // the message when one of them is missing
};

// Image-like codes take one palette field and the three tileset codes take three; any other code
// takes none, so its description follows the code directly.
FieldRule fieldRule(EntryType type)
{
    switch (type) {
    case EntryType::Img:
    case EntryType::Gfx:
    case EntryType::Gfu:
    case EntryType::Gfa:
    case EntryType::Gua:
    case EntryType::Crs:
        return {1, std::string(knowledgeBaseCode(type)) + " entry requires palette info."};
    case EntryType::Mmi: return {3, "MMI entry requires info about PAL, MMT and TMI."};
    case EntryType::Mmt: return {3, "MMT entry requires info about PAL, MMI and TMI."};
    case EntryType::Tmi: return {3, "TMI entry requires info about PAL, MMI and MMT."};
    default: return {};
    }
}

bool isSectionHeader(std::string_view line)
{
    return line.size() >= kMinHeaderLength && line.front() == '[' && line.back() == ']';
}

bool isComment(std::string_view line)
{
    // Precondition: line is not empty; scan skips empty lines before calling this.
    return line.front() == '#' || line.front() == ';';
}

// An entry field: an entry number, which has to fit the entries' fields.
std::int32_t toEntryNumber(std::string_view text)
{
    // toInteger yields 64 bits; a value outside the int32 range throws instead of being narrowed
    // by the cast below.
    const std::int64_t value = toInteger(text);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw Error("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

// Applies one entry line of the wanted section to entries.
void applyEntryLine(std::string_view line, std::vector<TWarEntry>& entries, KnowledgeBaseReport& report)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        throw Error(kInvalidLine);
    // Only a "-" before the "=" separates a range; after it, it is text.
    const std::string_view range = line.substr(0, eq);
    std::string_view rest = line.substr(eq + 1);
    const std::size_t dash = range.find('-');
    // Without a dash, substr(0, npos) takes the whole text and last equals first, so "7=…" names
    // entry 7 alone.
    const std::int64_t first = toInteger(range.substr(0, dash));
    const std::int64_t last = dash == std::string_view::npos ? first : toInteger(range.substr(dash + 1));

    const std::size_t codeEnd = rest.find(',');
    if (codeEnd == std::string_view::npos)
        throw Error(kInvalidLine);
    // An unknown code is not an error: the line is skipped and the report flagged, so one warning
    // covers all such lines.
    const auto type = entryTypeFromCode(rest.substr(0, codeEnd));
    if (!type) {
        report.unknownCodes = true;
        return;
    }
    rest.remove_prefix(codeEnd + 1);

    const FieldRule rule = fieldRule(*type);
    std::array<std::int32_t, kMaxFields> fields{};
    for (std::size_t i = 0; i < rule.count; ++i) {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos)
            throw Error(rule.missing);
        // Only rule.count fields are consumed, so the description may itself contain commas;
        // "191,Title screen" under IMG gives palette 191 and "Title screen".
        fields[i] = toEntryNumber(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
    }
    const std::string description(rest);

    // The range is clipped to existing entries: a negative first starts at 0, a last past the end
    // stops at the final entry, and a range wholly outside changes nothing.
    const std::int64_t end = std::min<std::int64_t>(last, static_cast<std::int64_t>(entries.size()) - 1);
    for (std::int64_t a = std::max<std::int64_t>(first, 0); a <= end; ++a) {
        TWarEntry& entry = entries[static_cast<std::size_t>(a)];
        const auto self = static_cast<std::int32_t>(a);
        entry.kind = *type;
        // A code without fields resets the palette entry to 0.
        entry.paletteEntry = rule.count > 0 ? fields[0] : 0;
        switch (*type) {
        // For tileset codes fields[0] is the palette and fields[1], fields[2] name the other two
        // parts; the entry's own number fills its own part.
        case EntryType::Mmi:
            entry.miniInfoEntry = self;
            entry.mapTilesEntry = fields[1];
            entry.tileInfoEntry = fields[2];
            break;
        case EntryType::Mmt:
            entry.miniInfoEntry = fields[1];
            entry.mapTilesEntry = self;
            entry.tileInfoEntry = fields[2];
            break;
        case EntryType::Tmi:
            entry.miniInfoEntry = fields[1];
            entry.mapTilesEntry = fields[2];
            entry.tileInfoEntry = self;
            break;
        default:
            entry.miniInfoEntry = 0;
            entry.mapTilesEntry = 0;
            entry.tileInfoEntry = 0;
            break;
        }
        entry.description = description;
    }
}

std::string readAll(File& file)
{
    std::string text(file.size(), '\0');
    // The string is sized to the file, then shrunk to the count read actually returned.
    text.resize(file.read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
    return text;
}

// Reads the file's lines and applies the wanted section; throws Error with
// the bare reason.
void scan(File& file, std::string_view sectionName, const std::string& archivePath, std::vector<TWarEntry>& entries,
    KnowledgeBaseReport& report)
{
    // With no name given the wanted header is built from the archive's file name, e.g.
    // "[maindat.war]".
    const std::string name = sectionName.empty() ? fileNameOf(archivePath) : std::string(sectionName);
    const std::string wantedHeader = "[" + name + "]";

    const std::vector<std::string> lines = splitLines(readAll(file));
    report.lastLine = 1;
    if (lines.empty() || !startsWith(lines.front(), knw::kMagic))
        throw Error(kNotKnowledgeBase);

    bool applying = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        report.lastLine = static_cast<int>(i + 1);
        const std::string_view line = trim(lines[i]);
        if (applying) {
            if (line.empty() || isComment(line))
                continue;
            if (line.front() != '[') {
                applyEntryLine(line, entries, report);
                continue;
            }
            // The next section ends this one; its header is collected below.
            applying = false;
        }
        // Outside the wanted section every line that is not a header is ignored, comments and
        // entry lines alike.
        if (!isSectionHeader(line))
            continue;
        report.sections.emplace_back(line.substr(1, line.size() - 2));
        // A section is applied once, even if its header comes again.
        if (!report.appliedSection && iequals(line, wantedHeader)) {
            report.appliedSection = report.sections.size() - 1;
            applying = true;
        }
    }
}

} // namespace

std::string_view sectionForArchiveId(std::uint16_t id)
{
    for (const knw::ArchiveIdSection& known : knw::kArchiveIdSections)
        if (known.id == id)
            return known.section;
    return {};
}

void loadKnowledgeBase(const std::string& kbPath, std::string_view sectionName, WarArchive& archive,
    KnowledgeBaseReport& report, StatusSink& status)
{
    // Opened before anything changes, so a failure to open leaves entries and report untouched.
    File file = openFileOrFail(kbPath, FileMode::Read, "Error opening file");

    // Applied to a copy, so that a failure leaves the entries as they were.
    std::vector<TWarEntry> entries = archive.entries();
    // Restoring the guess fields undoes the names of any earlier applied section.
    for (TWarEntry& entry : entries) {
        entry.kind = entry.guessKind;
        entry.paletteEntry = entry.guessPaletteEntry;
        entry.description = entry.guessDescription;
    }

    // Filled in a local result so that report changes only on success.
    KnowledgeBaseReport result;
    const StatusScope scope(status, knw::kLoadingStatus);
    try {
        scan(file, sectionName, archive.path(), entries, result);
        // No section of the file's name: the archive's id names it. Nothing
        // was applied, so the entries are still the detection results.
        const std::string_view byId = sectionForArchiveId(archive.archiveId());
        if (sectionName.empty() && !result.appliedSection && !byId.empty()) {
            // The first scan's sections and line count are dropped so the report describes the
            // second scan; seek(0) makes it re-read from the magic line.
            result = {};
            file.seek(0);
            scan(file, byId, archive.path(), entries, result);
        }
    } catch (const Error& e) {
        // result.lastLine holds the line being processed at the throw, because scan updates it
        // before handling each line.
        throw Error(format("Error reading file \"%s\" : %s\nLast line processed in knowledge base was #%d",
            kbPath.c_str(), e.what(), result.lastLine));
    }
    // Reached only after every scan succeeded, so no failure replaces the entries or the report.
    archive.entries() = std::move(entries);
    report = std::move(result);
}

} // namespace quarvane
