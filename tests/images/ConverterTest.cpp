/*
 * Drives the converter end to end through files in a scratch folder. Graphics files built in
 * memory or taken from the demo set are written out, turned into a BMP or PNG sheet plus an
 * information file by convertGfxToSheet, and rebuilt by convertSheetToGfx. The round-trip test
 * needs the rebuilt bytes to equal the source. A table pins each failure message with "$" replaced
 * by the folder, and stored hashes hold sheet output fixed. Other tests cover the mask file, the
 * frame-range and dimension questions, that a failed conversion leaves files untouched, and the
 * sizing, summary and per-type helpers.
 */
#include "images/Converter.h"

#include "DemoImages.h"
#include "DemoSprites.h"
#include "base/Error.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Picture.h"
#include "images/Png.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace quarvane {

// A graphics type shows as its command-line name in failures and the test list.
void PrintTo(GfxType type, std::ostream* os)
{
    *os << gfxTypeInfo(type).cliName;
}

namespace {

using test::Bytes;
using test::errorOf;
using test::readFile;
using test::writeFile;

// Four frames of different sizes with transparent (0) holes and player
// colours, as a standard file.
Bytes spriteFile(SpriteFormat kind)
{
    IndexedImage sheet(40, 20, 0);
    SpriteLayout layout{9, 8, {}};
    for (int i = 0; i < 4; ++i) {
        // Frame i is (9 - i) × (8 - i) at column 10i, row 2, with adjusts i and 1, so all four fit
        // the 40 × 20 sheet and the 9 × 8 cell. A pixel is 0 when x*y + i is a multiple of 5, else
        // 200 + x + y: frame 0 at (0,0) gives 0, frame 1 at (1,1) gives 202.
        const SheetImage img{9 - i, 8 - i, i * 10, 2, i, 1};
        layout.images.push_back(img);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                sheet.at(img.left + x, img.top + y) = static_cast<std::uint8_t>((x * y + i) % 5 == 0 ? 0 : 200 + x + y);
    }
    return sheetToGfx(sheet, layout, kind, 0);
}

Bytes fontFile()
{
    Font f;
    f.firstCode = 65;
    f.maxWidth = 5;
    f.maxHeight = 6;
    // Four characters from code 65, with the third (code 67) left as an empty glyph. The others
    // alternate width 4 and 5, and pixel k is 0 when k + c is a multiple of 3, else 1 + k % 7.
    for (int c = 0; c < 4; ++c) {
        if (c == 2) {
            f.glyphs.emplace_back();
            continue;
        }
        Glyph g{4 + c % 2, 6, c % 2, 0, {}};
        for (int k = 0; k < g.width * g.height; ++k)
            g.pixels.push_back(static_cast<std::uint8_t>((k + c) % 3 == 0 ? 0 : 1 + (k % 7)));
        f.glyphs.push_back(g);
    }
    return encodeFont(f);
}

Bytes pictureFile(bool cursor)
{
    IndexedImage image(12, 10);
    // Pixel k holds k * 13 cut to a byte, so values wrap: k = 20 gives 260, stored as 4.
    for (std::size_t k = 0; k < image.pixels.size(); ++k)
        image.pixels[k] = static_cast<std::uint8_t>(k * 13);
    return encodeImage(image, cursor, 3, 5);
}

class ConverterRoundTrip : public testing::TestWithParam<GfxType> {
protected:
    static Bytes source(GfxType type)
    {
        // Every type but cursor, image and font is taken as a sprite type, so spriteFormatOf must
        // give a format for each of them.
        switch (type) {
        case GfxType::Cursor: return pictureFile(true);
        case GfxType::Image: return pictureFile(false);
        case GfxType::Font: return fontFile();
        default: return spriteFile(*spriteFormatOf(type));
        }
    }
    // Each test instance builds its own fixture, so each gets its own scratch folder.
    test::ScratchDir dir;
};

// Graphics file → sheet (BMP and PNG) → graphics file gives the bytes back,
// through the information file the first step wrote.
TEST_P(ConverterRoundTrip, sheet_and_info_rebuild_the_same_file)
{
    const GfxType type = GetParam();
    const Bytes original = source(type);
    writeFile(dir.file("in.gfx"), original);
    // Both sheet formats reuse one info path, so each pass overwrites the information file of the
    // pass before.
    for (const char* sheetName : {"sheet.bmp", "sheet.png"}) {
        SCOPED_TRACE(sheetName);
        GfxToSheetRequest to;
        to.type = type;
        to.sourcePath = dir.file("in.gfx");
        to.sheetPath = dir.file(sheetName);
        to.infoPath = dir.file("sheet.txt");
        to.layout = SheetLayout{2, 1, 1, 0, 0, true};
        to.askDimensions = [](int, int) { return true; };
        const GfxToSheetResult made = convertGfxToSheet(to);
        // A cursor or image converts as one picture. The font's empty glyph is still counted, so
        // the font gives 4 like the sprites.
        EXPECT_EQ(made.count, type == GfxType::Cursor || type == GfxType::Image ? 1 : 4);
        const Bytes infoFile = readFile(to.infoPath);
        // The returned infoText must be exactly the text saved to the info file.
        EXPECT_EQ(made.infoText, std::string(infoFile.begin(), infoFile.end()));

        SheetToGfxRequest back;
        back.sheetPath = to.sheetPath;
        back.infoPath = to.infoPath;
        back.outPath = dir.file("out.gfx");
        // Colour 0 marks transparency on the way back, matching the 0 holes the sprite frames were
        // built with.
        back.transparentColor = 0;
        // The request names no type, so the type returned comes from the information file.
        EXPECT_EQ(convertSheetToGfx(back), type);
        EXPECT_EQ(readFile(back.outPath), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Converter, ConverterRoundTrip,
    testing::Values(GfxType::Standard, GfxType::Symbols, GfxType::Cursor, GfxType::Image, GfxType::Font,
        GfxType::AlphaStandard, GfxType::AlphaSymbols),
    [](const auto& param) {
        // Command-line names contain hyphens, which gtest does not allow in parameter names, so
        // they become underscores.
        std::string name = gfxTypeInfo(param.param).cliName;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(Converter, mask_keeps_transparency_when_every_colour_is_used)
{
    test::ScratchDir dir;
    const Bytes original = spriteFile({false, true});
    writeFile(dir.file("in.gfx"), original);
    GfxToSheetRequest to;
    to.sourcePath = dir.file("in.gfx");
    to.sheetPath = dir.file("sheet.bmp");
    to.maskPath = dir.file("mask.bmp");
    to.infoPath = dir.file("sheet.txt");
    to.layout = SheetLayout{4, 0, 0, 7, 7, false};
    convertGfxToSheet(to);

    // With kNoTransparentColor no sheet colour marks transparency on the way back, so only the
    // mask can tell which pixels were holes.
    SheetToGfxRequest back{to.sheetPath, to.infoPath, dir.file("out.gfx"), to.maskPath, cvt::kNoTransparentColor,
        nullptr, 0, 0};
    convertSheetToGfx(back);
    EXPECT_EQ(readFile(back.outPath), original);
}

struct FailureCase {
    const char* name;
    std::string (*run)(test::ScratchDir& dir);   // returns the message
    std::string expected;                        // "$" stands for the scratch folder
};

// The case's name is what a failure and the test list show.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Saves a 20 × 10 grayscale BMP filled with 1 and the given info text. It then converts them back
// with colour 0 as transparent and a question that always agrees, and returns the message.
std::string fromSheet(test::ScratchDir& dir, const std::string& info, const std::string& maskPath = {})
{
    IndexedImage sheet(20, 10, 1);
    SaveBmp(sheet, Palette::grayscale(), dir.file("s.bmp"));
    writeFile(dir.file("s.txt"), test::bytesOf(info));
    return errorOf([&] {
        convertSheetToGfx(SheetToGfxRequest{dir.file("s.bmp"), dir.file("s.txt"), dir.file("o.gfx"), maskPath, 0,
            [] { return true; }, 0, 0});
    });
}

// Writes the source to "in" and converts it with the given type and layout, with no info path set,
// then returns the message.
std::string toSheet(test::ScratchDir& dir, GfxType type, const Bytes& source, SheetLayout layout = {})
{
    writeFile(dir.file("in"), source);
    return errorOf([&] {
        GfxToSheetRequest r;
        r.type = type;
        r.sourcePath = dir.file("in");
        r.sheetPath = dir.file("s.bmp");
        r.layout = layout;
        convertGfxToSheet(r);
    });
}

// A minimal valid information file: one 4 × 4 image at the origin, inside fromSheet's 20 × 10
// sheet.
const std::string kInfo = "TYPE=0\nNUMICONS=1\nMAXW=4\nMAXH=4\n0 4 4 (0,0); 0 0\n";

class ConverterFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ConverterFailure, reports_the_message)
{
    test::ScratchDir dir;
    std::string expected = GetParam().expected;
    // Replaces every "$" in the expected message with the scratch folder's path.
    for (std::size_t at; (at = expected.find('$')) != std::string::npos;)
        expected.replace(at, 1, dir.path().string());
    EXPECT_EQ(GetParam().run(dir), expected);
}

// Limits in the messages follow the input. The image_outside_sheet case fails because 18 + 4 = 22
// passes the sheet's width of 20.
INSTANTIATE_TEST_SUITE_P(Converter, ConverterFailure,
    testing::Values(
        FailureCase{"cursor_read_as_font",
            [](test::ScratchDir& d) { return toSheet(d, GfxType::Font, pictureFile(true)); },
            "Error reading file \"$/in\" : This file is not of type \"Font\"."},
        FailureCase{"image_read_as_cursor",
            [](test::ScratchDir& d) { return toSheet(d, GfxType::Cursor, pictureFile(false)); },
            "Error reading file \"$/in\" : This file is not of type \"Cursor\"."},
        FailureCase{"per_row_above_count",
            [](test::ScratchDir& d) {
                // Four frames allow at most 4 per row, so 5 is refused with that range in the
                // message.
                return toSheet(d, GfxType::Standard, spriteFile({false, true}), SheetLayout{5, 1, 1, 0, 0, true});
            },
            "# of icons per row must be a value from 1 - 4."},
        FailureCase{"negative_spacing",
            [](test::ScratchDir& d) {
                return toSheet(d, GfxType::Symbols, spriteFile({false, false}), SheetLayout{1, 0, -1, 0, 0, true});
            },
            "Y Spacing must not be negative"},
        FailureCase{"own_fill_out_of_range",
            [](test::ScratchDir& d) {
                return toSheet(d, GfxType::Standard, spriteFile({false, true}), SheetLayout{1, 0, 0, 0, 300, true});
            },
            "Transparent color must be a value from 0 - 255"},
        FailureCase{"missing_source",
            [](test::ScratchDir& d) {
                return errorOf([&] {
                    GfxToSheetRequest r;
                    r.sourcePath = d.file("none");
                    convertGfxToSheet(r);
                });
            },
            "Error reading file \"$/none\" : No such file or directory"},
        FailureCase{"unknown_type", [](test::ScratchDir& d) { return fromSheet(d, "TYPE=9\n"); }, "Unknown file type."},
        FailureCase{"type_not_a_number", [](test::ScratchDir& d) { return fromSheet(d, "TYPE=x\n"); },
            "Error converting : Entry \"TYPE\" in info file has an invalid value."},
        FailureCase{"image_line_missing", [](test::ScratchDir& d) { return fromSheet(d, "NUMICONS=2\nMAXW=1\nMAXH=1\n0 1 1 (0,0); 0 0\n"); },
            "Error converting : Entry for image #1 not found in info file."},
        FailureCase{"image_outside_sheet",
            [](test::ScratchDir& d) { return fromSheet(d, "NUMICONS=1\nMAXW=4\nMAXH=4\n0 4 4 (18,0); 0 0\n"); },
            "Error converting : Image #0 (4 x 4 at 18,0) lies outside the 20 x 10 BMP."},
        FailureCase{"info_missing",
            [](test::ScratchDir& d) {
                return errorOf([&] { convertSheetToGfx(SheetToGfxRequest{d.file("s.bmp"), d.file("none.txt"), d.file("o"), {}, 0, nullptr, 0, 0}); });
            },
            "Error reading info file \"$/none.txt\" : No such file or directory"},
        FailureCase{"sheet_missing",
            [](test::ScratchDir& d) {
                writeFile(d.file("s.txt"), test::bytesOf(kInfo));
                return errorOf([&] { convertSheetToGfx(SheetToGfxRequest{d.file("none.bmp"), d.file("s.txt"), d.file("o"), {}, 0, nullptr, 0, 0}); });
            },
            "Error opening file \"$/none.bmp\" : No such file or directory"},
        FailureCase{"mask_of_other_width",
            [](test::ScratchDir& d) {
                // A mask one column wider than the 20-wide sheet; the next case differs only in
                // height.
                saveMonoBmp(IndexedImage(21, 10, 1), d.file("m.bmp"));
                return fromSheet(d, kInfo, d.file("m.bmp"));
            },
            "Error converting : Maskfile has a different width."},
        FailureCase{"mask_of_other_height",
            [](test::ScratchDir& d) {
                saveMonoBmp(IndexedImage(20, 9, 1), d.file("m.bmp"));
                return fromSheet(d, kInfo, d.file("m.bmp"));
            },
            "Error converting : Maskfile has a different height."},
        FailureCase{"mask_of_256_colours",
            [](test::ScratchDir& d) {
                // A grayscale BMP of the right size is still refused, because a mask must have 2
                // colours.
                SaveBmp(IndexedImage(20, 10, 1), Palette::grayscale(), d.file("m.bmp"));
                return fromSheet(d, kInfo, d.file("m.bmp"));
            },
            "Error converting : Maskfile must be a 2 color BMP."},
        FailureCase{"mask_not_bmp",
            [](test::ScratchDir& d) {
                writeFile(d.file("m.bmp"), Bytes(100, 'x'));
                return fromSheet(d, kInfo, d.file("m.bmp"));
            },
            "Error converting : Maskfile is not a Windows BMP file."},
        FailureCase{"sheet_not_bmp",
            [](test::ScratchDir& d) {
                // This call only creates s.txt and a valid s.bmp; the sheet is then replaced with
                // 100 bytes that are not a BMP.
                fromSheet(d, kInfo);
                writeFile(d.file("s.bmp"), Bytes(100, 'x'));
                return errorOf([&] { convertSheetToGfx(SheetToGfxRequest{d.file("s.bmp"), d.file("s.txt"), d.file("o"), {}, 0, nullptr, 0, 0}); });
            },
            "Error converting : This is not a Windows BMP file."}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Converter, debug_range_draws_only_the_frames_asked_for)
{
    test::ScratchDir dir;
    const Bytes gfx = spriteFile({false, true});
    writeFile(dir.file("in.gfx"), gfx);
    GfxToSheetRequest r;
    r.sourcePath = dir.file("in.gfx");
    r.sheetPath = dir.file("s.bmp");
    r.layout = SheetLayout{4, 0, 0, 7, 7, true};
    int askedWith = -1;
    // The callback records the frame count it is offered and asks for a range covering only frame
    // 1.
    r.askRange = [&](int count) { return askedWith = count, std::optional<FrameRange>(FrameRange{1, 1}); };
    const GfxToSheetResult made = convertGfxToSheet(r);
    EXPECT_EQ(askedWith, 4);
    EXPECT_EQ(made.info.images.size(), 4u);   // the information file still lists every frame

    // The expected sheet draws every frame; the written one must match it only inside frame 1's
    // cell.
    GfxSheet expected = gfxToSheet(SpriteFile(gfx, {false, true}), r.layout, false);
    const IndexedImage drawn = readPicture(r.sheetPath).image;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            // With 4 per row, no spacing and 9-wide cells, frame 1's cell spans columns 9 to 17.
            // Every other pixel keeps the value 7 given in the layout.
            const bool inFrame1 = x >= 9 && x < 18;
            ASSERT_EQ(drawn.at(x, y), inFrame1 ? expected.pixels.at(x, y) : 7) << x << "," << y;
        }
}

TEST(Converter, frames_past_the_sheet_edge_are_cut_and_the_mask_matches)
{
    // One 4 × 2 frame adjusted 3 to the right in a 4-wide cell, and one at
    // its cell's corner: the first one's last three columns fall off.
    const Bytes gfx = {2, 0, 4, 0, 2, 0, 3, 0, 4, 2, 22, 0, 0, 0, 0, 0, 4, 2, 30, 0, 0, 0, 4, 0, 6, 0, 0x44, 7, 0x44,
        8, 4, 0, 7, 0, 0x81, 0x43, 9, 0x44, 5};
    test::ScratchDir dir;
    writeFile(dir.file("in.gfx"), gfx);
    // One per row with no spacing stacks the two cells, giving the 4 × 4 sheet whose 16 values are
    // checked below.
    const SheetLayout layout{1, 0, 0, 1, 2, true};
    const SpriteLayout placed = GfxToBmp(dir.file("in.gfx"), dir.file("s.bmp"), dir.file("m.bmp"), {false, true}, layout,
        Palette::grayscale());
    EXPECT_EQ(placed.images.size(), 2u);
    const GfxSheet expected = gfxToSheet(SpriteFile(gfx, {false, true}), layout, true);
    // The file GfxToBmp wrote must equal the in-memory sheet gfxToSheet draws with the same
    // layout.
    EXPECT_EQ(readPicture(dir.file("s.bmp")).image, expected.pixels);
    EXPECT_EQ(expected.pixels.pixels, (Bytes{1, 1, 1, 7, 1, 1, 1, 8, 2, 9, 9, 9, 5, 5, 5, 5}));
    const IndexedImage mask = readMonoBmp(dir.file("m.bmp"));
    EXPECT_EQ(mask.pixels, (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1}));
}

// FNV-1a over a file's bytes: the sheets below are pinned by these values
// as the converter wrote them before its writing paths were merged. A PNG
// file is pinned by what it holds (size, palette, transparent index,
// indices), which does not hang on how the compressor packs its rows.
std::uint64_t hashOf(const Bytes& bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    return h;
}

std::uint64_t sheetHash(const std::string& path)
{
    // BMP sheets and masks are hashed byte for byte.
    const Bytes bytes = readFile(path);
    if (!isPng(bytes))
        return hashOf(bytes);
    const PngPicture picture = decodePng(bytes);
    Bytes content;
    // Width and height go in as four bytes each, lowest first, so a width of 12 adds 12, 0, 0, 0.
    for (const int side : {picture.image.width, picture.image.height})
        for (int shift = 0; shift < 32; shift += 8)
            content.push_back(static_cast<std::uint8_t>(side >> shift));
    for (const auto& colour : picture.palette.colors)
        content.insert(content.end(), {colour.r, colour.g, colour.b});
    // A presence byte comes before the index, so having no transparent index and having index 0
    // hash differently.
    content.push_back(picture.transparentIndex ? 1 : 0);
    content.push_back(picture.transparentIndex.value_or(0));
    content.insert(content.end(), picture.image.pixels.begin(), picture.image.pixels.end());
    return hashOf(content);
}

TEST(Converter, good_conversions_write_the_same_bytes_as_before)
{
    // One pinned conversion: source, sheet and optional mask names, layout, and expected hashes,
    // with maskHash 0 when there is no mask.
    struct Case {
        const char* name;
        GfxType type;
        Bytes (*source)();
        const char* sheet;
        const char* mask;   // nullptr: none
        SheetLayout layout;
        std::uint64_t sheetHash;
        std::uint64_t maskHash;
    };
    // Shared by both footman cases, so BMP and PNG output are pinned for the same layout.
    const SheetLayout spaced{3, 2, 1, 5, 9, true, 2};
    const Case cases[] = {
        {"footman_bmp", GfxType::Standard, demo::demoFootman, "s.bmp", "m.bmp", spaced, 4389742035267615219u,
            332786672223404970u},
        {"footman_png", GfxType::Standard, demo::demoFootman, "s.png", "m.png", spaced, 13148542392478651403u,
            1007430988771795257u},
        {"alpha_footman_png", GfxType::AlphaStandard, demo::demoAlphaFootman, "s.png", nullptr,
            SheetLayout{7, 0, 0, 255, 255, false, 0}, 3955035028571181581u, 0},
        {"icons_bmp", GfxType::Symbols, demo::demoIcons, "s.bmp", nullptr, SheetLayout{4, 1, 3, 17, 17, true, 5},
            949450673933151163u, 0},
        {"font_bmp", GfxType::Font, demo::demoFont, "s.bmp", nullptr, SheetLayout{16, 1, 2, 3, 4, true, 0},
            14184816694447627011u, 0},
        {"font_bmp_padded", GfxType::Font, demo::demoFont, "s.bmp", nullptr, SheetLayout{5, 0, 1, 6, 6, true, 0},
            1677294685942228189u, 0},
        {"font_png", GfxType::Font, demo::demoFont, "s.png", nullptr, SheetLayout{10, 0, 0, 0, 0, false, 0},
            10847403367122621674u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir;
        writeFile(dir.file("in"), c.source());
        GfxToSheetRequest r;
        r.type = c.type;
        r.sourcePath = dir.file("in");
        r.sheetPath = dir.file(c.sheet);
        // Cases without a mask leave the mask path empty.
        r.maskPath = c.mask ? dir.file(c.mask) : std::string();
        // Every case uses the demo palette, so the pinned hashes depend on it as well as on the
        // source.
        r.palette = Palette::fromArchive(demo::demoPalette());
        r.layout = c.layout;
        convertGfxToSheet(r);
        EXPECT_EQ(sheetHash(r.sheetPath), c.sheetHash);
        if (c.mask) {
            EXPECT_EQ(sheetHash(r.maskPath), c.maskHash);
        }
    }
}

// A sprite file whose second frame's data lies outside the file: the
// conversion fails after the first frame is drawn, and every file it would
// have written stays as it was.
TEST(Converter, failed_conversion_leaves_existing_files_as_they_were)
{
    test::ScratchDir dir;
    Bytes gfx = spriteFile({false, true});
    // The second frame's table entry starts one entry past the header. Three bytes 4 into it are
    // set to 0xF0, which the test relies on to put that frame's data out of the file.
    const std::size_t secondOffset = sprite::kHeaderSize + sprite::kFrameEntrySize + 4;
    gfx[secondOffset] = gfx[secondOffset + 1] = gfx[secondOffset + 2] = 0xF0;
    writeFile(dir.file("in.gfx"), gfx);
    // Each pass first puts old contents at the sheet and mask paths, so the test can check they
    // survive the failure.
    for (const char* sheet : {"old.bmp", "old.png"}) {
        SCOPED_TRACE(sheet);
        const Bytes oldSheet = test::bytesOf("an older sheet, longer than nothing");
        const Bytes oldMask = test::bytesOf("an older mask");
        writeFile(dir.file(sheet), oldSheet);
        writeFile(dir.file("old_mask.bmp"), oldMask);
        GfxToSheetRequest r;
        r.sourcePath = dir.file("in.gfx");
        r.sheetPath = dir.file(sheet);
        r.maskPath = dir.file("old_mask.bmp");
        r.infoPath = dir.file("old.txt");
        const std::string message = errorOf([&] { convertGfxToSheet(r); });
        EXPECT_TRUE(startsWith(message, "Error converting : Frame #1")) << message;
        EXPECT_EQ(readFile(r.sheetPath), oldSheet);
        EXPECT_EQ(readFile(r.maskPath), oldMask);
        EXPECT_FALSE(std::filesystem::exists(r.infoPath));
        // Only in.gfx, the old sheet and the old mask may remain: 3 entries.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);   // no temporary file left
        // Removing this pass's sheet keeps the count at 3 for the next pass, which uses the other
        // sheet name.
        std::filesystem::remove(r.sheetPath);
    }
}

TEST(Converter, older_info_declined_writes_nothing)
{
    test::ScratchDir dir;
    SaveBmp(IndexedImage(8, 8, 1), Palette::grayscale(), dir.file("s.bmp"));
    // The info has no MAXW, MAXH or adjusts, so it reads as an older file and the question comes.
    // Answering no cancels before any output file exists.
    writeFile(dir.file("s.txt"), test::bytesOf("NUMICONS=1\n0 4 4 (0,0)\n"));
    int asked = 0;
    EXPECT_THROW(convertSheetToGfx(SheetToGfxRequest{dir.file("s.bmp"), dir.file("s.txt"), dir.file("o.gfx"), {}, 0,
                     [&] { return ++asked, false; }, 0, 0}),
        Cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.gfx")));
}

TEST(Converter, implausible_picture_asks_the_dimension_question)
{
    test::ScratchDir dir;
    writeFile(dir.file("in"), encodeImage(IndexedImage(4, 9, 1), false));
    GfxToSheetRequest r;
    r.type = GfxType::Image;
    r.sourcePath = dir.file("in");
    r.sheetPath = dir.file("s.bmp");
    std::pair<int, int> asked;
    // The callback records the size it is shown and declines, which cancels the conversion.
    r.askDimensions = [&](int w, int h) { return asked = {w, h}, false; };
    EXPECT_THROW(convertGfxToSheet(r), Cancelled);
    EXPECT_EQ(asked, (std::pair{4, 9}));
}

TEST(Converter, sheet_size_summary_and_settings_checks)
{
    const GfxFileSummary ten{GfxType::Standard, 10, 32, 24, 0, 0, 0};
    // With 4 per row and spacing 1, the width is 4 × (32 + 1) = 132. Ten images need 3 rows, so
    // the height is 3 × (24 + 1) = 75.
    const auto size = sheetDimensions(ten, 4, 1, 1);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 132);
    EXPECT_EQ(size->height, 75);
    // Per row must be given and lie from 1 to the image count, here 10; a negative spacing also
    // gives no size.
    for (const std::optional<int> perRow : {std::optional<int>(0), std::optional<int>(11), std::optional<int>()})
        EXPECT_FALSE(sheetDimensions(ten, perRow, 1, 1));
    EXPECT_FALSE(sheetDimensions(ten, 4, -1, 1));
    // An image needs none of the layout values, and its sheet is the picture's own size.
    const auto image = sheetDimensions({GfxType::Image, 1, 640, 480, 0, 0, 0}, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 480);
    EXPECT_EQ(summaryText(ten), "Standard: 10 images (max width = 32, max height = 24).");
    EXPECT_EQ(summaryText({GfxType::Cursor, 1, 16, 17, 0, 3, 5}), "Cursor: width = 16, height = 17, hotspot at (3,5).");
    EXPECT_EQ(summaryText({GfxType::Font, 96, 8, 9, 32, 0, 0}), "Font: 96 characters (max width = 8, max height = 9).");
    EXPECT_EQ(summaryText({GfxType::Image, 1, 640, 480, 0, 0, 0}), "Image: width = 640, height = 480.");
    // The check reports both a message carrying the allowed range and which setting failed.
    EXPECT_EQ(checkSheetSettings(10, SheetLayout{0, 1, 1, 0, 0, true}, false)->message,
        "# of icons per row must be a value from 1 - 10.");
    EXPECT_EQ(checkSheetSettings(10, SheetLayout{11, 1, 1, 0, 0, true}, false)->setting, SheetSetting::PerRow);
}

TEST(Converter, what_each_type_takes)
{
    // A font takes no palette while a cursor does. AlphaStandard takes both a transparent fill and
    // a mask, AlphaSymbols takes no fill, and Symbols takes no mask.
    EXPECT_FALSE(takesPalette(GfxType::Font));
    EXPECT_TRUE(takesPalette(GfxType::Cursor));
    EXPECT_FALSE(takesTransparentFill(GfxType::AlphaSymbols));
    EXPECT_TRUE(takesTransparentFill(GfxType::AlphaStandard));
    EXPECT_TRUE(takesMask(GfxType::AlphaStandard));
    EXPECT_FALSE(takesMask(GfxType::Symbols));
}

} // namespace
} // namespace quarvane
