// The demo archive's tilesets, unit data, sprites and maps, read back
// through the map code the program draws with.
#include "DemoArchive.h"
#include "support/DemoFixture.h"
#include "DemoImages.h"
#include "DemoMaps.h"
#include "DemoSprites.h"
#include "DemoTilesets.h"
#include "DemoUnits.h"

#include "archive/WarArchive.h"
#include "images/Palette.h"
#include "images/Sprite.h"
#include "maps/Pud.h"
#include "maps/PudView.h"
#include "maps/Tileset.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace quarvane {
namespace {

using demo::terrain::Terrain;

// The demo archive, written once for the whole suite.
class DemoContent : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The archive bytes are written once to a scratch folder and opened once. Every test
        // shares the static directory and archive, and entry() reopens the file on each call.
        dir = std::make_unique<test::ScratchDir>();
        test::writeFile(path(), test::demoArchiveBytes());
        archive = std::make_unique<WarArchive>();
        archive->open(path());
    }
    static void TearDownTestSuite()
    {
        // Teardown runs in the reverse order of creation, so the archive is released before the
        // folder it was opened from is deleted.
        archive.reset();
        dir.reset();
    }
    static std::string path() { return dir->file("demo.war"); }

    static std::vector<std::uint8_t> entry(int n)
    {
        // Entry n is looked up in the opened archive's entry list; at() throws if n is past its
        // end. The file itself is opened afresh, so callers need not keep one open.
        File file = File::open(path(), FileMode::Read);
        return readEntry(file, archive->entries().at(static_cast<std::size_t>(n)), true);
    }

    static inline std::unique_ptr<test::ScratchDir> dir;
    static inline std::unique_ptr<WarArchive> archive;
};

TEST_F(DemoContent, every_era_has_a_full_tileset_with_mirrored_minitiles_and_the_player_colours)
{
    const auto demoPalette = demo::demoPalette();
    std::set<std::vector<std::uint8_t>> grounds;
    for (int era = 0; era < demo::kEras; ++era) {
        SCOPED_TRACE(eraName(era));
        // SCOPED_TRACE prefixes each failure inside this era's pass with the era name.
        const Tileset t = loadTilesetFromArchive(*archive, eraTilesetEntries(era));
        EXPECT_EQ(t.groupCount(), tileset::kFullGroupCount);

        // Every named group has a megatile: the solid tiles, the walls, each
        // terrain pair's fourteen boundary shapes and the wall corners.
        std::vector<int> groups = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Pairs 1 to 7 put their boundary shapes at 16 × pair + shape. For example, pair 2's shape
        // 3 is group 35.
        for (int pair = 1; pair <= 7; ++pair)
            for (int shape = 0; shape < demo::terrain::kShapes; ++shape)
                groups.push_back(16 * pair + shape);
        // The wall corner groups start at 0x80 and 0x90, one group per shape.
        for (int shape = 0; shape < demo::terrain::kShapes; ++shape) {
            groups.push_back(0x80 + shape);
            groups.push_back(0x90 + shape);
        }
        for (const int g : groups) {
            // Variant 0 of every named group must be a real megatile, past the reserved mask
            // megatiles and inside the count.
            const int m = t.variantMegatile(g, 0);
            EXPECT_GE(m, tileset::kMaskMegatiles) << "group " << g;
            EXPECT_LT(m, t.megatileCount()) << "group " << g;
        }

        // References stay inside the minitiles and use every mirroring.
        std::array<int, 4> mirrors{};
        // Every reference of the non-mask megatiles is tallied by its mirroring bits. The minitile
        // number must lie inside the tileset and never in a mask's slots.
        for (int m = tileset::kMaskMegatiles; m < t.megatileCount(); ++m)
            for (int i = 0; i < tileset::kRefsPerMegatile; ++i) {
                const std::uint16_t ref = t.ref(m, i);
                ++mirrors[ref & tileset::kMirrorMask];
                ASSERT_LT(ref >> tileset::kRefNumberShift, t.minitileCount());
                ASSERT_GE(ref >> tileset::kRefNumberShift, tileset::kMaskMinitileSlots) << "a mask's bytes";
            }
        // Mirroring 0 is not counted here. Each of the three mirrored forms must appear more than
        // 20 times.
        for (int k = 1; k < 4; ++k)
            EXPECT_GT(mirrors[static_cast<std::size_t>(k)], 20) << "mirroring " << k;

        // The player ramps sit where the demo palette has them; the terrain
        // colours differ from era to era.
        for (const int base : pal::kPlayerRampBase)
            for (int k = 0; k < 3 * pal::kPlayerRampLength; ++k)
                EXPECT_EQ(t.palette[static_cast<std::size_t>(3 * base + k)], demoPalette[static_cast<std::size_t>(3 * base + k)]);
        // Each era adds its 16 ground colours, 48 bytes, to the set. Four distinct runs at the end
        // mean no two eras share them.
        grounds.insert(std::vector<std::uint8_t>(t.palette.begin() + 3 * demo::terrainColors::kGround,
            t.palette.begin() + 3 * (demo::terrainColors::kGround + 16)));
    }
    EXPECT_EQ(grounds.size(), 4u);
}

// The terrain at a tile's four corners, told from its code: solid tiles,
// a pair's boundary shapes, and walls (which stand on light ground).
std::array<Terrain, 4> cornersOf(std::uint16_t code)
{
    using namespace demo::terrain;
    // The top bits of the code pick the group, and the low four bits (the variant) play no part in
    // the corners.
    const int group = code >> 4;
    std::array<Terrain, 4> c{};
    // Groups 1 to 8 are solid terrain numbered from 0, so group 3 is terrain 2 at all four
    // corners.
    if (group >= 1 && group <= 8) {
        c.fill(static_cast<Terrain>(group - 1));
    } else if (group >= 16 && group < 16 * 8) {
        // Corners are indexed 0 top-left, 1 top-right, 2 bottom-left and 3 bottom-right, as the
        // neighbour test compares them. For group 35: the pair at index 1, mask 35 % 16 + 1 = 4 =
        // 0b0100, so only the bottom-left corner takes pair.first.
        const Pair pair = kPairs.at(static_cast<std::size_t>(group / 16 - 1));
        const int mask = group % 16 + 1;
        for (int i = 0; i < 4; ++i)
            c[static_cast<std::size_t>(i)] = (mask >> i) & 1 ? pair.first : pair.second;
    } else {
        // Every other group, including 0, 9 to 15 and the wall groups from 128 up, counts as light
        // ground at all corners.
        c.fill(kLightGround);
    }
    return c;
}

TEST_F(DemoContent, neighbouring_map_tiles_agree_on_their_shared_corners)
{
    for (const demo::DemoMap& m : demo::demoMaps()) {
        SCOPED_TRACE(m.description);
        const PudMap map = loadPud(m.pud);
        int mismatches = 0;
        for (int y = 0; y < map.height; ++y)
            for (int x = 0; x < map.width; ++x) {
                // Each tile is compared only with its right and lower neighbours, so each shared
                // edge is checked once. Tiles on the last column or row skip the missing side.
                const auto here = cornersOf(map.tile(x, y));
                if (x + 1 < map.width) {
                    const auto right = cornersOf(map.tile(x + 1, y));
                    // The bool adds 1 per disagreeing edge, whether one corner or both differ.
                    mismatches += here[1] != right[0] || here[3] != right[2];
                }
                if (y + 1 < map.height) {
                    const auto below = cornersOf(map.tile(x, y + 1));
                    mismatches += here[2] != below[0] || here[3] != below[1];
                }
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(DemoContent, maps_have_the_sizes_eras_players_and_neutral_units_they_promise)
{
    std::set<int> eras, sides;
    bool sawDefaultData = false;
    for (const demo::DemoMap& m : demo::demoMaps()) {
        SCOPED_TRACE(m.description);
        // The map's archive entry must hold exactly the PUD bytes the demo table lists, before its
        // parsed contents are checked.
        ASSERT_EQ(entry(m.entry), m.pud);
        const PudMap map = loadPud(m.pud);
        EXPECT_EQ(map.width, m.width);
        EXPECT_EQ(map.height, m.height);
        EXPECT_EQ(map.eraX, m.era);
        EXPECT_EQ(map.defaultUnitData, m.defaultUnitData);
        eras.insert(m.era);
        sides.insert(m.width);
        sawDefaultData |= map.defaultUnitData;

        std::set<int> owners;
        std::map<int, int> neutral;
        for (const PudUnit& u : map.units) {
            // Owners below kPlayers are players, and any other owner counts as neutral, tallied by
            // unit type.
            if (u.owner < pud::kPlayers)
                owners.insert(u.owner);
            else
                ++neutral[u.type];
            // A unit's footprint, measured from its top-left tile, must fit inside the map.
            const auto [w, h] = demo::unitFootprint(u.type);
            EXPECT_LE(u.x + w, map.width);
            EXPECT_LE(u.y + h, map.height);
        }
        EXPECT_GE(owners.size(), 2u);
        EXPECT_GE(neutral[demo::unitType::kGoldMine], 2);
        EXPECT_GE(neutral[demo::unitType::kCritter], 3);
        if (m.entry == demo::kKingdomsMapEntry) {
            EXPECT_EQ(owners.size(), 8u) << "every player has a town";
            EXPECT_GE(neutral[demo::unitType::kOilPatch], 1);
        }
    }
    // Across all maps, all four eras, both map sides (32 and 64) and at least one map on the
    // default unit data must appear.
    EXPECT_EQ(eras, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(sides, (std::set<int>{32, 64}));
    EXPECT_TRUE(sawDefaultData);
}

TEST_F(DemoContent, unit_data_names_each_eras_sprites_and_the_defaults_name_the_alpha_ones)
{
    const std::vector<std::uint8_t> expansion = entry(demo::kExpansionUnitDataEntry);
    const std::vector<std::uint8_t> original = entry(demo::kDefaultUnitDataEntry);
    EXPECT_EQ(expansion.size(), demo::defaultData::kExpansionLength);
    EXPECT_EQ(original.size(), demo::defaultData::kOriginalLength);
    for (const demo::DemoMap& m : demo::demoMaps()) {
        SCOPED_TRACE(m.description);
        PudMap map = loadPud(m.pud);
        // completeUnitData fills in sprite references from the expansion data. A map on the
        // default data must then name the alpha sprites, and any other map its era's sprites.
        completeUnitData(map, expansion);
        for (const demo::DemoUnit& u : demo::demoUnits()) {
            const int want = m.defaultUnitData ? u.alphaEntry : u.entries.at(static_cast<std::size_t>(m.era));
            EXPECT_EQ(spriteEntryOf(map.unitGfxRefs.at(static_cast<std::size_t>(u.type))), want) << "type " << u.type;
            EXPECT_EQ(map.sizeOf(u.type).width, u.width) << "type " << u.type;
        }
    }
    // A map whose own data lacks a reference gets the era's from the defaults.
    PudMap bare = loadPud(demo::demoMaps().front().pud);
    // With every reference cleared and the era block pointing at kEraBlocks[1], the critter's
    // sprite can only come from that block of the defaults.
    bare.unitGfxRefs.fill(pud::kNoReference);
    bare.eraBlockOffset = static_cast<std::int64_t>(demo::defaultData::kEraBlocks[1]);
    completeUnitData(bare, expansion);
    EXPECT_EQ(spriteEntryOf(bare.unitGfxRefs[demo::unitType::kCritter]), 66) << "the winter critter";
}

TEST_F(DemoContent, sprites_decode_to_their_drawings_and_owned_units_wear_the_player_ramp)
{
    // Critters, the gold mine, the oil patch, the circle of power, the dark
    // portal, the runestone and walls wear no player's colours.
    std::set<int> colourless;
    for (const demo::DemoUnit& u : demo::demoUnits())
        if (u.type == demo::unitType::kCritter || u.type == demo::unitType::kGoldMine
            || u.type == demo::unitType::kOilPatch || (u.type >= 100 && u.type <= 104)) {
            // Every sprite entry of the colourless types counts as colourless, for every era and
            // for the alpha version.
            colourless.insert(u.entries.begin(), u.entries.end());
            colourless.insert(u.alphaEntry);
        }
    for (const demo::DemoSprite& s : demo::demoUnitSprites()) {
        SCOPED_TRACE("entry " + std::to_string(s.entry));
        const std::vector<std::uint8_t> bytes = entry(s.entry);
        // The frame count must match first, or the pixel loop below would read frames the file
        // lacks.
        const SpriteFile file(bytes, s.format);
        ASSERT_EQ(file.frameCount(), static_cast<int>(s.frames.size()));
        const SheetLayout layout{file.frameCount(), 0, 0, demo::kClear, demo::kClear, true};
        const GfxSheet sheet = gfxToSheet(file, layout, false);
        // The sheet lays frames side by side, so frame i's pixel (x, y) is at column i × cellWidth
        // + x.
        for (std::size_t i = 0; i < s.frames.size(); ++i)
            for (int y = 0; y < s.cellHeight; ++y)
                for (int x = 0; x < s.cellWidth; ++x)
                    ASSERT_EQ(sheet.pixels.at(static_cast<int>(i) * s.cellWidth + x, y), s.frames[i].at(x, y))
                        << "frame " << i << " at " << x << "," << y;
        const bool neutral = colourless.count(s.entry) > 0;
        const auto& shown = s.frames.front().pixels;
        // Only the first frame is checked for player ramp pixels. It must have some exactly when
        // the sprite belongs to an owned unit.
        const bool ramp = std::any_of(shown.begin(), shown.end(),
            [](std::uint8_t p) { return p >= pal::kPlayerRampFirst && p < pal::kPlayerRampFirst + pal::kPlayerRampLength; });
        EXPECT_EQ(ramp, !neutral);
    }
}

// Every map draws through the preview's preparation: each tile has its
// megatile, each unit its sprite, and every player shows in its colours.
TEST_F(DemoContent, every_map_draws_with_its_units_in_their_players_colours)
{
    for (const demo::DemoMap& m : demo::demoMaps()) {
        SCOPED_TRACE(m.description);
        UnitDataChoice choice;
        // Preparing must raise no notices, take the map's era, and choose the expansion unit data
        // entry.
        const PreparedPud view = preparePudView(m.pud, *archive, choice);
        EXPECT_TRUE(view.notices.empty());
        EXPECT_EQ(view.map.activeEra, m.era);
        EXPECT_EQ(choice.entry, demo::kExpansionUnitDataEntry);

        // The picture is 32 pixels per tile, and drawing it must leave no pixel at 0.
        IndexedImage picture(m.width * 32, m.height * 32);
        drawMapRect(view.map, view.tiles, &view.units, picture, 0, 0);
        EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), 0), 0) << "no empty tile, no hole";

        std::set<int> owners;
        for (const PudUnit& u : view.map.units) {
            // Every unit on the map must have a prepared picture.
            ASSERT_NE(view.units.find(u.type), nullptr) << "type " << int{u.type};
            if (u.owner < pud::kPlayers)
                owners.insert(u.owner);
        }
        for (const int owner : owners) {
            const int base = pal::kPlayerRampBase[static_cast<std::size_t>(owner)];
            // Each player owning a unit must show more than 100 pixels of its own colour ramp in
            // the picture.
            EXPECT_GT(std::count_if(picture.pixels.begin(), picture.pixels.end(),
                          [base](std::uint8_t p) { return p >= base && p < base + pal::kPlayerRampLength; }),
                100)
                << "player " << owner;
        }
    }
}

// A map of every placeable type, each on its own spot for a different
// player, with the unit data either its own (on each era) or the defaults.
std::vector<std::uint8_t> everyTypeMap(int era, bool ownUnitData)
{
    const auto types = demo::placeableUnitTypes();
    std::vector<std::uint8_t> units;
    int i = 0;
    for (const int t : types) {
        // Units go ten to a row, five tiles apart. The 14th unit (i = 13) sits at (15, 5) and
        // belongs to player 5.
        const int x = (i % 10) * 5, y = (i / 10) * 5;
        // Each unit record is x and y as little-endian words, then type, owner and the bytes 1 and
        // 0, eight bytes in all.
        for (const int v : {x, y})
            units.insert(units.end(), {static_cast<std::uint8_t>(v), 0});
        units.insert(units.end(), {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i % 8), 1, 0});
        ++i;
    }
    const auto chunk = [](const char* id, const std::vector<std::uint8_t>& data) { return demo::pudChunk(id, data); };
    std::vector<std::uint8_t> pud;
    // The chunks give a 64 × 64 map of the given era, all of whose 8192 tile bytes are zero. UDTA
    // holds the era's unit data, or nothing, which leaves the map on the default data.
    for (const auto& c : {chunk("DIM ", {64, 0, 64, 0}), chunk("ERA ", {static_cast<std::uint8_t>(era), 0}),
             chunk("MTXM", std::vector<std::uint8_t>(64 * 64 * 2, 0)),
             chunk("UDTA", ownUnitData ? demo::unitDataChunk(era) : std::vector<std::uint8_t>{}), chunk("UNIT", units)})
        pud.insert(pud.end(), c.begin(), c.end());
    return pud;
}

// Every type a map can place has a sprite of its own in the demo archive on
// every era and with the default unit data, of the unit's size (a building
// fills its footprint), with its owner's colours where it has an owner: the
// eight versions and the opaque pixels are those MemIconToBMP draws.
TEST_F(DemoContent, every_placeable_unit_type_draws_from_a_sprite_of_its_own)
{
    // Each era is run both with the map's own unit data and with the defaults, eight runs in all.
    for (const bool own : {true, false})
        for (int era = 0; era < 4; ++era) {
            SCOPED_TRACE(testing::Message() << "era " << era << (own ? ", own unit data" : ", default unit data"));
            UnitDataChoice choice;
            const PreparedPud view = preparePudView(everyTypeMap(era, own), *archive, choice);
            // An empty marker notice means no unit fell back to a marker.
            EXPECT_EQ(markerNotice(view.units), "");
            for (const int t : demo::placeableUnitTypes()) {
                const UnitPicture* picture = view.units.find(t);
                ASSERT_NE(picture, nullptr) << "type " << t;
                EXPECT_FALSE(picture->marker) << "type " << t;
                const std::vector<std::uint8_t> sprite = entry(picture->spriteEntry);
                IndexedImage drawn(picture->variants.width, picture->variants.height, 0);
                // The mask starts all set. The expected opaque flag at each pixel is 1 where
                // MemIconToBMP cleared the mask and 0 where it stayed set.
                BitMask mask(drawn.width, drawn.height, true);
                // The sprite is read in the format the prepared map uses, old format when on the
                // default unit data, so it matches what preparePudView decoded.
                MemIconToBMP(SpriteFile(sprite, SpriteFormat{view.map.defaultUnitData, true}), 0, drawn, 0, 0, 0, true,
                    &mask);
                EXPECT_EQ(picture->variants, drawn) << "type " << t;
                for (std::size_t k = 0; k < picture->opaque.size(); ++k) {
                    const int x = static_cast<int>(k % static_cast<std::size_t>(picture->width));
                    const int y = static_cast<int>(k / static_cast<std::size_t>(picture->width));
                    ASSERT_EQ(picture->opaque[k], mask.get(x, y) ? 0 : 1) << "type " << t << " at " << x << "," << y;
                }
                const auto [w, h] = demo::unitFootprint(t);
                EXPECT_EQ(view.map.sizeOf(t).width, w) << "type " << t;
                // A building wider than one tile must draw between two thirds of its footprint and
                // all of it. For w = 3 that is 64 to 96 pixels.
                if (t >= pud::kFirstBuildingType && w > 1) {
                    // The oil patch and the runestone leave some ground round them.
                    EXPECT_GE(picture->width, w * 32 * 2 / 3) << "type " << t;
                    EXPECT_LE(picture->width, w * 32) << "type " << t;
                }
            }
        }
}

// Every third-party map draws every one of its units from the demo
// archive's own sprites: none is left a marker.
TEST_F(DemoContent, every_shared_map_draws_every_unit_from_the_demo_sprites)
{
    const auto data = test::sharedDataDir();
    // Without the shared data folder and its pud subfolder the test is skipped, not failed.
    if (!data || !std::filesystem::is_directory(*data / "pud"))
        GTEST_SKIP() << "the folder of third-party PUD maps is absent";
    int maps = 0;
    for (const auto& e : std::filesystem::directory_iterator(*data / "pud")) {
        if (e.path().extension() != ".pud")
            continue;
        SCOPED_TRACE(e.path().filename().string());
        ++maps;
        UnitDataChoice choice;
        const PreparedPud view = preparePudView(readPudFile(e.path().string()), *archive, choice);
        EXPECT_EQ(markerNotice(view.units), "");
        for (const PudUnit& u : view.map.units) {
            // Only types below kGraphicTypes must have a picture of their own.
            if (u.type < pud::kGraphicTypes) {
                ASSERT_NE(view.units.find(u.type), nullptr) << "type " << int{u.type};
            }
        }
    }
    // At least one .pud file must be found, so an empty folder fails instead of passing unchecked.
    EXPECT_GT(maps, 0);
}

} // namespace
} // namespace quarvane
