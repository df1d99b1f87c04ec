/*
 * Checks the `palette`, `image` and `extract --as/--convert` commands against a small archive
 * built by the fixture from a known palette, patterned pictures, a cursor, a font and a text.
 * Pixel values come from `pattern`, and colours come from `rawPalette`, which is stored at archive
 * scale and read back through `Palette::fromArchive`. A matching knowledge-base file names each
 * entry's type, so the tests can compare extraction with and without it. The expected outputs are
 * exact strings, file sizes or decoded images, so a change to message wording or scaling shows up
 * here.
 */
#include "cli/Cli.h"
#include "CliRun.h"

#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Font.h"
#include "images/Picture.h"
#include "images/Png.h"
#include "images/RawImage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace quarvane::test {
namespace {

using Result = CliResult;

// A palette whose colour k is (k mod 64, 63 - k mod 64, 0) in archive scale.
Bytes rawPalette()
{
    // Holds 256 colours of 3 bytes each, 768 bytes in all; that is a multiple of 3, which the
    // palette commands require.
    Bytes raw;
    for (int k = 0; k < 256; ++k) {
        raw.push_back(static_cast<std::uint8_t>(k % 64));
        raw.push_back(static_cast<std::uint8_t>(63 - k % 64));
        raw.push_back(0);
    }
    return raw;
}

// Pixel k of a w × h image, counted row by row, is k × 3 + 1, cut to a byte. For example, pixels
// 0, 1 and 2 are 1, 4 and 7, and pixel 85 is 256, which wraps to 0.
IndexedImage pattern(int w, int h)
{
    IndexedImage image(w, h);
    for (std::size_t k = 0; k < image.pixels.size(); ++k)
        image.pixels[k] = static_cast<std::uint8_t>(k * 3 + 1);
    return image;
}

Bytes smallFont()
{
    // The font has one 3 × 3 glyph followed by one default-constructed glyph, starting at code 65,
    // so the encoder sees both a drawn glyph and an empty one.
    Font f;
    f.firstCode = 65;
    f.maxWidth = 3;
    f.maxHeight = 3;
    f.glyphs.push_back(Glyph{3, 3, 0, 0, {1, 1, 1, 0, 2, 0, 0, 3, 0}});
    f.glyphs.emplace_back();
    return encodeFont(f);
}

// Entries: 0 palette, 1 picture (compressed), 2 cursor, 3 font, 4 a 4 × 2
// picture outside the plausible sizes, 5 text.
class ImagesCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Entry numbers in the comment above match the order of the list given to `buildArchive`;
        // the tests refer to them by number.
        archive = dir.file("maindat.war");
        writeFile(archive,
            buildArchive({storedEntry(rawPalette()), compressedEntry(encodeImage(pattern(10, 9), false)),
                storedEntry(encodeImage(pattern(16, 16), true, 3, 5)), storedEntry(smallFont()),
                storedEntry(encodeImage(pattern(4, 2), false)), storedEntry(bytesOf("some text"))}));
        knw = dir.file("test.knw");
        // The knowledge base links entries 1, 2 and 4 to palette entry 0 through the `0` in their
        // lines, which is why extraction with `--knw` uses the real palette.
        writeFile(knw, bytesOf("KNWB\n[maindat.war]\n0=PAL,Palette\n1=IMG,0,Picture\n2=CRS,0,Cursor\n3=FNT,Font\n"
                               "4=IMG,0,Tiny picture\n5=CMT,Text\n"));
        // The same palette is also written as a separate file, for commands that take a palette
        // path instead of an entry.
        writeFile(dir.file("p.rgb"), rawPalette());
    }

    Result run(std::vector<std::string> args) { return runCli(std::move(args)); }

    ScratchDir dir;
    std::string archive;
    std::string knw;
};

TEST_F(ImagesCliTest, PaletteCommands)
{
    ASSERT_EQ(run({"palette", "jasc", dir.file("p.rgb"), dir.file("j.pal")}).status, 0);
    const Bytes jasc = readFile(dir.file("j.pal"));
    // Index 4 is the fifth line: the JASC header takes three lines and colour 0 the next. Colour 1
    // is (1, 62, 0) at archive scale, and times 4 that gives "4 248 0".
    EXPECT_EQ(splitLines(std::string(jasc.begin(), jasc.end()))[4], "4 248 0");
    ASSERT_EQ(run({"palette", "riff", dir.file("p.rgb"), dir.file("r.pal")}).status, 0);
    // 1048 is 256 colours of 4 bytes each plus the 24-byte RIFF header.
    EXPECT_EQ(readFile(dir.file("r.pal")).size(), 1048u);

    ASSERT_EQ(run({"palette", "chart", dir.file("p.rgb"), dir.file("chart.png")}).status, 0);
    const Picture chart = readPicture(dir.file("chart.png"));
    // The chart image does not depend on the palette; only its colour table carries the colours.
    EXPECT_EQ(chart.image, paletteChart());
    EXPECT_EQ(chart.palette, Palette::fromArchive(rawPalette()));

    // from-bmp takes the colour table back to the archive scale, from a BMP or a PNG.
    for (const char* sheet : {"chart.png", "chart.bmp"}) {
        writePicture(dir.file(sheet), chart.image, chart.palette);
        const auto r = run({"palette", "from-bmp", dir.file(sheet), dir.file("back.rgb")});
        EXPECT_EQ(r.status, 0) << r.err;
        // Going back from the BMP or PNG colour table to archive scale must undo the ×4 exactly,
        // so the raw bytes come back unchanged.
        EXPECT_EQ(readFile(dir.file("back.rgb")), rawPalette()) << sheet;
    }
    // "-" sends the palette to standard output; the bytes must match the file output, and the
    // status line goes to the error stream so it does not mix with the data.
    const auto toOutput = run({"palette", "jasc", dir.file("p.rgb"), "-"});
    EXPECT_EQ(toOutput.status, 0) << toOutput.err;
    EXPECT_EQ(bytesOf(toOutput.out), jasc);
    EXPECT_EQ(toOutput.err, "Wrote the JASC palette \"-\"\n");

    // A BMP's size is not a multiple of 3, so the file is refused as a palette before any parsing.
    const auto bad = run({"palette", "jasc", dir.file("chart.bmp"), dir.file("x.pal")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Error: This is not a palette file (filesize is not a multiple of 3)\n");
}

TEST_F(ImagesCliTest, ImageCommandsBothWays)
{
    writeFile(dir.file("c.crs"), encodeImage(pattern(16, 16), true, 3, 5));
    // The trailing `3, 5` given to `encodeImage` shows up as the hotspot in the summary line,
    // which proves the cursor header is read.
    const auto toPng = run({"image", "to-bmp", dir.file("c.crs"), dir.file("c.png"), "--cursor", "--palette", dir.file("p.rgb")});
    ASSERT_EQ(toPng.status, 0) << toPng.err;
    EXPECT_EQ(toPng.out, "Wrote the 16 x 16 picture \"" + dir.file("c.png") + "\" (hotspot 3,5)\n");
    const Picture sheet = readPicture(dir.file("c.png"));
    EXPECT_EQ(sheet.image, pattern(16, 16));
    // Colour 1 of the linked palette at 8-bit scale, the same value as the JASC line checked
    // above.
    EXPECT_EQ(sheet.palette.colors[1], (Rgb{4, 248, 0}));

    // With the hotspot given again as X,Y, `from-bmp` must rebuild the cursor file byte for byte.
    const auto back = run({"image", "from-bmp", dir.file("c.png"), dir.file("back.crs"), "--cursor", "3,5"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(readFile(dir.file("back.crs")), readFile(dir.file("c.crs")));

    writeFile(dir.file("tiny.img"), encodeImage(pattern(4, 2), false));
    // Without `--yes` a 4 × 2 image is refused as implausible, and no BMP is written.
    const auto refused = run({"image", "to-bmp", dir.file("tiny.img"), dir.file("tiny.bmp")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "If this is really an image or cursor file it has the dimensions 4x2. Continue anyway ?\n"
                           "Give --yes to convert it anyway.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("tiny.bmp")));
    EXPECT_EQ(run({"image", "to-bmp", dir.file("tiny.img"), dir.file("tiny.bmp"), "--yes"}).status, 0);
    EXPECT_EQ(LoadBmp(dir.file("tiny.bmp"), 4, 2), pattern(4, 2));

    // A hotspot with no comma is refused with a message that names the expected form.
    EXPECT_EQ(run({"image", "from-bmp", dir.file("c.png"), dir.file("x"), "--cursor", "3"}).err,
        "Error: '3' is not a hotspot: give it as X,Y\n");
}

TEST_F(ImagesCliTest, ExtractAsTakesThePaletteLinkOrGrayscale)
{
    const Palette linked = Palette::fromArchive(rawPalette());
    struct Case {
        const char* name;
        std::vector<std::string> options;
        Palette palette;
    };
    // The palette comes from the knowledge base's link, from a palette entry, from a palette file,
    // or, when none of these is given, a grayscale palette.
    const Case cases[] = {
        {"link_of_the_knowledge_base", {"--knw", knw}, linked},
        {"no_knowledge_base_is_grayscale", {}, Palette::grayscale()},
        {"palette_entry_given", {"--palette", "0"}, linked},
        {"palette_file_given", {"--palette", dir.file("p.rgb")}, linked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"extract", archive, "1", "-o", dir.file("1.png"), "--as", "png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Converted entry #1 to \"" + dir.file("1.png") + "\" (png)\n");
        const Picture p = readPicture(dir.file("1.png"));
        EXPECT_EQ(p.image, pattern(10, 9));
        EXPECT_EQ(p.palette, c.palette);
    }
}

TEST_F(ImagesCliTest, ExtractAsEachKindAndItsRefusals)
{
    ASSERT_EQ(run({"extract", archive, "0", "-o", dir.file("0.pal"), "--as", "jasc"}).status, 0);
    // The expected size is the header plus one line per colour at 8-bit scale. Colour 0 is "0 252
    // 0\r\n" (0 × 4, 63 × 4), and each line's length depends on how many digits its numbers have.
    EXPECT_EQ(readFile(dir.file("0.pal")).size(), std::string("JASC-PAL\r\n0100\r\n256\r\n").size()
            + [] {
                  std::size_t n = 0;
                  for (int k = 0; k < 256; ++k)
                      n += format("%d %d 0\r\n", (k % 64) * 4, (63 - k % 64) * 4).size();
                  return n;
              }());
    ASSERT_EQ(run({"extract", archive, "0", "-o", dir.file("0r.pal"), "--as", "riff"}).status, 0);
    EXPECT_EQ(readFile(dir.file("0r.pal")).size(), 1048u);
    ASSERT_EQ(run({"extract", archive, "2", "-o", dir.file("2.bmp"), "--as", "bmp"}).status, 0);
    EXPECT_EQ(LoadBmp(dir.file("2.bmp"), 16, 16), pattern(16, 16));
    ASSERT_EQ(run({"extract", archive, "3", "-o", dir.file("3.bmp"), "--as", "bmp"}).status, 0);
    Palette fontSheetPalette;
    // The palette is read through the out-parameter; the check is that font sheets use
    // `fontPalette()`, whatever palette the archive holds.
    LoadBmp(dir.file("3.bmp"), 16 * 4, 4, &fontSheetPalette);
    EXPECT_EQ(fontSheetPalette, fontPalette());

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each case fails for a different reason: a kind that cannot become that format, an unknown
    // entry type, an unknown `--as` value, a palette entry past the last one (6 entries give 0 to
    // 5), and an implausible picture size.
    const Case cases[] = {
        {{"extract", archive, "0", "-o", dir.file("x"), "--as", "bmp"}, "Error: Entry #0 (PAL) cannot be converted to bmp\n"},
        {{"extract", archive, "5", "-o", dir.file("x"), "--as", "png"}, "Error: Entry #5 (unknown type) cannot be converted to png\n"},
        {{"extract", archive, "1", "-o", dir.file("x"), "--as", "gif"}, "Error: --as takes jasc, riff, bmp, png, mid, txt, pud, mp4, webm or wav, not 'gif'\n"},
        {{"extract", archive, "1", "-o", dir.file("x"), "--as", "png", "--palette", "9"},
            "Error: palette entry number 9 is out of range (0 to 5)\n"},
        {{"extract", archive, "4", "-o", dir.file("x"), "--as", "png", "--knw", knw},
            "If this is really an image or cursor file it has the dimensions 4x2. Continue anyway ?\n"
            "Give --yes to convert it anyway.\n"},
    };
    for (const Case& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    // No refused case may leave the output file `x` behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
    // Status 2 marks a usage error, unlike the status 1 of a refused conversion.
    EXPECT_EQ(run({"extract", archive, "--convert", "-o", dir.file("x")}).status, 2) << "--convert needs --all";
}

TEST_F(ImagesCliTest, ExtractAllConvertsWhatItCanAndCountsEachKind)
{
    const auto r = run({"extract", archive, "--all", "-o", dir.file("all"), "--convert", "--knw", knw});
    EXPECT_EQ(r.status, 0) << r.err;
    // Entries 0 to 3 are converted, one of each kind.
    EXPECT_NE(r.out.find("converted 1 palettes, 1 pictures, 1 cursors, 1 fonts"), std::string::npos) << r.out;
    // Entry 4, refused for its size, and entry 5, a text with no conversion, are the two stored as
    // they are.
    EXPECT_NE(r.out.find("; stored 2 as they are\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "If this is really an image or cursor file it has the dimensions 4x2. Continue anyway ?\n"
                     "Give --yes to convert it anyway.\nEntry #4: not converted; stored as it is\n");
    const std::filesystem::path all(dir.file("all"));
    // The refused picture keeps a `.raw` name and the text keeps no extension.
    for (const char* name : {"0.pal", "1.bmp", "2.bmp", "3.bmp", "4.raw", "5"})
        EXPECT_TRUE(std::filesystem::exists(all / name)) << name;
    Palette palette;
    EXPECT_EQ(LoadBmp((all / "1.bmp").string(), 10, 9, &palette), pattern(10, 9));
    EXPECT_EQ(palette, Palette::fromArchive(rawPalette())) << "the knowledge base's link";

    // With `--yes` and no knowledge base, entry 4 is converted too and becomes a BMP.
    const auto yes = run({"extract", archive, "--all", "-o", dir.file("yes"), "--convert", "--yes"});
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.file("yes")) / "4.bmp"));
}

} // namespace
} // namespace quarvane::test
