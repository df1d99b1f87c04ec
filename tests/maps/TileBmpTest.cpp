/*
 * Tests the export of a tileset to one sheet picture (BMP or PNG) plus an optional Layout Info
 * text file, and the import back through bmpToTiles. sheetGeometry sets the grid, and
 * layoutInfoText writes CRLF sections [Layout], [Megatiles], [Mapping] and [ExtraInfo]. The
 * LayoutFaults fixture writes a 20-megatile sheet once, then rewrites the layout text case by case
 * and collects the error message that reading gives. Other tests cover round trips in both picture
 * formats, the palette question, truncated input, unwritable paths and cancelling.
 */
#include "maps/TileBmp.h"

#include "base/Error.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Png.h"
#include "support/TestSupport.h"
#include "support/TilesetFixture.h"

#include <gtest/gtest.h>

namespace quarvane {
namespace {

using test::errorOf;

std::string textOf(const test::Bytes& bytes)
{
    // Copies the bytes as-is into a string, so CR and LF stay exactly as written.
    return std::string(bytes.begin(), bytes.end());
}

TEST(TileBmpTest, SheetGeometry)
{
    struct Case {
        const char* name;
        int total;
        bool space;
        int xTiles, rows, width, height;
    };
    // The column count is the integer square root of the total, and rows are the total divided by
    // columns, rounded up. For 300: 17 columns and 18 rows. A 1-pixel gap adds 33 per cell minus a
    // trailing gap: 17 * 33 - 1 = 560 and 18 * 33 - 1 = 593. For 30: 5 columns, 6 rows, 164 x 197.
    const Case cases[] = {
        {"300_with_space", 300, true, 17, 18, 560, 593},
        {"300_without_space", 300, false, 17, 18, 544, 576},
        {"one_megatile", 1, true, 1, 1, 32, 32},
        {"root_rounds_up", 30, true, 5, 6, 164, 197},   // sqrt 5.48
        {"root_rounds_down", 20, false, 4, 5, 128, 160},   // sqrt 4.47
    };
    for (const Case& c : cases) {
        const SheetGeometry g = sheetGeometry(c.total, c.space);
        EXPECT_EQ(g.xTiles, c.xTiles) << c.name;
        EXPECT_EQ(g.rows, c.rows) << c.name;
        EXPECT_EQ(g.width, c.width) << c.name;
        EXPECT_EQ(g.height, c.height) << c.name;
    }
    const SheetGeometry g = sheetGeometry(300, true);
    // Megatile 18 of a 17-column grid is column 1, row 1, so (33, 33).
    EXPECT_EQ(g.x(18), 33);
    EXPECT_EQ(g.y(18), 33);
    // 299 % 17 = 10 and 299 / 17 = 17, giving (330, 561).
    EXPECT_EQ(g.x(299), 33 * 10);
    EXPECT_EQ(g.y(299), 33 * 17);
}

TEST(TileBmpTest, LayoutInfoText)
{
    const Tileset t = test::sampleTileset(17, 2, 4);
    const std::string text = layoutInfoText(t, sheetGeometry(17, true), "/tmp/a.bmp");
    const std::string head =
        "# Layout info file for terrain tileset bitmap \"/tmp/a.bmp\"\r\n"
        "# You need this file for reconverting the bitmap in the terrain editor.\r\n"
        "\r\n"
        "[Layout]\r\nXTiles=4\r\nXSpace=1\r\nYSpace=1\r\nNumTiles=11\r\nTotal=17\r\nUniques=2\r\n"
        "\r\n"
        "[Megatiles]\r\n$0000=(0,0)\r\n$0001=(33,0)\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The mapping sends codes 0x0010, 0x0011 and 0x0013 to megatile 0x0010, and skips 0x0012.
    EXPECT_NE(text.find("$0010=(0,132)\r\n\r\n[Mapping]\r\n$0010=$0010\r\n$0011=$0010\r\n$0013=$0010\r\n"),
        std::string::npos);
    // Each ExtraInfo line holds eight byte values and then a 16-bit value for that group.
    EXPECT_NE(text.find("[ExtraInfo]\r\n$00=$00,$01,$02,$03,$04,$05,$06,$07,$0001\r\n"
                        "$01=$01,$02,$03,$04,$05,$06,$07,$08,$0101\r\n"),
        std::string::npos);
    // The file ends with a line break.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // A line break in the path cannot start an item of its own.
    const std::string odd = layoutInfoText(t, sheetGeometry(17, true), "/tmp/a\r\n[Layout]\nb.bmp");
    // Each CR and LF in the path becomes '?', so the quoted path stays on one comment line.
    EXPECT_NE(odd.find("bitmap \"/tmp/a??[Layout]?b.bmp\"\r\n"), std::string::npos);
}

class TileBmpRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(TileBmpRoundTrip, GivesTheSameTileset)
{
    // 40 megatiles, 16 of which are masks, so 24 ordinary megatiles are compared pixel by pixel
    // below.
    const Tileset original = test::sampleTileset(40, 12, 24);
    test::ScratchDir dir;
    const std::string picture = dir.file(std::string("sheet.") + GetParam());
    const std::string layout = dir.file("sheet.txt");
    test::StatusRecorder status;
    tilesToBmp(original, picture, layout, true, status);
    EXPECT_EQ(status.progressCaptions, std::vector<std::string>{"Creating BMP"});
    EXPECT_EQ(status.progress.back(), 100);

    // An empty options value means no current palette to compare, so no question is asked.
    const Tileset back = bmpToTiles(picture, layout, {}, status);
    EXPECT_EQ(status.progressCaptions.back(), "Retrieving Tiles");
    ASSERT_EQ(back.megatileCount(), 40);
    // Reading back always yields the unpacked form, with 1024 bytes per megatile.
    EXPECT_EQ(back.minitiles.size(), 40u * 1024u) << "unpacked";
    EXPECT_EQ(back.palette, original.palette);
    EXPECT_EQ(back.groups, original.groups) << "code mapping and extra bytes";
    EXPECT_EQ(codeTable(back), codeTable(original));
    // Ordinary megatiles are compared as composed pictures, because unpacking changes their
    // references but not what they show.
    for (int k = 16; k < 40; ++k)
        ASSERT_EQ(composeMegatile(back, k), composeMegatile(original, k)) << "megatile " << k;
    // A mask comes back as 239 wherever the original byte was nonzero, and 0 elsewhere.
    for (int k = 0; k < 16; ++k)
        for (std::size_t i = 0; i < 1024; ++i) {
            const std::uint8_t was = original.minitiles[1024 * static_cast<std::size_t>(k) + i];
            ASSERT_EQ(back.minitiles[1024 * static_cast<std::size_t>(k) + i], was != 0 ? 239 : 0) << "mask " << k;
        }
    EXPECT_EQ(back.ref(3, 0), 12) << "a mask megatile's first reference";
    EXPECT_EQ(back.ref(3, 1), 0);
    // Unpacked references are 4 times the minitile number: cell 2 of megatile 17 names minitile 16
    // * 17 + 2, and 4 * that is 64 * 17 + 8.
    EXPECT_EQ(back.ref(17, 2), 64 * 17 + 8);
}

INSTANTIATE_TEST_SUITE_P(Formats, TileBmpRoundTrip, ::testing::Values("bmp", "png"));

TEST(TileBmpTest, PictureLayoutWithoutSpace)
{
    const Tileset t = test::sampleTileset(18, 2, 4);
    test::ScratchDir dir;
    // No layout path means only the picture is written.
    tilesToBmp(t, dir.file("s.bmp"), std::nullopt, false);
    EXPECT_FALSE(std::filesystem::exists(dir.file("s.txt")));
    const BmpPicture p = readBmpPicture(dir.file("s.bmp"));
    // 18 megatiles without space: 4 columns and 5 rows, so 128 x 160.
    ASSERT_EQ(p.image.width, 128);
    ASSERT_EQ(p.image.height, 160);
    EXPECT_EQ(p.palette, t.displayPalette());
    // 17 % 4 = 1 and 17 / 4 = 4, so the cell at pixel (32, 128).
    const IndexedImage m17 = megatilePicture(t, 17);   // column 1, row 4
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(p.image.at(32 + x, 128 + y), m17.at(x, y));
    // (64, 128) is column 2, row 4, which would be megatile 18. Past the 18 there is only
    // background.
    EXPECT_EQ(p.image.at(64, 128), 0) << "unused cells are 0";
    EXPECT_EQ(p.image.at(127, 159), 0);
}

// The layout of a small sheet, to be spoilt case by case.
class LayoutFaults : public ::testing::Test {
protected:
    // Writes a fresh sheet and layout before every test, so each case spoils a clean copy.
    void SetUp() override
    {
        tilesToBmp(tiles, picture, layout, true);
        text = textOf(test::readFile(layout));
    }
    std::string retrieve(const std::string& changed)
    {
        test::writeFile(layout, test::bytesOf(changed));
        // Returns the message thrown by reading the sheet with the changed layout, or "(no
        // error)".
        return errorOf([&] { bmpToTiles(picture, layout); });
    }
    static std::string replaced(std::string s, const std::string& from, const std::string& to)
    {
        // Replaces only the first occurrence. A `from` not found fails the test instead of
        // silently testing the unspoilt text.
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    }

    Tileset tiles = test::sampleTileset(20, 3, 4);
    test::ScratchDir dir;
    std::string picture = dir.file("t.bmp");
    std::string layout = dir.file("t.txt");
    std::string text;
};

TEST_F(LayoutFaults, MessagesForBrokenFiles)
{
    struct Case {
        const char* name;
        std::string from, to;
        std::string message;
    };
    // Each row replaces one fragment and names the message expected. Some kinds of damage give
    // only the generic "Invalid Layout Info file."
    const Case cases[] = {
        {"no_numtiles", "NumTiles=", "Tiles=", "Invalid Layout Info file."},
        {"no_total", "Total=20", "Totals 20", "Invalid Layout Info file."},
        {"blank_before_equals", "Total=20", "Total =20", "Invalid Layout Info file."},
        {"total_not_a_number", "Total=20", "Total=twenty", "Invalid Layout Info file."},
        {"total_below_the_masks", "Total=20", "Total=15",
            "Invalid Layout Info file - Total=15 lies outside 16 to 1024."},
        {"total_too_large", "Total=20", "Total=$FFFFFFF", "Invalid Layout Info file - Total=268435455 lies outside 16 to 1024."},
        {"no_megatiles", "[Megatiles]", "[Megatile]", "Invalid Layout Info file - \"Megatiles\" section missing."},
        {"gap_in_megatiles", "$0004=(0,33)\r\n", "", "Invalid Layout Info file - \"Megatiles\" section unsorted or incomplete."},
        {"megatiles_swapped", "$0004=(0,33)\r\n$0005=(33,33)", "$0005=(33,33)\r\n$0004=(0,33)",
            "Invalid Layout Info file - \"Megatiles\" section unsorted or incomplete."},
        {"too_few_megatiles", "Total=20", "Total=21", "Invalid Layout Info file - \"Megatiles\" section incomplete."},
        {"position_without_y", "$0004=(0,33)", "$0004=(0)", "Invalid Layout Info file."},
        {"position_without_parentheses", "$0004=(0,33)", "$0004=0,33", "Invalid Layout Info file."},
        {"position_negative", "$0004=(0,33)", "$0004=(-1,33)", "Invalid Layout Info file."},
        {"position_past_the_picture", "$0004=(0,33)", "$0004=(100,33)",
            "Error reading from BMP file: fGetBmpPixelArray: Rectangle overlaps bitmap boundaries."},
        {"no_mapping", "[Mapping]", "[Mappings]", "Invalid Layout Info file - \"Mapping\" section missing."},
        {"too_few_mappings", "NumTiles=", "NumTiles=1", "Invalid Layout Info file - \"Mapping\" section incomplete."},
        {"code_beyond_the_groups", "$0010=$0010", "$0030=$0010",
            "Invalid Layout Info file - tile code $0030 lies beyond the 3 tile groups."},
        {"megatile_beyond_total", "$0010=$0010", "$0010=$0014",
            "Invalid Layout Info file - tile code $0010 names megatile 20; there are 20."},
        {"no_extra_info", "[ExtraInfo]", "[Extra]", "Invalid Layout Info file - \"ExtraInfo\" section missing."},
        {"too_few_groups", "Uniques=3", "Uniques=4", "Invalid Layout Info file - \"ExtraInfo\" section incomplete."},
        {"groups_swapped", "$01=", "$02=", "Invalid Layout Info file - \"ExtraInfo\" section unsorted or incomplete."},
        {"extra_byte_too_large", "$01=$01", "$01=$100", "Invalid Layout Info file."},
        {"extra_too_few_numbers", "$01=$01,", "$01=", "Invalid Layout Info file."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(retrieve(replaced(text, c.from, c.to)), c.message) << c.name;
}

TEST_F(LayoutFaults, WhatTheReaderTolerates)
{
    // Section names and keys in any case, comments and empty lines inside
    // the lists, LF line ends, blanks around the numbers, and extra
    // megatile lines after Total.
    std::string loose = replaced(text, "[Layout]", "[layout]");
    loose = replaced(loose, "NumTiles=", "numtiles=");
    loose = replaced(loose, "[Megatiles]\r\n", "[MEGATILES]\r\n; the grid\r\n\r\nno item here\r\n");
    loose = replaced(loose, "$0003=(99,0)", "$0003= ( 99 , 0 ) ");
    // Two megatile lines past Total=20, which the reader ignores.
    loose = replaced(loose, "\r\n\r\n[Mapping]", "\r\n$0014=(0,0)\r\n$0015=(0,0)\r\n\r\n[Mapping]");
    std::string lf;
    // Drops every CR, turning the file into LF-only line ends.
    for (const char ch : loose)
        if (ch != '\r')
            lf += ch;
    EXPECT_EQ(retrieve(lf), "(no error)");
    const Tileset back = bmpToTiles(picture, layout);
    EXPECT_EQ(back.groups, tiles.groups);

    // Without Uniques there are 158 groups, and [ExtraInfo] must list them all.
    EXPECT_EQ(retrieve(replaced(text, "Uniques=3\r\n", "")),
        "Invalid Layout Info file - \"ExtraInfo\" section incomplete.");
    // The appended lines for groups 3 to 157 come after the last section and complete the
    // [ExtraInfo] list.
    std::string full = replaced(text, "Uniques=3\r\n", "");
    for (int g = 3; g < 158; ++g)
        full += format("$%.2X=0,0,0,0,0,0,0,0,0\r\n", g);
    test::writeFile(layout, test::bytesOf(full));
    EXPECT_EQ(bmpToTiles(picture, layout).groupCount(), 158);
}

TEST_F(LayoutFaults, PaletteQuestion)
{
    std::vector<std::uint8_t> current(768, 1);
    int asked = 0;
    // The question is asked only when the given palette differs from the picture's. The counter
    // records how often.
    BmpToTilesOptions options{current, [&] {
                                  ++asked;
                                  return PaletteChoice::KeepCurrent;
                              }};
    EXPECT_EQ(bmpToTiles(picture, layout, options).palette, current);
    options.ask = [&] {
        ++asked;
        return PaletteChoice::TakePicture;
    };
    EXPECT_EQ(bmpToTiles(picture, layout, options).palette, tiles.palette);
    options.currentPalette = tiles.palette;
    bmpToTiles(picture, layout, options);
    // The third read passes the picture's own palette, so `ask` is not called and the count stays
    // at 2.
    EXPECT_EQ(asked, 2) << "the same palette asks nothing";
    options.currentPalette = current;
    // A Cancelled thrown from the question leaves bmpToTiles unchanged.
    options.ask = []() -> PaletteChoice { throw Cancelled(); };
    EXPECT_THROW(bmpToTiles(picture, layout, options), Cancelled);
}

// Cut anywhere, the Layout Info file or the picture gives a tileset or a
// message, never a crash.
TEST_F(LayoutFaults, TruncatedAnywhere)
{
    // Cuts the layout at every 17th byte. Each cut must either load or throw Error; anything else
    // ends the test.
    for (std::size_t n = 0; n < text.size(); n += 17) {
        test::writeFile(layout, test::bytesOf(text.substr(0, n)));
        try {
            bmpToTiles(picture, layout);
        } catch (const Error&) {
        }
    }
    test::writeFile(layout, test::bytesOf(text));
    const test::Bytes whole = test::readFile(picture);
    // Every cut of the picture here is shorter than the whole, so each must give a message.
    for (std::size_t n = 0; n < whole.size(); n += 331) {
        test::writeFile(picture, std::span(whole).first(n));
        EXPECT_NE(errorOf([&] { bmpToTiles(picture, layout); }), "(no error)") << n;
    }
}

TEST_F(LayoutFaults, PicturesThatAreNoSheet)
{
    // Text bytes are refused with the BMP reader's own not-a-BMP message.
    test::writeFile(picture, test::bytesOf("not a picture at all, just text bytes....................................."));
    EXPECT_EQ(errorOf([&] { bmpToTiles(picture, layout); }), bmp::kNotBmp);
    EXPECT_EQ(errorOf([&] { bmpToTiles(dir.file("none.bmp"), layout); }),
        "Error opening input file \"" + dir.file("none.bmp") + "\" : No such file or directory");
    EXPECT_EQ(errorOf([&] { bmpToTiles(picture, dir.file("none.txt")); }),
        "Error opening input file \"" + dir.file("none.txt") + "\" : No such file or directory");
}

TEST(TileBmpTest, UnwritableFilesAreNamed)
{
    const Tileset t = test::sampleTileset(16, 1, 1);
    test::ScratchDir dir;
    const auto missing = dir.file("none/t.bmp");
    EXPECT_EQ(errorOf([&] { tilesToBmp(t, missing, std::nullopt, true); }),
        "Cannot write file \"" + missing + "\" : No such file or directory");
    const auto layout = dir.file("none/t.txt");
    // The picture path is writable here, so the message names the layout file.
    EXPECT_EQ(errorOf([&] { tilesToBmp(t, dir.file("t.png"), layout, true); }),
        "Cannot write file \"" + layout + "\" : No such file or directory");
}

// Cancelling while drawing leaves no picture behind.
TEST(TileBmpTest, CancelLeavesNoPicture)
{
    // breathe throws Cancelled on its tenth call, partway through drawing.
    struct CancelAtTen : test::StatusRecorder {
        void breathe() override
        {
            if (++calls == 10)
                throw Cancelled();
        }
        int calls = 0;
    } status;
    test::ScratchDir dir;
    EXPECT_THROW(tilesToBmp(test::sampleTileset(), dir.file("c.bmp"), dir.file("c.txt"), true, status), Cancelled);
    // An empty scratch directory means neither the picture nor the layout was left behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // Progress is ended exactly once, even when cancelled.
    EXPECT_EQ(status.progressEnded, 1);
}

} // namespace
} // namespace quarvane
