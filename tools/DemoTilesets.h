// The demo archive's four terrain tilesets (summer, winter, wasteland and
// swamp), drawn by code: a palette per era and the three parts of each
// tileset. Every era has water, coast, ground, dark ground, forest, rocks and
// two kinds of wall, the boundary tiles between neighbouring terrains and
// the sixteen mask megatiles. Boundary tiles of one terrain pair are drawn
// once per shape family and mirrored for the others, so the tilesets reuse
// minitiles through mirrored references.
//
// The era palettes are the demo palette with the terrain ramps changed: the
// greys, the unit colours and the player-colour ramps stay where they are,
// so units look alike and wear their players' colours on every era.
#pragma once

#include "DemoArchive.h"

#include <array>
#include <cstdint>

namespace quarvane::demo {

// The palette entry of each era (0 summer, 1 winter, 2 wasteland, 3 swamp);
// the three parts follow at the next three entries.
constexpr std::array<int, 4> kEraPaletteEntries = {2, 18, 10, 438};
constexpr int kEras = 4;

// Where the era palettes keep their terrain colours (16 shades each, dark
// to light, except the foliage's 19).
namespace terrainColors {
constexpr int kGround = 112;
constexpr int kWater = 128;
constexpr int kSand = 144;
constexpr int kFoliage = 236;
constexpr int kFoliageShades = 19;
} // namespace terrainColors

namespace terrain {
// The terrains a map's quarter tiles are made of.
enum Terrain : int {
    kLightWater,
    kDarkWater,
    kLightCoast,
    kDarkCoast,
    kLightGround,
    kDarkGround,
    kForest,
    kRocks,
    kTerrainCount,
};

// The seven pairs that have boundary tiles, in the order of their code
// blocks 0x100 … 0x700. A boundary tile's shape is a four-bit mask of the
// corners that hold the pair's first terrain (bit 0 upper left, 1 upper
// right, 2 lower left, 3 lower right); shape number = mask − 1. Tiles
// that share an edge share its two corners, so a map made of corners has
// no seams.
struct Pair {
    Terrain first;
    Terrain second;
};
constexpr std::array<Pair, 7> kPairs = {{
    {kLightWater, kDarkWater},
    {kLightWater, kLightCoast},
    {kLightCoast, kDarkCoast},
    {kRocks, kLightCoast},
    {kLightCoast, kLightGround},
    {kLightGround, kDarkGround},
    {kForest, kLightGround},
}};
constexpr int kShapes = 14;
constexpr int kSolidVariants = 3;    // drawn variants of each solid tile

// Corner masks.
constexpr int kUpperLeft = 1;
constexpr int kUpperRight = 2;
constexpr int kLowerLeft = 4;
constexpr int kLowerRight = 8;
constexpr int kAllQuarters = 15;

enum class Wall { Human, Orc };

// The tile code of a solid terrain, variant 0 … kSolidVariants − 1.
std::uint16_t solidCode(Terrain t, int variant);
// The tile code of four corners (upper left, upper right, lower left,
// lower right): a solid tile when they agree, else the boundary tile of
// their pair. Throws Error when the corners hold more than two terrains
// or two that share no boundary tiles.
std::uint16_t cornerCode(const std::array<Terrain, 4>& corners, int variant);
// Wall tiles on light ground: a straight piece, a crossing, and a piece
// covering only the quarters of the tile in mask (1 … 14, bits as above).
std::uint16_t wallCode(Wall wall);
std::uint16_t wallCrossingCode(Wall wall);
std::uint16_t wallPartCode(Wall wall, int mask);
} // namespace terrain

// An era's tileset as the archive stores it.
struct DemoTileset {
    Bytes palette;      // 768 bytes, archive scale
    Bytes miniMapping;  // 16 references per megatile
    Bytes minitiles;    // the mask megatiles, then 64 bytes per minitile
    Bytes groups;       // 42 bytes per tile group
};

// The era's palette (the demo palette with the era's terrain ramps).
Bytes eraPalette(int era);
// The era's tileset. The same bytes on every call.
DemoTileset demoTileset(int era);

// Puts the four tilesets into the demo archive's slots.
void addTilesetEntries(DemoSlots& slots);

} // namespace quarvane::demo
