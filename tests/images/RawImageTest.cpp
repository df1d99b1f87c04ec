/*
 * Exercises the raw image and cursor entry format. encodeImage and decodeImage turn an
 * IndexedImage into entry bytes and back. ImageToBmp streams an entry file into a BMP and returns
 * its header, and BmpToImage turns a BMP or a PNG back into an entry file. The fixture owns a
 * scratch directory and a helper that writes entry bytes to a file before converting them. Tests
 * cover cursor hot spots, BMP row padding, agreement of BMP and PNG input, the question asked for
 * implausible sizes, and the exact messages of refused input.
 */
#include "images/RawImage.h"

#include "base/Error.h"
#include "images/Bmp.h"
#include "images/Png.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane {
namespace {

using test::Bytes;
using test::errorOf;
using test::readFile;
using test::writeFile;

IndexedImage pattern(int w, int h)
{
    IndexedImage image(w, h);
    // k × 37 + 5 wrapped to a byte makes neighbouring pixels differ, so any shifted row or pixel
    // shows up in a comparison.
    for (std::size_t k = 0; k < image.pixels.size(); ++k)
        image.pixels[k] = static_cast<std::uint8_t>(k * 37 + 5);
    return image;
}

class RawImageTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
    std::string file(const char* name) const { return dir.file(name); }

    // Entry bytes through ImageToBmp into a BMP.
    ImageHeader toBmp(const Bytes& entry, bool cursor, const char* bmpName, const DimensionQuestion& ask = nullptr)
    {
        writeFile(file("entry"), entry);
        File in = File::open(file("entry"), FileMode::Read);
        File out = File::open(file(bmpName), FileMode::Create);
        // When ask is left as nullptr, no question is offered, and an implausible size ends in
        // Cancelled (see the dimension test).
        return ImageToBmp(in, cursor, Palette::grayscale(), out, ask);
    }
};

TEST_F(RawImageTest, CursorHotspotSurvivesTheRoundTrip)
{
    // true marks a cursor, and 3 and 5 are its hot spot, which must come back in the header that
    // ImageToBmp returns.
    const Bytes cursor = encodeImage(pattern(16, 16), true, 3, 5);
    const ImageHeader header = toBmp(cursor, true, "c.bmp");
    EXPECT_EQ(header.hotX, 3);
    EXPECT_EQ(header.hotY, 5);
    EXPECT_EQ(LoadBmp(file("c.bmp"), 16, 16), pattern(16, 16));

    BmpToImage(file("c.bmp"), file("back.crs"), true, header.hotX, header.hotY);
    const Bytes back = readFile(file("back.crs"));
    // 264 bytes are the 8 header bytes plus 16 × 16 pixels.
    ASSERT_EQ(back.size(), 264u);
    // The header reads as little-endian 16-bit pairs: the hot spot 3, 5, then the 16 × 16 size.
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 8), (Bytes{3, 0, 5, 0, 16, 0, 16, 0}));
    EXPECT_EQ(back, cursor);
}

TEST_F(RawImageTest, OddWidthRowsLoseTheirBmpPadding)
{
    // BMP rows of 30 pixels are padded to 32 bytes in the file.
    SaveBmp(pattern(30, 9), Palette::grayscale(), file("w30.bmp"));
    BmpToImage(file("w30.bmp"), file("w30.img"), false, 0, 0);
    const Bytes image = readFile(file("w30.img"));
    // 4 header bytes plus 270 pixel bytes show that the 2 padding bytes of each row were dropped.
    ASSERT_EQ(image.size(), 4u + 30u * 9u);
    EXPECT_EQ(decodeImage(image, false, nullptr), pattern(30, 9));
}

TEST_F(RawImageTest, PngAndBmpGiveTheSameImage)
{
    SaveBmp(pattern(12, 10), Palette::grayscale(), file("p.bmp"));
    writePng(file("p.png"), pattern(12, 10), Palette::grayscale());
    BmpToImage(file("p.bmp"), file("from-bmp.img"), false, 0, 0);
    // BmpToImage also accepts a PNG, and its output must match the one from the BMP byte for byte.
    BmpToImage(file("p.png"), file("from-png.img"), false, 0, 0);
    EXPECT_EQ(readFile(file("from-bmp.img")), readFile(file("from-png.img")));
}

TEST_F(RawImageTest, DimensionQuestionOutsidePlausibleSizes)
{
    struct Case {
        const char* name;
        int w, h;
        bool asks;
    };
    // The cases sit on the edges of the plausible range: 640 × 480 and 8 × 8 pass silently, while
    // one more column, one more row or a height of 7 asks.
    const Case cases[] = {
        {"one_by_four", 1, 4, true},
        {"full_screen", 640, 480, false},
        {"one_too_wide", 641, 480, true},
        {"one_too_high", 640, 481, true},
        {"smallest", 8, 8, false},
        {"seven_high", 8, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry holds a uniform picture, so the checks below concern only its size.
        const Bytes entry = encodeImage(IndexedImage(c.w, c.h, 9), false);
        int asked = 0;
        const DimensionQuestion yes = [&](int w, int h) {
            ++asked;
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
            return true;
        };
        EXPECT_EQ(decodeImage(entry, false, yes), IndexedImage(c.w, c.h, 9));
        // The question comes exactly once for an implausible size and never for a plausible one.
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        if (c.asks) {
            // Declining the question ends decoding with Cancelled rather than an Error message.
            EXPECT_THROW(decodeImage(entry, false, [](int, int) { return false; }), Cancelled);
            EXPECT_THROW(toBmp(entry, false, "q.bmp"), Cancelled) << "no question declines";
        }
    }
    EXPECT_EQ(dimensionQuestionText(1, 4),
        "If this is really an image or cursor file it has the dimensions 1x4. Continue anyway ?");
}

TEST_F(RawImageTest, BadInputIsRefusedWithItsMessage)
{
    SaveBmp(pattern(8, 8), Palette::grayscale(), file("ok.bmp"));
    Bytes rle = readFile(file("ok.bmp"));
    // Byte 30 of a BMP file starts the compression field of its info header, and 1 there marks RLE
    // data.
    rle[30] = 1;
    writeFile(file("rle.bmp"), rle);
    Bytes text = test::bytesOf("just text, no picture at all");
    writeFile(file("text.bmp"), text);

    struct Case {
        const char* name;
        std::function<void()> action;
        std::string message;
    };
    const Case cases[] = {
        {"rle_bmp", [&] { BmpToImage(file("rle.bmp"), file("o.img"), false, 0, 0); },
            std::string("Error converting BMP : ") + bmp::kCompressed},
        {"not_a_bmp", [&] { BmpToImage(file("text.bmp"), file("o.img"), false, 0, 0); },
            "Error converting BMP : This is not a Windows BMP file."},
        {"missing_bmp", [&] { BmpToImage(file("none.bmp"), file("o.img"), false, 0, 0); },
            "Error opening input file \"" + file("none.bmp") + "\" : No such file or directory"},
        {"pixels_past_the_end", [&] { decodeImage(Bytes{8, 0, 8, 0, 1, 2}, false, nullptr); },
            "The picture of 8 x 8 pixels needs 64 bytes after its header, the file holds 2."},
        {"stream_past_the_end", [&] { toBmp(Bytes{8, 0, 8, 0, 1, 2}, false, "s.bmp"); },
            "Error writing temporary file: The picture data ends before its last row."},
        {"no_header", [&] { toBmp(Bytes{8, 0}, false, "h.bmp"); }, rawimage::kFarTooShort},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.action), c.message) << c.name;
    // Neither refused BMP nor the missing file may leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(file("o.img"))) << "no pixel data is written for a refused BMP";
}

} // namespace
} // namespace quarvane
