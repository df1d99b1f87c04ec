// The demo archive's maps: PUD files drawn with the demo tilesets and
// peopled with the demo units, at the map entries of the game's main
// archive. Coasts, rivers, forests, rocks and walls come from a small
// terrain generator that only ever puts neighbouring terrains side by side,
// so every tile has a tile in the tileset.
#pragma once

#include "DemoArchive.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane::demo {

// One demo map.
struct DemoMap {
    int entry;
    std::string description;
    int width;
    int height;
    int era;
    bool defaultUnitData;   // an empty "UDTA": the game's default unit data
    Bytes pud;
};

// The map entry numbers, in the order demoMaps() returns them.
constexpr int kIsleMapEntry = 192;
constexpr int kSwampMapEntry = 193;
constexpr int kWastesMapEntry = 194;
constexpr int kKingdomsMapEntry = 220;
constexpr int kStraitMapEntry = 221;
constexpr int kGardenMapEntry = 222;    // every unit type, on the default unit data

// One chunk of a PUD file: its four-letter id, its length and its data.
Bytes pudChunk(std::string_view id, std::span<const std::uint8_t> data);

// Every demo map. The same bytes on every call.
std::vector<DemoMap> demoMaps();

// Puts the maps into the demo archive's slots.
void addMapEntries(DemoSlots& slots);

} // namespace quarvane::demo
