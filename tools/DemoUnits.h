// The demo archive's units: the default unit data (entries 0 and 472), the
// unit data chunk our maps carry, and the unit and building sprites they
// name, each drawn by code in the standard layout at the entry the game's
// main archive uses for it and in the alpha layout after entry 484.
#pragma once

#include "DemoArchive.h"

#include "images/IndexedImage.h"
#include "images/Sprite.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quarvane::demo {

// The unit types the demo draws.
namespace unitType {
constexpr int kFootman = 0;
constexpr int kGrunt = 1;
constexpr int kPeasant = 2;
constexpr int kPeon = 3;
constexpr int kHumanTransport = 28;
constexpr int kOrcTransport = 29;
constexpr int kCritter = 57;
constexpr int kFarm = 58;
constexpr int kPigFarm = 59;
constexpr int kTownHall = 74;
constexpr int kGreatHall = 75;
constexpr int kHumanOilPlatform = 86;
constexpr int kOrcOilPlatform = 87;
constexpr int kGoldMine = 92;
constexpr int kOilPatch = 93;
} // namespace unitType

// The default unit data entries.
constexpr int kDefaultUnitDataEntry = 0;
constexpr int kExpansionUnitDataEntry = 472;

constexpr std::uint16_t kNoSprite = 0xFFFF;
constexpr int kGraphicTypes = 127;     // unit types with a graphics reference
constexpr int kSizedTypes = 110;       // unit types with a footprint

// The unit data chunk ("UDTA") a map carries.
namespace unitData {
constexpr std::size_t kBaseBlock = 222;
constexpr std::array<std::size_t, 4> kEraBlocks = {476, 730, 984, 5696};
constexpr std::size_t kSizes = 2448;
constexpr std::size_t kOriginalLength = 5696;    // the base block and eras 0–2
constexpr std::size_t kExpansionLength = 5950;   // with the swamp's era block
} // namespace unitData

// Where the default unit data entries keep what a map leaves open.
namespace defaultData {
constexpr std::size_t kReferences = 206;         // for maps that keep the defaults
constexpr int kReferenceCount = 114;
constexpr std::size_t kSizes = 1670;
constexpr int kSizePairs = 103;
constexpr std::array<std::size_t, 4> kEraBlocks = {474, 728, 982, 5694};
constexpr std::size_t kOriginalLength = 5694;
constexpr std::size_t kExpansionLength = 5948;
} // namespace defaultData

// A unit type the demo has sprites for.
struct DemoUnit {
    int type;
    int width;                    // footprint in tiles
    int height;
    std::array<int, 4> entries;   // standard sprite per era (summer, winter, wasteland, swamp)
    int alphaEntry;               // alpha layout, what maps with the default data draw
};
const std::vector<DemoUnit>& demoUnits();

// The unit types a map can place: 0–104 without the slots the game leaves
// unused.
std::vector<int> placeableUnitTypes();

// The footprint of a unit type in tiles (1 × 1 for the types the demo
// does not draw).
std::array<int, 2> unitFootprint(int type);
// The standard sprite entry of a unit type on an era, or kNoSprite.
std::uint16_t spriteReference(int type, int era);

// The unit data chunk of a map on era: every type the demo draws refers to
// its sprite (the era's own where the era has one), with the footprints.
// Long enough for the swamp's era block when era is 3.
Bytes unitDataChunk(int era);
// The default unit data entry: 0 (eras 0–2) or 472 (with the swamp).
Bytes defaultUnitData(bool expansion);

// One sprite entry and the frames it is made of.
struct DemoSprite {
    int entry;
    int paletteEntry;                 // the era palette it is drawn for
    SpriteFormat format;
    int cellWidth;
    int cellHeight;
    std::vector<IndexedImage> frames;   // frame 0 is what a map shows
};
// Every sprite entry this file adds (not the footman, peasant and farm
// whose standard files come with the demo sprites).
std::vector<DemoSprite> demoUnitSprites();

// Puts the unit data and the sprites into the demo archive's slots.
void addUnitEntries(DemoSlots& slots);

} // namespace quarvane::demo
