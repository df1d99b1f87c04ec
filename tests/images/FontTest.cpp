/*
 * Tests the font code end to end. This covers the per-row glyph coding and the FONT file layout
 * with its error messages. It checks that truncated and bit-flipped files give either a font or an
 * Error. It covers the round trip through BMP and PNG sheets, fonts shown as graphics frames, and
 * the contents of the demo font. sampleFont builds a font with regular gaps, which several tests
 * encode and then compare after decoding.
 */
#include "images/Font.h"

#include "DemoImages.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "images/Bmp.h"
#include "images/Sprite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quarvane {
namespace {

using test::Bytes;
using test::errorOf;
using test::readFile;
using test::writeFile;

TEST(GlyphCode, WorkedRowsBothWays)
{
    // Forty-one pixels of 0 with a final 1, so the code has to cross a long stretch of zeros
    // before reaching a colour.
    Bytes forty(41, 0);
    forty[40] = 1;
    struct Case {
        const char* name;
        Bytes pixels;
        Bytes code;
        Bytes decoded;   // with fill 0xEE for skipped pixels
    };
    // The cases show pixel 0 and values above 7 coming back as the fill, while the 32nd pixel of
    // the long row comes back as an explicit colour 0.
    const Case cases[] = {
        {"skip_colour_then_trailing_skip", {0, 2, 0}, {0x0A, 0x08}, {0xEE, 2, 0xEE}},
        {"thirty_second_transparent_pixel_is_colour_0", forty, {0xF8, 0x41},
            [] {
                Bytes d(41, 0xEE);
                d[31] = 0;
                d[40] = 1;
                return d;
            }()},
        {"values_above_7_are_transparent", {9, 3, 200}, {0x0B, 0x08}, {0xEE, 3, 0xEE}},
        {"no_trailing_byte_after_a_colour", {1, 7}, {0x01, 0x07}, {1, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeGlyph(c.pixels), c.code);
        Bytes out(c.pixels.size());
        // The return value must equal the code length, so the decoder consumes exactly the bytes
        // the encoder wrote. The out buffer is sized to the row so nothing is written past it.
        EXPECT_EQ(decodeGlyph(c.code, static_cast<int>(c.pixels.size()), 1, 0xEE, out), c.code.size());
        EXPECT_EQ(out, c.decoded);
    }
}

// Codes 32..127, every fourth without a glyph.
Font sampleFont()
{
    Font font;
    font.firstCode = 32;
    font.maxWidth = 6;
    font.maxHeight = 8;
    // Fills 96 slots, leaving every index with i % 4 == 3 empty. Sizes run 3 to 5 by 5 to 7 and
    // the adjustments cycle, so neighbouring glyphs differ in shape.
    for (int i = 0; i < 96; ++i) {
        if (i % 4 == 3) {
            font.glyphs.emplace_back();
            continue;
        }
        Glyph g{3 + i % 3, 5 + i % 3, i % 2, i % 3, {}};
        for (int k = 0; k < g.width * g.height; ++k)
            g.pixels.push_back(static_cast<std::uint8_t>((k * 5 + i) % 3 == 0 ? 0 : 1 + (k + i) % 7));
        font.glyphs.push_back(g);
    }
    return font;
}

TEST(FontFile, LayoutOfACodeRange)
{
    // The header expected here is "FONT", first code 32, last code 127, largest width 6 and
    // largest height 8, followed by one 32-bit offset per code.
    const Bytes bytes = encodeFont(sampleFont());
    ByteReader in(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FONT");
    in.skip(4);
    EXPECT_EQ(in.u8(), 32);
    EXPECT_EQ(in.u8(), 127);
    EXPECT_EQ(in.u8(), 6);
    EXPECT_EQ(in.u8(), 8);
    // 392 = 8 header bytes + 96 offsets × 4 bytes, the first byte after the table.
    EXPECT_EQ(in.u32le(), 392u) << "the first glyph follows the table of 96 offsets";
    for (int i = 1; i < 96; ++i) {
        const std::uint32_t offset = in.u32le();
        // Empty slots must be stored as offset 0, and every other offset must point at or after
        // the end of the table.
        EXPECT_EQ(offset == 0, i % 4 == 3) << i;
        EXPECT_TRUE(offset == 0 || offset >= 392) << i;
    }
    EXPECT_EQ(decodeFont(bytes, 0), sampleFont());
}

TEST(FontFile, OffsetsOutsideTheFileNameTheCharacter)
{
    Font one;
    one.firstCode = 65;
    one.maxWidth = one.maxHeight = 2;
    one.glyphs.push_back(Glyph{2, 2, 0, 0, {1, 0, 0, 2}});
    // The good file is 18 bytes, according to the first message below.
    const Bytes good = encodeFont(one);   // 8 + 4, glyph header at 12, code after it

    Bytes farOffset = good;
    // Overwrites the first (and only) table entry at byte 8.
    storeU32le(farOffset.data() + 8, 5000);
    // Keeping 14 bytes cuts into the glyph header that starts at byte 12.
    Bytes headerCut(good.begin(), good.begin() + 14);
    Bytes reversed = good;
    // Byte 5 is the last code, as the layout test shows, so 64 puts it below the first code, 65.
    reversed[5] = 64;
    // Ten bytes end halfway through the 4-byte table that starts at byte 8.
    Bytes tableCut(good.begin(), good.begin() + 10);

    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    const Case cases[] = {
        {"offset_past_the_end", farOffset,
            "Character #0 (code 65): its glyph at offset 5000 lies outside the file of 18 bytes."},
        {"glyph_header_cut", headerCut, "Character #0 (code 65): its glyph at offset 12 lies outside the file of 14 bytes."},
        {"table_cut", tableCut, "The font's table of 1 characters runs past the end of the file of 10 bytes."},
        {"last_below_first", reversed, "The font's last character code 64 is below its first, 65."},
        {"no_magic", test::bytesOf("FOND...."), font::kNotFont},
        {"header_cut", test::bytesOf("FONT"), "The font file of 4 bytes ends inside its header."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { decodeFont(c.bytes, 0); }), c.message) << c.name;

    // A code cut by the file's end leaves the rest transparent.
    Bytes codeCut(good.begin(), good.end() - 1);
    // The glyph's pixels are {1, 0, 0, 2}. The zeros are transparent, so they read back as the
    // fill anyway. The final 2 is lost with the cut byte and also becomes the fill instead of an
    // error.
    EXPECT_EQ(decodeFont(codeCut, 0xEE).glyphs[0]->pixels, (Bytes{1, 0xEE, 0xEE, 0xEE}));
}

TEST(FontFile, CorruptionSweepGivesValuesOrErrors)
{
    const Bytes good = demo::demoFont();
    // Each attempt must either throw Error or give a font in which every glyph holds exactly width
    // × height pixels. Any other exception escapes and fails the test.
    const auto tryDecode = [](std::span<const std::uint8_t> bytes) {
        try {
            const Font f = decodeFont(bytes, 255);
            for (const auto& g : f.glyphs) {
                if (g) {
                    EXPECT_EQ(g->pixels.size(), static_cast<std::size_t>(g->width * g->height));
                }
            }
        } catch (const Error&) {
        }
    };
    // Every prefix length is tried, from the empty file to the whole file, followed by four
    // bit-flip masks at each byte.
    for (std::size_t n = 0; n <= good.size(); ++n)
        tryDecode(std::span(good).first(n));
    for (std::size_t k = 0; k < good.size(); ++k)
        for (const std::uint8_t flip : {0x01, 0x10, 0x80, 0xFF}) {
            Bytes bad = good;
            bad[k] ^= flip;
            tryDecode(bad);
        }
}

class FontSheetTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
    std::string file(const char* name) const { return dir.file(name); }

    // The layout the information file would give for a sheet.
    static FontLayout layoutOf(const FontSheet& sheet)
    {
        // Copies the sheet's own measurements into a FontLayout, so converting back needs no
        // information file.
        return {sheet.count, sheet.maxWidth, sheet.maxHeight, sheet.firstCode, sheet.places};
    }
};

TEST_F(FontSheetTest, FontSheetFontGivesTheSameGlyphs)
{
    writeFile(file("f.fnt"), encodeFont(sampleFont()));
    SheetOptions options;
    options.perRow = 10;
    options.xSpacing = 2;
    options.ySpacing = 1;
    options.fill = 0;
    options.background = 200;
    for (const char* sheetName : {"f.bmp", "f.png"}) {
        SCOPED_TRACE(sheetName);
        // With a 2-pixel x gap and a 1-pixel y gap, a cell is 6 + 2 = 8 wide and 8 + 1 = 9 high.
        // Ten per row makes 80 pixels across, and 96 characters need 10 rows, so 90 high.
        const FontSheet sheet = FontToBmp(file("f.fnt"), file(sheetName), fontPalette(), options);
        EXPECT_EQ(sheet.count, 96);
        EXPECT_EQ(sheet.width, 10 * 8);
        EXPECT_EQ(sheet.height, 10 * 9);
        BmpToFont(file(sheetName), file("back.fnt"), layoutOf(sheet), nullptr);
        // Both the BMP and the PNG sheet must give back the original file byte for byte.
        EXPECT_EQ(readFile(file("back.fnt")), readFile(file("f.fnt")));
    }
    // A character without a glyph leaves its cell in the background.
    const IndexedImage cell = fGetBmpPixelArray(file("f.bmp"), {3 * 8, 0, 4 * 8, 9});
    EXPECT_EQ(cell, IndexedImage(8, 9, 200));
}

TEST_F(FontSheetTest, ExplicitColourZeroAndTheFillStayApartOnTheSheet)
{
    Font f;
    f.firstCode = 65;
    f.maxWidth = 41;
    f.maxHeight = 1;
    Bytes forty(41, 0);
    forty[40] = 1;
    f.glyphs.push_back(Glyph{41, 1, 0, 0, forty});
    writeFile(file("f.fnt"), encodeFont(f));
    SheetOptions options;
    // A fill of 255 makes transparent pixels distinguishable from the explicit colour 0 at index
    // 31.
    options.fill = 255;
    FontToBmp(file("f.fnt"), file("f.bmp"), fontPalette(), options);
    const IndexedImage sheet = LoadBmp(file("f.bmp"), 41, 1);
    Bytes expected(41, 255);
    expected[31] = 0;
    expected[40] = 1;
    EXPECT_EQ(sheet.pixels, expected);
}

TEST_F(FontSheetTest, OlderLayoutsAskAndRaiseTheLargestGlyph)
{
    IndexedImage sheet(20, 10, 0);
    sheet.at(1, 1) = 3;
    // The second place has its last flag false and is 6 by 9, larger than the layout's 4 by 4
    // cell.
    FontLayout layout{2, 4, 4, 70, {GlyphPlace{3, 3, 0, 0, 0, 0, true}, GlyphPlace{6, 9, 5, 0, 0, 0, false}}};
    int asked = 0;
    const Font f = fontFromSheet(sheet, layout, [&] {
        ++asked;
        return true;
    });
    // The question is asked once for the whole layout, and the font's largest size grows to fit
    // the second glyph.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.maxWidth, 6) << "the line without adjustments raises the largest glyph";
    EXPECT_EQ(f.maxHeight, 9);
    EXPECT_THROW(fontFromSheet(sheet, layout, [] { return false; }), Cancelled);

    FontLayout noLoChar{1, 4, 4, std::nullopt, {GlyphPlace{3, 3, 0, 0, 0, 0, true}}};
    // Without a first code and without a question, conversion cannot go on and ends as Cancelled.
    EXPECT_THROW(fontFromSheet(sheet, noLoChar, nullptr), Cancelled);

    FontLayout outside{1, 4, 4, 70, {GlyphPlace{3, 3, 18, 0, 0, 0, true}}};
    // The place starts at x 18 and is 3 wide, so it ends at column 20 (inclusive), past the
    // sheet's last column, 19.
    EXPECT_EQ(errorOf([&] { fontFromSheet(sheet, outside, nullptr); }),
        "Character #0 (code 70): its glyph (18,0) - (20,2) lies outside the 20 x 10 sheet.");
}

TEST_F(FontSheetTest, SheetsOfOtherDepthsAreRefused)
{
    SaveBmp(IndexedImage(8, 8), fontPalette(), file("s.bmp"));
    Bytes rgb = readFile(file("s.bmp"));
    // Offset 28 is the bits-per-pixel field of the BMP info header, so the picture now claims 24
    // bits per pixel.
    rgb[28] = 24;
    writeFile(file("24.bmp"), rgb);
    const FontLayout layout{1, 4, 4, 65, {GlyphPlace{2, 2, 0, 0, 0, 0, true}}};
    EXPECT_EQ(errorOf([&] { BmpToFont(file("24.bmp"), file("o.fnt"), layout, nullptr); }),
        "Error converting : Only 256 color BMPs supported (though only 8 colors are used).");
    // A BMP given as the font input is rejected by its missing FONT signature.
    EXPECT_EQ(errorOf([&] { FontToBmp(file("s.bmp"), file("o.bmp"), fontPalette(), {}); }),
        "Error converting font: This is not a FONT file.");
}

TEST(FontAsGraphics, EveryCodeIsAFrameWithItsGlyphAndAdjustment)
{
    const Font font = sampleFont();
    const std::vector<std::uint8_t> bytes = fontAsGraphics(font);
    const SpriteFile file(bytes, SpriteFormat{});
    ASSERT_EQ(file.frameCount(), 96);
    for (int i = 0; i < 96; ++i) {
        const auto& glyph = font.glyphs[static_cast<std::size_t>(i)];
        const SpriteFrame& frame = file.frame(i);
        if (!glyph) {
            // A character without a glyph still gets a frame, so frame numbers stay aligned with
            // codes.
            EXPECT_EQ(frame.width * frame.height, 1) << "code " << i + 32;
            continue;
        }
        EXPECT_EQ(frame.width, glyph->width);
        EXPECT_EQ(frame.xAdjust, glyph->xAdjust);
        EXPECT_EQ(frame.yAdjust, glyph->yAdjust);
        IndexedImage drawn(glyph->width, glyph->height, 0);
        // Drawing onto a canvas filled with 0 makes skipped pixels read as 0, which matches the
        // glyph's own 0 pixels.
        file.drawFrame(i, drawn, 0, 0, std::uint8_t{0});
        EXPECT_EQ(drawn.pixels, glyph->pixels) << "code " << i + 32;
    }
    // A glyph larger than the font's cell is refused, not cut.
    Font broken = font;
    // One pixel wider than the font's largest width, with the pixels resized to match, so only the
    // size check can fail.
    broken.glyphs[0]->width = font.maxWidth + 1;
    broken.glyphs[0]->pixels.assign(static_cast<std::size_t>(broken.glyphs[0]->width * broken.glyphs[0]->height), 1);
    EXPECT_THROW(fontAsGraphics(broken), Error);
}

TEST(DemoFont, HoldsEveryPrintableCharacter)
{
    const Font f = decodeFont(demo::demoFont(), 0);
    EXPECT_EQ(f.firstCode, 32);
    // 95 glyphs starting at 32 cover codes 32 to 126.
    ASSERT_EQ(f.glyphs.size(), 95u);
    for (std::size_t i = 0; i < f.glyphs.size(); ++i) {
        ASSERT_TRUE(f.glyphs[i].has_value()) << "code " << i + 32;
        const auto& p = f.glyphs[i]->pixels;
        EXPECT_EQ(std::count(p.begin(), p.end(), 0) == static_cast<std::ptrdiff_t>(p.size()), i == 0)
            << "only the space is blank: code " << i + 32;
        // Every glyph, shifted by its adjustment, must fit inside the font's largest cell.
        EXPECT_LE(f.glyphs[i]->xAdjust + f.glyphs[i]->width, f.maxWidth);
        EXPECT_LE(f.glyphs[i]->yAdjust + f.glyphs[i]->height, f.maxHeight);
    }
}

} // namespace
} // namespace quarvane
