/*
 * Tests the Tileset model built from four parts: palette, minitile mapping, minitiles and tile
 * groups. It covers how a megatile's 16 cell references pick minitiles and mirror them, how tile
 * codes resolve through group records to megatiles, and the size rules makeTileset enforces on
 * each part. It also covers loading from a WAR archive or four loose files, era names, unpacking
 * into one set of minitiles per megatile, and the tiles picture. oneMinitileTileset builds the
 * smallest tileset whose one ordinary megatile shows a known pattern, so pixel positions can be
 * traced by hand.
 */
#include "maps/Tileset.h"

#include "images/Bmp.h"
#include "support/TestSupport.h"
#include "support/TilesetFixture.h"

#include <gtest/gtest.h>

namespace quarvane {
namespace {

using test::Bytes;
using test::errorOf;

// One megatile (16) beside the masks whose 16 cells all show minitile 256
// under the mirroring listed per cell.
Tileset oneMinitileTileset(const std::array<std::uint16_t, 16>& mirroring)
{
    // 17 records: 16 masks, then megatile 16, whose record starts at byte 16 * 32.
    Bytes mapping(17 * tileset::kMegatileRecordSize, 0);
    for (int i = 0; i < 16; ++i)
        test::putU16(mapping, 16 * 32 + 2 * static_cast<std::size_t>(i),
            static_cast<std::uint16_t>(1024 | mirroring[static_cast<std::size_t>(i)]));
    Bytes minitiles(tileset::kMaskBytes, 0);
    const Bytes pattern = test::patternMinitile(0);
    minitiles.insert(minitiles.end(), pattern.begin(), pattern.end());
    // Two group records. Variant 5 of group 1 sits 10 bytes into the second record, giving code
    // 0x0015.
    Bytes groups(2 * tileset::kGroupSize, 0);
    test::putU16(groups, tileset::kGroupSize + 2 * 5, 16);   // code 0x0015 → megatile 16
    return makeTileset(test::samplePalette(), mapping, minitiles, groups);
}

TEST(TilesetTest, MirroringTurnsTheCell)
{
    // Source pixel (k, j) of the pattern is 3 (8j + k) + 1.
    struct Case {
        const char* name;
        std::uint16_t mirroring;
        int srcColumnAt0, srcRowAt0;   // which source pixel lands at the cell's (0, 0)
        int srcColumnAt1, srcRowAt1;   // … and at (1, 0)
    };
    // Value 1 flips rows, so (0, 0) takes source row 7. Value 2 flips columns, so (0, 0) takes
    // source column 7. Value 3 does both.
    const Case cases[] = {
        {"none_keeps_the_cell", 0, 0, 0, 1, 0},
        {"one_turns_it_upside_down", 1, 0, 7, 1, 7},
        {"two_mirrors_it_left_right", 2, 7, 0, 6, 0},
        {"three_rotates_it_180_degrees", 3, 7, 7, 6, 7},
    };
    for (const Case& c : cases) {
        std::array<std::uint16_t, 16> mirroring{};
        mirroring.fill(c.mirroring);
        const IndexedImage tile = composeMegatile(oneMinitileTileset(mirroring), 16);
        // Cell 5 lies at column 1, row 1: pixels (8, 8) and (9, 8).
        EXPECT_EQ(tile.at(8, 8), 3 * (8 * c.srcRowAt0 + c.srcColumnAt0) + 1) << c.name;
        EXPECT_EQ(tile.at(9, 8), 3 * (8 * c.srcRowAt1 + c.srcColumnAt1) + 1) << c.name;
        // Every cell uses the same minitile and mirroring, so cell 15 at (24, 24) must equal cell
        // 0.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(tile.at(24 + x, 24 + y), tile.at(x, y)) << c.name << " every cell the same";
    }
}

TEST(TilesetTest, TileCodesAndTheEmptyTile)
{
    const Tileset t = oneMinitileTileset({});
    EXPECT_EQ(megatileOfCode(t, 0x0015), 16);
    // Variant 4 of group 1 is zero in the record.
    EXPECT_EQ(megatileOfCode(t, 0x0014), 0) << "an absent variant names megatile 0";
    EXPECT_EQ(megatileOfCode(t, 0x0020), std::nullopt) << "group 2 lies beyond the two groups";
    // Only 0x0015 is listed, so entries naming megatile 0 are left out of the table.
    EXPECT_EQ(codeTable(t), (std::vector<CodeEntry>{{0x0015, 16}}));

    // Drawn into a picture, clipped at its edges; a code beyond the groups
    // draws an empty tile over what was there.
    IndexedImage target(48, 40, 7);
    // At x = -8, tile column 8 lands on target column 0. Cell 1's pattern pixel (0, 0) is 3 * 0 +
    // 1 = 1.
    drawTile(t, 0x0015, target, -8, 16);
    EXPECT_EQ(target.at(0, 16), 1) << "the tile's pixel (8, 0): cell 1's first";
    EXPECT_EQ(target.at(0, 15), 7) << "nothing above the tile";
    // Target column 24 would be tile column 32, past its right edge, so the background 7 remains.
    EXPECT_EQ(target.at(24, 16), 7) << "nothing right of the tile";
    // Code 0x0FF0 lies beyond the groups, so zeros cover columns 30 to 47 (clipped) and rows 0 to
    // 31.
    drawTile(t, 0x0FF0, target, 30, 0);
    EXPECT_EQ(target.at(30, 0), 0);
    EXPECT_EQ(target.at(47, 31), 0);
    EXPECT_EQ(target.at(29, 0), 7);

    // References beyond the minitiles and megatiles beyond the tileset are
    // empty, not read past the parts.
    Tileset broken = t;
    // 0xFFFC names minitile 16383, far past the 257 that exist, so cell 0 turns black while cell 1
    // keeps its pattern.
    test::putU16(broken.miniMapping, 16 * 32, 0xFFFC);
    const IndexedImage tile = composeMegatile(broken, 16);
    EXPECT_EQ(tile.at(0, 0), 0);
    EXPECT_EQ(tile.at(8, 0), 1);
    // Megatile 17 does not exist in this 17-megatile tileset.
    EXPECT_EQ(composeMegatile(t, 17), IndexedImage(32, 32, 0));
}

TEST(TilesetTest, WrongPartSizesAreRefused)
{
    const Tileset good = test::sampleTileset(20, 4, 4);
    struct Case {
        const char* name;
        std::size_t part;
        std::size_t size;
        const char* message;
    };
    // The rules: the palette is exactly 768 bytes; the mapping is whole 32-byte records, at least
    // 16; minitiles are whole 64-byte blocks, at least 256; groups are whole 42-byte records, at
    // least one.
    const Case cases[] = {
        {"palette_short", 0, 700, "The colour palette has 700 bytes; it must have 768."},
        {"palette_long", 0, 769, "The colour palette has 769 bytes; it must have 768."},
        {"mapping_not_whole_megatiles", 1, 16 * 32 + 5,
            "The Minitile Mapping Info (1st entry) has 517 bytes; it must hold 32 bytes for each of at least 16 "
            "megatiles."},
        {"mapping_without_all_masks", 1, 15 * 32,
            "The Minitile Mapping Info (1st entry) has 480 bytes; it must hold 32 bytes for each of at least 16 "
            "megatiles."},
        {"minitiles_shorter_than_the_masks", 2, 16320,
            "The Map Minitiles (2nd entry) has 16320 bytes; it must hold 64 bytes for each of at least 256 "
            "minitiles."},
        {"minitiles_not_whole", 2, 16384 + 10,
            "The Map Minitiles (2nd entry) has 16394 bytes; it must hold 64 bytes for each of at least 256 "
            "minitiles."},
        {"groups_not_whole", 3, 42 * 3 + 1,
            "The Tile Mapping Info (3rd entry) has 127 bytes; it must hold 42 bytes for each of at least 1 tile "
            "groups."},
        {"groups_empty", 3, 0,
            "The Tile Mapping Info (3rd entry) has 0 bytes; it must hold 42 bytes for each of at least 1 tile groups."},
    };
    for (const Case& c : cases) {
        std::array<Bytes, 4> parts = {good.palette, good.miniMapping, good.minitiles, good.groups};
        // Only one part is resized per case, so each message comes from that part alone.
        parts[c.part].resize(c.size);
        EXPECT_EQ(errorOf([&] { makeTileset(parts[0], parts[1], parts[2], parts[3]); }), c.message) << c.name;
    }
}

TEST(TilesetTest, LoadsFromAnArchiveAndFromFiles)
{
    const Tileset t = test::sampleTileset();
    test::ScratchDir dir;
    const auto war = dir.file("tiles.war");
    test::writeFile(war, test::sampleTilesetArchive(t));
    WarArchive archive;
    archive.open(war);
    EXPECT_EQ(loadTilesetFromArchive(archive, eraTilesetEntries(0)), t) << "the Map Minitiles entry is compressed";
    // The four entry numbers for era 3 reach past the 6-entry sample archive.
    EXPECT_EQ(errorOf([&] { loadTilesetFromArchive(archive, eraTilesetEntries(3)); }),
        "The archive has no entry #438; it has 6 entries.");
    EXPECT_EQ(errorOf([&] { loadTilesetFromArchive(archive, {1, 3, 4, 5}); }), "Entry #1 of the archive holds no data.");

    // Loose files are read in the same order as the parts: palette, mapping, minitiles, groups.
    std::array<std::string, 4> paths = {dir.file("p"), dir.file("mmi"), dir.file("mmt"), dir.file("tmi")};
    test::writeFile(paths[0], t.palette);
    test::writeFile(paths[1], t.miniMapping);
    test::writeFile(paths[2], t.minitiles);
    test::writeFile(paths[3], t.groups);
    EXPECT_EQ(loadTileset(paths), t);
    paths[2] = dir.file("missing");
    EXPECT_EQ(errorOf([&] { loadTileset(paths); }),
        "Cannot read file \"" + paths[2] + "\" : No such file or directory");
}

TEST(TilesetTest, EraTable)
{
    EXPECT_EQ(parseEra("Forest"), 0);
    EXPECT_EQ(parseEra("swamp"), 3);
    // A digit from 0 to 3 also names an era. Names match in any case.
    EXPECT_EQ(parseEra("2"), 2);
    EXPECT_EQ(parseEra("4"), std::nullopt);
    EXPECT_EQ(parseEra("jungle"), std::nullopt);
}

TEST(TilesetTest, UnpackingKeepsEveryPicture)
{
    const Tileset packed = test::sampleTileset(40, 12, 24);
    const Tileset unpacked = unpackTileset(packed);
    ASSERT_EQ(unpacked.minitiles.size(), 40u * 1024u);
    // The 16 masks keep their 16384 minitile bytes and 512 mapping bytes in place.
    EXPECT_TRUE(std::equal(packed.minitiles.begin(), packed.minitiles.begin() + 16384, unpacked.minitiles.begin()));
    EXPECT_TRUE(std::equal(packed.miniMapping.begin(), packed.miniMapping.begin() + 512, unpacked.miniMapping.begin()));
    EXPECT_EQ(unpacked.groups, packed.groups);
    // Cell 3 of megatile 20 gets its own minitile 16 * 20 + 3, referenced as 4 times that.
    EXPECT_EQ(unpacked.ref(20, 3), 64 * 20 + 4 * 3);
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(composeMegatile(unpacked, k), composeMegatile(packed, k)) << "megatile " << k;

    // Beyond 1024 megatiles the unpacked references would wrap.
    Tileset huge = packed;
    // 1024 megatiles reach the largest 16-bit reference, 64 * 1023 + 60 + 3 = 65535. A 1025th
    // would overflow.
    huge.miniMapping.resize(1025 * 32);
    EXPECT_EQ(errorOf([&] { unpackTileset(huge); }),
        "The tileset has 1025 megatiles; its unpacked form holds at most 1024.");
}

TEST(TilesetTest, TilesPictureShowsMasksWhite)
{
    const Tileset t = test::sampleTileset(20, 4, 4);
    test::ScratchDir dir;
    writeTilesPicture(t, dir.file("tiles.bmp"));
    const BmpPicture picture = readBmpPicture(dir.file("tiles.bmp"));
    ASSERT_EQ(picture.image.width, 32);
    // One column of megatiles, one per 32 rows.
    ASSERT_EQ(picture.image.height, 20 * 32);
    EXPECT_EQ(picture.palette, t.displayPalette());
    // Mask pixels are drawn as 255 where set and 0 where clear, not as the raw bytes.
    EXPECT_EQ(picture.image.at(0, 3 * 32), 255) << "mask 3's set pixel";
    EXPECT_EQ(picture.image.at(31, 3 * 32 + 31), 0) << "mask 3's clear pixel";
    const IndexedImage m17 = composeMegatile(t, 17);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(picture.image.at(x, 17 * 32 + y), m17.at(x, y));
}

} // namespace
} // namespace quarvane
