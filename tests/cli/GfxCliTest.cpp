/*
 * Runs the command-line tool's `gfx to-bmp` and `gfx from-bmp` commands in process and checks
 * their output, exit status and written files. Each test starts from a three-frame sprite file
 * built in memory by `unitFile` and written by the fixture into a scratch folder. The tests check
 * that round trips through BMP, PNG and a mask rebuild the file byte for byte, that `--player`
 * recolours the player pixels, and that each refusal exits with status 1 and an exact message.
 */
#include "cli/Cli.h"
#include "CliRun.h"

#include "DemoSprites.h"
#include "images/Font.h"
#include "images/Picture.h"
#include "images/RawImage.h"
#include "images/Sprite.h"
#include "support/DemoFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace quarvane::test {
namespace {

using Result = CliResult;

Result run(std::vector<std::string> args)
{
    return runCli(std::move(args));
}

// Three frames with holes of colour 0 and the player ramp.
Bytes unitFile()
{
    // The sheet is three 10 × 10 cells side by side, with every pixel starting at colour 0; each
    // frame is drawn in its own cell.
    IndexedImage sheet(30, 10, 0);
    SpriteLayout layout{10, 10, {}};
    for (int i = 0; i < 3; ++i) {
        // Each frame is 8 × 9 and starts at x = i × 10, so the frames never overlap and the last
        // column and row of each cell stay at 0.
        layout.images.push_back(SheetImage{8, 9, i * 10, 0, 1, 1});
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 8; ++x)
                sheet.at(i * 10 + x, y) = static_cast<std::uint8_t>((x + y + i) % 3 ? 208 + (x + i) % 4 : 0);
    }
    // Every call builds the same bytes, so the tests call this again as the expected result of a
    // round trip.
    return sheetToGfx(sheet, layout, {false, true}, 0);
}

class GfxCli : public ::testing::Test {
protected:
    // Each test gets a new scratch folder, so files written by one test never reach another.
    void SetUp() override { writeFile(dir.file("unit.gfx"), unitFile()); }
    ScratchDir dir;
};

TEST_F(GfxCli, to_bmp_and_back_rebuilds_the_file_from_bmp_png_and_a_mask)
{
    struct Case {
        const char* sheet;
        std::vector<std::string> toOptions;
        std::vector<std::string> fromOptions;
    };
    // The cases cover BMP and PNG sheets with different options; the third case writes a separate
    // mask in one direction and reads it back in the other.
    const Case cases[] = {
        {"unit.bmp", {"--per-row", "2", "--bg", "0"}, {}},
        {"unit.png", {"--per-row", "3", "--fill", "0", "--xspc", "0", "--no-adjust"}, {"--transparent", "0"}},
        {"unit.bmp", {"--bg", "9", "--fill", "9", "--mask", dir.file("mask.bmp")}, {"--mask", dir.file("mask.bmp")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        // The information file written beside the sheet is the only layout that `from-bmp` gets
        // back, so both directions must name the same file.
        std::vector<std::string> to = {"gfx", "to-bmp", dir.file("unit.gfx"), dir.file(c.sheet), "--type", "standard",
            "--info", dir.file("unit.txt")};
        to.insert(to.end(), c.toOptions.begin(), c.toOptions.end());
        const Result made = run(to);
        ASSERT_EQ(made.status, 0) << made.err;
        // The summary line is the same in every case because the options change only how the sheet
        // is laid out, not the images it holds.
        EXPECT_EQ(made.out, "Standard: 3 images (max width = 10, max height = 10).\n");

        std::vector<std::string> back = {"gfx", "from-bmp", dir.file(c.sheet), dir.file("unit.txt"), dir.file("out.gfx")};
        back.insert(back.end(), c.fromOptions.begin(), c.fromOptions.end());
        const Result rebuilt = run(back);
        ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
        // The rebuilt file must match a new build of `unitFile` byte for byte, whatever sheet
        // format and options were used.
        EXPECT_EQ(readFile(dir.file("out.gfx")), unitFile());
    }
}

// The sheet's transparent pixels carry the fill colour the information
// file records; reconverting without options takes it as transparent, so
// the sprite comes back byte for byte (not with an opaque background).
TEST_F(GfxCli, sprite_entry_to_bmp_and_back_without_options_is_unchanged)
{
    writeFile(dir.file("demo.war"), demoArchiveBytes());
    const std::string entry = std::to_string(demo::kFootmanEntry);
    // The footman sprite is extracted from the demo archive, so this test works on real archive
    // data rather than a built sheet.
    ASSERT_EQ(run({"extract", dir.file("demo.war"), entry, "-o", dir.file("footman.gfx")}).status, 0);
    const Result made = run({"gfx", "to-bmp", dir.file("footman.gfx"), dir.file("footman.bmp"), "--type", "standard",
        "--info", dir.file("footman.txt")});
    ASSERT_EQ(made.status, 0) << made.err;
    const Result back = run({"gfx", "from-bmp", dir.file("footman.bmp"), dir.file("footman.txt"), dir.file("out.gfx")});
    ASSERT_EQ(back.status, 0) << back.err;
    // With no `--transparent`, the recorded fill colour counts as transparent, which is what gives
    // back the original bytes.
    EXPECT_EQ(readFile(dir.file("out.gfx")), readFile(dir.file("footman.gfx")));

    // An explicit colour still wins over the recorded one.
    ASSERT_EQ(run({"gfx", "from-bmp", dir.file("footman.bmp"), dir.file("footman.txt"), dir.file("opaque.gfx"),
                  "--transparent", "0"})
                  .status,
        0);
    // With only colour 0 counted as transparent, the fill-coloured background is encoded as opaque
    // pixels, so the output grows past the original's size.
    EXPECT_GT(readFile(dir.file("opaque.gfx")).size(), readFile(dir.file("footman.gfx")).size());
}

TEST_F(GfxCli, player_option_draws_the_ramp_in_that_players_colours)
{
    ASSERT_EQ(run({"gfx", "to-bmp", dir.file("unit.gfx"), dir.file("p7.bmp"), "--type", "standard", "--player", "7",
                  "--no-adjust", "--bg", "0"})
                  .status,
        0);
    const IndexedImage sheet = readPicture(dir.file("p7.bmp")).image;
    // Pixel (1,0) of frame 0 is 209 in the file (see `unitFile`); drawn for player 7 it must come
    // out as 13.
    EXPECT_EQ(sheet.at(1, 0), 13);   // 209 for player 0
}

TEST_F(GfxCli, refusals_say_why)
{
    // A 4 × 4 image that is plain rather than a cursor; the size checks below treat it as
    // suspicious.
    writeFile(dir.file("tiny.img"), encodeImage(IndexedImage(4, 4, 1), false));
    // An information file of the older kind (no MAXW and MAXH) for a sheet.
    ASSERT_EQ(run({"gfx", "to-bmp", dir.file("unit.gfx"), dir.file("unit.bmp"), "--type", "standard"}).status, 0);
    // This makes `from-bmp` ask its question about an older information file, instead of failing
    // on the sheet.
    writeFile(dir.file("older.txt"), bytesOf("NUMICONS=1\n0 8 9 (0,0)\n"));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"gfx", "to-bmp", dir.file("unit.gfx"), dir.file("s.bmp"), "--type", "sprites"},
            "Error: --type must be one of standard|symbols|cursor|image|font|alpha-standard|alpha-symbols, not "
            "\"sprites\"\n"},
        {{"gfx", "to-bmp", dir.file("unit.gfx"), dir.file("s.bmp"), "--type", "symbols", "--mask", dir.file("m.bmp")},
            "Error: --mask applies to the standard and alpha-standard types only\n"},
        {{"gfx", "to-bmp", dir.file("unit.gfx"), dir.file("s.bmp"), "--type", "standard", "--per-row", "4"},
            "Error: # of icons per row must be a value from 1 - 3.\n"},
        {{"gfx", "to-bmp", dir.file("unit.gfx"), dir.file("s.bmp"), "--type", "standard", "--player", "8"},
            "Error: --player 8 is out of range (0 to 7)\n"},
        // The questions the windows ask are answered Yes only by --yes.
        {{"gfx", "to-bmp", dir.file("tiny.img"), dir.file("s.bmp"), "--type", "image"},
            "If this is really an image or cursor file it has the dimensions 4x4. Continue anyway ?\n"
            "Give --yes to convert it anyway.\n"},
        {{"gfx", "from-bmp", dir.file("unit.bmp"), dir.file("older.txt"), dir.file("s.gfx")},
            std::string(font::kOlderInfoQuestion) + "\nGive --yes to convert it anyway.\n"},
        {{"gfx", "to-bmp", dir.file("tiny.img"), dir.file("s.bmp"), "--type", "cursor"},
            "Error reading file \"" + dir.file("tiny.img") + "\" : This file is not of type \"Cursor\".\n"},
    };
    // Every case must fail with status 1 and its exact message on the error stream, and must write
    // nothing.
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    // The refused `from-bmp` case must not leave a partial output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("s.gfx")));
    // The same suspicious image is accepted once `--yes` answers the question, and it must convert
    // exactly.
    EXPECT_EQ(run({"gfx", "to-bmp", dir.file("tiny.img"), dir.file("s.bmp"), "--type", "image", "--yes"}).status, 0);
    EXPECT_EQ(readPicture(dir.file("s.bmp")).image, IndexedImage(4, 4, 1));
    const Result older =
        run({"gfx", "from-bmp", dir.file("unit.bmp"), dir.file("older.txt"), dir.file("s.gfx"), "--yes"});
    EXPECT_EQ(older.status, 0) << older.err;
    // With `--yes` the question is not printed at all, not even as a warning.
    EXPECT_EQ(older.err, "");
}

} // namespace
} // namespace quarvane::test
