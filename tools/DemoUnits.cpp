#include "DemoUnits.h"

#include "DemoCanvas.h"
#include "DemoRoster.h"
#include "DemoSprites.h"
#include "DemoTilesets.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quarvane::demo {

namespace {

using namespace ink;
using namespace unitType;

constexpr int kUnitSide = 40;       // the cell of a person
constexpr int kCritterSide = 32;
constexpr int kShipSide = 64;
constexpr int kSmallBuilding = 64;  // two tiles
constexpr int kMidBuilding = 96;    // three tiles
constexpr int kLargeBuilding = 128; // four tiles

constexpr int kSummer = 0;
constexpr int kWinter = 1;
constexpr int kWasteland = 2;
constexpr int kSwamp = 3;


const std::vector<DemoUnit> kFirstUnits = {
    {kFootman, 1, 1, {45, 45, 45, 45}, 483},
    {kGrunt, 1, 1, {46, 46, 46, 46}, 485},
    {kPeasant, 1, 1, {47, 47, 47, 47}, 486},
    {kPeon, 1, 1, {48, 48, 48, 48}, 487},
    {kHumanTransport, 1, 1, {39, 39, 39, 39}, 488},
    {kOrcTransport, 1, 1, {40, 40, 40, 40}, 489},
    {kCritter, 1, 1, {64, 66, 65, 470}, 490},
    {kFarm, 2, 2, {92, 134, 173, 92}, 491},
    {kPigFarm, 2, 2, {93, 135, 174, 93}, 492},
    {kTownHall, 4, 4, {100, 142, 100, 100}, 493},
    {kGreatHall, 4, 4, {101, 143, 101, 101}, 494},
    {kHumanOilPlatform, 3, 3, {114, 156, 177, 114}, 495},
    {kOrcOilPlatform, 3, 3, {115, 157, 178, 115}, 496},
    {kGoldMine, 3, 3, {119, 162, 179, 119}, 497},
    {kOilPatch, 3, 3, {118, 118, 180, 118}, 498},
};

// The alpha layouts of the roster's sprites follow the first units' ones.
constexpr int kFirstRosterAlphaEntry = 499;

// The first units, then the roster; a roster type whose summer sprite is a
// first unit's shares its alpha layout, others get the next free number.
const std::vector<DemoUnit> kUnits = [] {
    std::vector<DemoUnit> units = kFirstUnits;
    std::map<int, int> alphaOf;
    for (const DemoUnit& u : kFirstUnits)
        alphaOf.emplace(u.entries[kSummer], u.alphaEntry);
    int next = kFirstRosterAlphaEntry;
    for (const RosterType& r : rosterTypes()) {
        auto [it, added] = alphaOf.emplace(r.entries[kSummer], next);
        if (added)
            ++next;
        units.push_back({r.type, r.side, r.side, r.entries, it->second});
    }
    return units;
}();

const DemoUnit* findUnit(int type)
{
    const auto it = std::find_if(kUnits.begin(), kUnits.end(), [type](const DemoUnit& u) { return u.type == type; });
    return it == kUnits.end() ? nullptr : &*it;
}

// The footprints of the building types the demo does not draw, so a map
// editor that reads our unit data finds sensible sizes: (first type, last
// type, side).
struct Footprint {
    int first, last, side;
};
constexpr Footprint kFootprints[] = {
    {58, 59, 2}, {60, 63, 3}, {64, 65, 2}, {66, 73, 3}, {74, 75, 4}, {76, 87, 3}, {88, 91, 4},
    {92, 93, 3}, {94, 95, 1}, {96, 100, 2}, {101, 101, 4}, {102, 102, 2}, {103, 109, 1},
};

void putWord(Bytes& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// --- people -----------------------------------------------------------------

constexpr int kSteps = 2;
constexpr int kLeftLift[kSteps] = {2, 0};
constexpr int kRightLift[kSteps] = {0, 2};

void legs(Canvas& c, int leftLift, int rightLift, std::uint8_t trousers, std::uint8_t boots)
{
    c.rect(14, 28 - leftLift, 18, 34 - leftLift, trousers);
    c.rect(13, 34 - leftLift, 18, 36 - leftLift, boots);
    c.rect(22, 28 - rightLift, 26, 34 - rightLift, trousers);
    c.rect(22, 34 - rightLift, 27, 36 - rightLift, boots);
}

// An orc: green skin, a broad bare chest, tusks; the grunt in a harness
// with an axe, the peon in a tunic with a pick.
IndexedImage orc(bool warrior, int step, bool striking)
{
    Canvas c(kUnitSide, kUnitSide);
    const int bob = step < 0 ? 0 : -(step % 2);
    legs(c, step < 0 ? 0 : kLeftLift[step], step < 0 ? 0 : kRightLift[step], tone(kEarth, warrior ? 3 : 5),
        tone(kEarth, 2));
    // The weapon behind the body when at rest.
    if (!striking) {
        c.line(31, 6 + bob, 31, 30 + bob, tone(kEarth, 6), 2);
        if (warrior)
            c.ellipse(34, 9 + bob, 4.5, 5, litGrey(14, 7));
        else
            c.line(26, 6 + bob, 38, 8 + bob, grey(10), 2);
    }
    // Arms and chest.
    c.ellipse(10.5, 21 + bob, 3.2, 6.5, lit(kGrass, 9, 4));
    c.ellipse(29.5, 21 + bob, 3.2, 6.5, lit(kGrass, 8, 3));
    if (warrior) {
        c.ellipse(20, 21 + bob, 9, 8, lit(kGrass, 10, 4));
        c.line(13, 15 + bob, 25, 27 + bob, kPlayerDark, 2);   // the harness strap
        c.ellipse(12, 15 + bob, 4, 3, litPlayer());            // the shoulder guard
        c.rect(12, 26 + bob, 28, 29 + bob, kPlayerMid);        // the war kilt
        c.rect(12, 26 + bob, 28, 26 + bob, kPlayerLight);
        c.rect(19, 26 + bob, 21, 29 + bob, tone(kGold, 9));
    } else {
        c.ellipse(20, 21 + bob, 8, 7.5, lit(kEarth, 9, 5));
        c.rect(12, 25 + bob, 28, 27 + bob, kPlayerMid);        // the sash
        c.rect(12, 25 + bob, 28, 25 + bob, kPlayerLight);
    }
    // Head: jaw with tusks, red eyes, a dark top knot.
    c.ellipse(20, 11 + bob, 5, 5, lit(kGrass, 11, 5));
    c.rect(17, 14 + bob, 23, 16 + bob, tone(kGrass, 6));
    c.dot(17, 13 + bob, grey(15));
    c.dot(23, 13 + bob, grey(15));
    c.dot(18, 10 + bob, tone(kRed, 12));
    c.dot(22, 10 + bob, tone(kRed, 12));
    c.rect(18, 5 + bob, 22, 6 + bob, tone(kEarth, 2));
    if (striking) {
        c.rect(28, 10, 31, 18, tone(kGrass, 7));   // the raised arm
        c.line(30, 2, 38, 14, tone(kEarth, 6), 2);
        if (warrior)
            c.ellipse(37, 4, 3.5, 4, litGrey(14, 7));
        else
            c.line(33, 0, 39, 6, grey(10), 2);
    }
    c.outline();
    return c.img;
}

std::vector<IndexedImage> orcFrames(bool warrior)
{
    return {orc(warrior, -1, false), orc(warrior, 0, false), orc(warrior, 1, false), orc(warrior, -1, true)};
}

// --- ships -------------------------------------------------------------------

// A transport seen from the side: hull, deck and one sail. Humans sail
// white canvas with a stripe in their colours; orcs a sail in their colours
// on a dark hull with bone spikes.
IndexedImage transport(bool human, int bob)
{
    Canvas c(kShipSide, kShipSide);
    const int water = 46 + bob;
    // The hull: wide at the deck, narrowing to the keel, pointed bow.
    for (int y = 0; y < 12; ++y) {
        const int inset = y * y / 10;
        const int left = 6 + inset + (human ? 0 : 1), right = 56 - inset / 2;
        for (int x = left; x <= right; ++x) {
            const int k = human ? (y < 2 ? 10 : 7 - y / 3) : (y < 2 ? 6 : 4 - y / 4);
            c.dot(x, water - 12 + y, (x % 9 == 0 && y > 1) ? tone(kEarth, std::max(1, k - 3)) : tone(kEarth, k));
        }
    }
    c.rect(8, water - 12, 57, water - 11, human ? tone(kGold, 9) : grey(13));   // the rail
    c.line(56, water - 12, 61, water - 16, tone(kEarth, human ? 8 : 4), 2);      // the bowsprit
    if (!human)
        for (int x = 10; x <= 52; x += 7) {
            c.dot(x, water - 13, grey(14));
            c.dot(x, water - 14, grey(12));
        }
    // Mast and sail.
    c.rect(31, 6 + bob, 32, water - 12, tone(kEarth, 5));
    for (int y = 9 + bob; y <= water - 17; ++y) {
        const int belly = static_cast<int>(3 * std::sin((y - 9 - bob) * 3.14159 / (water - 26)));
        for (int x = 18 + belly; x <= 46 + belly; ++x) {
            const bool stripe = y > 18 + bob && y < 24 + bob;
            std::uint8_t v = 0;
            if (human)
                v = stripe ? (x < 32 ? kPlayerLight : kPlayerMid) : grey(x < 32 ? 15 : 13);
            else
                v = stripe ? grey(3) : (x < 32 ? kPlayerMid : kPlayerDark);
            c.dot(x, y, v);
        }
    }
    c.rect(17, 8 + bob, 47, 8 + bob, tone(kEarth, 4));   // the yard
    for (int x = 33; x <= 40; ++x)                       // the pennant
        for (int y = 2 + bob; y <= 5 + bob - (x - 33) / 3; ++y)
            c.dot(x, y, kPlayerLight);
    c.outline();
    return c.img;
}

// --- critters ----------------------------------------------------------------

enum class Critter { Sheep, Seal, Pig, Boar };

IndexedImage critter(Critter kind, int step)
{
    Canvas c(kCritterSide, kCritterSide);
    const int lift = step;
    switch (kind) {
    case Critter::Sheep:
        for (const int x : {10, 13, 19, 22})
            c.rect(x, 20 - ((x == 13 || x == 22) ? lift : 0), x + 1, 25 - ((x == 13 || x == 22) ? lift : 0), grey(3));
        c.ellipse(16, 16, 9, 6.5, litGrey(15, 10));
        for (int i = 0; i < 6; ++i)   // curls in the wool
            c.dot(10 + i * 3, 14 + (i % 2) * 3, grey(11));
        c.ellipse(25, 13, 3.5, 3, litGrey(6, 2));
        c.dot(26, 12, grey(14));
        c.rect(22, 10, 23, 11, grey(4));
        break;
    case Critter::Seal:
        c.ellipse(15, 19, 10, 5, litGrey(12, 5));
        c.ellipse(24, 15, 4, 4, litGrey(12, 6));
        c.ellipse(8, 23 - lift, 4, 2, grey(6));    // the tail flippers
        c.ellipse(18, 23 + lift, 3, 1.5, grey(6));
        c.dot(25, 14, grey(1));
        c.line(27, 17, 30, 16, grey(14));
        c.line(27, 18, 30, 19, grey(14));
        break;
    case Critter::Pig:
    case Critter::Boar: {
        const bool boar = kind == Critter::Boar;
        const auto body = boar ? lit(kRed, 6, 2) : lit(kSkin, 13, 8);
        for (const int x : {10, 13, 19, 22})
            c.rect(x, 20 - ((x == 13 || x == 22) ? lift : 0), x + 1, 24 - ((x == 13 || x == 22) ? lift : 0),
                boar ? tone(kRed, 2) : tone(kSkin, 7));
        c.ellipse(16, 17, 9, 5.5, body);
        c.ellipse(25, 15, 4, 3.5, body);
        c.ellipse(28.5, 16, 1.8, 1.6, boar ? tone(kRed, 8) : tone(kRed, 12));
        c.dot(25, 13, grey(1));
        c.rect(23, 11, 24, 11, boar ? tone(kRed, 3) : tone(kSkin, 9));
        if (boar) {
            c.dot(28, 18, grey(15));
            c.dot(29, 19, grey(15));
            for (int x = 9; x <= 22; x += 2)   // the bristles
                c.dot(x, 11, tone(kRed, 1));
        } else {
            c.dot(6, 15, tone(kSkin, 9));
            c.dot(5, 14, tone(kSkin, 9));
        }
        break;
    }
    }
    c.outline();
    return c.img;
}

// --- buildings ---------------------------------------------------------------

// Poles and beams of fresh timber on a footing: a building going up.
IndexedImage scaffold(int side)
{
    Canvas c(side, side);
    const int m = side / 10;
    stones(c, m, side - 3 * m, side - m - 1, side - m - 1, 10);
    for (int x = 2 * m; x < side - 2 * m; x += side / 5)
        c.rect(x, side / 3, x + 1, side - 3 * m, tone(kEarth, 10));
    for (int y = side / 3 + 2; y < side - 3 * m; y += side / 6)
        c.rect(2 * m, y, side - 2 * m, y + 1, tone(kEarth, 9));
    c.line(2 * m, side - 3 * m, side / 2, side / 3, tone(kEarth, 8), 2);
    c.outline();
    return c.img;
}

IndexedImage townHall()
{
    const int s = kLargeBuilding;
    Canvas c(s, s);
    stones(c, 6, 104, 121, 121, 11);
    // Plastered walls with dark timber beams, lit windows, an arched door.
    for (int y = 60; y <= 103; ++y)
        for (int x = 10; x <= 117; ++x) {
            const bool beam = x % 18 == 10 || y == 60 || y == 82;
            c.dot(x, y, beam ? tone(kEarth, 3) : tone(kSkin, x < 64 ? 13 : 11));
        }
    for (const int x : {18, 36, 82, 100}) {
        c.rect(x, 66, x + 9, 77, tone(kEarth, 2));
        c.rect(x + 1, 67, x + 8, 76, tone(kGold, 11));
        c.rect(x + 1, 71, x + 8, 71, tone(kEarth, 2));
    }
    c.rect(54, 82, 73, 103, tone(kEarth, 2));
    c.ellipse(63.5, 83, 10, 8, tone(kEarth, 2));
    c.rect(56, 84, 71, 103, tone(kEarth, 5));
    c.rect(63, 84, 64, 103, tone(kEarth, 3));
    // The great roof, tiles in rows, lighter on the left.
    c.gable(2, 125, 60, 63.5, 22, [](int x, int y) {
        const bool edge = (y - 22) % 5 == 4;
        return tone(kRed, (x < 64 ? 9 : 6) - (edge ? 3 : 0));
    });
    // The tower with a roof in the player's colours.
    stones(c, 50, 16, 77, 58, 13);
    c.rect(58, 26, 69, 40, tone(kEarth, 2));
    c.rect(59, 27, 68, 39, tone(kGold, 12));
    c.gable(46, 81, 17, 63.5, 0, [](int x, int) { return x < 64 ? kPlayerLight : kPlayerDark; });
    banner(c, 14, 32, 14);
    banner(c, 104, 32, 14);
    c.outline();
    return c.img;
}

IndexedImage greatHall()
{
    const int s = kLargeBuilding;
    Canvas c(s, s);
    stones(c, 6, 104, 121, 121, 8);
    // Walls of dark logs.
    for (int y = 58; y <= 103; ++y)
        for (int x = 8; x <= 119; ++x) {
            const int log = x % 8;
            c.dot(x, y, tone(kEarth, log == 0 ? 1 : log < 3 ? 7 : log == 7 ? 3 : 5));
        }
    // A gaping door between two tusks, and a skull above it.
    c.ellipse(64, 96, 14, 16, grey(1));
    for (int i = 0; i < 14; ++i) {
        c.line(44 + i / 3, 103 - i * 2, 44 + i / 2, 103 - i * 2, grey(15 - i / 4), 3);
        c.line(82 - i / 2, 103 - i * 2, 84 - i / 3, 103 - i * 2, grey(15 - i / 4), 3);
    }
    c.ellipse(64, 70, 7, 6, litGrey(15, 9));
    c.rect(61, 69, 62, 71, grey(1));
    c.rect(66, 69, 67, 71, grey(1));
    // Two roofs of dark thatch with spikes of bone along the ridges.
    const auto thatch = [](int x, int y) { return tone(kRed, ((x + y) % 5 == 0 ? 2 : x < 64 ? 5 : 3)); };
    c.gable(0, 127, 60, 63.5, 26, thatch);
    c.gable(28, 99, 34, 63.5, 6, thatch);
    for (int x = 12; x <= 116; x += 13) {
        const int y = 60 - std::max(0, 34 - std::abs(x - 64)) - 1;
        c.line(x, y, x, y - 6, grey(14), 2);
    }
    c.line(63, 6, 63, 0, grey(15), 2);
    banner(c, 10, 30, 16);
    banner(c, 108, 30, 16);
    c.outline();
    return c.img;
}

IndexedImage pigFarm()
{
    const int s = kSmallBuilding;
    Canvas c(s, s);
    // The pen: a fence of stakes on trodden earth.
    for (int y = 46; y <= 60; ++y)
        for (int x = 4; x <= 59; ++x)
            c.dot(x, y, tone(kEarth, (x * 7 + y * 3) % 11 == 0 ? 5 : 8));
    for (int x = 4; x <= 59; x += 5)
        c.rect(x, 42, x + 1, 60, tone(kEarth, 4));
    c.rect(4, 47, 59, 47, tone(kEarth, 6));
    c.ellipse(44, 54, 7, 4, lit(kSkin, 13, 8));
    c.ellipse(51, 52, 3, 2.5, lit(kSkin, 13, 8));
    // The hut: a round hide roof with the player's colours.
    c.rect(10, 28, 40, 46, tone(kEarth, 5));
    c.ellipse(25, 28, 19, 16, [](double dx, double dy) {
        if (dy > 0.35)
            return kNone;
        return std::abs(dx * 10) < 1 || static_cast<int>((dy + 1) * 6) % 3 == 0 ? kPlayerDark
            : dx < 0                                                             ? kPlayerMid
                                                                                 : tone(kEarth, 7);
    });
    c.rect(20, 36, 29, 46, tone(kEarth, 1));
    c.line(25, 12, 25, 4, grey(14), 2);
    c.line(15, 15, 11, 9, grey(14), 2);
    c.line(35, 15, 39, 9, grey(14), 2);
    c.outline();
    return c.img;
}

// An oil platform on its stilts: a plank deck, a derrick and a flag.
IndexedImage oilPlatform(bool human)
{
    const int s = kMidBuilding;
    Canvas c(s, s);
    const int wood = human ? 9 : 5;
    for (const int x : {14, 36, 58, 80})
        c.rect(x, 68, x + 2, 88, tone(kEarth, wood - 5));
    for (int y = 52; y <= 70; ++y)
        for (int x = 8; x <= 87; ++x)
            c.dot(x, y, tone(kEarth, (y - 52) % 4 == 3 ? wood - 4 : (x < 48 ? wood : wood - 1)));
    c.rect(8, 70, 87, 72, tone(kEarth, wood - 3));
    // The derrick: two legs and cross braces.
    c.line(34, 56, 46, 6, grey(human ? 11 : 6), 2);
    c.line(62, 56, 50, 6, grey(human ? 9 : 4), 2);
    for (int y = 14; y <= 52; y += 9) {
        const int half = (y - 6) / 4;
        c.line(48 - half, y, 48 + half, y, grey(human ? 10 : 5), 1);
    }
    c.rect(45, 4, 51, 7, grey(human ? 13 : 7));
    // A tank and the owner's flag.
    if (human)
        c.ellipse(20, 50, 7, 6, litGrey(14, 8));
    else
        c.ellipse(20, 50, 7, 6, lit(kEarth, 7, 2));
    c.rect(76, 24, 76, 52, grey(5));
    for (int dx = 1; dx <= 10; ++dx)
        for (int dy = 0; dy <= 6; ++dy)
            c.dot(76 + dx, 24 + dy, dy < 2 ? kPlayerLight : kPlayerMid);
    if (!human)
        for (int x = 10; x <= 86; x += 8)
            c.line(x, 52, x + 1, 47, grey(14), 1);
    c.outline();
    return c.img;
}

// A rocky hill with a timbered entrance and gold glinting in the stone.
IndexedImage goldMine()
{
    const int s = kMidBuilding;
    Canvas c(s, s);
    constexpr double kRocks[][4] = {{48, 56, 40, 30}, {24, 66, 20, 18}, {72, 66, 20, 18}, {46, 34, 22, 18},
        {64, 44, 16, 14}};
    for (const auto& r : kRocks)
        c.ellipse(r[0], r[1], r[2], r[3], litBy([](int k) { return grey(k); }, 13, 4));
    for (int i = 0; i < 18; ++i) {
        const int x = 14 + (i * 37) % 68, y = 30 + (i * 23) % 50;
        c.rect(x, y, x + 1, y + 1, tone(kGold, 13 - i % 3));
    }
    // The entrance.
    c.rect(36, 58, 59, 86, tone(kEarth, 7));
    c.rect(40, 62, 55, 86, grey(1));
    c.rect(34, 56, 61, 59, tone(kEarth, 9));
    c.line(40, 86, 55, 86, tone(kEarth, 4));
    c.ellipse(47.5, 82, 5, 3, lit(kGold, 14, 8));   // a heap of ore at the door
    c.outline();
    return c.img;
}

// A dark slick of oil with a faint violet sheen.
IndexedImage oilPatch()
{
    const int s = kMidBuilding;
    Canvas c(s, s);
    constexpr double kBlots[][4] = {{48, 50, 30, 20}, {30, 44, 14, 12}, {66, 58, 16, 11}, {50, 36, 12, 9}};
    for (const auto& b : kBlots)
        c.ellipse(b[0], b[1], b[2], b[3], [](double dx, double dy) {
            const double t = dx * dx + dy * dy;
            return t < 0.15 && dx < 0 && dy < 0 ? tone(kViolet, 4) : grey(t > 0.7 ? 3 : 1);
        });
    return c.img;
}

std::vector<IndexedImage> buildingFrames(IndexedImage done, int side)
{
    return {std::move(done), scaffold(side)};
}

} // namespace

const std::vector<DemoUnit>& demoUnits()
{
    return kUnits;
}

std::vector<int> placeableUnitTypes()
{
    std::vector<int> types;
    for (int t = 0; t <= 104; ++t)
        if (t != 34 && t != 36 && t != 37 && t != 48 && t != 54)
            types.push_back(t);
    return types;
}

std::array<int, 2> unitFootprint(int type)
{
    if (const DemoUnit* u = findUnit(type))
        return {u->width, u->height};
    for (const Footprint& f : kFootprints)
        if (type >= f.first && type <= f.last)
            return {f.side, f.side};
    return {1, 1};
}

std::uint16_t spriteReference(int type, int era)
{
    const DemoUnit* u = findUnit(type);
    return u ? static_cast<std::uint16_t>(u->entries.at(static_cast<std::size_t>(era))) : kNoSprite;
}

Bytes unitDataChunk(int era)
{
    using namespace unitData;
    Bytes out(era >= kSwamp ? kExpansionLength : kOriginalLength, 0);
    for (int type = 0; type < kGraphicTypes; ++type) {
        const std::size_t at = 2 * static_cast<std::size_t>(type);
        putWord(out, kBaseBlock + at, spriteReference(type, kSummer));
        // An era block names only what differs from the base block.
        for (int e = 0; e < kEras; ++e)
            if (kEraBlocks[static_cast<std::size_t>(e)] + 2 * kGraphicTypes <= out.size()) {
                const std::uint16_t ref = spriteReference(type, e);
                putWord(out, kEraBlocks[static_cast<std::size_t>(e)] + at,
                    ref == spriteReference(type, kSummer) ? kNoSprite : ref);
            }
    }
    for (int type = 0; type < kSizedTypes; ++type) {
        const auto [w, h] = unitFootprint(type);
        putWord(out, kSizes + 4 * static_cast<std::size_t>(type), static_cast<std::uint16_t>(w));
        putWord(out, kSizes + 4 * static_cast<std::size_t>(type) + 2, static_cast<std::uint16_t>(h));
    }
    return out;
}

Bytes defaultUnitData(bool expansion)
{
    using namespace defaultData;
    Bytes out(expansion ? kExpansionLength : kOriginalLength, 0);
    // Maps that keep the defaults draw the sprites' alpha layouts.
    for (int type = 0; type < kReferenceCount; ++type) {
        const DemoUnit* u = findUnit(type);
        putWord(out, kReferences + 2 * static_cast<std::size_t>(type),
            u ? static_cast<std::uint16_t>(u->alphaEntry) : kNoSprite);
    }
    for (int type = 0; type < kSizePairs; ++type) {
        const auto [w, h] = unitFootprint(type);
        putWord(out, kSizes + 4 * static_cast<std::size_t>(type), static_cast<std::uint16_t>(w));
        putWord(out, kSizes + 4 * static_cast<std::size_t>(type) + 2, static_cast<std::uint16_t>(h));
    }
    // Each era's block completes the references a map's own data leaves open.
    for (int e = 0; e < kEras; ++e) {
        const std::size_t block = kEraBlocks[static_cast<std::size_t>(e)];
        if (block + 2 * kGraphicTypes > out.size())
            continue;
        for (int type = 0; type < kGraphicTypes; ++type)
            putWord(out, block + 2 * static_cast<std::size_t>(type), spriteReference(type, e));
    }
    return out;
}

std::vector<DemoSprite> demoUnitSprites()
{
    constexpr SpriteFormat kStandard{false, true};
    constexpr SpriteFormat kAlpha{true, true};
    const int summer = kEraPaletteEntries[kSummer];
    const auto transports = [](bool human) { return std::vector{transport(human, 0), transport(human, 1)}; };
    const auto critters = [](Critter k) { return std::vector{critter(k, 0), critter(k, 1)}; };

    std::vector<DemoSprite> out = {
        {46, summer, kStandard, kUnitSide, kUnitSide, orcFrames(true)},
        {48, summer, kStandard, kUnitSide, kUnitSide, orcFrames(false)},
        {39, summer, kStandard, kShipSide, kShipSide, transports(true)},
        {40, summer, kStandard, kShipSide, kShipSide, transports(false)},
        {64, summer, kStandard, kCritterSide, kCritterSide, critters(Critter::Sheep)},
        {66, kEraPaletteEntries[kWinter], kStandard, kCritterSide, kCritterSide, critters(Critter::Seal)},
        {65, kEraPaletteEntries[kWasteland], kStandard, kCritterSide, kCritterSide, critters(Critter::Pig)},
        {470, kEraPaletteEntries[kSwamp], kStandard, kCritterSide, kCritterSide, critters(Critter::Boar)},
        {93, summer, kStandard, kSmallBuilding, kSmallBuilding, buildingFrames(pigFarm(), kSmallBuilding)},
        {100, summer, kStandard, kLargeBuilding, kLargeBuilding, buildingFrames(townHall(), kLargeBuilding)},
        {101, summer, kStandard, kLargeBuilding, kLargeBuilding, buildingFrames(greatHall(), kLargeBuilding)},
        {114, summer, kStandard, kMidBuilding, kMidBuilding, buildingFrames(oilPlatform(true), kMidBuilding)},
        {115, summer, kStandard, kMidBuilding, kMidBuilding, buildingFrames(oilPlatform(false), kMidBuilding)},
        {119, summer, kStandard, kMidBuilding, kMidBuilding, {goldMine()}},
        {118, summer, kStandard, kMidBuilding, kMidBuilding, {oilPatch()}},
    };
    for (RosterSprite& r : rosterSprites())
        out.push_back({r.entry, kEraPaletteEntries[static_cast<std::size_t>(r.era)], kStandard, r.cell, r.cell,
            {std::move(r.frame)}});
    // The first units' winter and wasteland entries of the game's archive
    // (which maps with their own unit data name) hold the summer pictures
    // again, where the demo draws no picture of that era.
    for (const DemoUnit& u : kFirstUnits)
        for (const int era : {kWinter, kWasteland}) {
            const int entry = u.entries[static_cast<std::size_t>(era)];
            const auto has = [&out](int n) {
                return std::any_of(out.begin(), out.end(), [n](const DemoSprite& s) { return s.entry == n; });
            };
            if (has(entry))
                continue;
            if (u.entries[kSummer] == kFarmEntry) {
                out.push_back({entry, summer, kStandard, kFarmCell, kFarmCell, farmFrames()});
                continue;
            }
            const auto from = std::find_if(out.begin(), out.end(),
                [&u](const DemoSprite& s) { return s.entry == u.entries[kSummer]; });
            if (from != out.end()) {
                DemoSprite copy = *from;
                copy.entry = entry;
                out.push_back(std::move(copy));
            }
        }
    // The alpha layouts: the same frames as each type's standard file
    // (the summer one for the critter), one file for the types that share
    // a look.
    const std::size_t standardCount = out.size();
    std::vector<int> alphaDone;
    for (const DemoUnit& u : kUnits) {
        if (u.type == kFootman || std::find(alphaDone.begin(), alphaDone.end(), u.alphaEntry) != alphaDone.end()
            || u.alphaEntry == kAlphaFootmanEntry)
            continue;   // the footman's alpha file comes with the demo sprites
        alphaDone.push_back(u.alphaEntry);
        if (u.type == kPeasant) {
            out.push_back({u.alphaEntry, summer, kAlpha, kUnitCell, kUnitCell, peasantFrames()});
            continue;
        }
        if (u.type == kFarm) {
            out.push_back({u.alphaEntry, summer, kAlpha, kFarmCell, kFarmCell, farmFrames()});
            continue;
        }
        for (std::size_t i = 0; i < standardCount; ++i)
            if (out[i].entry == u.entries[kSummer]) {
                DemoSprite alpha = out[i];
                alpha.entry = u.alphaEntry;
                alpha.format = kAlpha;
                out.push_back(std::move(alpha));
                break;
            }
    }
    return out;
}

void addUnitEntries(DemoSlots& slots)
{
    slots.put(kDefaultUnitDataEntry, compressed(defaultUnitData(false)));
    slots.put(kExpansionUnitDataEntry, compressed(defaultUnitData(true)));
    for (const DemoSprite& s : demoUnitSprites())
        slots.put(s.entry, compressed(spriteFile(s.frames, s.cellWidth, s.cellHeight, s.format)));
}

} // namespace quarvane::demo
