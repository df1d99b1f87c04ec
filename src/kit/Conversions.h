// The one table of what an entry becomes as an ordinary file and back:
// per entry kind, the file formats it converts to and a pair of functions,
// one writing the entry's content as a file, one making the content again
// from such a file. Extracting one entry, extracting all, unpacking and
// packing a mod-kit folder, and the windows' extract options all go through
// it; nobody else keeps conversion logic.
#pragma once

#include "archive/EntryType.h"
#include "base/Status.h"
#include "images/Palette.h"
#include "images/RawImage.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane::kit {

using Bytes = std::vector<std::uint8_t>;

// A kind of file a conversion writes.
struct FileFormat {
    const char* name;         // "png", "bmp", "jasc", "riff", "mid", "txt", "pud", "bin"
    const char* extension;    // ".png"
    const char* label;        // the windows' extract option: "PNG (indexed PNG format)"
    const char* filterPart;   // the save dialog's filter, ending in "|"
};

// What writing an entry as a file needs besides its content.
struct ToFileOptions {
    Palette palette = Palette::grayscale();   // for the kinds that use one
    DimensionQuestion askDimensions;          // pictures and cursors outside the usual sizes; null declines
    // Where a long conversion (a film) shows its progress and may be
    // cancelled (breathe() throwing Cancelled); null: silently.
    StatusSink* progress = nullptr;
};

// The palettes an archive's pictures are written with: each picture's
// knowledge-base link, each palette entry read once.
class EntryPalettes {
public:
    explicit EntryPalettes(const WarArchive& archive) : mArchive(archive) {}
    // The palette entry that entry links to; nullopt when it links to none
    // the archive holds (grayscale then).
    std::optional<int> indexFor(const TWarEntry& entry) const;
    // The palette of entry index, read once. Throws Error for an entry that
    // holds no palette.
    const Palette& palette(int index);

private:
    const WarArchive& mArchive;
    std::map<int, Palette> mLoaded;
};

// How a kind converts. The layout toFile returns is what fromFile needs to
// make the entry again (a sprite's frame rectangles, a cursor's hot spot,
// the colour that stands for transparency …); the mod kit keeps it in its
// manifest. fromFile is null for a kind without a way back (films: their
// videos, sound and frames are lossy and slow to make); unpack and extract
// --all --convert keep such entries as they are stored.
struct KindConversion {
    EntryType kind;
    const char* group;                 // what extract counts it as: "palettes", "pictures", "music" …
    std::vector<FileFormat> formats;   // the first is the one extract --convert uses
    bool usesPalette;                  // takes the chosen palette (fonts, palettes, music … do not)
    // Writes content as a file of format to path (through the replacement
    // routine). Throws Error, or Cancelled when a question is declined.
    nlohmann::json (*toFile)(std::span<const std::uint8_t> content, const FileFormat& format,
        const ToFileOptions& options, const std::string& path);
    // The entry's content from the file at path, of format, and the layout
    // toFile gave. Throws Error saying what does not fit (the caller names
    // the file).
    Bytes (*fromFile)(const std::string& path, const FileFormat& format, const nlohmann::json& layout);

    const FileFormat* format(std::string_view name) const;
    bool convertsBack() const { return fromFile != nullptr; }
    const FileFormat& defaultFormat() const { return formats.front(); }
    // What unpack writes: indexed PNG where the kind has it (it keeps the
    // colour that stands for transparency, and every editor opens it), else
    // the default.
    const FileFormat& unpackFormat() const;
};

// Every kind that converts, in the order extract counts them.
std::span<const KindConversion> kindConversions();
// The conversion of a kind, or null when its entries stay as they are.
const KindConversion* conversionFor(EntryType kind);
// The format names of every kind, for messages: "bmp, png, jasc, riff, mid or txt".
std::string formatNames();

// Writes content as a file of format through conversion's toFile, for the
// callers that do not keep the layout (extract). Throws as toFile does.
void writeAs(const KindConversion& conversion, std::span<const std::uint8_t> content, const FileFormat& format,
    const ToFileOptions& options, const std::string& path);

} // namespace quarvane::kit
