// The rest of the demo's unit types: every unit, ship, flyer, hero,
// building and special object a map can place that DemoUnits.cpp does not
// draw itself, each with a picture of its own drawn by code (one frame: the
// one a map shows). Types that share a look in the game share a sprite
// here too (a paladin rides the knight's horse, the ranger draws the
// archer's bow).
#pragma once

#include "DemoArchive.h"

#include "images/IndexedImage.h"

#include <array>
#include <string>
#include <vector>

namespace quarvane::demo {

// A unit type of the roster: its footprint and its standard sprite entry on
// summer, winter, wasteland and swamp, as the game's main archive numbers
// them.
struct RosterType {
    int type;
    int side;                      // footprint in tiles (square)
    std::array<int, 4> entries;
};
const std::vector<RosterType>& rosterTypes();

// One standard sprite entry of the roster: the picture and the cell it is
// drawn in, and what the knowledge base calls it.
struct RosterSprite {
    int entry;
    int era;                       // 0 summer, 1 winter, 2 wasteland
    int cell;                      // the frame's cell is cell × cell pixels
    IndexedImage frame;
    std::string name;
};
// Every sprite the roster's types name, each entry once, in entry order.
std::vector<RosterSprite> rosterSprites();

} // namespace quarvane::demo
