// Campaign templates (".wct": a list of patches, each putting one file into
// entry n of a named game archive) and the campaign data file (".wcd") built
// from them: a WAR archive whose entry 0 indexes the patches.
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane::campaign {

using Bytes = std::vector<std::uint8_t>;

// The largest template read: a line for each entry a data file holds, each
// naming a file by a path of any length the system allows, fits easily.
constexpr std::uint64_t kMaxTemplateSize = 1u << 30;

enum class Action { InsertBefore = 0, Replace = 1, InsertAfter = 2 };

// One patch.
struct TWCMEntry {
    std::string archiveName;   // e.g. MAINDAT.WAR
    Action action = Action::Replace;
    int entryNumber = 0;
    bool compress = true;
    std::string fileName;      // the file that supplies the content

    bool operator==(const TWCMEntry&) const = default;
};

struct CampaignTemplate {
    std::vector<std::string> description;
    std::vector<TWCMEntry> patches;
};

inline constexpr const char* kTemplateHeader =
    "# Quarvane Campaign Template - do not edit manually unless you exactly know what you do :)";
inline constexpr const char* kNoArchiveSpecified = "No archive specified.";
inline constexpr const char* kInvalidLinePrefix = "invalid line: ";
inline constexpr const char* kBuildDone = "Campaign Data File successfully created.";
inline constexpr const char* kCompressionFailed = "Compression failed";

// The data file's archive id and index chunks.
inline constexpr std::uint32_t kDataFileId = 25;
inline constexpr std::uint16_t kIndexVersion = 1;
inline constexpr int kActionShift = 30;

// A failure reading a template, with the number (from 1) of the line.
class TemplateError : public Error {
public:
    TemplateError(const std::string& message, int line) : Error(message), mLine(line) {}
    int line() const { return mLine; }

private:
    int mLine;
};

// The patch list's columns, for sorting.
enum class SortColumn { Archive = 0, Action = 1, Entry = 2, Compress = 3, File = 4 };

// Sorts patches by a column: names and paths without case, compressed
// first. Patches with equal keys keep their order.
void sortPatches(std::vector<TWCMEntry>& patches, SortColumn column);

// The template's text, patches in archive-name order.
std::string writeTemplate(const CampaignTemplate& campaign);

// Reads a template's text into campaign (which it clears first). Throws
// TemplateError with the exact message; the patches and description lines
// read before the failing line stay in campaign.
void readTemplate(std::string_view text, CampaignTemplate& campaign);

// The template file written through an atomic save, and read back; file
// errors throw SystemError.
void saveTemplate(const std::string& path, const CampaignTemplate& campaign);
CampaignTemplate openTemplate(const std::string& path);

// How a data file gets the content of a patch's file.
using FileReader = Bytes (*)(const std::string& path);

// The data file's bytes for the patches in archive-name order. Throws
// Error when there is no patch, when a file cannot be read (naming it),
// when a file is too big for an entry, or when there are more patches than
// a WAR archive can hold.
Bytes buildDataFile(const CampaignTemplate& campaign, FileReader readFile);

// Builds the data file and writes it through an atomic save, so a failed
// build leaves no partial file.
void buildDataFileTo(const std::string& path, const CampaignTemplate& campaign);

} // namespace quarvane::campaign
