// The demo archive's sprite graphics, drawn by code with the demo palette:
// an icon sheet, a footman with his walk and attack frames, a peasant, a
// farm in two stages of building, and the footman and the icons again in
// the alpha layouts. The player-colour ramp 208..211 marks what takes a
// player's colours.
#pragma once

#include "DemoArchive.h"

#include "images/IndexedImage.h"
#include "images/Sprite.h"

#include <vector>

namespace quarvane::demo {

// The entry numbers this file puts.
constexpr int kIconsEntry = 187;        // GFU: icon sheet, plain rows
constexpr int kFootmanEntry = 45;       // GFX: footman, encoded rows
constexpr int kPeasantEntry = 47;       // GFX: peasant
constexpr int kFarmEntry = 92;          // GFX: farm
constexpr int kAlphaFootmanEntry = 483;  // GFA: footman, alpha layout
constexpr int kAlphaIconsEntry = 484;    // GUA: icon sheet, alpha layout

// The sizes of the game's icons and of the demo's unit cells.
constexpr int kIconWidth = 46;
constexpr int kIconHeight = 38;
constexpr int kUnitCell = 40;
constexpr int kFarmCell = 64;
// The transparent colour of the unit pictures below.
constexpr std::uint8_t kClear = 0;

// The frames as pictures (kClear where transparent), for the tests and the
// benchmarks.
std::vector<IndexedImage> footmanFrames();   // stand, four walk steps, two attack swings
std::vector<IndexedImage> peasantFrames();   // stand, four walk steps
std::vector<IndexedImage> farmFrames();      // done (the frame a map shows), being built
std::vector<IndexedImage> iconFrames();      // eight icons, every pixel opaque

// The graphics files.
Bytes demoIcons();
Bytes demoFootman();
Bytes demoPeasant();
Bytes demoFarm();
Bytes demoAlphaFootman();
Bytes demoAlphaIcons();

// A graphics file of frames drawn in cells of cellW × cellH (kClear where
// transparent): each frame cut to its opaque part, its place in the cell
// kept as its adjustment. The demo's other sprites are made with it too.
Bytes spriteFile(const std::vector<IndexedImage>& frames, int cellW, int cellH, SpriteFormat format);

// Puts the entries above into the demo archive's slots.
void addSpriteEntries(DemoSlots& slots);

} // namespace quarvane::demo
