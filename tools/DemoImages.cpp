/*
 * Builds the demo archive's pictures in code: a 256-colour palette, a rings picture, a title
 * picture, a pointer cursor and a bitmap font, then puts them into archive slots. demoPalette lays
 * colours out by the index plan in the colors namespace, and every drawing routine picks indices
 * as a ramp base plus a shade, so the pictures only look right against that palette. Blends
 * between neighbouring shades go through a 4 × 4 ordered dither. The glyph shapes serve twice:
 * glyphOf crops them into the stored font with a one-pixel shadow, and drawText scales them into
 * solid blocks for the title's lettering.
 */
#include "DemoImages.h"

#include "images/Font.h"
#include "images/IndexedImage.h"
#include "images/Palette.h"
#include "images/RawImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace quarvane::demo {

namespace {

using namespace colors;

// Each channel is written on a 0..63 scale: 1.0 becomes 63, and 0.5 becomes lround(31.5) = 32.
constexpr double kMaxComponent = 63.0;
// The palest shade of a hue ramp goes only three quarters of the way to white, so shade 15 keeps
// some of its hue.
constexpr double kMaxTint = 0.75;

// A colour with channels meant to lie in 0..1; put clamps anything outside that range before
// writing.
struct Unit {
    double r, g, b;
};

// The full colour of each hue ramp, in ramp order.
constexpr std::array<Unit, kHueRamps> kRampColours = {{
    {0.86, 0.16, 0.12},   // red
    {0.95, 0.52, 0.10},   // orange
    {0.98, 0.80, 0.18},   // gold
    {0.40, 0.72, 0.20},   // grass
    {0.14, 0.46, 0.20},   // forest
    {0.12, 0.62, 0.58},   // teal
    {0.40, 0.66, 0.95},   // sky
    {0.16, 0.28, 0.80},   // blue
    {0.52, 0.30, 0.78},   // violet
    {0.52, 0.34, 0.18},   // earth
    {0.94, 0.72, 0.54},   // skin
}};

// Players 0..7 as the game orders them.
constexpr std::array<Unit, pal::kPlayers> kPlayerColours = {{
    {0.86, 0.10, 0.08},   // red
    {0.14, 0.30, 0.92},   // blue
    {0.12, 0.66, 0.26},   // green
    {0.56, 0.22, 0.74},   // violet
    {0.98, 0.54, 0.08},   // orange
    {0.30, 0.30, 0.34},   // black
    {0.94, 0.94, 0.94},   // white
    {0.98, 0.88, 0.16},   // yellow
}};
// Brightness factors for the four shades of a player ramp, applied through scale, from the full
// colour down to 40 %.
constexpr std::array<double, pal::kPlayerRampLength> kPlayerShades = {1.0, 0.78, 0.58, 0.40};

// The title's sky: deep blue at the zenith to a warm glow at the horizon.
constexpr Unit kZenith = {0.06, 0.08, 0.26};
// The sky passes through this middle stop: the dusk loop blends zenith to kMidSky over its first
// half and kMidSky to kHorizon over its second.
constexpr Unit kMidSky = {0.30, 0.26, 0.56};
constexpr Unit kHorizon = {0.98, 0.62, 0.34};

// Eleven dark greys evenly spaced up to 0.45: shade k is 0.45 × (k + 1) / 11, so about 0.041 first
// and 0.45 last.
constexpr int kDarkGreys = 11;
constexpr double kDarkGreyTop = 0.45;

// Straight-line blend: t = 0 gives a, t = 1 gives b, t = 0.5 the midpoint of each channel.
Unit mix(Unit a, Unit b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Multiplies every channel by f; put clamps any result above 1.
Unit scale(Unit c, double f)
{
    return {c.r * f, c.g * f, c.b * f};
}

// Appends three bytes, red, green, blue, each clamped to 0..1, scaled to 0..63 and rounded to the
// nearest integer.
void put(Bytes& out, Unit c)
{
    for (const double v : {c.r, c.g, c.b})
        out.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * kMaxComponent)));
}

// Shade k of a ramp: dark up to the full colour, then towards white.
Unit rampShade(Unit full, int k)
{
    // Up to the full shade the colour is scaled by (k + 1) / 10, so shade 0 is 10 % and shade 9
    // the full colour; above it the colour is blended towards white by 0.75 × (k − 9) / 6, giving
    // 37.5 % white at shade 12 and 75 % at shade 15.
    if (k <= kRampFullShade)
        return scale(full, (k + 1.0) / (kRampFullShade + 1.0));
    return mix(full, {1, 1, 1}, kMaxTint * (k - kRampFullShade) / (kRampLength - 1.0 - kRampFullShade));
}

} // namespace

Bytes demoPalette()
{
    // Value-initialised, so index 0 and any index no loop below writes stay black.
    std::array<Unit, pal::kColors> c{};
    for (int k = 0; k < kDarkGreys; ++k) {
        const double v = kDarkGreyTop * (k + 1) / kDarkGreys;
        c[static_cast<std::size_t>(kDarkGreyFirst + k)] = {v, v, v};
    }
    // Grey ramp from black to white in steps of 1/15 at indices 16..31.
    for (int k = 0; k < kRampLength; ++k) {
        const double v = k / (kRampLength - 1.0);
        c[static_cast<std::size_t>(kGreyRamp + k)] = {v, v, v};
    }
    // The hue ramps lie end to end from kRed, ramp r at 32 + 16r, which matches the Ramp enum's
    // values spaced kRampLength apart; eleven ramps fill 32..207.
    for (int ramp = 0; ramp < kHueRamps; ++ramp)
        for (int k = 0; k < kRampLength; ++k)
            c[static_cast<std::size_t>(kRed + ramp * kRampLength + k)] = rampShade(kRampColours[static_cast<std::size_t>(ramp)], k);
    // Each player's four shades start at that player's entry in pal::kPlayerRampBase, so a
    // player's ramp need not sit beside the others.
    for (int p = 0; p < pal::kPlayers; ++p)
        for (int k = 0; k < pal::kPlayerRampLength; ++k)
            c[static_cast<std::size_t>(pal::kPlayerRampBase[static_cast<std::size_t>(p)] + k)] =
                scale(kPlayerColours[static_cast<std::size_t>(p)], kPlayerShades[static_cast<std::size_t>(k)]);
    for (int k = 0; k < kDuskShades; ++k) {
        // t steps by 1/18 over the 19 dusk shades; shade 9 has t = 0.5, takes the second branch
        // with a blend of 0 and so is exactly kMidSky, and shade 18 is kHorizon.
        const double t = k / (kDuskShades - 1.0);
        c[static_cast<std::size_t>(kDuskFirst + k)] = t < 0.5 ? mix(kZenith, kMidSky, t * 2) : mix(kMidSky, kHorizon, t * 2 - 1);
    }
    // Index 255, just past the dusk shades, is pure white.
    c[kWhite] = {1, 1, 1};
    Bytes out;
    // Writes every palette entry in index order, three bytes each, so the result is three times
    // pal::kColors long.
    for (const Unit& u : c)
        put(out, u);
    return out;
}

// --- drawing helpers ---------------------------------------------------------

namespace {

// A 4 × 4 ordered-dither threshold, so two neighbouring shades blend
// without banding.
constexpr std::array<std::array<int, 4>, 4> kBayer = {{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// Index base + position within count shades, dithered at (x, y); t in 0..1.
std::uint8_t dithered(int base, int count, double t, int x, int y)
{
    // The integer part of pos picks the lower shade; the fractional part, scaled to sixteenths, is
    // compared with the cell's threshold plus 0.5, so a fraction f steps up to the next shade in
    // about 16f of the 16 cells. With count 4 and t = 0.5, pos is 1.5 and the eight cells with
    // thresholds 0..7 get shade 2, the rest shade 1.
    const double pos = std::clamp(t, 0.0, 1.0) * (count - 1);
    int k = static_cast<int>(pos);
    if ((pos - k) * 16 > kBayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] + 0.5)
        ++k;
    return static_cast<std::uint8_t>(base + std::min(k, count - 1));
}

// Fills the half-open rectangle x0 ≤ x < x1, y0 ≤ y < y1, clipped to the image; parts outside are
// dropped and an inverted rectangle draws nothing.
void fillRect(IndexedImage& img, int x0, int y0, int x1, int y1, std::uint8_t c)
{
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x)
            img.at(x, y) = c;
}

// --- the font's glyphs -------------------------------------------------------

// Each printable character as rows of five columns ('#' set), top row
// first; seven rows, nine for letters that reach below the line.
constexpr std::array<std::string_view, 95> kGlyphShapes = {
    ".....",                                                    // space
    "..#../..#../..#../..#../..#../...../..#..",                // !
    ".#.#./.#.#./...../...../...../...../.....",                // "
    ".#.#./.#.#./#####/.#.#./#####/.#.#./.#.#.",                // #
    "..#../.####/#.#../.###./..#.#/####./..#..",                // $
    "##.../##..#/...#./..#../.#.../#..##/...##",                // %
    ".##../#..#./#.#../.#.../#.#.#/#..#./.##.#",                // &
    "..#../..#../...../...../...../...../.....",                // '
    "...#./..#../.#.../.#.../.#.../..#../...#.",                // (
    ".#.../..#../...#./...#./...#./..#../.#...",                // )
    "...../..#../#.#.#/.###./#.#.#/..#../.....",                // *
    "...../..#../..#../#####/..#../..#../.....",                // +
    "...../...../...../...../..##./..#../.#...",                // ,
    "...../...../...../#####/...../...../.....",                // -
    "...../...../...../...../...../.##../.##..",                // .
    "....#/...#./...#./..#../.#.../.#.../#....",                // /
    ".###./#...#/#..##/#.#.#/##..#/#...#/.###.",                // 0
    "..#../.##../..#../..#../..#../..#../.###.",                // 1
    ".###./#...#/....#/...#./..#../.#.../#####",                // 2
    "#####/...#./..#../...#./....#/#...#/.###.",                // 3
    "...#./..##./.#.#./#..#./#####/...#./...#.",                // 4
    "#####/#..../####./....#/....#/#...#/.###.",                // 5
    "..##./.#.../#..../####./#...#/#...#/.###.",                // 6
    "#####/....#/...#./..#../.#.../.#.../.#...",                // 7
    ".###./#...#/#...#/.###./#...#/#...#/.###.",                // 8
    ".###./#...#/#...#/.####/....#/...#./.##..",                // 9
    "...../.##../.##../...../.##../.##../.....",                // :
    "...../.##../.##../...../.##../..#../.#...",                // ;
    "...#./..#../.#.../#..../.#.../..#../...#.",                // <
    "...../...../#####/...../#####/...../.....",                // =
    ".#.../..#../...#./....#/...#./..#../.#...",                // >
    ".###./#...#/....#/...#./..#../...../..#..",                // ?
    ".###./#...#/....#/.##.#/#.#.#/#.#.#/.###.",                // @
    ".###./#...#/#...#/#####/#...#/#...#/#...#",                // A
    "####./#...#/#...#/####./#...#/#...#/####.",                // B
    ".###./#...#/#..../#..../#..../#...#/.###.",                // C
    "###../#..#./#...#/#...#/#...#/#..#./###..",                // D
    "#####/#..../#..../####./#..../#..../#####",                // E
    "#####/#..../#..../####./#..../#..../#....",                // F
    ".###./#...#/#..../#.###/#...#/#...#/.####",                // G
    "#...#/#...#/#...#/#####/#...#/#...#/#...#",                // H
    ".###./..#../..#../..#../..#../..#../.###.",                // I
    "..###/...#./...#./...#./...#./#..#./.##..",                // J
    "#...#/#..#./#.#../##.../#.#../#..#./#...#",                // K
    "#..../#..../#..../#..../#..../#..../#####",                // L
    "#...#/##.##/#.#.#/#.#.#/#...#/#...#/#...#",                // M
    "#...#/#...#/##..#/#.#.#/#..##/#...#/#...#",                // N
    ".###./#...#/#...#/#...#/#...#/#...#/.###.",                // O
    "####./#...#/#...#/####./#..../#..../#....",                // P
    ".###./#...#/#...#/#...#/#.#.#/#..#./.##.#",                // Q
    "####./#...#/#...#/####./#.#../#..#./#...#",                // R
    ".####/#..../#..../.###./....#/....#/####.",                // S
    "#####/..#../..#../..#../..#../..#../..#..",                // T
    "#...#/#...#/#...#/#...#/#...#/#...#/.###.",                // U
    "#...#/#...#/#...#/#...#/#...#/.#.#./..#..",                // V
    "#...#/#...#/#...#/#.#.#/#.#.#/#.#.#/.#.#.",                // W
    "#...#/#...#/.#.#./..#../.#.#./#...#/#...#",                // X
    "#...#/#...#/.#.#./..#../..#../..#../..#..",                // Y
    "#####/....#/...#./..#../.#.../#..../#####",                // Z
    ".###./.#.../.#.../.#.../.#.../.#.../.###.",                // [
    "#..../.#.../.#.../..#../...#./...#./....#",                // backslash
    ".###./...#./...#./...#./...#./...#./.###.",                // ]
    "..#../.#.#./#...#/...../...../...../.....",                // ^
    "...../...../...../...../...../...../#####",                // _
    ".#.../..#../...../...../...../...../.....",                // `
    "...../...../.###./....#/.####/#...#/.####",                // a
    "#..../#..../#.##./##..#/#...#/#...#/####.",                // b
    "...../...../.###./#..../#..../#...#/.###.",                // c
    "....#/....#/.##.#/#..##/#...#/#...#/.####",                // d
    "...../...../.###./#...#/#####/#..../.###.",                // e
    "..##./.#..#/.#.../###../.#.../.#.../.#...",                // f
    "...../...../.####/#...#/#...#/.####/....#/#...#/.###.",    // g
    "#..../#..../#.##./##..#/#...#/#...#/#...#",                // h
    "..#../...../.##../..#../..#../..#../.###.",                // i
    "...#./...../..##./...#./...#./...#./...#./#..#./.##..",    // j
    "#..../#..../#..#./#.#../##.../#.#../#..#.",                // k
    ".##../..#../..#../..#../..#../..#../.###.",                // l
    "...../...../##.#./#.#.#/#.#.#/#.#.#/#.#.#",                // m
    "...../...../#.##./##..#/#...#/#...#/#...#",                // n
    "...../...../.###./#...#/#...#/#...#/.###.",                // o
    "...../...../####./#...#/#...#/####./#..../#..../#....",    // p
    "...../...../.####/#...#/#...#/.####/....#/....#/....#",    // q
    "...../...../#.##./##..#/#..../#..../#....",                // r
    "...../...../.####/#..../.###./....#/####.",                // s
    ".#.../.#.../###../.#.../.#.../.#..#/..##.",                // t
    "...../...../#...#/#...#/#...#/#..##/.##.#",                // u
    "...../...../#...#/#...#/#...#/.#.#./..#..",                // v
    "...../...../#...#/#...#/#.#.#/#.#.#/.#.#.",                // w
    "...../...../#...#/.#.#./..#../.#.#./#...#",                // x
    "...../...../#...#/#...#/#...#/.####/....#/#...#/.###.",    // y
    "...../...../#####/...#./..#../.#.../#####",                // z
    "...#./..#../..#../.#.../..#../..#../...#.",                // {
    "..#../..#../..#../..#../..#../..#../..#..",                // |
    ".#.../..#../..#../...#./..#../..#../.#...",                // }
    "...../...../.#.../#.#.#/...#./...../.....",                // ~
};
// Shape 0 is character code 32, so the 95 shapes cover codes 32..126.
constexpr int kFirstPrintable = 32;
// Each row holds five characters and rows are separated by '/', so one row takes six characters of
// the string.
constexpr int kShapeWidth = 5;
// The advance given to the space, which has no set pixel to size a glyph from.
constexpr int kSpaceWidth = 4;

// Whether pixel (x, y) of a character's shape is set.
bool shapeAt(std::string_view shape, int x, int y)
{
    if (x < 0 || y < 0 || x >= kShapeWidth)
        return false;
    // Row y starts at y × 6; pixel (2, 1) is character 8. Positions past the end of the string
    // read as unset, as do columns outside 0..4, so callers may probe neighbours just outside the
    // shape.
    const std::size_t pos = static_cast<std::size_t>(y) * (kShapeWidth + 1) + static_cast<std::size_t>(x);
    return pos < shape.size() && shape[pos] == '#';
}

int shapeRows(std::string_view shape)
{
    // Rows plus the separators between them: a seven-row shape is 41 characters, (41 + 1) / 6 = 7;
    // a nine-row one is 53, giving 9; the space's five characters give 1.
    return static_cast<int>((shape.size() + 1) / (kShapeWidth + 1));
}

} // namespace

bool glyphPixel(char ch, int x, int y)
{
    // Codes outside 32..126, including negative values of a signed char, have no shape and return
    // false.
    if (ch < kFirstPrintable || ch >= kFirstPrintable + static_cast<int>(kGlyphShapes.size()))
        return false;
    return shapeAt(kGlyphShapes[static_cast<std::size_t>(ch - kFirstPrintable)], x, y);
}

namespace {

// The font's glyph colours (the font palette): bright gold on the upper
// rows, darker gold below, a brown shadow one pixel down and right.
constexpr std::uint8_t kGlyphTop = 1;
// Palette indices inside the font's own palette, used as glyph pixel values; 0 is left for empty
// pixels.
constexpr std::uint8_t kGlyphMiddle = 2;
constexpr std::uint8_t kGlyphLow = 3;
constexpr std::uint8_t kGlyphShadow = 4;
// Shape rows 0..2 take the top colour, 3..4 the middle, and 5 onward, the descender rows included,
// the low colour.
constexpr int kMiddleRow = 3;
constexpr int kLowRow = 5;

std::uint8_t strokeColour(int row)
{
    // Goes by the row of the uncropped shape, so the colour bands sit at the same height in every
    // glyph whatever its crop.
    return row < kMiddleRow ? kGlyphTop : row < kLowRow ? kGlyphMiddle : kGlyphLow;
}

Glyph glyphOf(std::string_view shape)
{
    // The bounding box starts inverted, so the first set pixel sets every edge and x1 stays −1
    // only for a shape with no set pixel.
    int x0 = kShapeWidth, y0 = shapeRows(shape), x1 = -1, y1 = -1;
    for (int y = 0; y < shapeRows(shape); ++y)
        for (int x = 0; x < kShapeWidth; ++x)
            if (shapeAt(shape, x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    Glyph g;
    if (x1 < 0) {   // the space: a blank advance
        g.width = kSpaceWidth;
        g.height = 1;
        g.pixels.assign(static_cast<std::size_t>(g.width), 0);
        return g;
    }
    // The glyph keeps only its bounding box; the offsets record where that box sat in the shape,
    // so a renderer can put it back in place.
    g.xAdjust = x0;
    g.yAdjust = y0;
    // For 'I', set pixels span columns 1..3 and rows 0..6, giving xAdjust 1, width 4 and height 8.
    g.width = x1 - x0 + 2;    // one more column and row for the shadow
    g.height = y1 - y0 + 2;
    g.pixels.assign(static_cast<std::size_t>(g.width * g.height), 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const int sx = x0 + x, sy = y0 + y;
            std::uint8_t& p = g.pixels[static_cast<std::size_t>(y * g.width + x)];
            // A stroke pixel wins over a shadow; a pixel becomes shadow only when the shape pixel
            // up and to the left is set, which also fills the extra column and row.
            if (shapeAt(shape, sx, sy))
                p = strokeColour(sy);
            else if (shapeAt(shape, sx - 1, sy - 1))
                p = kGlyphShadow;
        }
    return g;
}

Font makeFont()
{
    Font font;
    font.firstCode = kFirstPrintable;
    for (const std::string_view shape : kGlyphShapes) {
        Glyph g = glyphOf(shape);
        // The font's bounds are the furthest right and lowest extent any glyph reaches once its
        // offsets are added back.
        font.maxWidth = std::max(font.maxWidth, g.xAdjust + g.width);
        font.maxHeight = std::max(font.maxHeight, g.yAdjust + g.height);
        font.glyphs.emplace_back(std::move(g));
    }
    return font;
}

// Text in the glyph shapes, each shape pixel a size × size block, with a
// shadow block down and right.
void drawText(IndexedImage& img, std::string_view text, int left, int top, int size, std::uint8_t fillTop,
    std::uint8_t fillLow, std::uint8_t shadow)
{
    // Each character advances six shape columns, the five of the shape plus one of spacing, times
    // size.
    constexpr int kAdvance = kShapeWidth + 1;
    // The shadow pass runs first, shifted size / 2 right and down; the fill pass drawn over it
    // leaves only the offset edges visible.
    for (int pass = 0; pass < 2; ++pass) {
        int x = left;
        for (const char ch : text) {
            const std::string_view shape = kGlyphShapes[static_cast<std::size_t>(ch - kFirstPrintable)];
            for (int sy = 0; sy < shapeRows(shape); ++sy)
                for (int sx = 0; sx < kShapeWidth; ++sx) {
                    if (!shapeAt(shape, sx, sy))
                        continue;
                    const int px = x + sx * size + (pass == 0 ? size / 2 : 0);
                    const int py = top + sy * size + (pass == 0 ? size / 2 : 0);
                    // Shape rows 0..3 take fillTop and the rest fillLow; note this boundary sits
                    // one row lower than strokeColour's.
                    const std::uint8_t c = pass == 0 ? shadow : sy < kMiddleRow + 1 ? fillTop : fillLow;
                    fillRect(img, px, py, px + size, py + size, c);
                }
            x += kAdvance * size;
        }
    }
}

int textWidth(std::string_view text, int size)
{
    // Every character takes six columns except that the last one's spacing column is not counted:
    // "QUARVANE" at size 8 is 8 × 48 − 8 = 376 pixels, centred at (640 − 376) / 2 = 132.
    return static_cast<int>(text.size()) * (kShapeWidth + 1) * size - size;
}

// --- the pictures --------------------------------------------------------------

constexpr int kRingsWidth = 96;
constexpr int kRingsHeight = 64;
constexpr double kRingWidth = 5.0;
// 30 divided by the ring width of 5 gives six rings, one per entry of kRingRamps.
constexpr double kRingsRadius = 30.0;   // six whole rings
constexpr std::array<Ramp, 6> kRingRamps = {kRed, kOrange, kGold, kGrass, kSky, kViolet};

IndexedImage ringsImage()
{
    IndexedImage img(kRingsWidth, kRingsHeight);
    // The centre falls between pixels, at (47.5, 31.5), so the rings are symmetric on the
    // even-sized image.
    const double cx = (kRingsWidth - 1) / 2.0;
    const double cy = (kRingsHeight - 1) / 2.0;
    for (int y = 0; y < kRingsHeight; ++y)
        for (int x = 0; x < kRingsWidth; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d >= kRingsRadius) {
                // Outside the rings the background is dithered over grey-ramp indices 17..20,
                // darker at the top and lighter towards the bottom.
                img.at(x, y) = dithered(kGreyRamp + 1, 4, static_cast<double>(y) / kRingsHeight, x, y);
                continue;
            }
            // Ring 0 is innermost; the modulo keeps the ramp lookup in range.
            const int ring = static_cast<int>(d / kRingWidth);
            const double across = d / kRingWidth - ring;   // 0 at the inner edge, 1 at the outer
            // A shaded tube: brightest along its middle, dark at both edges.
            const double light = 1.0 - std::abs(across - 0.5) * 2.0;
            const Ramp ramp = kRingRamps[static_cast<std::size_t>(ring) % kRingRamps.size()];
            // Uses shades 2..13 of the ring's ramp, leaving out the darkest two and the palest
            // two.
            img.at(x, y) = dithered(ramp + 2, kRampLength - 4, light, x, y);
        }
    return img;
}

constexpr int kTitleWidth = 640;
constexpr int kTitleHeight = 480;
constexpr int kHorizonY = 300;
constexpr int kSunX = 450;
constexpr int kSunY = 292;
constexpr double kSunRadius = 56.0;

// The height of the far mountains and the near hills above the bottom, at x.
double mountainTop(int x)
{
    // Returns an image row: pixels at or below it are mountain. The sines keep it within 216..308.
    return 262 + 26 * std::sin(x * 0.011 + 1.3) + 14 * std::sin(x * 0.029 + 0.4) + 6 * std::sin(x * 0.071);
}

double hillTop(int x)
{
    // The hills' row, within 319..381; since the title tests hills before mountains, hills hide
    // mountains wherever both reach.
    return 350 + 22 * std::sin(x * 0.008 + 2.2) + 9 * std::sin(x * 0.023 + 1.0);
}

void drawCastle(IndexedImage& img, int left, int base)
{
    // Earth shade 3 for walls, earth shade 1 for shaded sides, gate and pole, gold shade 12 for
    // lit windows.
    const std::uint8_t wall = shade(kEarth, 3);
    const std::uint8_t dark = shade(kEarth, 1);
    const std::uint8_t window = shade(kGold, 12);
    // The keep between two towers, each with its battlements.
    struct Block {
        int x, w, h;
    };
    // Each block is an x offset, width and height: two 34-wide, 120-tall towers flank a 92-wide,
    // 84-tall keep, 160 pixels in all.
    constexpr std::array<Block, 3> kBlocks = {{{0, 34, 120}, {34, 92, 84}, {126, 34, 120}}};
    for (const Block& b : kBlocks) {
        const int top = base - b.h;
        fillRect(img, left + b.x, top, left + b.x + b.w, base, wall);
        // The right-most five columns of each block are drawn dark over the wall colour.
        fillRect(img, left + b.x + b.w - 5, top, left + b.x + b.w, base, dark);   // shaded side
        // Battlements are seven wide, ten tall and twelve apart from each block's left edge, added
        // while one still fits; a 34-wide tower gets them at 0, 12 and 24.
        for (int mx = b.x; mx + 6 <= b.x + b.w; mx += 12)
            fillRect(img, left + mx, top - 10, left + mx + 7, top, wall);
    }
    fillRect(img, left + 66, base - 44, left + 94, base, dark);   // the gate
    for (const int wx : {12, 138})
        fillRect(img, left + wx, base - 96, left + wx + 8, base - 82, window);
    for (const int wx : {52, 100})
        fillRect(img, left + wx, base - 64, left + wx + 8, base - 52, window);
    // A banner on the left tower, in player 0's colours.
    fillRect(img, left + 16, base - 160, left + 18, base - 130, dark);
    // The flag is 18 × 12 in the first index of pal::kPlayerRampFirst's ramp, with a two-row
    // stripe along its bottom two entries further into the same ramp.
    fillRect(img, left + 18, base - 160, left + 36, base - 148, static_cast<std::uint8_t>(pal::kPlayerRampFirst));
    fillRect(img, left + 18, base - 150, left + 36, base - 148, static_cast<std::uint8_t>(pal::kPlayerRampFirst + 2));
}

IndexedImage titleImage()
{
    IndexedImage img(kTitleWidth, kTitleHeight);
    for (int y = 0; y < kTitleHeight; ++y)
        for (int x = 0; x < kTitleWidth; ++x) {
            const double sun = std::hypot(x - kSunX, y - kSunY);
            std::uint8_t c;
            // The tests run front to back: hills, then mountains, then the sun, then the sky, so
            // nearer layers hide what lies behind.
            if (y >= hillTop(x)) {
                // Near hills: lit grass at their crest, forest shade below.
                const double depth = (y - hillTop(x)) / (kTitleHeight - hillTop(x));
                c = depth < 0.35 ? dithered(kGrass + 4, 6, 1.0 - depth / 0.35, x, y)
                                 : dithered(kForest + 2, 6, 1.0 - (depth - 0.35) / 0.65, x, y);
            } else if (y >= mountainTop(x)) {
                const double depth = (y - mountainTop(x)) / 40.0;
                // The ridge itself takes 0.9 of the violet range and darkens over 40 rows; below
                // that dithered clamps to the darkest shade.
                c = dithered(kViolet + 2, 5, 0.9 - depth, x, y);
            } else if (sun < kSunRadius) {
                // Gold shades 8..13, brightest at the sun's centre; the sun spans rows 236..348,
                // and the mountains and hills cover its lower part.
                c = dithered(kGold + 8, 6, 1.0 - sun / kSunRadius, x, y);
            } else {
                // Sky shade follows the row over the first 300 rows; lower rows clamp to the
                // horizon colour.
                c = dithered(kDuskFirst, kDuskShades, static_cast<double>(y) / kHorizonY, x, y);
            }
            img.at(x, y) = c;
        }
    // The castle's 160 pixels from x 70 are centred on x 150, and its base sits 14 rows below the
    // hill crest there so it looks set into the hill.
    drawCastle(img, 70, static_cast<int>(hillTop(150)) + 14);
    constexpr std::string_view kTitle = "QUARVANE";
    constexpr std::string_view kSubtitle = "Warcraft II archive tool - demo";
    // Title at size 8 with gold shades 11 and 7 over an earth shadow; the subtitle below is size
    // 2, with skin shades over a dark blue shadow.
    drawText(img, kTitle, (kTitleWidth - textWidth(kTitle, 8)) / 2, 40, 8, shade(kGold, 11), shade(kGold, 7),
        shade(kEarth, 1));
    drawText(img, kSubtitle, (kTitleWidth - textWidth(kSubtitle, 2)) / 2, 124, 2, shade(kSkin, 13), shade(kSkin, 10),
        shade(kBlue, 1));
    return img;
}

// A gold arrow pointer: 'o' outline, '#' body; the body's pixels beside the
// outline are shaded, lighter on the left, darker on the right.
constexpr std::array<std::string_view, 22> kCursorShape = {
    "o...............", "oo..............", "o#o.............", "o##o............", "o###o...........",
    "o####o..........", "o#####o.........", "o######o........", "o#######o.......", "o########o......",
    "o#########o.....", "o##########o....", "o######ooooo....", "o###o##o........", "o##oo##o........",
    "o#o..o##o.......", "oo...o##o.......", "o.....o##o......", "......o##o......", ".......o##o.....",
    ".......o##o.....", "........oo......",
};
// The hotspot is the arrow's tip, the top-left pixel, which is the shape's first outline pixel.
constexpr int kCursorHotX = 0;
constexpr int kCursorHotY = 0;

IndexedImage cursorImage()
{
    // Width comes from the first row; all 22 rows are 16 characters, giving a 16 × 22 image.
    const int w = static_cast<int>(kCursorShape[0].size());
    const int h = static_cast<int>(kCursorShape.size());
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? '.' : kCursorShape[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    };
    // Starts every pixel at kBlack, the cursor's transparent index, so '.' cells stay transparent.
    IndexedImage img(w, h, kBlack);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (at(x, y) == 'o')
                img.at(x, y) = shade(kEarth, 1);
            else if (at(x, y) == '#')
                img.at(x, y) = at(x - 1, y) == 'o' ? shade(kGold, 13)
                    : at(x + 1, y) == 'o' || at(x, y + 1) == 'o' ? shade(kGold, 5)
                                                               : shade(kGold, 10);
        }
    return img;
}

} // namespace

Bytes demoRingsPicture()
{
    return encodeImage(ringsImage(), false);
}

Bytes demoTitlePicture()
{
    return encodeImage(titleImage(), false);
}

Bytes demoCursor()
{
    // Only the cursor passes true to encodeImage, together with its hotspot.
    return encodeImage(cursorImage(), true, kCursorHotX, kCursorHotY);
}

Bytes demoFont()
{
    return encodeFont(makeFont());
}

void addImageEntries(DemoSlots& slots)
{
    // Palette, font and cursor are stored as they are; the two larger pictures are compressed.
    slots.put(kPaletteEntry, stored(demoPalette()));
    slots.put(kRingsEntry, compressed(demoRingsPicture()));
    slots.put(kFontEntry, stored(demoFont()));
    slots.put(kCursorEntry, stored(demoCursor()));
    slots.put(kTitleEntry, compressed(demoTitlePicture()));
}

} // namespace quarvane::demo
