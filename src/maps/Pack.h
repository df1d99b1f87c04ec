// Terrain packing: an unpacked tileset (every megatile with 16 minitiles of
// its own) back into the compact form the game's archive holds. Megatiles
// no tile group uses are dropped, and minitiles that are equal or mirror
// images of each other are merged, so that megatiles share minitiles
// through mirrored references. The mask megatiles (0..15) and the first
// 16384 bytes of the Map Minitiles pass through unchanged.
#pragma once

#include "base/Status.h"
#include "maps/Tileset.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

class SaveFile;

// How hard minitiles are merged; each factor adds one more test.
enum class PackFactor {
    None,      // no merging, only renumbering
    Low,       // equal minitiles
    Medium,    // … and upside-down images
    High,      // … and left-right images
    Maximum,   // … and images turned by 180 degrees
};

namespace pack {
constexpr const char* kCaption = "Pack Terrain data";
constexpr const char* kFactorNames[] = {"none", "low", "medium", "high", "maximum"};
constexpr std::uint16_t kFirstNewRef = 1024;   // minitile 256, right after the masks
constexpr std::uint16_t kRefStep = 4;
// From this size of the Map Minitiles on, the game may crash.
constexpr std::size_t kSizeWarningLimit = 0x40000;

// The phases, shown as the status text.
constexpr const char* kCountingUnused = "Counting unused tiles";
constexpr const char* kRemovingUnused = "Removing unused tiles";
constexpr const char* kBuildingTempMapping = "Building temporary Minitile Mapping Info";
constexpr const char* kCountingMinitiles = "Counting used Minitiles";
constexpr const char* kCreatingCodes = "Creating tile comparison codes";
constexpr const char* kSearching = "Searching for replicable minitiles";
constexpr const char* kRebuildingMapping = "Rebuilding Minitile Mapping Info";
constexpr const char* kBuildingMinitiles = "Building Map Minitiles";
constexpr const char* kAborted = "Aborted";

constexpr const char* kAlreadyPacked = "Cannot process already packed tileset.";
constexpr const char* kMinitileNotFound = "Internal error - minitile not found";
constexpr const char* kTooLarge = "Total size is still too large. WarCraft2 may crash if you use this tileset.\r"
                                  "Abort current packing attempt to select other options (strongly recommended) ?";
constexpr const char* kCannotOpenOutput = "Error: Cannot open output file";
} // namespace pack

// The factor a user names ("none" … "maximum", any case).
std::optional<PackFactor> parsePackFactor(std::string_view text);

struct PackOptions {
    bool removeUnused = true;
    PackFactor factor = PackFactor::Maximum;
};

// The counters a packing shows, now and at the start: megatiles beside the
// 16 masks, minitiles beside the 256 mask slots, the Map Minitiles' size.
struct PackCounts {
    int megatiles = 0;
    int megatilesAtStart = 0;
    int minitiles = 0;
    int minitilesAtStart = 0;
    std::size_t size = 0;
    std::size_t sizeAtStart = 0;
};

// What a packing reports and asks. The status texts are the phases, the
// progress runs through the search; breathe() may throw Cancelled.
class PackMonitor : public StatusSink {
public:
    // The counters changed.
    virtual void showCounts(const PackCounts& /*counts*/) {}
    // The question pack::kTooLarge: true only for its answer No (go on
    // packing); false cancels. Unanswered, the packing cancels.
    virtual bool goOnTooLarge() { return false; }
};

// The three parts a packing makes.
struct PackedTileset {
    std::vector<std::uint8_t> miniMapping;   // Minitile Mapping Info (1st entry)
    std::vector<std::uint8_t> minitiles;     // Map Minitiles (2nd entry)
    std::vector<std::uint8_t> groups;        // Tile Mapping Info (3rd entry)
};

// The sum over a minitile's 64 pixels of weight × pixel, with the weight
// 4 × min(y, 7 − y) + min(x, 7 − x) + 1: the same for a minitile and its
// mirror images.
int ComparisonCode(std::span<const std::uint8_t, tileset::kMinitileSize> minitile);

// Packs tileset (left unchanged). Throws Error (pack::kAlreadyPacked for
// megatiles from 16 on with mirrored references; a group naming a megatile
// or a reference naming a minitile the tileset lacks; more distinct
// minitiles than 16-bit references can number) or Cancelled (the monitor
// cancelled, or the size warning was not answered No; the status then
// shows pack::kAborted).
PackedTileset PackTileset(const Tileset& tileset, const PackOptions& options, PackMonitor& monitor);

// The three files a packing goes to, opened before the packing runs, so
// that a file which cannot be written is told at once. None of them is
// replaced before all three parts are written: dropped unwritten (a
// cancelled or failed packing), or when a part cannot be written, it leaves
// the three files as they were.
class PackedTilesetFiles {
public:
    // paths in part order. A file that cannot be written throws Error
    // "Error: Cannot open output file \"<path>\" : <system text>".
    explicit PackedTilesetFiles(const std::array<std::string, 3>& paths);
    ~PackedTilesetFiles();
    PackedTilesetFiles(const PackedTilesetFiles&) = delete;
    PackedTilesetFiles& operator=(const PackedTilesetFiles&) = delete;

    // Writes the three parts, then replaces the files in part order. Throws
    // Error as the constructor. Once only.
    void write(const PackedTileset& packed);

private:
    std::array<std::string, 3> mPaths;
    std::array<std::unique_ptr<SaveFile>, 3> mFiles;
};

// PackedTilesetFiles(paths).write(packed).
void savePackedTileset(const PackedTileset& packed, const std::array<std::string, 3>& paths);

} // namespace quarvane
