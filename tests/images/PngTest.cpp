/*
 * Checks the indexed PNG codec from both ends. Pictures written by encodePng, or band by band
 * through writePngInBands, must decode back to the same indices, palette and transparent index.
 * Band writing must give the same bytes as a single encodePng call. Fixed byte fixtures check that
 * 4-bit files widen to one index a pixel, that true-colour and non-PNG input are refused with
 * their own messages, and that cut or flipped input ends only in an Error. The last tests go
 * through writePicture and readPicture, which choose the format by file name when writing and by
 * signature when reading.
 */
#include "images/Png.h"

#include "base/Error.h"
#include "images/Bmp.h"
#include "images/Picture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace quarvane {
namespace {

using test::Bytes;
using test::errorOf;

// A 3 × 2 picture at 4 bits a pixel (0 1 2 / 2 1 0), three colours, index 1
// fully transparent, as a paint program may save a small sheet.
const Bytes kFourBitPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x04, 0x03, 0x00, 0x00, 0x00, 0x6F, 0x5A, 0x7B, 0x29, 0x00,
    0x00, 0x00, 0x09, 0x50, 0x4C, 0x54, 0x45, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x2D, 0x4A, 0xCD,
    0x8A, 0x00, 0x00, 0x00, 0x02, 0x74, 0x52, 0x4E, 0x53, 0xFF, 0x00, 0xE5, 0xB7, 0x30, 0x4A, 0x00, 0x00, 0x00, 0x0E,
    0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x54, 0x60, 0x50, 0x64, 0x00, 0x00, 0x00, 0xCD, 0x00, 0x43, 0x67,
    0x30, 0x95, 0xDB, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A 1 × 1 true-colour picture.
const Bytes kRgbPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00,
    0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x64, 0x62, 0x06, 0x00, 0x00, 0x0E, 0x00, 0x07, 0xD7,
    0x6F, 0xE4, 0x78, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The loop below runs three times: with no transparent index and with each end of the byte range.
// Both 0 and 255 must come back exactly, and an absent index must stay absent.
TEST(Png, IndexedRoundTripKeepsIndicesPaletteAndTransparency)
{
    IndexedImage image(37, 5);
    // k × 11 wraps when cast to a byte, so the indices cycle through many values; pixel 24, for
    // example, holds 264 − 256 = 8.
    for (std::size_t k = 0; k < image.pixels.size(); ++k)
        image.pixels[k] = static_cast<std::uint8_t>(k * 11);
    Palette palette;
    // Every entry has its own red and blue, so a shifted, swapped or dropped palette entry makes
    // the comparison fail.
    for (int k = 0; k < 256; ++k)
        palette.colors[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(k), 7, static_cast<std::uint8_t>(255 - k)};
    for (const std::optional<std::uint8_t> transparent : {std::optional<std::uint8_t>(), std::optional<std::uint8_t>(255),
             std::optional<std::uint8_t>(0)}) {
        const PngPicture back = decodePng(encodePng(image, palette, transparent));
        EXPECT_EQ(back.image, image);
        EXPECT_EQ(back.palette, palette);
        EXPECT_EQ(back.transparentIndex, transparent);
    }
}

// A picture of the given size whose pixels hardly compress, so that its
// compressed rows span several IDAT chunks.
IndexedImage noise(int width, int height)
{
    IndexedImage image(width, height);
    // A fixed seed gives the same noise on every run. The state wraps modulo 2^32, and its top
    // byte becomes the pixel.
    std::uint32_t state = 12345;
    for (auto& pixel : image.pixels) {
        state = state * 1664525u + 1013904223u;
        pixel = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

// Pictures are compressed band by band as their rows come, in pieces of
// 256 KiB; one of a single row, one of several pieces and a large one read
// back as they were written, given in one call or band by band alike.
TEST(Png, PicturesOfEverySizeReadBackAsWritten)
{
    test::ScratchDir dir;
    const Palette palette = Palette::grayscale();
    struct Case {
        const char* name;
        IndexedImage image;
        int bandRows;
    };
    IndexedImage streamed(4097, 4097);
    for (int y = 0; y < streamed.height; ++y)
        std::fill_n(streamed.row(y), streamed.width, static_cast<std::uint8_t>(y / 3 + y * y));
    const IndexedImage noisy = noise(1024, 1024);
    // The 1,048,576 noise bytes start at pixel 5,000,000, inside row 1220 (5,000,000 / 4097), and
    // end well before the 16,785,409th pixel. The large picture therefore also holds a stretch
    // that compresses poorly and starts in mid-row.
    std::copy_n(noisy.pixels.begin(), noisy.pixels.size(), streamed.pixels.begin() + 5000 * 1000);
    // Band sizes give different splits. The 600-row case is drawn in bands of 256, 256 and 88
    // rows. The large one is drawn as four bands of 1000 rows and one of 97.
    const Case cases[] = {
        {"one_row", noise(1, 1), 1},
        {"several_pieces_and_chunks", noise(1500, 600), 256},
        {"large", streamed, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same transparent index 7 goes to both writers, so their files can be compared byte
        // for byte.
        const Bytes whole = encodePng(c.image, palette, 7);
        const PngPicture back = decodePng(whole);
        EXPECT_EQ(back.image, c.image);
        EXPECT_EQ(back.transparentIndex, 7);
        writePngInBands(dir.file("bands.png"), c.image.width, c.image.height, palette, c.bandRows,
            [&](int top, IndexedImage& band) {
                // A band is as wide as the picture, so its rows lie one after another. Copying
                // band.pixels.size() bytes from row(top) therefore fills the band, the shorter
                // last band included.
                std::copy_n(c.image.row(top), band.pixels.size(), band.pixels.begin());
            }, 7);
        // Streaming the rows band by band must give exactly the bytes of the single-call encoding.
        EXPECT_EQ(test::readFile(dir.file("bands.png")), whole);
    }
}

TEST(Png, SmallerBitDepthsAreOneIndexAPixel)
{
    const PngPicture p = decodePng(kFourBitPng);
    // The 4-bit rows widen to one byte a pixel, while the width stays 3.
    EXPECT_EQ(p.image.width, 3);
    EXPECT_EQ(p.image.pixels, (Bytes{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(p.palette.colors[2], (Rgb{0, 0, 255}));
    // Entry 3 lies past the three stored colours and reads as black.
    EXPECT_EQ(p.palette.colors[3], (Rgb{0, 0, 0}));
    EXPECT_EQ(p.transparentIndex, std::optional<std::uint8_t>(1));
}

TEST(Png, RefusalsSayWhy)
{
    // errorOf yields the thrown message, so each refusal is matched by its exact text.
    EXPECT_EQ(errorOf([] { decodePng(kRgbPng); }), png::kNotIndexed);
    EXPECT_EQ(errorOf([] { decodePng(test::bytesOf("BM not a png")); }), png::kNotPng);
    // The file is cut after 40 bytes. Only the 17-character prefix "Damaged PNG file:" is matched.
    EXPECT_EQ(errorOf([] { decodePng(Bytes(kFourBitPng.begin(), kFourBitPng.begin() + 40)); }).substr(0, 17),
        "Damaged PNG file:");

    test::ScratchDir dir;
    test::writeFile(dir.file("rgb.png"), kRgbPng);
    // Reading through readPicture passes the same refusal message on unchanged.
    EXPECT_EQ(errorOf([&] { readPicture(dir.file("rgb.png")); }), png::kNotIndexed);
}

TEST(Png, CorruptionSweepGivesValuesOrErrors)
{
    // Only Error is caught, so any other exception fails the test, and so does a crash.
    const auto tryDecode = [](std::span<const std::uint8_t> bytes) {
        try {
            decodePng(bytes);
        } catch (const Error&) {
        }
    };
    // Every prefix is tried, from the empty span up to the whole file.
    for (std::size_t n = 0; n <= kFourBitPng.size(); ++n)
        tryDecode(std::span(kFourBitPng).first(n));
    for (std::size_t k = 0; k < kFourBitPng.size(); ++k)
        for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes bad = kFourBitPng;
            bad[k] ^= flip;
            tryDecode(bad);
        }
}

TEST(Pictures, WrittenByNameAndReadBySignature)
{
    test::ScratchDir dir;
    // The width of 9 leaves BMP rows needing padding. Pixel (8, 3) is the last column of the last
    // row, so a padding or row-order slip in either format changes the result.
    IndexedImage image(9, 4, 3);
    image.at(8, 3) = 200;
    // The format follows the extension, also when it is upper case.
    writePicture(dir.file("a.PNG"), image, Palette::grayscale());
    writePicture(dir.file("a.bmp"), image, Palette::grayscale());
    // isPng judges the bytes alone: the .PNG file has the signature, and the .bmp file does not.
    EXPECT_TRUE(isPng(test::readFile(dir.file("a.PNG"))));
    EXPECT_FALSE(isPng(test::readFile(dir.file("a.bmp"))));
    // A PNG saved under another name is still read as a PNG.
    std::filesystem::copy_file(dir.file("a.PNG"), dir.file("renamed.bmp"));
    for (const char* name : {"a.PNG", "a.bmp", "renamed.bmp"}) {
        const Picture p = readPicture(dir.file(name));
        EXPECT_EQ(p.image, image) << name;
        EXPECT_EQ(p.palette, Palette::grayscale()) << name;
    }
}

// Large pictures are drawn a band at a time: the file is the one the whole
// picture gives, and a band that fails to draw leaves the old file.
TEST(Pictures, WrittenInBandsAsTheWholePictureOrNotAtAll)
{
    test::ScratchDir dir;
    IndexedImage whole(13, 7);
    for (std::size_t k = 0; k < whole.pixels.size(); ++k)
        whole.pixels[k] = static_cast<std::uint8_t>(k * 5 + 1);
    // The returned DrawBand holds picture by reference, so `whole` must outlive it. Any band
    // starting at or after row failAt throws; with failAt 7 on this 7-row picture, no band ever
    // throws.
    const auto drawFrom = [&](const IndexedImage& picture, int failAt) -> DrawBand {
        return [&picture, failAt](int top, IndexedImage& band) {
            ASSERT_EQ(band.width, picture.width);
            if (top >= failAt)
                throw Error("no more rows");
            std::copy_n(picture.row(top), band.pixels.size(), band.pixels.begin());
        };
    };
    for (const char* name : {"p.png", "p.bmp"}) {
        SCOPED_TRACE(name);
        // The reference files are written in one call, one for each format.
        writePicture(dir.file(std::string("whole-") + name), whole, Palette::grayscale(), 9);
        const auto writeInBands = [&](int bandRows, const DrawBand& draw) {
            if (isPngPath(name))
                writePngInBands(dir.file(name), 13, 7, Palette::grayscale(), bandRows, draw, 9);
            else
                writeBmpInBands(dir.file(name), 13, 7, Palette::grayscale(), bandRows, draw);
        };
        // Bands of 1 row, of 3 rows (3 + 3 + 1), of exactly 7 rows, and of 100 rows (more than the
        // picture) must all give the reference file.
        for (const int bandRows : {1, 3, 7, 100}) {
            writeInBands(bandRows, drawFrom(whole, 7));
            EXPECT_EQ(test::readFile(dir.file(name)), test::readFile(dir.file(std::string("whole-") + name)))
                << bandRows << " rows a band";
        }
        const Bytes before = test::readFile(dir.file(name));
        // With bands of 3 rows, the band at row 0 is drawn and the band at row 3 throws. Writing
        // therefore fails partway, and its message comes through unchanged.
        EXPECT_EQ(errorOf([&] { writeInBands(3, drawFrom(whole, 3)); }), "no more rows");
        // The earlier file must keep its bytes after the failed write.
        EXPECT_EQ(test::readFile(dir.file(name)), before);
    }
    // Four files must remain: whole-p.png, p.png, whole-p.bmp and p.bmp.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4);   // no temporary file left
}

} // namespace
} // namespace quarvane
