// Terrain tilesets: the four archive entries that draw a map's ground.
//
// - part 0, the colour palette: 768 bytes, 256 × (red, green, blue) in
//   archive scale (0..63);
// - part 1, the Minitile Mapping Info: one 32-byte record per megatile, 16
//   minitile references (uint16) for the 4 × 4 cells of the 32 × 32 tile;
// - part 2, the Map Minitiles: 64 bytes (8 × 8 palette indices, rows
//   top-down) per minitile;
// - part 3, the Tile Mapping Info: one 42-byte record per tile group, 16
//   megatile numbers (one per variant, 0 = variant absent), then 8 bytes
//   and a uint16 the program carries through unchanged.
//
// A map cell holds a tile code: group = code >> 4, variant = code & 0xF.
// A minitile reference holds the minitile number in bits 2..15 and its
// mirroring in bits 0..1 (1 upside down, 2 left-right, 3 both).
//
// Megatiles 0..15 are the mask megatiles: not composed from minitiles but
// 32 × 32 raw pixels, 1024 bytes each at the start of part 2 (the first
// 256 minitile slots).
#pragma once

#include "archive/WarArchive.h"
#include "images/IndexedImage.h"
#include "images/Palette.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

namespace tileset {
constexpr std::size_t kPaletteSize = 768;
constexpr int kMegatileSide = 32;
constexpr std::size_t kMegatilePixels = 1024;     // 32 × 32
constexpr int kMinitileSide = 8;
constexpr std::size_t kMinitileSize = 64;         // 8 × 8
constexpr int kMinitilesPerSide = 4;
constexpr int kRefsPerMegatile = 16;              // 4 × 4 minitiles
constexpr std::size_t kMegatileRecordSize = 32;   // 16 uint16 references
constexpr std::size_t kGroupSize = 42;
constexpr int kVariants = 16;
constexpr std::size_t kGroupExtraOffset = 32;     // 8 bytes carried through
constexpr std::size_t kGroupExtraSize = 8;
constexpr std::size_t kGroupWordOffset = 40;      // a uint16 carried through
constexpr int kFullGroupCount = 158;              // groups 0x00..0x9D
constexpr int kMaskMegatiles = 16;
constexpr std::size_t kMaskBytes = kMaskMegatiles * kMegatilePixels;   // 16384
// The unpacked form numbers minitile i of megatile k as 16k + i in a 16-bit
// reference, so it holds at most this many megatiles.
constexpr int kMaxUnpackedMegatiles = 1024;
constexpr int kMaskMinitileSlots = static_cast<int>(kMaskBytes / kMinitileSize);   // 256

// Minitile references.
constexpr std::uint16_t kMirrorMask = 0x0003;
constexpr std::uint16_t kMirrorUpsideDown = 1;
constexpr std::uint16_t kMirrorLeftRight = 2;
constexpr std::uint16_t kMirrorBoth = 3;
constexpr int kRefNumberShift = 2;
// The byte where a reference's pixels start: (ref & 0xFFFC) × 16.
constexpr std::size_t kRefByteFactor = 16;
constexpr std::uint16_t kRefNumberMask = 0xFFFC;

// Tile codes.
constexpr int kGroupShift = 4;
constexpr std::uint16_t kVariantMask = 0x000F;
constexpr std::uint16_t kGroupMask = 0x0FFF;

// How pictures of the tileset show a mask megatile: every set pixel in
// this colour.
constexpr std::uint8_t kMaskShownColor = 255;

// The names the program's texts give the parts.
constexpr const char* kPaletteName = "colour palette";
constexpr const char* kMiniMappingName = "Minitile Mapping Info (1st entry)";
constexpr const char* kMinitilesName = "Map Minitiles (2nd entry)";
constexpr const char* kGroupsName = "Tile Mapping Info (3rd entry)";

constexpr const char* kOutOfMemory = "Out of memory.";
} // namespace tileset

// The four entries of an era's tileset in the game's main archive: the
// palette at `palette`, parts 1..3 at the three entries after it.
struct TilesetEntries {
    int palette = 0;
    int miniMapping = 0;
    int minitiles = 0;
    int groups = 0;
};

// The eras the game knows: 0 summer (forest), 1 winter, 2 wasteland,
// 3 swamp.
constexpr int kEraCount = 4;
// The era's name ("summer", "winter", "wasteland", "swamp"); era must be
// 0..3.
const char* eraName(int era);
// The entries of era's tileset (2..5, 18..21, 10..13, 438..441); era must
// be 0..3.
TilesetEntries eraTilesetEntries(int era);
// The era a user names: a number 0..3, or a name ("summer", "forest",
// "winter", "wasteland", "swamp"; any case). nullopt for anything else.
std::optional<int> parseEra(std::string_view text);

// One tile code in use and the megatile it draws.
struct CodeEntry {
    std::uint16_t code = 0;
    std::int32_t megatile = 0;
    bool operator==(const CodeEntry&) const = default;
};

// The four parts in memory. Made by makeTileset (which checks the sizes),
// so every Tileset has a 768-byte palette, at least 16 megatiles, a
// whole number of minitiles covering the mask megatiles and a whole
// number of groups. References and megatile numbers inside the parts are
// not checked: drawing treats a reference or a number beyond the parts as
// empty.
struct Tileset {
    std::vector<std::uint8_t> palette;      // part 0, archive scale
    std::vector<std::uint8_t> miniMapping;  // part 1
    std::vector<std::uint8_t> minitiles;    // part 2
    std::vector<std::uint8_t> groups;       // part 3

    int megatileCount() const { return static_cast<int>(miniMapping.size() / tileset::kMegatileRecordSize); }
    int minitileCount() const { return static_cast<int>(minitiles.size() / tileset::kMinitileSize); }
    int groupCount() const { return static_cast<int>(groups.size() / tileset::kGroupSize); }

    // Reference i (0..15) of megatile m; both must be in range.
    std::uint16_t ref(int megatile, int i) const;
    // The megatile number of variant v (0..15) of group g (in range).
    std::uint16_t variantMegatile(int group, int variant) const;
    // The palette in display scale (each component × 4).
    Palette displayPalette() const;

    bool operator==(const Tileset&) const = default;
};

// Checks the parts' sizes and moves them into a Tileset. Throws Error:
// "The colour palette has 700 bytes; it must have 768.",
// "The Minitile Mapping Info (1st entry) has 500 bytes; it must hold 32 bytes
// for each of at least 16 megatiles." and the like for the other parts.
Tileset makeTileset(std::vector<std::uint8_t> palette, std::vector<std::uint8_t> miniMapping,
    std::vector<std::uint8_t> minitiles, std::vector<std::uint8_t> groups);

// Reads the four parts from files (paths in part order). A file that cannot
// be read throws Error "Cannot read file \"<path>\" : <system text>"; wrong
// sizes throw as makeTileset.
Tileset loadTileset(const std::array<std::string, 4>& paths);

// Reads the four parts from entries of an archive (decoded when
// compressed). Throws Error for an entry number outside the archive
// ("The archive has no entry #438; it has 300 entries."), an entry
// without data, or wrong sizes.
Tileset loadTilesetFromArchive(const WarArchive& archive, const TilesetEntries& entries);

// The megatile a tile code draws, or nullopt when its group lies beyond the
// tileset's groups.
std::optional<int> megatileOfCode(const Tileset& tileset, std::uint16_t code);

// The megatile's 32 × 32 pixels composed from its 16 minitiles (megatiles
// below 16 too: this is how a map draws them). A megatile beyond the
// tileset is all 0; so is a cell whose reference lies beyond part 2.
void composeMegatile(const Tileset& tileset, int megatile, std::span<std::uint8_t, tileset::kMegatilePixels> out);
IndexedImage composeMegatile(const Tileset& tileset, int megatile);

// How a picture of the whole tileset shows megatile m: mask megatiles 0..15
// as their raw 32 × 32 pixels with every non-zero pixel 255, the others
// composed.
IndexedImage megatilePicture(const Tileset& tileset, int megatile);

// Draws the tile of code with its top-left corner at (x, y) of target,
// clipped to the target. A code whose group lies beyond the tileset draws
// an empty tile (index 0).
void drawTile(const Tileset& tileset, std::uint16_t code, IndexedImage& target, int x, int y);

// Every present variant (megatile word not 0), in group order and variant
// order within a group: (16 × group + variant, megatile number).
std::vector<CodeEntry> codeTable(const Tileset& tileset);

// The unpacked form: megatile k ≥ 16 uses minitiles 16k..16k+15 unmirrored
// (references 64k + 4i), so part 2 holds 1024 bytes per megatile; the
// first 512 bytes of part 1 and 16384 bytes of part 2 stay. Composing any
// megatile gives the same pixels as before. Throws Error for a tileset of
// more than 1024 megatiles, which the unpacked form cannot number.
Tileset unpackTileset(const Tileset& tileset);

// Writes the tiles picture: an 8-bit BMP 32 pixels wide, megatile k at rows
// 32k..32k+31 from the top (as megatilePicture shows it), with the tileset's
// palette. The file is replaced only when complete. Throws Error.
void writeTilesPicture(const Tileset& tileset, const std::string& path);

} // namespace quarvane
