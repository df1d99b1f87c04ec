/*
 * Runs the `tileset` subcommand against a sample archive that `SetUp` writes from
 * `sampleTileset(40, 12, 24)`. The tests convert the tileset to a picture and back, pack it, and
 * check argument errors. Results are read back through `partsIn`, which rebuilds a tileset from
 * the three files a command writes and pairs them with the fixture's own palette. Megatiles are
 * compared by their composed pictures. After packing, each code in the old code table is looked up
 * again with `megatileOfCode`, because packing moves megatiles.
 */
#include "cli/CliRun.h"
#include "images/Bmp.h"
#include "maps/Tileset.h"
#include "support/TestSupport.h"
#include "support/TilesetFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane {
namespace {

using test::runCli;

class TilesetCliTest : public ::testing::Test {
protected:
    void SetUp() override { test::writeFile(war, test::sampleTilesetArchive(tiles)); }

    // The three parts a folder holds, as a tileset with the original palette.
    Tileset partsIn(const std::string& folder) const
    {
        // The palette comes from the fixture, not from the folder, because the commands here write
        // only these three parts.
        return makeTileset(tiles.palette, test::readFile(folder + "/tileset.mmi"),
            test::readFile(folder + "/tileset.mmt"), test::readFile(folder + "/tileset.tmi"));
    }

    Tileset tiles = test::sampleTileset(40, 12, 24);
    test::ScratchDir dir;
    std::string war = dir.file("tiles.war");
};

TEST_F(TilesetCliTest, ToBmpAndBack)
{
    const auto picture = dir.file("sheet.bmp");
    const auto layout = dir.file("sheet.txt");
    auto r = runCli({"tileset", "to-bmp", war, "--era", "forest", "-o", picture, "--layout", layout});
    ASSERT_EQ(r.status, 0) << r.err;
    // Cells are 32 pixels plus a 1-pixel space. Six cells give 6 × 33 − 1 = 197 pixels across. 40
    // megatiles at 6 a row need 7 rows, so 7 × 33 − 1 = 230 pixels down.
    EXPECT_EQ(r.out, "Wrote 40 megatiles to \"" + picture + "\" (197 x 230, 6 a row)\n"
                     "Wrote the Layout Info file \"" + layout + "\"\n");
    EXPECT_EQ(readBmpPicture(picture).image.width, 6 * 33 - 1);

    r = runCli({"tileset", "from-bmp", picture, layout, "-o", dir.file("parts")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Tileset back = partsIn(dir.file("parts"));
    EXPECT_EQ(back.groups, tiles.groups);
    // Only megatiles 16 to 39 are compared picture by picture. The groups are compared whole just
    // above.
    for (int k = 16; k < 40; ++k)
        ASSERT_EQ(composeMegatile(back, k), composeMegatile(tiles, k)) << k;
    EXPECT_NE(r.out.find("Retrieved 40 megatiles from \"" + picture + "\" (unpacked"), std::string::npos) << r.out;

    // Packed on the way: the same pictures from far fewer minitiles.
    r = runCli({"tileset", "from-bmp", picture, layout, "-o", dir.file("packed"), "--pack", "maximum"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Tileset packed = partsIn(dir.file("packed"));
    // Minitile data is counted in bytes, 64 per minitile. 16384 bytes are the 256 minitiles that
    // the Map Minitiles part must hold at least, according to the error in `BadArguments`. The
    // rest is 24 minitiles more.
    EXPECT_EQ(packed.minitiles.size(), 16384u + 24u * 64u);
    for (const CodeEntry& e : codeTable(tiles))
        ASSERT_EQ(composeMegatile(packed, *megatileOfCode(packed, e.code)), composeMegatile(tiles, e.megatile));
    // `--keep-unused` without `--pack` exits with status 2, not with the status 1 of the run-time
    // errors.
    EXPECT_EQ(runCli({"tileset", "from-bmp", picture, layout, "-o", dir.file("p2"), "--keep-unused"}).status, 2)
        << "--keep-unused needs --pack";

    // Without --layout the picture is written with a warning; --no-space
    // packs the cells.
    r = runCli({"tileset", "to-bmp", war, "--entries", "2,3,4,5", "-o", dir.file("tight.png"), "--no-space"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Warning: without a Layout Info file (--layout) the picture cannot be converted back\n");
    // Without the spaces, the four given entries give 6 × 32 = 192 pixels by 7 × 32 = 224 pixels.
    EXPECT_NE(r.out.find("(192 x 224, 6 a row)"), std::string::npos) << r.out;
}

TEST_F(TilesetCliTest, PackWritesTheThreeParts)
{
    const auto out = dir.file("packed");
    const auto r = runCli({"tileset", "pack", war, "--era", "0", "-o", out, "--factor", "maximum"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Tileset packed = partsIn(out);
    EXPECT_EQ(packed.minitiles.size(), 16384u + 24u * 64u);
    // Every code draws what it drew before, though the megatiles moved.
    for (const CodeEntry& e : codeTable(tiles))
        ASSERT_EQ(composeMegatile(packed, *megatileOfCode(packed, e.code)), composeMegatile(tiles, e.megatile));
    // 17920 bytes are (256 + 24) × 64, and 40960 bytes are (256 + 384) × 64, which matches the
    // minitile counts in the same line.
    EXPECT_NE(r.out.find("Packed the tileset (factor maximum): 24 of 24 megatiles, 24 of 384 minitiles, 17920 of "
                         "40960 bytes of Map Minitiles\n"),
        std::string::npos)
        << r.out;

    const auto kept = runCli({"tileset", "pack", war, "--era", "0", "-o", out, "--factor", "None", "--keep-unused"});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(partsIn(out).megatileCount(), 40);
    // With `--keep-unused`, all 40 megatiles stay. At factor None, each of the 24 gets 16
    // minitiles of its own: 24 × 16 = 384 minitiles on top of the 256.
    EXPECT_EQ(partsIn(out).minitiles.size(), 16384u + 24u * 16u * 64u);
}

TEST_F(TilesetCliTest, PackRefusesTheSizeWarningWithoutYes)
{
    // 240 megatiles of their own minitiles, packed at none: 3840 minitiles.
    const Tileset big = test::sampleTileset(256, 2, 200);
    test::writeFile(war, test::sampleTilesetArchive(big));
    const auto out = dir.file("big");
    // The refusal must come before anything is written, as checked two lines down.
    auto r = runCli({"tileset", "pack", war, "--era", "0", "-o", out, "--factor", "none", "--keep-unused"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Total size is still too large. WarCraft2 may crash if you use this tileset.\n"
                     "Abort current packing attempt to select other options (strongly recommended) ?\n"
                     "Give --yes to write the parts anyway.\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    r = runCli({"tileset", "pack", war, "--era", "0", "-o", out, "--factor", "none", "--keep-unused", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 256 + 3840 minitiles at 64 bytes each give 4096 × 64 = 262144 bytes.
    EXPECT_EQ(test::readFile(out + "/tileset.mmt").size(), 262144u);
}

TEST_F(TilesetCliTest, BadArguments)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const auto o = dir.file("x.bmp");
    const Case cases[] = {
        {"unknown_era", {"tileset", "to-bmp", war, "--era", "jungle", "-o", o},
            "Error: 'jungle' is not an era (0 to 3, or summer, forest, winter, wasteland, swamp)\n"},
        {"era_beyond_the_archive", {"tileset", "to-bmp", war, "--era", "swamp", "-o", o},
            "Error: The archive has no entry #438; it has 6 entries.\n"},
        {"three_entries", {"tileset", "to-bmp", war, "--entries", "2,3,4", "-o", o},
            "Error: --entries takes four entry numbers (P,MMI,MMT,TMI), not '2,3,4'\n"},
        {"entry_beyond_the_archive", {"tileset", "to-bmp", war, "--entries", "2,3,4,6", "-o", o},
            "Error: entry number 6 is out of range (0 to 5)\n"},
        {"parts_in_the_wrong_order", {"tileset", "to-bmp", war, "--entries", "2,4,3,5", "-o", o},
            "Error: The Map Minitiles (2nd entry) has 1280 bytes; it must hold 64 bytes for each of at least 256 "
            "minitiles.\n"},
        {"unknown_factor", {"tileset", "pack", war, "--era", "0", "-o", dir.file("p"), "--factor", "max"},
            "Error: 'max' is not a packing factor (none, low, medium, high, maximum)\n"},
    };
    for (const Case& c : cases) {
        const auto r = runCli(c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
    // --era and --entries exclude each other, and one of them is needed.
    EXPECT_EQ(runCli({"tileset", "to-bmp", war, "--era", "0", "--entries", "2,3,4,5", "-o", o}).status, 2);
    EXPECT_EQ(runCli({"tileset", "pack", war, "-o", dir.file("p")}).err, "Error: Give the tileset with --era or --entries\n");
    // None of the cases, all refused, may leave the picture file behind.
    EXPECT_FALSE(std::filesystem::exists(o));
}

} // namespace
} // namespace quarvane
