// The tile codes a terrain viewer names by terrain, and a tile's pixels
// written back into an unpacked tileset.
//
// Codes (variant v = 0..15 in the low four bits):
//   solid terrain t = 0..7        0x10 × (t + 1) + v     (groups 1..8)
//   single and crossing walls w   0x90 + 0x10 × w + v    (w = 0..3, groups 9..12)
//   terrain pair p = 1..7         0x100 × p + 0x10 × m + v
//   wall corners, human and orc   0x800 / 0x900 + 0x10 × m + v
// where m = 0..13 is the boundary shape. Each shape is drawn by one of the
// mask megatiles, which the viewer shows beside the shapes.
#pragma once

#include "images/IndexedImage.h"
#include "maps/Tileset.h"

#include <cstdint>
#include <vector>

namespace quarvane {

namespace terraincode {
constexpr int kSolidTerrains = 8;      // light water … rocks
constexpr int kTerrainPairs = 7;       // light / dark water … forest / ground
constexpr int kWallItems = 6;          // single, crossing and corners, human and orc
constexpr int kFirstCornerItem = 4;    // wall items from here on have a boundary shape
constexpr int kBoundaryShapes = 14;
constexpr std::uint16_t kGroupCodeMask = 0xFFF0;   // a code with variant 0
} // namespace terraincode

// How the viewer chooses a group: a solid terrain, a terrain pair (mixed
// tiles) or a kind of wall.
enum class TerrainKind { Solid, Mixed, Walls };

// Whether the item of kind needs a boundary shape: every terrain pair, and
// the wall corners.
bool hasBoundaryShape(TerrainKind kind, int item);

// The group's code (variant 0) of item of kind with boundary shape shape
// (looked at only where the item has one). item and shape are clamped to
// their ranges.
std::uint16_t terrainGroupCode(TerrainKind kind, int item, int shape);

// group (a code with variant 0) with its boundary shape replaced.
std::uint16_t withBoundaryShape(std::uint16_t group, int shape);

// A code without its variant.
constexpr std::uint16_t groupCodeOf(std::uint16_t code)
{
    return static_cast<std::uint16_t>(code & terraincode::kGroupCodeMask);
}

// The terrain pair (1..7) of a mixed group's code; 0 for any other code.
int terrainPairOf(std::uint16_t code);

// The mask megatile that draws boundary shape shape (0..13, clamped).
int boundaryShapeMegatile(int shape);

// Boundary shape shape as a 32 × 32 picture: 1 where its mask megatile has
// a set (non-zero) pixel, 0 elsewhere and where the tileset lacks bytes.
IndexedImage boundaryShapePicture(const Tileset& tileset, int shape);

// The present variants of group (a code with variant 0), in the order of
// codeTable: at most 16.
std::vector<CodeEntry> groupVariants(const Tileset& tileset, std::uint16_t group);

// Writes a 32 × 32 picture into megatile m of an unpacked tileset: a mask
// megatile takes it as its raw pixels, any other megatile into the
// minitiles its references name (mirroring is not looked at). Cells whose
// bytes lie beyond the minitiles are skipped. Throws Error for a picture of
// another size or a megatile the tileset lacks.
void storeMegatilePicture(Tileset& tileset, int megatile, const IndexedImage& picture);

} // namespace quarvane
