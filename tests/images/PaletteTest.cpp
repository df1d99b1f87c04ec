/*
 * Tests palette handling across formats and uses. It covers scaling between archive values (0..63)
 * and display values (multiply or divide by 4). It covers JASC text and RIFF export of raw
 * palettes, conversion between files with their messages, and reading raw, JASC and BMP palettes.
 * The remaining cases are comparison at archive precision, moving colours to a player's ramp,
 * choosing an entry's palette, and the palette chart picture.
 */
#include "images/Palette.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane {
namespace {

using test::Bytes;
using test::errorOf;
using test::readFile;
using test::writeFile;

std::string textOf(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

TEST(PaletteScales, ArchiveToDisplayMultipliesAndBackDivides)
{
    // Five bytes fill colour 0 completely and only red and green of colour 1. Colour 0 becomes 63
    // × 4, 0, 31 × 4 = 252, 0, 124, and colour 1's blue keeps its grayscale value 1.
    const Palette p = Palette::fromArchive(Bytes{63, 0, 31, 1, 2});
    EXPECT_EQ(p.colors[0], (Rgb{252, 0, 124}));
    EXPECT_EQ(p.colors[1], (Rgb{4, 8, 1})) << "a part triple replaces only its components";
    EXPECT_EQ(p.colors[2], (Rgb{2, 2, 2})) << "the rest stays grayscale";
    EXPECT_EQ(p.colors[255], (Rgb{255, 255, 255}));

    Palette display;
    display.colors[0] = {255, 128, 3};
    // Division truncates: 255 / 4 = 63, 128 / 4 = 32, and 3 / 4 = 0.
    const auto raw = display.toArchive();
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 3), (Bytes{63, 32, 0}));
}

TEST(PaletteFiles, JascAndRiffFromRawPalettes)
{
    Bytes full(768);
    // Bytes repeat 0..63, so colour 1 is 3, 4, 5 and displays as 12, 16, 20.
    for (std::size_t k = 0; k < full.size(); ++k)
        full[k] = static_cast<std::uint8_t>(k % 64);

    const auto jasc = splitLines(rawPaletteToJascText(full));
    ASSERT_EQ(jasc.size(), 259u);
    EXPECT_EQ(jasc[2], "256");
    EXPECT_EQ(jasc[4], "12 16 20");
    EXPECT_EQ(rawPaletteToJascText(Bytes{0x3F, 0x00, 0x1F}), "JASC-PAL\r\n0100\r\n1\r\n252 0 124\r\n");
    // An empty palette is allowed and yields a count of 0.
    EXPECT_EQ(rawPaletteToJascText(Bytes{}), "JASC-PAL\r\n0100\r\n0\r\n");

    const Bytes riff = rawPaletteToRiffBytes(full);
    // 1048 = 24 header bytes + 256 entries × 4. The RIFF size field excludes its first 8 bytes
    // (1040), and the data chunk holds 4 + 1024 bytes.
    ASSERT_EQ(riff.size(), 1048u);
    ByteReader in(riff);
    EXPECT_EQ(textOf(Bytes(riff.begin(), riff.begin() + 4)), "RIFF");
    in.skip(4);
    EXPECT_EQ(in.u32le(), 4u * 256 + 16);
    EXPECT_EQ(textOf(Bytes(riff.begin() + 8, riff.begin() + 16)), "PAL data");
    in.skip(8);
    EXPECT_EQ(in.u32le(), 4u * 256 + 4);
    EXPECT_EQ(in.u16le(), 0x0300);
    EXPECT_EQ(in.u16le(), 256);
    // Each entry is red, green, blue followed by a 0 byte; colour 1 starts at byte 28.
    EXPECT_EQ(Bytes(riff.begin() + 24 + 4, riff.begin() + 32), (Bytes{12, 16, 20, 0}));

    // Sizes that are not a multiple of 3 are refused by both exports, with the same message.
    for (const std::size_t bad : {767u, 1u, 4u}) {
        EXPECT_EQ(errorOf([&] { rawPaletteToJascText(Bytes(bad)); }), pal::kNotMultipleOf3) << bad;
        EXPECT_EQ(errorOf([&] { rawPaletteToRiffBytes(Bytes(bad)); }), pal::kNotMultipleOf3) << bad;
    }
}

TEST(PaletteFiles, ConversionsByFileNameAndTheirMessages)
{
    test::ScratchDir dir;
    writeFile(dir.file("p.rgb"), Bytes{0x3F, 0x00, 0x1F});
    RawPaletteToJasc(dir.file("p.rgb"), dir.file("p.pal"));
    EXPECT_EQ(textOf(readFile(dir.file("p.pal"))), "JASC-PAL\r\n0100\r\n1\r\n252 0 124\r\n");
    RawPaletteToRiff(dir.file("p.rgb"), dir.file("r.pal"));
    // One colour gives 24 header bytes + one 4-byte entry = 28.
    EXPECT_EQ(readFile(dir.file("r.pal")).size(), 28u);

    writeFile(dir.file("bad.rgb"), Bytes(767));
    EXPECT_EQ(errorOf([&] { RawPaletteToJasc(dir.file("bad.rgb"), dir.file("bad.pal")); }), pal::kNotMultipleOf3);
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.pal"))) << "no output is left behind";
    EXPECT_EQ(errorOf([&] { RawPaletteToRiff(dir.file("none.rgb"), dir.file("x.pal")); }),
        "Error opening input file \"" + dir.file("none.rgb") + "\" : No such file or directory");
    // Only the fixed 26-character prefix is compared, since the rest comes from the system's error
    // text.
    EXPECT_EQ(errorOf([&] { RawPaletteToJasc(dir.file("p.rgb"), dir.file("no/such/x.pal")); }).substr(0, 26),
        "Error opening output file ");
}

TEST(PaletteFiles, RawPaletteFileReadsItsFirst768BytesOverGrayscale)
{
    test::ScratchDir dir;
    Bytes large(2000, 0x3F);
    // Colour 0 becomes 1 × 4, 63 × 4, 63 × 4; colour 255 comes from bytes 765 to 767, and the
    // remaining bytes are not read as colours.
    large[0] = 1;
    writeFile(dir.file("large.raw"), large);
    const Palette p = readRawPaletteFile(dir.file("large.raw"));
    EXPECT_EQ(p.colors[0], (Rgb{4, 252, 252}));
    EXPECT_EQ(p.colors[255], (Rgb{252, 252, 252})) << "bytes past 768 are not colours";

    writeFile(dir.file("short.rgb"), Bytes{0x3F, 0x00, 0x1F});
    const Palette shortFile = readRawPaletteFile(dir.file("short.rgb"));
    EXPECT_EQ(shortFile.colors[0], (Rgb{252, 0, 124}));
    EXPECT_EQ(shortFile.colors[1], (Rgb{1, 1, 1})) << "the rest stays grayscale";

    EXPECT_NE(errorOf([&] { readRawPaletteFile(dir.file("none.rgb")); }).find("No such file or directory"),
        std::string::npos);
}

TEST(PaletteCompare, SameArchiveColoursIgnoreTheLowTwoBits)
{
    const Palette gray = Palette::grayscale();
    Palette rounded = gray;
    // All four values fall into archive step 2 once the two low bits are dropped.
    rounded.colors[10] = Rgb{11, 9, 8};   // 10 >> 2 == 11 >> 2 == 9 >> 2 == 8 >> 2
    EXPECT_TRUE(sameArchiveColors(gray, rounded));
    // Changing any single channel to a value in a different archive step (12 → 3, 7 → 1) breaks
    // the match.
    for (const Rgb other : {Rgb{12, 10, 10}, Rgb{10, 12, 10}, Rgb{10, 10, 7}}) {
        Palette changed = gray;
        changed.colors[10] = other;
        EXPECT_FALSE(sameArchiveColors(gray, changed)) << int(other.r) << " " << int(other.g) << " " << int(other.b);
    }
}

TEST(PaletteFiles, BmpColourTableToRawPalette)
{
    test::ScratchDir dir;
    Palette p = Palette::grayscale();
    // Display values 3, 128, 255 become archive bytes 0, 32, 63 once divided by 4.
    p.colors[0] = {3, 128, 255};   // stored blue 255, green 128, red 3
    SaveBmp(IndexedImage(2, 2), p, dir.file("p.bmp"));
    BmpToRawPalette(dir.file("p.bmp"), dir.file("p.rgb"));
    const Bytes raw = readFile(dir.file("p.rgb"));
    // The raw palette is 768 bytes (256 colours) here, even though the test sets only colour 0.
    ASSERT_EQ(raw.size(), 768u);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 3), (Bytes{0x00, 0x20, 0x3F}));

    Bytes notBmp = readFile(dir.file("p.bmp"));
    // Replacing the leading 'B' breaks the "BM" signature.
    notBmp[0] = 'X';
    writeFile(dir.file("x.bmp"), notBmp);
    Bytes rgb = readFile(dir.file("p.bmp"));
    // Offset 28 holds the bits per pixel, so the file now claims 24 bits.
    rgb[28] = 24;
    writeFile(dir.file("24.bmp"), rgb);
    EXPECT_EQ(errorOf([&] { BmpToRawPalette(dir.file("x.bmp"), dir.file("o.rgb")); }),
        "Error converting BMP : This is not a Windows BMP file.");
    EXPECT_EQ(errorOf([&] { BmpToRawPalette(dir.file("24.bmp"), dir.file("o.rgb")); }),
        "Error converting BMP : Only 256 color BMPs supported.");
}

TEST(PaletteFiles, JascFilesReadBack)
{
    Bytes raw;
    for (int k = 0; k < 30; ++k)
        raw.push_back(static_cast<std::uint8_t>((k * 7) % 64));
    // Ten colours survive a trip through JASC text and equal the same bytes read straight from the
    // archive.
    const Palette p = parseJascPalette(rawPaletteToJascText(raw));
    EXPECT_EQ(p, Palette::fromArchive(raw));

    const auto shared = test::sharedDataDir();
    // The sample folder is optional; without it only the parsing above is checked.
    if (!shared)
        GTEST_SKIP() << "the third-party sample folder ../shared/data is absent";
    const auto read = [&](const char* name) {
        const Bytes bytes = readFile((*shared / "pal" / name).string());
        return parseJascPalette(textOf(bytes));
    };
    const Palette simple = read("jasc_lf_8colours_no-final-newline_simple.pal");
    EXPECT_EQ(simple.colors[1], (Rgb{0, 0, 255}));
    EXPECT_EQ(simple.colors[7], (Rgb{255, 255, 255}));
    EXPECT_EQ(simple.colors[8], (Rgb{8, 8, 8})) << "colours the file does not list stay grayscale";
    const Palette expected = read("jasc_lf_8colours_expected-simple.pal");
    EXPECT_EQ(expected.colors[1], (Rgb{119, 119, 119}));
    EXPECT_EQ(read("jasc_lf_0colours_no-final-newline_empty.pal"), Palette::grayscale());

    EXPECT_EQ(errorOf([] { parseJascPalette("JASC-PAL\n0100\n2\n1 2 3\n"); }), "The JASC palette ends before line 5");
    EXPECT_EQ(errorOf([] { parseJascPalette("JASC-PAL\n0100\n1\n1 2 300\n"); }),
        "Line 4 of the JASC palette is not three numbers from 0 to 255");
}

TEST(PlayerColours, TheRampMovesToThePlayersRamp)
{
    struct Case {
        int index, player, expected;
    };
    // 210 is the third of 208..211 and lands on the third colour of player 1's ramp, 214. Player 0
    // keeps 208, and 207, 212 and 0 lie outside the ramp and stay.
    const Case cases[] = {
        {210, 1, 214}, {210, 7, 14}, {208, 0, 208}, {211, 6, 235}, {207, 3, 207}, {212, 3, 212}, {0, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playerColor(static_cast<std::uint8_t>(c.index), c.player), c.expected)
            << c.index << " for player " << c.player;
}

TEST(PaletteChoice, LinkAskAndCancel)
{
    TWarEntry picture;
    picture.kind = EntryType::Img;
    picture.paletteEntry = 4;
    TWarEntry unlinked = picture;
    unlinked.paletteEntry = -1;
    TWarEntry sound = picture;
    sound.kind = EntryType::Wav;

    std::vector<std::optional<int>> presets;
    const PaletteQuestion answer7 = [&](std::optional<int> preset) {
        presets.push_back(preset);
        return std::optional<int>(7);
    };
    const PaletteQuestion cancel = [](std::optional<int>) { return std::optional<int>(); };

    struct Case {
        const char* name;
        // The entry is held by reference and the question by pointer, so nullptr can stand for no
        // question; an empty PaletteQuestion is passed then.
        const TWarEntry& entry;
        bool askAlways;
        const PaletteQuestion* ask;
        int expected;
        std::vector<std::optional<int>> presets;
    };
    // The rules shown: a linked picture uses its link without asking unless askAlways is set, and
    // then the link is offered as the preset. Unlinked entries and other kinds ask with no preset.
    // With no question, the link is used, or -1 when there is none.
    const Case cases[] = {
        {"link_taken_without_asking", picture, false, &answer7, 4, {}},
        {"ask_always_presets_the_link", picture, true, &answer7, 7, {4}},
        {"no_link_asks_without_preset", unlinked, false, &answer7, 7, {std::nullopt}},
        {"other_kinds_ignore_the_link", sound, false, &answer7, 7, {std::nullopt}},
        {"no_question_takes_the_link", picture, true, nullptr, 4, {}},
        {"no_question_no_link_is_grayscale", unlinked, false, nullptr, -1, {}},
    };
    for (const Case& c : cases) {
        presets.clear();
        EXPECT_EQ(choosePaletteIndex(c.entry, c.askAlways, c.ask ? *c.ask : PaletteQuestion()), c.expected) << c.name;
        EXPECT_EQ(presets, c.presets) << c.name;
    }
    // An empty answer from the question means cancel.
    EXPECT_THROW(choosePaletteIndex(unlinked, false, cancel), Cancelled);
}

TEST(PaletteChoice, ChosenEntryOrGrayscale)
{
    test::ScratchDir dir;
    Bytes red(768, 0);
    red[0] = 63;
    writeFile(dir.file("a.war"), test::buildArchive({test::compressedEntry(red), test::storedEntry(Bytes{1, 2, 3})}));
    WarArchive archive;
    archive.open(dir.file("a.war"));
    const TWarEntry& entry = archive.entries()[1];
    // -1 and entries past the two that exist (2, 99) fall back to grayscale.
    for (const int answer : {-1, 2, 99})
        EXPECT_EQ(choosePalette(archive, entry, false, [&](std::optional<int>) { return answer; }), Palette::grayscale())
            << answer;
    // Entry 0's first byte, 63, gives red 252, with green and blue 0.
    EXPECT_EQ(choosePalette(archive, entry, false, [](std::optional<int>) { return 0; }).colors[0], (Rgb{252, 0, 0}));
    // Entry 1 holds only bytes 1, 2, 3, so just colour 0 changes, to 4, 8, 12.
    EXPECT_EQ(choosePalette(archive, entry, false, [](std::optional<int>) { return 1; }).colors[0], (Rgb{4, 8, 12}))
        << "a short entry replaces the start of grayscale";
}

TEST(PaletteChart, SixteenBySixteenTilesDrawnTwice)
{
    const IndexedImage chart = paletteChart();
    // Sixteen 6-pixel tiles give 96 across; the same grid is drawn a second time below, making 192
    // high.
    ASSERT_EQ(chart.width, 96);
    ASSERT_EQ(chart.height, 192);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ(chart.at(x, y), chart.at(x, y + 96));
    EXPECT_EQ(chart.at(0, 0), 255);
    // Colour 35 (row 2, column 3) has its tile at x 18..23 and y 12..17; (19,13) lies just inside
    // its grid lines.
    EXPECT_EQ(chart.at(6 * 3 + 1, 6 * 2 + 1), 2 * 16 + 3);
    EXPECT_EQ(chart.at(6 * 3, 6 * 2 + 3), 255) << "the tile's first column is a grid line";
    EXPECT_EQ(chart.at(6 * 3 + 3, 6 * 2), 255) << "the tile's first row is a grid line";
    for (int y = 90; y < 96; ++y)
        for (int x = 90; x < 96; ++x)
            EXPECT_EQ(chart.at(x, y), 255) << "colour 255's tile shows no grid of its own";

    test::ScratchDir dir;
    Bytes raw(768);
    // Byte 3 × 33 + 1 is the green of colour 33, so it displays as 252.
    raw[3 * 33 + 1] = 63;
    writeFile(dir.file("c.rgb"), raw);
    writePaletteChart(dir.file("c.rgb"), dir.file("c.bmp"));
    Palette written;
    EXPECT_EQ(LoadBmp(dir.file("c.bmp"), 96, 192, &written), chart);
    EXPECT_EQ(written.colors[33], (Rgb{0, 252, 0}));
}

} // namespace
} // namespace quarvane
