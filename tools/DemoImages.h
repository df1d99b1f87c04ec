// The demo archive's pictures: its palette (entry 0), the rings (entry 1),
// the font (entry 5), the cursor (entry 10) and the title picture (entry 13),
// all drawn by code with the palette laid out below, which the sprites of the
// demo share.
#pragma once

#include "DemoArchive.h"

#include <array>
#include <cstdint>

namespace quarvane::demo {

// Where the demo palette keeps its colours. A ramp runs from dark (shade 0)
// through its full colour (shade kRampFullShade) to a pale tint (shade 15).
namespace colors {
constexpr std::uint8_t kBlack = 0;            // also the cursor's transparent index
constexpr std::uint8_t kDarkGreyFirst = 1;    // 1..11: dark greys, darkest first
constexpr std::uint8_t kGreyRamp = 16;        // 16..31: black to white
constexpr int kRampLength = 16;
constexpr int kRampFullShade = 9;
// The hue ramps, 16 shades each, from index 32 on.
enum Ramp : std::uint8_t {
    kRed = 32,
    kOrange = 48,
    kGold = 64,
    kGrass = 80,
    kForest = 96,
    kTeal = 112,
    kSky = 128,
    kBlue = 144,
    kViolet = 160,
    kEarth = 176,
    kSkin = 192,
};
constexpr int kHueRamps = 11;
// The player ramps: 208..235 for players 0..6 and 12..15 for player 7, four
// shades each, light to dark (red, blue, green, violet, orange, black,
// white, yellow).
constexpr std::uint8_t kDuskFirst = 236;   // 236..254: the title's sky, zenith to horizon
constexpr int kDuskShades = 19;
constexpr std::uint8_t kWhite = 255;

// Shade k (0..15) of a ramp.
constexpr std::uint8_t shade(Ramp ramp, int k)
{
    return static_cast<std::uint8_t>(ramp + k);
}
} // namespace colors

// The entry numbers this file puts.
constexpr int kPaletteEntry = 300;
constexpr int kRingsEntry = 287;
constexpr int kFontEntry = 281;
constexpr int kCursorEntry = 301;
constexpr int kTitleEntry = 299;

// Whether pixel (x, y) of character ch's shape in the demo font is set:
// five columns, seven rows (nine below the line).
bool glyphPixel(char ch, int x, int y);
constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 9;

// The contents, for the tests.
Bytes demoPalette();          // 768 bytes, archive scale
Bytes demoRingsPicture();     // IMG, 96 × 64
Bytes demoTitlePicture();     // IMG, 640 × 480
Bytes demoCursor();           // CRS with its hotspot at the tip
Bytes demoFont();             // FONT with every printable character, 32..126

// Puts the entries above into the demo archive's slots.
void addImageEntries(DemoSlots& slots);

} // namespace quarvane::demo
