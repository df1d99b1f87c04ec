#include "DemoTilesets.h"

#include "DemoImages.h"
#include "base/ByteReader.h"
#include "base/Error.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace quarvane::demo {

namespace {

using namespace terrain;

constexpr int kSide = 32;             // a megatile's side in pixels
constexpr int kCell = 8;              // a minitile's side
constexpr int kCellsPerSide = 4;
constexpr int kHalf = 16;             // a quarter's side
constexpr std::size_t kCellBytes = 64;
constexpr std::size_t kMegatileBytes = 1024;
constexpr int kMaskMegatiles = 16;
constexpr int kGroupCount = 158;      // groups 0x00 … 0x9D
constexpr std::size_t kGroupBytes = 42;
constexpr double kMaxComponent = 63.0;

// Tile groups.
constexpr int kFirstSolidGroup = 1;
constexpr int kHumanWallGroup = 9;
constexpr int kOrcWallGroup = 10;
constexpr int kHumanCrossingGroup = 11;
constexpr int kOrcCrossingGroup = 12;
constexpr int kGroupsPerPair = 16;
constexpr int kHumanWallParts = 0x80;
constexpr int kOrcWallParts = 0x90;
constexpr int kVariantBits = 4;

// A mask pixel of a fogged quarter.
constexpr std::uint8_t kMaskSet = 255;

// Mirroring bits of a minitile reference.
constexpr int kFlipRows = 1;      // upside down
constexpr int kFlipColumns = 2;   // each row reversed

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The colours of an era's terrain: the full colour of the ground, water and
// sand ramps, and the foliage from its shadow to its lit tips.
struct EraColours {
    Colour ground, water, sand;
    Colour foliageDark, foliageMid, foliageLight;
};

constexpr std::array<EraColours, kEras> kEraColours = {{
    // summer: green meadows, blue water, yellow sand, leafy trees
    {{0.36, 0.62, 0.18}, {0.16, 0.42, 0.80}, {0.88, 0.74, 0.44}, {0.02, 0.10, 0.04}, {0.12, 0.40, 0.14},
        {0.52, 0.80, 0.30}},
    // winter: snow, icy water, frozen shore, snowy pines
    {{0.78, 0.84, 0.94}, {0.20, 0.36, 0.62}, {0.58, 0.64, 0.74}, {0.02, 0.08, 0.08}, {0.08, 0.30, 0.26},
        {0.92, 0.95, 1.00}},
    // wasteland: dry red earth, tar-dark water, ochre shore, dead trees
    {{0.64, 0.40, 0.20}, {0.20, 0.30, 0.34}, {0.80, 0.60, 0.36}, {0.08, 0.05, 0.02}, {0.34, 0.24, 0.12},
        {0.70, 0.58, 0.34}},
    // swamp: olive bog, green water, brown mud, dark mossy trees
    {{0.40, 0.46, 0.16}, {0.14, 0.34, 0.26}, {0.50, 0.40, 0.22}, {0.02, 0.06, 0.03}, {0.16, 0.30, 0.10},
        {0.56, 0.66, 0.24}},
}};

constexpr int kRampShades = 16;
constexpr int kFullShade = 9;
constexpr double kMaxTint = 0.7;

Colour rampShade(Colour full, int k)
{
    if (k <= kFullShade)
        return {full.r * (k + 1) / (kFullShade + 1.0), full.g * (k + 1) / (kFullShade + 1.0),
            full.b * (k + 1) / (kFullShade + 1.0)};
    return mix(full, {1, 1, 1}, kMaxTint * (k - kFullShade) / (kRampShades - 1.0 - kFullShade));
}

void putColour(Bytes& palette, int index, Colour c)
{
    for (int i = 0; i < 3; ++i) {
        const double v = i == 0 ? c.r : i == 1 ? c.g : c.b;
        palette[static_cast<std::size_t>(index) * 3 + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * kMaxComponent));
    }
}

// --- noise and shading ------------------------------------------------------

std::uint32_t hash(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double unit(std::uint32_t h)
{
    return (h & 0xFFFFFF) / double(0x1000000);
}

// Value noise that repeats every 32 pixels, so a tile fits itself on every
// side; lattice spacing step (a divisor of 32).
double noise(int x, int y, int step, std::uint32_t seed)
{
    const int n = kSide / step;
    const int ix = x / step, iy = y / step;
    const double fx = (x % step + 0.5) / step, fy = (y % step + 0.5) / step;
    const auto at = [&](int i, int j) {
        return unit(hash(static_cast<std::uint32_t>((i % n + n) % n), static_cast<std::uint32_t>((j % n + n) % n),
            seed * 31u + static_cast<std::uint32_t>(step)));
    };
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

constexpr std::array<std::array<int, 4>, 4> kBayer = {{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// Shade low + t·(high − low) of the ramp at base, dithered at (x, y).
std::uint8_t dither(int base, int low, int high, double t, int x, int y)
{
    const double pos = low + std::clamp(t, 0.0, 1.0) * (high - low);
    int k = static_cast<int>(pos);
    if ((pos - k) * 16 > kBayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] + 0.5)
        ++k;
    return static_cast<std::uint8_t>(base + std::min(k, high));
}

std::uint8_t greyShade(int k)
{
    return static_cast<std::uint8_t>(colors::kGreyRamp + std::clamp(k, 0, 15));
}

// The ground texture of a terrain (objects of forests and rocks come later).
std::uint8_t texture(Terrain t, int x, int y, std::uint32_t seed)
{
    const double soft = 0.6 * noise(x, y, 8, seed) + 0.4 * noise(x, y, 4, seed + 1);
    const double speck = unit(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed + 7));
    using namespace terrainColors;
    switch (t) {
    case kLightWater:
        if (speck < 0.03 && soft > 0.55)
            return static_cast<std::uint8_t>(kWater + 12);
        return dither(kWater, 7, 10, soft, x, y);
    case kDarkWater:
        if (speck < 0.02)
            return static_cast<std::uint8_t>(kWater + 7);
        return dither(kWater, 3, 6, soft, x, y);
    case kLightCoast:
        if (speck < 0.05)
            return static_cast<std::uint8_t>(kSand + (speck < 0.025 ? 6 : 12));
        return dither(kSand, 8, 11, soft, x, y);
    case kDarkCoast:
        if (speck < 0.05)
            return static_cast<std::uint8_t>(kSand + 3);
        return dither(kSand, 4, 7, soft, x, y);
    case kLightGround:
    case kForest:
        if (speck < 0.06)
            return static_cast<std::uint8_t>(kGround + (speck < 0.03 ? 12 : 6));
        return dither(kGround, 7, 10, soft, x, y);
    case kDarkGround:
        if (speck < 0.05)
            return static_cast<std::uint8_t>(kGround + 7);
        return dither(kGround, 3, 6, soft, x, y);
    case kRocks:
        if (speck < 0.08)
            return greyShade(4);
        return dither(colors::kGreyRamp, 6, 9, soft, x, y);
    case kTerrainCount: break;
    }
    return 0;
}

// --- megatile pictures ------------------------------------------------------

using Picture = std::array<std::uint8_t, kMegatileBytes>;

std::uint8_t& at(Picture& p, int x, int y)
{
    return p[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)];
}

bool inQuarter(int mask, int x, int y)
{
    const int bit = (x >= kHalf ? 1 : 0) + (y >= kHalf ? 2 : 0);
    return (mask >> bit) & 1;
}

// How much a pixel lies toward the corners of mask: 1 at those corners, 0
// at the others, smooth between. Two tiles that share an edge share its
// two corners, so their boundaries meet.
double cornerField(int mask, double x, double y)
{
    const auto q = [mask](int bit) { return static_cast<double>((mask >> bit) & 1); };
    const double cx = std::clamp(x / kSide, 0.0, 1.0), cy = std::clamp(y / kSide, 0.0, 1.0);
    const double top = q(0) + (q(1) - q(0)) * cx;
    const double bottom = q(2) + (q(3) - q(2)) * cx;
    return top + (bottom - top) * cy;
}

// Whether a pixel belongs to the corners of mask: the field above, made wavy
// away from the tile's edges so boundaries look natural.
bool inRegion(int mask, int x, int y, std::uint32_t seed)
{
    double v = cornerField(mask, x + 0.5, y + 0.5);
    const double edge = std::min({x + 0.5, y + 0.5, kSide - x - 0.5, kSide - y - 0.5});
    const double fade = std::clamp((edge - 1) / 7.0, 0.0, 1.0);
    v += (noise(x, y, 8, seed + 11) - 0.5) * 0.5 * fade + (noise(x, y, 4, seed + 12) - 0.5) * 0.2 * fade;
    return v > 0.5;
}

struct Blob {
    double x, y, r;
};

// Round objects on a grid of spots (count × count, jittered by seed) that
// lie toward the corners of mask, each wholly inside the tile; sorted top
// to bottom so lower ones overlap.
std::vector<Blob> blobs(int mask, std::uint32_t seed, int count, double radius)
{
    std::vector<Blob> out;
    const double step = static_cast<double>(kSide) / count;
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < count; ++i) {
            const auto h = hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed);
            const double r = radius * (0.85 + 0.3 * unit(h >> 16));
            const double x = std::clamp(step * (i + 0.5) + 3.0 * (unit(h) - 0.5), r, kSide - r);
            const double y = std::clamp(step * (j + 0.5) + 3.0 * (unit(h >> 8) - 0.5), r, kSide - r - 2);
            if (cornerField(mask, x, y) > 0.5)
                out.push_back({x, y, r});
        }
    std::sort(out.begin(), out.end(), [](const Blob& a, const Blob& b) { return a.y < b.y; });
    return out;
}

// Trees: a short trunk and a round crown lit from the upper left.
void drawTrees(Picture& p, int mask, std::uint32_t seed)
{
    using terrainColors::kFoliage;
    for (const Blob& b : blobs(mask, seed, 3, 6.4)) {
        for (int y = static_cast<int>(b.y); y < std::min(kSide, static_cast<int>(b.y + b.r + 2)); ++y)
            for (int x = static_cast<int>(b.x) - 1; x <= static_cast<int>(b.x); ++x)
                if (x >= 0 && x < kSide)
                    at(p, x, y) = static_cast<std::uint8_t>(colors::kEarth + (x == static_cast<int>(b.x) ? 3 : 5));
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double dx = (x + 0.5 - b.x) / b.r, dy = (y + 0.5 - b.y) / (b.r * 0.9);
                const double d = dx * dx + dy * dy;
                if (d > 1.0)
                    continue;
                if (d > 0.8) {
                    at(p, x, y) = static_cast<std::uint8_t>(kFoliage + 1);
                    continue;
                }
                const double light = std::clamp(0.75 - 0.45 * (dx + dy) - 0.25 * d, 0.0, 1.0);
                at(p, x, y) = dither(kFoliage, 3, terrainColors::kFoliageShades - 1, light, x, y);
            }
    }
}

// Boulders: grey lumps with a dark rim.
void drawBoulders(Picture& p, int mask, std::uint32_t seed)
{
    for (const Blob& b : blobs(mask, seed, 2, 7.6))
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double dx = (x + 0.5 - b.x) / b.r, dy = (y + 0.5 - b.y) / (b.r * 0.8);
                const double d = dx * dx + dy * dy;
                if (d > 1.0)
                    continue;
                if (d > 0.8) {
                    at(p, x, y) = greyShade(2);
                    continue;
                }
                // Facets: a lit upper left, a shaded lower right, a crack.
                const double light = std::clamp(0.65 - 0.55 * (dx + dy) - 0.15 * d, 0.0, 1.0);
                const bool crack = std::abs(dx - 0.3 * dy - 0.15) < 0.06 && dy > -0.2;
                at(p, x, y) = crack ? greyShade(4) : dither(colors::kGreyRamp, 5, 14, light, x, y);
            }
}

// A tile of two terrains: first in the quarters of mask, second elsewhere.
Picture boundaryTile(Terrain first, Terrain second, int mask, std::uint32_t seed)
{
    Picture p{};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Terrain t = inRegion(mask, x, y, seed) ? first : second;
            if (t == kForest)
                at(p, x, y) = dither(terrainColors::kFoliage, 0, 3, noise(x, y, 4, seed), x, y);
            else
                at(p, x, y) = texture(t, x, y, seed);
        }
    if (first == kForest)
        drawTrees(p, mask, seed);
    if (first == kRocks)
        drawBoulders(p, mask, seed);
    return p;
}

// Whether a wall covers the pixel: the quarters of mask, with a gap where
// the wall ends inside the tile; at the tile's edges it runs on into the
// neighbouring wall tile.
bool wallAt(int mask, int x, int y)
{
    if (x < 0 || y < 0 || x >= kSide || y >= kSide || !inQuarter(mask, x, y))
        return false;
    const int qx = x >= kHalf ? 1 : 0, qy = y >= kHalf ? 1 : 0;
    constexpr int kGap = 2;
    if (!((mask >> ((qx ^ 1) + 2 * qy)) & 1) && (qx == 0 ? x >= kHalf - kGap : x < kHalf + kGap))
        return false;
    if (!((mask >> (qx + 2 * (qy ^ 1))) & 1) && (qy == 0 ? y >= kHalf - kGap : y < kHalf + kGap))
        return false;
    return true;
}

// Wall blocks on light ground over the quarters of mask: human walls of
// grey dressed stone, orc walls of dark timber; the lowest rows of a block
// are its shaded front.
Picture wallTile(Wall wall, int mask, bool crossing, std::uint32_t seed)
{
    constexpr int kFront = 6;
    constexpr int kCourse = 6;
    constexpr int kStone = 8;
    constexpr int kLog = 6;
    Picture p{};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (!wallAt(mask, x, y)) {
                at(p, x, y) = wallAt(mask, x, y - 2) || wallAt(mask, x - 2, y - 2) ? texture(kDarkGround, x, y, seed)
                                                                                   : texture(kLightGround, x, y, seed);
                continue;
            }
            const bool front = y + kFront >= kSide ? y >= kSide - kFront : !wallAt(mask, x, y + kFront);
            if (wall == Wall::Human) {
                const int course = y / kCourse;
                const bool joint = y % kCourse == kCourse - 1 || (x + (course % 2 ? kStone / 2 : 0)) % kStone == 0;
                const int k = 11 + static_cast<int>(hash(static_cast<std::uint32_t>(x + (course % 2 ? 4 : 0)) / kStone,
                                                        static_cast<std::uint32_t>(course), seed) % 3);
                at(p, x, y) = front ? greyShade(joint ? 4 : 7) : greyShade(joint ? 8 : k);
            } else {
                const int log = x % kLog;
                const int k = log == 0 ? 2 : log == 1 ? 9 : log == kLog - 1 ? 4 : 7;
                if (!wallAt(mask, x, y - 3) && y >= 3 && (log == 0 || log == kLog - 1 || (!wallAt(mask, x, y - 1) && log != 2 && log != 3))) {
                    at(p, x, y) = texture(kLightGround, x, y, seed);   // the logs' pointed ends
                    continue;
                }
                at(p, x, y) = static_cast<std::uint8_t>(colors::kEarth + (front ? std::max(1, k - 3) : k));
            }
        }
    if (crossing)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double dx = (x + 0.5 - 16) / 11.0, dy = (y + 0.5 - 14) / 10.0;
                if (dx * dx + dy * dy > 1.0)
                    continue;
                at(p, x, y) = wall == Wall::Human ? dither(colors::kGreyRamp, 7, 14, 0.6 - 0.4 * (dx + dy), x, y)
                                                  : dither(colors::kEarth, 2, 9, 0.6 - 0.4 * (dx + dy), x, y);
            }
    return p;
}

// The fog masks: megatile k covers the quarters of k with a soft edge.
Picture maskTile(int k)
{
    Picture p{};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            at(p, x, y) = inRegion(k, x, y, static_cast<std::uint32_t>(k)) ? kMaskSet : 0;
    return p;
}

// The canonical shape a mask is mirrored from, and the mirroring: every
// shape is one of five drawn ones turned over.
int flipMask(int mask, int flip)
{
    int out = mask;
    if (flip & kFlipColumns)
        out = ((out & 0b0101) << 1) | ((out & 0b1010) >> 1);
    if (flip & kFlipRows)
        out = ((out & 0b0011) << 2) | ((out & 0b1100) >> 2);
    return out;
}

constexpr int kCanonicalShapes[] = {kUpperLeft, kUpperLeft | kUpperRight, kUpperLeft | kLowerLeft,
    kUpperRight | kLowerLeft, kAllQuarters & ~kLowerRight};

Picture flipped(const Picture& p, int flip)
{
    Picture out{};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int sx = (flip & kFlipColumns) ? kSide - 1 - x : x;
            const int sy = (flip & kFlipRows) ? kSide - 1 - y : y;
            out[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)] =
                p[static_cast<std::size_t>(sy) * kSide + static_cast<std::size_t>(sx)];
        }
    return out;
}

// Draws the shape of mask by drawing its canonical shape and turning it
// over, so the tileset's boundary tiles share minitiles.
template <class Draw>
Picture mirroredShape(int mask, Draw draw)
{
    for (const int canonical : kCanonicalShapes)
        for (int flip = 0; flip < 4; ++flip)
            if (flipMask(canonical, flip) == mask)
                return flipped(draw(canonical), flip);
    throw Error("No drawn shape for the quarter mask " + std::to_string(mask));
}

// --- the parts ----------------------------------------------------------------

using Cell = std::array<std::uint8_t, kCellBytes>;

Cell flippedCell(const Cell& c, int flip)
{
    Cell out{};
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const int sx = (flip & kFlipColumns) ? kCell - 1 - x : x;
            const int sy = (flip & kFlipRows) ? kCell - 1 - y : y;
            out[static_cast<std::size_t>(y * kCell + x)] = c[static_cast<std::size_t>(sy * kCell + sx)];
        }
    return out;
}

// Collects megatiles into the three parts, storing each distinct minitile
// once and referring to a mirrored copy where one is already there.
class TilesetBuilder {
public:
    TilesetBuilder()
    {
        for (int k = 0; k < kMaskMegatiles; ++k) {
            const Picture mask = maskTile(k);
            minitiles_.insert(minitiles_.end(), mask.begin(), mask.end());
            for (int i = 0; i < kCellsPerSide * kCellsPerSide; ++i)
                mapping_.u16le(static_cast<std::uint16_t>((k * kCellsPerSide * kCellsPerSide + i) << 2));
        }
        groups_.assign(kGroupCount * kGroupBytes, 0);
    }

    // Adds a megatile and makes it variant v of group g.
    void add(int group, int variant, const Picture& p)
    {
        const int megatile = kMaskMegatiles + added_++;
        for (int i = 0; i < kCellsPerSide * kCellsPerSide; ++i) {
            Cell c{};
            const int x0 = (i % kCellsPerSide) * kCell, y0 = (i / kCellsPerSide) * kCell;
            for (int y = 0; y < kCell; ++y)
                for (int x = 0; x < kCell; ++x)
                    c[static_cast<std::size_t>(y * kCell + x)] =
                        p[static_cast<std::size_t>(y0 + y) * kSide + static_cast<std::size_t>(x0 + x)];
            mapping_.u16le(reference(c));
        }
        const std::size_t at = static_cast<std::size_t>(group) * kGroupBytes + 2 * static_cast<std::size_t>(variant);
        groups_[at] = static_cast<std::uint8_t>(megatile);
        groups_[at + 1] = static_cast<std::uint8_t>(megatile >> 8);
    }

    DemoTileset finish(Bytes palette)
    {
        return {std::move(palette), mapping_.take(), std::move(minitiles_), std::move(groups_)};
    }

private:
    std::uint16_t reference(const Cell& c)
    {
        for (int flip = 0; flip < 4; ++flip) {
            const auto found = known_.find(flippedCell(c, flip));
            if (found != known_.end())
                return static_cast<std::uint16_t>(found->second << 2 | flip);
        }
        const int number = static_cast<int>(minitiles_.size() / kCellBytes);
        known_.emplace(c, number);
        minitiles_.insert(minitiles_.end(), c.begin(), c.end());
        return static_cast<std::uint16_t>(number << 2);
    }

    ByteWriter mapping_;
    Bytes minitiles_;
    Bytes groups_;
    std::map<Cell, int> known_;
    int added_ = 0;
};

std::uint16_t code(int group, int variant)
{
    return static_cast<std::uint16_t>(group << kVariantBits | variant);
}

} // namespace

namespace terrain {

std::uint16_t solidCode(Terrain t, int variant)
{
    return code(kFirstSolidGroup + t, variant);
}

std::uint16_t cornerCode(const std::array<Terrain, 4>& q, int variant)
{
    if (std::all_of(q.begin(), q.end(), [&](Terrain t) { return t == q[0]; }))
        return solidCode(q[0], variant % kSolidVariants);
    for (std::size_t p = 0; p < kPairs.size(); ++p) {
        int mask = 0;
        bool fits = true;
        for (std::size_t i = 0; i < 4; ++i) {
            if (q[i] == kPairs[p].first)
                mask |= 1 << i;
            else if (q[i] != kPairs[p].second)
                fits = false;
        }
        if (fits)
            return code(static_cast<int>(p + 1) * kGroupsPerPair + mask - 1, 0);
    }
    throw Error("No boundary tile joins the terrains " + std::to_string(q[0]) + ", " + std::to_string(q[1]) + ", "
        + std::to_string(q[2]) + ", " + std::to_string(q[3]));
}

std::uint16_t wallCode(Wall wall)
{
    return code(wall == Wall::Human ? kHumanWallGroup : kOrcWallGroup, 0);
}

std::uint16_t wallCrossingCode(Wall wall)
{
    return code(wall == Wall::Human ? kHumanCrossingGroup : kOrcCrossingGroup, 0);
}

std::uint16_t wallPartCode(Wall wall, int mask)
{
    return code((wall == Wall::Human ? kHumanWallParts : kOrcWallParts) + mask - 1, 0);
}

} // namespace terrain

Bytes eraPalette(int era)
{
    const EraColours& c = kEraColours.at(static_cast<std::size_t>(era));
    Bytes palette = demoPalette();
    for (int k = 0; k < kRampShades; ++k) {
        putColour(palette, terrainColors::kGround + k, rampShade(c.ground, k));
        putColour(palette, terrainColors::kWater + k, rampShade(c.water, k));
        putColour(palette, terrainColors::kSand + k, rampShade(c.sand, k));
    }
    const int half = terrainColors::kFoliageShades / 2;
    for (int k = 0; k < terrainColors::kFoliageShades; ++k)
        putColour(palette, terrainColors::kFoliage + k,
            k <= half ? mix(c.foliageDark, c.foliageMid, static_cast<double>(k) / half)
                      : mix(c.foliageMid, c.foliageLight, static_cast<double>(k - half) / (terrainColors::kFoliageShades - 1 - half)));
    return palette;
}

DemoTileset demoTileset(int era)
{
    TilesetBuilder b;
    const auto seedOf = [era](int group, int variant) {
        return static_cast<std::uint32_t>(era * 4099 + group * 17 + variant);
    };
    for (int t = 0; t < kTerrainCount; ++t)
        for (int v = 0; v < kSolidVariants; ++v) {
            const int group = kFirstSolidGroup + t;
            b.add(group, v, boundaryTile(static_cast<Terrain>(t), static_cast<Terrain>(t), kAllQuarters, seedOf(group, v)));
        }
    for (const Wall wall : {Wall::Human, Wall::Orc}) {
        const int human = wall == Wall::Human;
        b.add(human ? kHumanWallGroup : kOrcWallGroup, 0, wallTile(wall, kAllQuarters, false, seedOf(kHumanWallGroup, 0)));
        b.add(human ? kHumanCrossingGroup : kOrcCrossingGroup, 0,
            wallTile(wall, kAllQuarters, true, seedOf(kHumanWallGroup, 0)));
        for (int mask = 1; mask <= kShapes; ++mask)
            b.add((human ? kHumanWallParts : kOrcWallParts) + mask - 1, 0,
                mirroredShape(mask, [&](int m) { return wallTile(wall, m, false, seedOf(kHumanWallGroup, 0)); }));
    }
    for (std::size_t p = 0; p < kPairs.size(); ++p) {
        const int first = static_cast<int>(p + 1) * kGroupsPerPair;
        for (int mask = 1; mask <= kShapes; ++mask)
            b.add(first + mask - 1, 0, mirroredShape(mask, [&](int m) {
                return boundaryTile(kPairs[p].first, kPairs[p].second, m, seedOf(first, 0));
            }));
    }
    return b.finish(eraPalette(era));
}

void addTilesetEntries(DemoSlots& slots)
{
    for (int era = 0; era < kEras; ++era) {
        const DemoTileset t = demoTileset(era);
        const int first = kEraPaletteEntries[static_cast<std::size_t>(era)];
        slots.put(first, stored(t.palette));
        slots.put(first + 1, compressed(t.miniMapping));
        slots.put(first + 2, compressed(t.minitiles));
        slots.put(first + 3, compressed(t.groups));
    }
}

} // namespace quarvane::demo
