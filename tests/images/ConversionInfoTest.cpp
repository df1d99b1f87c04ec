/*
 * Checks the text information file that goes with a converted sheet, in both directions.
 * writeConversionInfo turns a ConversionInfo into CRLF-ended lines: comment headers, KEY=value
 * entries that depend on the graphics type, then one line per sheet image or font character.
 * InfoFile parses such text, looking up keys and image lines by number. readSpriteLayout and
 * readFontLayout build layouts from it, and readSpriteLayout calls a question callback once when a
 * file lacks the newer entries. Several cases write a file and read it back, so both sides must
 * keep the same format.
 */
#include "images/ConversionInfo.h"

#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvane {
namespace {

using test::errorOf;

// Joins the given lines, each ending in CRLF as the writer ends them, so expected text reads one
// line per string; an empty list gives an empty string.
std::string lines(std::initializer_list<const char*> ls)
{
    std::string out;
    for (const char* l : ls)
        out += std::string(l) + "\r\n";
    return out;
}

TEST(ConversionInfoWrite, sprite_sheet_lists_every_image_with_its_adjustments)
{
    ConversionInfo ci;
    ci.type = GfxType::AlphaStandard;
    ci.sourceName = "unit.gfx";
    ci.sheetName = "unit.bmp";
    ci.numIcons = 2;
    ci.perRow = 4;
    ci.xSpacing = 1;
    ci.ySpacing = 2;
    ci.background = 255;
    ci.maxWidth = 32;
    ci.maxHeight = 24;
    // Each SheetImage is width, height, left, top, X adjust, Y adjust. The listed span ends at
    // left + width - 1 and top + height - 1, so 30 × 20 at (1,2) shows (1,2) - (30,21), and 8 × 9
    // at (33,0) shows (33,0) - (40,8).
    ci.images = {SheetImage{30, 20, 1, 2, 1, 2}, SheetImage{8, 9, 33, 0, 0, 0}};
    // ADJUST=1 appears although adjust is never set here. No TRANSCOL line follows because
    // transparentFill is left unset.
    EXPECT_EQ(writeConversionInfo(ci),
        lines({"# Conversion information for \"unit.gfx\" -> \"unit.bmp\"",
            "# This textfile serves as input to the reconverter, but",
            "# you can also use it as reference when editing the BMP", "", "# General info:", "TYPE=5",
            "NUMICONS=2", "ICONSPERROW=4", "XSPC=1", "YSPC=2", "BGCOL=255", "MAXW=32", "MAXH=24", "ADJUST=1", "",
            "# BMP composition:", "# (icon) (width) (height) (position in BMP); (X-,Y-Adjust)",
            "      0      30       20  (1,2) - (30,21); 1 2", "      1       8        9  (33,0) - (40,8); 0 0"}));
}

TEST(ConversionInfoWrite, font_lines_carry_the_code_and_unused_characters_are_comments)
{
    ConversionInfo ci;
    ci.type = GfxType::Font;
    ci.sourceName = "small.fnt";
    ci.sheetName = "small.png";
    ci.numIcons = 3;
    ci.adjust = false;
    ci.firstCode = 64;
    ci.maxWidth = 6;
    ci.maxHeight = 7;
    // The empty middle entry becomes a commented unused line. The code column counts from
    // firstCode by index, so entries 0 and 2 carry 64 (@) and 66 (B).
    ci.images = {SheetImage{5, 7, 0, 0, 0, 1}, std::nullopt, SheetImage{4, 6, 14, 0, 1, 0}};
    const std::string text = writeConversionInfo(ci);
    EXPECT_NE(text.find("ADJUST=0\r\nLOCHAR=64\r\n\r\n# BMP composition:\r\n"
                        "# (char) (width) (height) (position in BMP); (X-,Y-Adjust) (ascii-code)\r\n"
                        "      0       5        7  (0,0) - (4,6); 0 1     64: @\r\n"
                        "#      1 unused\r\n"
                        "      2       4        6  (14,0) - (17,5); 1 0     66: B\r\n"),
        std::string::npos)
        << text;

    // A control code is not written raw: it would end the line.
    ci.firstCode = 10;
    // With firstCode 10 the first character is the line-feed code, which must appear as a dot.
    EXPECT_NE(writeConversionInfo(ci).find("; 0 1     10: .\r\n"), std::string::npos);
}

TEST(ConversionInfoWrite, cursor_ends_after_its_hotspot)
{
    ConversionInfo ci;
    ci.type = GfxType::Cursor;
    ci.sourceName = "a";
    ci.sheetName = "b";
    ci.width = 16;
    ci.height = 17;
    ci.hotX = 3;
    ci.hotY = 5;
    // A cursor ends with its hotspot keys, while an image of the same size ends at HEIGHT.
    const std::string text = writeConversionInfo(ci);
    EXPECT_TRUE(text.ends_with("TYPE=2\r\nWIDTH=16\r\nHEIGHT=17\r\nHOTX=3\r\nHOTY=5\r\n")) << text;
    ci.type = GfxType::Image;
    EXPECT_TRUE(writeConversionInfo(ci).ends_with("TYPE=3\r\nWIDTH=16\r\nHEIGHT=17\r\n"));
}

// One key lookup: the text, the key asked for, the value expected and the exact error, where an
// empty error means nothing should be thrown.
struct KeyCase {
    const char* name;
    const char* text;
    const char* key;
    std::optional<int> value;
    std::string error;
};

// The case's name is what a failure and the test list show.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class InfoKey : public testing::TestWithParam<KeyCase> {};

TEST_P(InfoKey, reads_the_first_matching_line)
{
    const KeyCase& c = GetParam();
    const InfoFile file(c.text);
    std::optional<int> value;
    // When nothing should be thrown, the text compared is "(no error)"; value stays empty whenever
    // key throws.
    EXPECT_EQ(errorOf([&] { value = file.key(c.key); }), c.error.empty() ? "(no error)" : c.error);
    EXPECT_EQ(value, c.value);
}

// Matching ignores case and surrounding blanks, takes the first matching line, needs the whole key
// before the equals sign and skips comments. Trailing text or an empty value is an error, not a
// missing key.
INSTANTIATE_TEST_SUITE_P(ConversionInfo, InfoKey,
    testing::Values(KeyCase{"any_case_and_blanks", "  maxw=40 \n", "MAXW", 40, ""},
        KeyCase{"first_line_wins", "MAXW=1\nMAXW=2\n", "MAXW", 1, ""},
        KeyCase{"longer_key_is_another_key", "MAXWIDTH=9\n", "MAXW", std::nullopt, ""},
        KeyCase{"comment_never_matches", "# MAXW=9\n", "MAXW", std::nullopt, ""},
        KeyCase{"not_a_number", "MAXW=4x\n", "MAXW", std::nullopt, "Entry \"MAXW\" in info file has an invalid value."},
        KeyCase{"empty_value", "MAXH=\n", "MAXH", std::nullopt, "Entry \"MAXH\" in info file has an invalid value."}),
    [](const auto& param) { return std::string(param.param.name); });

// Without a TYPE line, type() gives 0 rather than failing, while requiredKey fails for a key no
// line carries.
TEST(InfoFileRead, required_keys_and_type_default)
{
    const InfoFile empty("# nothing\n");
    EXPECT_EQ(empty.type(), 0);
    EXPECT_EQ(errorOf([&] { empty.requiredKey("NUMICONS"); }), "Entry \"NUMICONS\" not found in info file.");
}

TEST(InfoFileRead, image_lines_are_found_by_their_whole_number)
{
    const InfoFile file(lines({"     10      3        4  (5,6) - (7,9); 1 2", "# 1 comment",
        "1  8  9  ( 10 , 11 ) - (17,19);  3   4", "2 5 6 (0,0) - (4,5)"}));
    const auto one = file.imageLine(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->image, (SheetImage{8, 9, 10, 11, 3, 4}));
    EXPECT_TRUE(one->hasAdjust);
    EXPECT_EQ(file.imageLine(10)->image, (SheetImage{3, 4, 5, 6, 1, 2}));
    const auto two = file.imageLine(2);
    ASSERT_TRUE(two);
    EXPECT_FALSE(two->hasAdjust);
    EXPECT_EQ(two->image, (SheetImage{5, 6, 0, 0, 0, 0}));
    // No line starts with 0, so this gives nothing rather than an error; a non-numeric field on a
    // matching line throws instead.
    EXPECT_FALSE(file.imageLine(0));
    EXPECT_EQ(errorOf([] { InfoFile("3 5 x (0,0)").imageLine(3); }),
        "Entry for image #3 in info file has an invalid value.");
}

TEST(InfoFileRead, transparent_fill_is_recorded_and_read_back)
{
    ConversionInfo ci;
    ci.numIcons = 0;
    // Without transparentFill no TRANSCOL entry is written, and reading gives nothing. With 255
    // the entry follows ADJUST, and 256 is rejected as outside 0 to 255.
    EXPECT_EQ(recordedTransparentColor(InfoFile(writeConversionInfo(ci))), std::nullopt) << "a file of the older kind";
    ci.transparentFill = 255;
    const std::string text = writeConversionInfo(ci);
    EXPECT_NE(text.find("ADJUST=1\r\nTRANSCOL=255\r\n"), std::string::npos) << text;
    EXPECT_EQ(recordedTransparentColor(InfoFile(text)), 255);
    EXPECT_EQ(errorOf([] { recordedTransparentColor(InfoFile("TRANSCOL=256\n")); }),
        "Entry \"TRANSCOL\" in info file has an invalid value.");
}

TEST(SpriteLayoutRead, round_trips_what_was_written)
{
    ConversionInfo ci;
    ci.numIcons = 2;
    ci.maxWidth = 20;
    ci.maxHeight = 21;
    ci.images = {SheetImage{10, 11, 1, 2, 1, 2}, SheetImage{20, 21, 21, 0, 0, 0}};
    int asked = 0;
    // A file with MAXW, MAXH and adjusts on every line is complete, so the callback is never
    // called and the layout equals what was written.
    const SpriteLayout layout = readSpriteLayout(InfoFile(writeConversionInfo(ci)), [&] { return ++asked, true; });
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(layout, (SpriteLayout{20, 21, {*ci.images[0], *ci.images[1]}}));
}

struct OlderCase {
    const char* name;
    std::string text;
    int maxWidth;
    int maxHeight;
};

// The case's name is what a failure and the test list show.
void PrintTo(const OlderCase& c, std::ostream* os)
{
    *os << c.name;
}

class OlderInfo : public testing::TestWithParam<OlderCase> {};

// The question comes once, after every line was read; the cell size grows
// to the lines from where the file turns old.
TEST_P(OlderInfo, asks_once_and_raises_the_cell_size)
{
    const OlderCase& c = GetParam();
    int asked = 0;
    const SpriteLayout layout = readSpriteLayout(InfoFile(c.text), [&] { return ++asked, true; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(layout.maxWidth, c.maxWidth);
    EXPECT_EQ(layout.maxHeight, c.maxHeight);
    // Declining the question stops reading with Cancelled instead of returning a layout.
    EXPECT_THROW(readSpriteLayout(InfoFile(c.text), [] { return false; }), Cancelled);
}

INSTANTIATE_TEST_SUITE_P(ConversionInfo, OlderInfo,
    testing::Values(OlderCase{"no_maxw", lines({"NUMICONS=2", "MAXH=3", "0 5 9 (0,0); 0 0", "1 7 2 (9,0); 0 0"}), 7, 9},
        OlderCase{"line_without_adjust_raises_from_there",
            lines({"NUMICONS=3", "MAXW=4", "MAXH=4", "0 50 50 (0,0); 0 0", "1 6 2 (9,0)", "2 5 8 (19,0); 1 1"}), 6, 8}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SpriteLayoutRead, missing_image_line_and_count)
{
    // With a null callback, a complete file missing the line for image 1, and a file without
    // NUMICONS, both fail with a message.
    EXPECT_EQ(errorOf([] { readSpriteLayout(InfoFile("NUMICONS=2\nMAXW=1\nMAXH=1\n0 1 1 (0,0); 0 0\n"), nullptr); }),
        "Entry for image #1 not found in info file.");
    EXPECT_EQ(errorOf([] { readSpriteLayout(InfoFile("MAXW=1\n"), nullptr); }),
        "Entry \"NUMICONS\" not found in info file.");
}

TEST(FontLayoutRead, missing_lines_are_characters_without_glyphs)
{
    const FontLayout layout = readFontLayout(InfoFile(lines({"TYPE=4", "NUMICONS=3", "MAXW=8", "MAXH=9", "LOCHAR=32",
        "      0       5        7  (0,0) - (4,6); 0 1     32:  ", "#      1 unused",
        "      2       4        6  (14,0) - (17,5); 1 0     34: \""})));
    EXPECT_EQ(layout.numIcons, 3);
    EXPECT_EQ(layout.firstCode, 32);
    ASSERT_EQ(layout.places.size(), 3u);
    EXPECT_TRUE(layout.places[0]);
    EXPECT_FALSE(layout.places[1]);
    EXPECT_EQ(layout.places[2]->left, 14);
    EXPECT_EQ(layout.places[2]->xAdjust, 1);
}

TEST(GfxTypes, names_follow_the_type_numbers)
{
    // gfxTypeFromNumber gives nothing for 7, while gfxTypeInfo throws for a GfxType value 9 made
    // by a cast.
    EXPECT_EQ(gfxTypeFromCliName("alpha-symbols"), GfxType::AlphaSymbols);
    EXPECT_FALSE(gfxTypeFromNumber(7));
    EXPECT_EQ(errorOf([] { gfxTypeInfo(static_cast<GfxType>(9)); }), "Unknown file type.");
}

} // namespace
} // namespace quarvane
