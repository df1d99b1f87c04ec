/*
 * Generates six demo maps in code, each written as a chunked map file for an archive slot. Each
 * map function gives a MapBuilder a height lambda built from fractal noise and distances to
 * circles and polylines; shape clamps and relaxes those heights so neighbouring corners differ by
 * at most one, then turns them into terrains. overlay swaps patches of one terrain for another
 * only where all neighbours agree, and towns, walls and units are placed afterwards because
 * placement reads the corner terrains and marks tiles taken. pud writes the header chunks, the
 * tile codes and the units, and every random choice comes from hashing positions with a fixed
 * seed, so each map comes out the same on every run.
 */
#include "DemoMaps.h"

#include "DemoTilesets.h"
#include "DemoUnits.h"
#include "base/ByteReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string_view>

namespace quarvane::demo {

namespace {

using namespace terrain;
using namespace unitType;

// Heights a map is shaped in; neighbouring corners differ by one at most,
// so every tile joins two terrains that have boundary tiles.
constexpr int kDeepWater = 0;
// Heights index kTerrainOfHeight, so their order runs water, coast, ground, forest; the one-step
// rule in shape therefore puts shallow water and coast between deep water and land.
constexpr int kShallowWater = 1;
constexpr int kShore = 2;
constexpr int kLand = 3;
constexpr int kWoods = 4;
constexpr std::array<Terrain, 5> kTerrainOfHeight = {kDarkWater, kLightWater, kLightCoast, kLightGround, kForest};

// The map file.
constexpr std::string_view kMapType{"WAR2 MAP\0\0", 10};
constexpr std::uint16_t kMapVersion = 0x13;
// The description chunk is always 32 bytes; at most 31 are copied, so it always ends in a zero
// byte.
constexpr std::size_t kDescriptionSize = 32;
constexpr std::size_t kPlayerSlots = 16;     // eight players, seven unused, the neutral one
// The last of the 16 slots is the neutral player.
constexpr int kNeutralOwner = 15;
constexpr std::uint8_t kHumanRace = 0;
constexpr std::uint8_t kOrcRace = 1;
constexpr std::uint8_t kNeutralRace = 2;
constexpr std::uint8_t kNeutralController = 2;
constexpr std::uint8_t kNobody = 3;
constexpr std::uint8_t kComputer = 4;
constexpr std::uint8_t kPerson = 5;
constexpr std::uint8_t kLandAttack = 0;
// Starting resources, written for each listed player and as 0 for every other slot.
constexpr std::uint32_t kStartGold = 2000;
constexpr std::uint32_t kStartLumber = 1000;
constexpr std::uint32_t kStartOil = 1000;
constexpr std::uint16_t kRichMine = 16;      // × 2500 gold
constexpr std::uint16_t kOilWell = 8;        // × 2500 oil
// Unit placement tries square rings out to ten tiles from the asked-for spot.
constexpr int kSearchRadius = 10;

std::uint32_t mixBits(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    // Mixes three words into one 32-bit hash; the same inputs always give the same hash, which
    // keeps noise, tile variants and critter spots fixed for a given seed.
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

double unitOf(std::uint32_t h)
{
    // Takes the low 24 bits as a fraction in [0, 1): 0x800000 gives 0.5.
    return (h & 0xFFFFFF) / double(0x1000000);
}

// Smooth value noise over the map, with a lattice point every `scale` tiles.
double valueNoise(double x, double y, double scale, std::uint32_t seed)
{
    // Each lattice cell is scale tiles wide; tx and ty are the position within the cell.
    const double fx = x / scale, fy = y / scale;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    // Smoothstep weights 3t² − 2t³, so the noise has no visible corners at lattice points.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const auto at = [&](int i, int j) {
        // Lattice values come from hashing the cell indices shifted by 1000 together with the
        // seed, so each seed gives a different pattern.
        return unitOf(mixBits(static_cast<std::uint32_t>(i + 1000), static_cast<std::uint32_t>(j + 1000), seed));
    };
    // Blends the four lattice values across, then down; at a lattice point the result is exactly
    // that point's hashed value.
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

double fbm(double x, double y, std::uint32_t seed)
{
    // Three octaves at 8, 4 and 2 tiles with weights adding to 1, so the result stays in [0, 1)
    // like each octave; the seeds seed, +1 and +2 keep the octaves unrelated.
    return 0.5 * valueNoise(x, y, 8, seed) + 0.3 * valueNoise(x, y, 4, seed + 1) + 0.2 * valueNoise(x, y, 2, seed + 2);
}

struct Point {
    double x, y;
};

double distanceToPath(double x, double y, std::span<const Point> path)
{
    // With fewer than two points there is no segment and the distance stays at this large value.
    double best = 1e9;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Point a = path[i], b = path[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        // Projects the point onto each segment, clamped to its ends: (5, 3) against (0, 0)–(10, 0)
        // gives t = 0.5 and distance 3.
        const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
    }
    return best;
}

struct MapUnit {
    // A placed unit: its top-left tile, type, owner slot, and a value that holds a resource amount
    // for mines and oil and 0 otherwise.
    int x, y, type, owner, value;
};

enum class Ground { Land, Water };

void putText(ByteWriter& out, std::string_view text)
{
    // Raw bytes only, with no length or terminator.
    out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void chunk(ByteWriter& out, std::string_view id, std::span<const std::uint8_t> data)
{
    // A chunk is its four-character id, a 32-bit little-endian payload length, then the payload.
    putText(out, id);
    out.u32le(static_cast<std::uint32_t>(data.size()));
    out.bytes(data);
}

// A map being made: its terrain at the tiles' corners ((width + 1) ×
// (height + 1) of them; a tile shows the terrains of its four corners), then
// its walls and units.
// Ships, oil platforms and the oil patch are placed on water.
bool afloat(int type)
{
    // Decides which open-ground test unit placement uses: these types need water tiles, all others
    // land.
    return (type >= 26 && type <= 33) || type == 38 || type == 39 || type == kOilPatch || type == kHumanOilPlatform
        || type == kOrcOilPlatform;
}

// Keeps terrain at tile corners, wall codes and a taken flag per tile, and the placed units. Call
// shape first, then overlay, then walls and units, which test corners and taken tiles, and pud
// last.
class MapBuilder {
public:
    MapBuilder(int width, int height, int era, std::uint32_t seed)
        : w_(width), h_(height), era_(era), seed_(seed),
          corners_(static_cast<std::size_t>((width + 1) * (height + 1)), kLightGround),
          walls_(static_cast<std::size_t>(width * height), 0), taken_(static_cast<std::size_t>(width * height), false)
    {
    }

    std::uint32_t seed() const { return seed_; }

    // Shapes the land: height(x, y) at every corner (in tiles), then steep
    // steps eased so neighbouring corners differ by one at most.
    void shape(const std::function<int(double, double)>& height)
    {
        // The height callback gets integer corner coordinates as doubles; its results are clamped
        // to the five heights.
        std::vector<int> level(corners_.size());
        for (int qy = 0; qy <= h_; ++qy)
            for (int qx = 0; qx <= w_; ++qx)
                level[index(qx, qy)] = std::clamp(height(qx, qy), kDeepWater, kWoods);
        // Repeats passes until one changes nothing. A corner more than one above any of its eight
        // neighbours is lowered to that neighbour plus one; heights only ever fall, so the loop
        // ends. Woods beside deep water thus become shallow water, and their neighbours then step
        // down to coast.
        for (bool changed = true; changed;) {
            changed = false;
            for (int qy = 0; qy <= h_; ++qy)
                for (int qx = 0; qx <= w_; ++qx)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = qx + dx, ny = qy + dy;
                            if (nx < 0 || ny < 0 || nx > w_ || ny > h_)
                                continue;
                            int& mine = level[index(qx, qy)];
                            if (mine > level[index(nx, ny)] + 1) {
                                mine = level[index(nx, ny)] + 1;
                                changed = true;
                            }
                        }
        }
        for (std::size_t i = 0; i < level.size(); ++i)
            corners_[i] = kTerrainOfHeight[static_cast<std::size_t>(level[i])];
    }

    // Turns corners of terrain `on` into t where mask(x, y) holds and every
    // neighbour is `on` or t already, so t only ever meets `on`.
    void overlay(Terrain t, Terrain on, const std::function<bool(double, double)>& mask)
    {
        for (int qy = 0; qy <= h_; ++qy)
            for (int qx = 0; qx <= w_; ++qx) {
                // Works in place in row order, so a corner already turned into t counts as fitting
                // when its later neighbours are checked.
                if (corners_[index(qx, qy)] != on || !mask(qx, qy))
                    continue;
                bool fits = true;
                for (int dy = -1; dy <= 1 && fits; ++dy)
                    for (int dx = -1; dx <= 1 && fits; ++dx) {
                        const int nx = qx + dx, ny = qy + dy;
                        if (nx >= 0 && ny >= 0 && nx <= w_ && ny <= h_) {
                            const Terrain n = corners_[index(nx, ny)];
                            fits = n == on || n == t;
                        }
                    }
                if (fits)
                    corners_[index(qx, qy)] = t;
            }
    }

    // A straight wall from (x0, y0) to (x1, y1), along a row or a column,
    // on open light ground only; its ends are half tiles.
    void wall(Wall kind, int x0, int y0, int x1, int y1)
    {
        // A wall runs along a row when its end rows match, otherwise along a column; i runs from 0
        // to n.
        const bool across = y0 == y1;
        const int n = across ? x1 - x0 : y1 - y0;
        for (int i = 0; i <= n; ++i) {
            const int x = across ? x0 + i : x0, y = across ? y0 : y0 + i;
            // A tile is used only when it is free land and all four of its corners are light
            // ground; other tiles are skipped and leave a gap in the wall.
            const auto c = open(x, y, Ground::Land) ? cornersOf(x, y) : std::array<Terrain, 4>{};
            if (!std::all_of(c.begin(), c.end(), [](Terrain k) { return k == kLightGround; }))
                continue;
            std::uint16_t code = wallCode(kind);
            // The first tile takes the half facing the rest of the wall and the last the opposite
            // half; the middle tile, i = n / 2, is a crossing. A seven-tile column, n = 6, has its
            // crossing at i = 3. With n = 0 the first-end test wins.
            if (i == 0)
                code = wallPartCode(kind, across ? kUpperRight | kLowerRight : kLowerLeft | kLowerRight);
            else if (i == n)
                code = wallPartCode(kind, across ? kUpperLeft | kLowerLeft : kUpperLeft | kUpperRight);
            else if (i == n / 2)
                code = wallCrossingCode(kind);
            // A wall code takes the place of the terrain code in tileCode, and marking the tile
            // taken keeps units off it.
            walls_[tileIndex(x, y)] = code;
            taken_[tileIndex(x, y)] = true;
        }
    }

    // Places a unit as near (x, y) as the ground allows; false when no place
    // within reach fits it.
    bool unit(int type, int owner, int x, int y, int value = 0)
    {
        const auto [fw, fh] = unitFootprint(type);
        const Ground ground = afloat(type) ? Ground::Water : Ground::Land;
        // Rings of growing Chebyshev distance: r = 0 tries only (x, y), and each ring is scanned
        // top row first, left to right. The first spot where every tile of the footprint is open
        // wins, with the footprint's top-left at that spot.
        for (int r = 0; r <= kSearchRadius; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != r)
                        continue;
                    const int px = x + dx, py = y + dy;
                    bool fits = true;
                    for (int ty = py; ty < py + fh && fits; ++ty)
                        for (int tx = px; tx < px + fw && fits; ++tx)
                            fits = open(tx, ty, ground);
                    if (!fits)
                        continue;
                    // Marks the whole footprint taken, so later units cannot overlap it.
                    for (int ty = py; ty < py + fh; ++ty)
                        for (int tx = px; tx < px + fw; ++tx)
                            taken_[tileIndex(tx, ty)] = true;
                    units_.push_back({px, py, type, owner, value});
                    return true;
                }
        return false;
    }

    // A player's town: a hall, farms, workers, soldiers and a gold mine
    // toward (mineX, mineY).
    void town(int owner, bool orc, int x, int y, int mineX, int mineY)
    {
        // The hall is placed first so it gets the spot nearest its town point before the farms,
        // workers and soldiers.
        unit(orc ? kGreatHall : kTownHall, owner, x, y);
        unit(kGoldMine, kNeutralOwner, mineX, mineY, kRichMine);
        unit(orc ? kPigFarm : kFarm, owner, x - 3, y + 4);
        unit(orc ? kPigFarm : kFarm, owner, x + 5, y - 2);
        for (int i = 0; i < 3; ++i)
            unit(orc ? kPeon : kPeasant, owner, (x + mineX) / 2 + i, (y + mineY) / 2 + 1);
        for (int i = 0; i < 2; ++i)
            unit(orc ? kGrunt : kFootman, owner, x + 1 + i, y + 5);
    }

    // A few critters on open land, spread over the map.
    void critters(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The hash's low 24 bits give x and the bits from 7 up give y, each scaled to the map;
            // placement may shift a critter or drop it.
            const std::uint32_t h = mixBits(static_cast<std::uint32_t>(i), 77, seed_);
            unit(kCritter, kNeutralOwner, static_cast<int>(unitOf(h) * w_), static_cast<int>(unitOf(h >> 7) * h_));
        }
    }

    // The map file. Players listed in races take part (their race each; the
    // first plays, the others are the computer's); the neutral player owns
    // mines, oil and critters.
    Bytes pud(std::string_view description, const std::vector<std::uint8_t>& races, bool defaultData) const
    {
        ByteWriter out;
        ByteWriter type;
        putText(type, kMapType);
        chunk(out, "TYPE", type.data());
        ByteWriter version;
        version.u16le(kMapVersion);
        chunk(out, "VER ", version.data());
        // Copies at most 31 bytes of the description and leaves the rest zero.
        Bytes text(kDescriptionSize, 0);
        std::copy(description.begin(), description.begin() + static_cast<std::ptrdiff_t>(std::min(description.size(),
            kDescriptionSize - 1)), text.begin());
        chunk(out, "DESC", text);

        // Every slot starts as no one's, human race and the same AI; listed players then get their
        // race, slot 0 as the person and the rest as the computer, and slot 15 becomes neutral.
        Bytes owners(kPlayerSlots, kNobody), sides(kPlayerSlots, kHumanRace), ais(kPlayerSlots, kLandAttack);
        for (std::size_t p = 0; p < races.size(); ++p) {
            owners[p] = p == 0 ? kPerson : kComputer;
            sides[p] = races[p];
        }
        owners[kNeutralOwner] = kNeutralController;
        sides[kNeutralOwner] = kNeutralRace;
        chunk(out, "OWNR", owners);
        chunk(out, "SIDE", sides);
        chunk(out, "AIPL", ais);

        ByteWriter era;
        era.u16le(static_cast<std::uint16_t>(era_));
        chunk(out, "ERA ", era.data());
        // The expansion's era chunk repeats the era for the last value of kEras and any above it.
        if (era_ >= kEras - 1)
            chunk(out, "ERAX", era.data());   // the expansion's eras
        ByteWriter dim;
        dim.u16le(static_cast<std::uint16_t>(w_));
        dim.u16le(static_cast<std::uint16_t>(h_));
        chunk(out, "DIM ", dim.data());
        // With defaultData the unit-data chunk is written with an empty payload; otherwise it
        // carries the era's unit data.
        chunk(out, "UDTA", defaultData ? Bytes{} : unitDataChunk(era_));
        // Each resource chunk holds 16 little-endian 32-bit amounts, one per slot.
        for (const auto& [id, amount] :
            {std::pair{"SGLD", kStartGold}, std::pair{"SLBR", kStartLumber}, std::pair{"SOIL", kStartOil}}) {
            ByteWriter r;
            for (std::size_t p = 0; p < kPlayerSlots; ++p)
                r.u32le(p < races.size() ? amount : 0);
            chunk(out, id, r.data());
        }
        ByteWriter tiles;
        // One 16-bit tile code per tile, row by row.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                tiles.u16le(tileCode(x, y));
        chunk(out, "MTXM", tiles.data());
        ByteWriter units;
        // Eight bytes per unit, in placement order: x and y as 16 bits, type and owner as one byte
        // each, then the 16-bit value.
        for (const MapUnit& u : units_) {
            units.u16le(static_cast<std::uint16_t>(u.x));
            units.u16le(static_cast<std::uint16_t>(u.y));
            units.u8(static_cast<std::uint8_t>(u.type));
            units.u8(static_cast<std::uint8_t>(u.owner));
            units.u16le(static_cast<std::uint16_t>(u.value));
        }
        chunk(out, "UNIT", units.data());
        return out.take();
    }

private:
    // Corner rows hold width + 1 corners; tile rows hold width tiles.
    std::size_t index(int qx, int qy) const { return static_cast<std::size_t>(qy) * (w_ + 1) + static_cast<std::size_t>(qx); }
    std::size_t tileIndex(int x, int y) const { return static_cast<std::size_t>(y) * w_ + static_cast<std::size_t>(x); }

    std::array<Terrain, 4> cornersOf(int x, int y) const
    {
        // Corners in the order top-left, top-right, bottom-left, bottom-right.
        return {corners_[index(x, y)], corners_[index(x + 1, y)], corners_[index(x, y + 1)], corners_[index(x + 1, y + 1)]};
    }

    // A free tile whose four corners are open ground or open water.
    bool open(int x, int y, Ground ground) const
    {
        // Off-map and taken tiles are never open.
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || taken_[tileIndex(x, y)])
            return false;
        const auto q = cornersOf(x, y);
        return std::all_of(q.begin(), q.end(), [ground](Terrain t) {
            // Land means light or dark ground; coast, rocks and forest are open to neither kind of
            // unit.
            return ground == Ground::Land ? t == kLightGround || t == kDarkGround : t == kLightWater || t == kDarkWater;
        });
    }

    std::uint16_t tileCode(int x, int y) const
    {
        if (walls_[tileIndex(x, y)])
            return walls_[tileIndex(x, y)];
        // Tiles without a wall get a variant from hashing their position with the map seed, so the
        // pick is fixed per map.
        const int variant = static_cast<int>(mixBits(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed_) % kSolidVariants);
        return cornerCode(cornersOf(x, y), variant);
    }

    int w_, h_, era_;
    std::uint32_t seed_;
    std::vector<Terrain> corners_;
    std::vector<std::uint16_t> walls_;
    std::vector<bool> taken_;
    std::vector<MapUnit> units_;
};

// Land with woods where the noise runs high, kept clear around the towns.
int woodland(double x, double y, std::uint32_t seed, std::span<const Point> clearings, double threshold = 0.58)
{
    // Within 7.5 tiles of a clearing the ground is always land; elsewhere woods grow where the
    // noise exceeds the threshold.
    for (const Point& c : clearings)
        if (std::hypot(x - c.x, y - c.y) < 7.5)
            return kLand;
    return fbm(x, y, seed) > threshold ? kWoods : kLand;
}

// Water by distance from a river's or a lake's middle.
int waterBy(double distance, double deep, double shallow, int otherwise)
{
    // For example waterBy(1.0, 1.2, 2.3, kShore) gives deep water and waterBy(2.0, 1.2, 2.3,
    // kShore) shallow water.
    return distance < deep ? kDeepWater : distance < shallow ? kShallowWater : otherwise;
}

// A small island kingdom: two towns on an island ringed by the sea, woods
// in its heart and a rocky ridge.
DemoMap isle()
{
    constexpr int kSize = 32;
    MapBuilder b(kSize, kSize, 0, 1921);
    const std::array<Point, 2> towns = {{{8, 9}, {22, 21}}};
    const std::array<Point, 2> ridge = {{{20, 7}, {25, 11}}};
    b.shape([&](double x, double y) {
        // Distance from the map's centre, pushed in or out by up to 2.5 tiles of noise, gives the
        // island a ragged coast.
        const double r = std::hypot(x - 16, y - 16) + 5 * (fbm(x, y, 11) - 0.5);
        if (r > 13.5)
            return r > 15 ? kDeepWater : kShallowWater;
        if (distanceToPath(x, y, ridge) < 2.6)
            return kShore;
        return woodland(x, y, 12, towns, 0.5);
    });
    // Rocks only replace coast whose neighbours are all coast or rocks, so the rock spine stays
    // inside the ridge's coast strip.
    b.overlay(kRocks, kLightCoast, [&](double x, double y) { return distanceToPath(x, y, ridge) < 1.4; });
    b.overlay(kDarkGround, kLightGround, [&](double x, double y) { return fbm(x, y, 13) > 0.6; });
    b.town(0, false, 6, 8, 3, 14);
    b.town(1, true, 20, 19, 25, 15);
    // A column wall at x 11 from row 6 to row 12, with its crossing at row 9.
    b.wall(Wall::Human, 11, 6, 11, 12);
    b.unit(kOilPatch, kNeutralOwner, 28, 28, kOilWell);
    b.unit(kHumanTransport, 0, 2, 2);
    b.unit(kOrcTransport, 1, 29, 22);
    b.critters(5);
    // The era and flag given here match those passed to the builder and to pud.
    return {kIsleMapEntry, "Quarvane Isle", kSize, kSize, 0, false,
        b.pud("Quarvane Isle", {kHumanRace, kOrcRace}, false)};
}

// A swamp with dark pools and mossy woods; it keeps the game's default
// unit data.
DemoMap swamp()
{
    constexpr int kSize = 32;
    MapBuilder b(kSize, kSize, 3, 1931);
    const std::array<Point, 2> towns = {{{7, 7}, {24, 24}}};
    b.shape([&](double x, double y) {
        // A radius of 7 around each town forces land before the wetness test, so towns never start
        // in water.
        for (const Point& t : towns)
            if (std::hypot(x - t.x, y - t.y) < 7)
                return kLand;
        const double wet = fbm(x, y, 21);
        // Low wetness gives pools: below 0.27 deep, up to 0.34 shallow.
        if (wet < 0.34)
            return wet < 0.27 ? kDeepWater : kShallowWater;
        return fbm(x, y, 22) > 0.55 ? kWoods : kLand;
    });
    b.overlay(kDarkGround, kLightGround, [&](double x, double y) { return fbm(x, y, 23) > 0.55; });
    b.overlay(kDarkCoast, kLightCoast, [&](double x, double y) { return fbm(x, y, 24) > 0.5; });
    b.town(0, false, 5, 5, 11, 3);
    b.town(1, true, 22, 22, 17, 27);
    b.critters(6);
    return {kSwampMapEntry, "Swamp of the Default Data", kSize, kSize, 3, true,
        b.pud("Swamp of the Default Data", {kHumanRace, kOrcRace}, true)};
}

// Red wastes split by a river of tar and a broken ridge.
DemoMap wastes()
{
    constexpr int kSize = 32;
    MapBuilder b(kSize, kSize, 2, 1941);
    const std::array<Point, 2> towns = {{{7, 24}, {25, 7}}};
    // The river's ends lie just beyond the corner range 0..32, so it runs off both edges.
    const std::array<Point, 4> river = {{{-1, 4}, {10, 9}, {20, 20}, {33, 27}}};
    const std::array<Point, 3> ridge = {{{3, 12}, {8, 15}, {12, 21}}};
    b.shape([&](double x, double y) {
        const double d = distanceToPath(x, y, river) + 1.5 * (fbm(x, y, 31) - 0.5);
        // Within 3 tiles of the river: deep water to 1.2, shallow to 2.3, coast banks beyond.
        if (d < 3)
            return waterBy(d, 1.2, 2.3, kShore);
        if (distanceToPath(x, y, ridge) < 2.4)
            return kShore;
        return woodland(x, y, 32, towns, 0.64);
    });
    b.overlay(kRocks, kLightCoast, [&](double x, double y) { return distanceToPath(x, y, ridge) < 1.3; });
    b.overlay(kDarkGround, kLightGround, [&](double x, double y) { return fbm(x, y, 33) > 0.55; });
    b.town(0, true, 5, 24, 3, 19);
    b.town(1, false, 23, 4, 28, 10);
    b.wall(Wall::Orc, 10, 23, 10, 29);
    b.unit(kOilPatch, kNeutralOwner, 14, 14, kOilWell);
    b.unit(kOrcTransport, 0, 26, 24);
    b.critters(5);
    // Here the orc side is player 0, the person.
    return {kWastesMapEntry, "Red Wastes", kSize, kSize, 2, false, b.pud("Red Wastes", {kOrcRace, kHumanRace}, false)};
}

// Eight kingdoms around a lake whose rivers run to the map's edges.
DemoMap kingdoms()
{
    constexpr int kSize = 64;
    MapBuilder b(kSize, kSize, 0, 2201);
    const std::array<Point, 8> towns = {{{8, 8}, {31, 6}, {55, 8}, {57, 33}, {55, 56}, {32, 57}, {8, 55}, {7, 32}}};
    const std::array<Point, 4> eastRiver = {{{32, 32}, {42, 38}, {48, 44}, {65, 47}}};
    const std::array<Point, 4> northRiver = {{{32, 32}, {24, 24}, {20, 14}, {20, -1}}};
    const std::array<Point, 2> ridgeA = {{{12, 40}, {19, 47}}};
    const std::array<Point, 2> ridgeB = {{{42, 14}, {48, 21}}};
    b.shape([&](double x, double y) {
        // A lake of radius about 8 at the map's centre, deep within 5.5, with up to 1.5 tiles of
        // noise on its edge.
        const double lake = std::hypot(x - 32, y - 32) + 3 * (fbm(x, y, 41) - 0.5);
        if (lake < 8)
            return waterBy(lake, 5.5, 8, kLand);
        // Both rivers start at the lake's centre; the nearer of the two decides the water.
        const double river = std::min(distanceToPath(x, y, eastRiver), distanceToPath(x, y, northRiver))
            + 0.8 * (fbm(x, y, 42) - 0.5);
        if (river < 1.9)
            return waterBy(river, 0.8, 1.9, kLand);
        if (std::min(distanceToPath(x, y, ridgeA), distanceToPath(x, y, ridgeB)) < 2.6)
            return kShore;
        return woodland(x, y, 43, towns);
    });
    b.overlay(kRocks, kLightCoast, [&](double x, double y) {
        return std::min(distanceToPath(x, y, ridgeA), distanceToPath(x, y, ridgeB)) < 1.4;
    });
    b.overlay(kDarkGround, kLightGround, [&](double x, double y) { return fbm(x, y, 44) > 0.6; });
    b.overlay(kDarkCoast, kLightCoast, [&](double x, double y) { return fbm(x, y, 45) > 0.5; });
    for (int p = 0; p < 8; ++p) {
        const Point t = towns[static_cast<std::size_t>(p)];
        // Each mine lies six tiles from its town towards the map's centre: for the town at (8, 8)
        // the offset is about 4.24 each way, giving a hall at (6, 6) and a mine at (11, 11).
        const double dx = 32 - t.x, dy = 32 - t.y, len = std::hypot(dx, dy);
        // Odd-numbered players are orcs.
        b.town(p, p % 2 == 1, static_cast<int>(t.x) - 2, static_cast<int>(t.y) - 2,
            static_cast<int>(t.x + dx / len * 6) - 1, static_cast<int>(t.y + dy / len * 6) - 1);
    }
    // A row wall at y 14 from x 2 to x 9.
    b.wall(Wall::Human, 2, 14, 9, 14);
    b.wall(Wall::Orc, 62, 40, 55, 40);
    b.unit(kHumanOilPlatform, 0, 29, 29, kOilWell);
    b.unit(kOilPatch, kNeutralOwner, 33, 33, kOilWell);
    b.unit(kHumanTransport, 2, 36, 28);
    b.unit(kOrcTransport, 3, 28, 36);
    b.critters(10);
    // Races alternate human and orc over all eight players; player 0 is the person.
    const std::vector<std::uint8_t> races = {kHumanRace, kOrcRace, kHumanRace, kOrcRace, kHumanRace, kOrcRace,
        kHumanRace, kOrcRace};
    return {kKingdomsMapEntry, "Eight Kingdoms", kSize, kSize, 0, false, b.pud("Eight Kingdoms", races, false)};
}

// A frozen strait between two shores, islands in it, fleets and oil.
DemoMap strait()
{
    constexpr int kSize = 64;
    MapBuilder b(kSize, kSize, 1, 2211);
    const std::array<Point, 4> towns = {{{10, 10}, {52, 11}, {11, 53}, {53, 52}}};
    const std::array<Point, 2> ridgeA = {{{24, 6}, {36, 12}}};
    const std::array<Point, 2> ridgeB = {{{28, 52}, {40, 58}}};
    b.shape([&](double x, double y) {
        // The strait's middle line wanders five tiles up and down with x.
        const double middle = 32 + 5 * std::sin(x / 9.0);
        const double sea = std::abs(y - middle) + 3 * (fbm(x, y, 51) - 0.5);
        // Two islands sit on the middle line, at x 18 and x 47; they are tested before the sea so
        // they cut through it, with woods inside radius 2.
        const double island = std::min(std::hypot(x - 18, y - middle), std::hypot(x - 47, y - middle - 1))
            + 2 * (fbm(x, y, 52) - 0.5);
        if (island < 3.2)
            return island < 2 ? kWoods : kLand;
        if (sea < 9)
            return waterBy(sea, 6, 9, kLand);
        if (std::min(distanceToPath(x, y, ridgeA), distanceToPath(x, y, ridgeB)) < 2.8)
            return kShore;
        return woodland(x, y, 53, towns, 0.55);
    });
    b.overlay(kRocks, kLightCoast, [&](double x, double y) {
        return std::min(distanceToPath(x, y, ridgeA), distanceToPath(x, y, ridgeB)) < 1.5;
    });
    b.overlay(kDarkGround, kLightGround, [&](double x, double y) { return fbm(x, y, 54) > 0.63; });
    b.overlay(kDarkCoast, kLightCoast, [&](double x, double y) { return fbm(x, y, 55) > 0.45; });
    b.town(0, false, 8, 8, 15, 14);
    b.town(1, true, 50, 9, 44, 15);
    b.town(2, false, 9, 51, 15, 46);
    b.town(3, true, 51, 50, 45, 45);
    b.wall(Wall::Human, 4, 18, 12, 18);
    b.unit(kHumanOilPlatform, 0, 26, 30, kOilWell);
    b.unit(kOrcOilPlatform, 1, 38, 33, kOilWell);
    b.unit(kOilPatch, kNeutralOwner, 8, 33, kOilWell);
    b.unit(kOilPatch, kNeutralOwner, 56, 31, kOilWell);
    // Four transports at x 12, 24, 36 and 48, one per player, human on even players at row 30 and
    // orc on odd ones at row 34.
    for (int i = 0; i < 4; ++i)
        b.unit(i % 2 ? kOrcTransport : kHumanTransport, i, 12 + 12 * i, 30 + (i % 2) * 4);
    b.critters(10);
    return {kStraitMapEntry, "Frozen Strait", kSize, kSize, 1, false,
        b.pud("Frozen Strait", {kHumanRace, kOrcRace, kHumanRace, kOrcRace}, false)};
}

// A battle map the way players draw them: no unit data of its own, a
// human realm in the west and an orc realm in the east, each with every
// building, unit, ship, flyer and hero of its side, a bay with both fleets,
// and the circle of power, the dark portal and a runestone between them.
DemoMap gardenOfBattle()
{
    constexpr int kSize = 64;
    MapBuilder b(kSize, kSize, 0, 2221);
    const std::array<Point, 2> realms = {{{15, 20}, {49, 20}}};
    const std::array<Point, 3> bayShore = {{{-1, 50}, {32, 45}, {65, 50}}};
    b.shape([&](double x, double y) {
        // Signed distance below a wavy line near row 44: positive is water, deep past 4 tiles,
        // with a 1.5-tile coast strip above.
        const double bay = y - 44 - 2 * std::sin(x / 7.0) - 3 * (fbm(x, y, 61) - 0.5);
        if (bay > 0)
            return bay > 4 ? kDeepWater : kShallowWater;
        if (bay > -1.5)
            return kShore;
        for (const Point& r : realms)
            if (std::hypot((x - r.x) * 0.8, y - r.y) < 13)
                return kLand;
        // Clear land around the meadow, the northern middle and a strip along the bay's shore
        // keeps those areas free of woods.
        if (std::hypot(x - 32, y - 27) < 7 || std::hypot(x - 32, y - 6) < 6 || distanceToPath(x, y, bayShore) < 5)
            return kLand;
        return fbm(x, y, 62) > 0.45 ? kWoods : kLand;
    });
    b.overlay(kDarkGround, kLightGround, [&](double x, double y) { return fbm(x, y, 63) > 0.62; });
    b.overlay(kDarkCoast, kLightCoast, [&](double x, double y) { return fbm(x, y, 64) > 0.5; });

    constexpr int kHuman = 0, kOrc = 1;
    b.unit(kGoldMine, kNeutralOwner, 3, 9, kRichMine);
    b.unit(kGoldMine, kNeutralOwner, 58, 9, kRichMine);
    b.unit(kGoldMine, kNeutralOwner, 31, 38, kRichMine);
    // Each realm's buildings from its hall outward; a side's type numbers
    // alternate with the other side's.
    constexpr int kHumanBuildings[] = {74, 88, 90, 58, 58, 60, 62, 66, 68, 70, 76, 78, 80, 82, 84, 72, 64, 96, 98};
    // Lays the 19 buildings in rows of five, five tiles apart, odd rows shifted two tiles right,
    // starting 11 left and 9 above the realm's centre; the eighth, row 1 column 2, goes at (cx +
    // 1, cy − 4). The orc side adds one to each type, then a start unit and three wall pieces
    // follow.
    const auto realm = [&](int owner, const int (&types)[19], int cx, int cy, int startType, int wallType) {
        int i = 0;
        for (const int t : types) {
            const int type = owner == kHuman ? t : t + 1;
            const int col = i % 5, row = i / 5;
            b.unit(type, owner, cx - 11 + col * 5 + (row % 2) * 2, cy - 9 + row * 5);
            ++i;
        }
        b.unit(startType, owner, cx, cy + 2);
        for (int k = 0; k < 3; ++k)
            b.unit(wallType, owner, cx - 2 + k, cy + 12);
    };
    realm(kHuman, kHumanBuildings, static_cast<int>(realms[0].x), static_cast<int>(realms[0].y), 94, 103);
    // The orc realm reuses the human list; the lambda turns each type into the orc one.
    realm(kOrc, kHumanBuildings, static_cast<int>(realms[1].x), static_cast<int>(realms[1].y), 95, 104);
    // Both armies face each other across the meadow.
    constexpr int kHumanUnits[] = {0, 0, 2, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 40, 42, 44, 46, 50, 52};
    constexpr int kOrcUnits[] = {1, 1, 3, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 35, 41, 43, 45, 47, 49, 51, 53, 55,
        56};
    int i = 0;
    // Armies in three columns two rows apart, humans from (24, 23) and orcs from (38, 22); unit
    // placement shifts any that collide.
    for (const int type : kHumanUnits) {
        b.unit(type, kHuman, 24 + i % 3, 23 + (i / 3) * 2);
        ++i;
    }
    i = 0;
    for (const int type : kOrcUnits) {
        b.unit(type, kOrc, 38 + i % 3, 22 + (i / 3) * 2);
        ++i;
    }
    b.unit(100, kNeutralOwner, 31, 27);
    b.unit(102, kNeutralOwner, 34, 31);
    b.unit(101, kNeutralOwner, 30, 4);
    // The bay: oil, platforms and both fleets.
    b.unit(kOilPatch, kNeutralOwner, 31, 57, kOilWell);
    b.unit(kHumanOilPlatform, kHuman, 12, 56, kOilWell);
    b.unit(kOrcOilPlatform, kOrc, 50, 56, kOilWell);
    constexpr int kHumanFleet[] = {26, 28, 30, 32, 38};
    i = 0;
    // Fleets along row 51, three tiles apart: humans from x 8, orcs from x 44 with each type plus
    // one.
    for (const int type : kHumanFleet)
        b.unit(type, kHuman, 8 + 3 * i++, 51);
    i = 0;
    for (const int type : kHumanFleet)
        b.unit(type + 1, kOrc, 44 + 3 * i++, 51);
    b.critters(8);
    return {kGardenMapEntry, "Garden of Battle", kSize, kSize, 0, true,
        b.pud("Garden of Battle", {kHumanRace, kOrcRace}, true)};
}

} // namespace

Bytes pudChunk(std::string_view id, std::span<const std::uint8_t> data)
{
    // Wraps a single chunk in its own buffer, in the same layout pud uses.
    ByteWriter out;
    chunk(out, id, data);
    return out.take();
}

std::vector<DemoMap> demoMaps()
{
    // Builds all six maps on each call, in a fixed order.
    return {isle(), swamp(), wastes(), kingdoms(), strait(), gardenOfBattle()};
}

void addMapEntries(DemoSlots& slots)
{
    // Every map is compressed into the slot its DemoMap names.
    for (const DemoMap& m : demoMaps())
        slots.put(m.entry, compressed(m.pud));
}

} // namespace quarvane::demo
