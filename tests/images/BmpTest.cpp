/*
 * Tests the BMP writer and readers: header layout for 8-bit and 1-bit files, bottom-up rows with
 * padding, reading and writing rectangles in place, and building a file from a raw pixel stream.
 * Pictures come from `numbered`, whose pixels encode their position, and colours from `ramp`,
 * whose entries encode their index, so any misplaced byte shows. The last two tests feed damaged
 * and third-party files to the readers. They require each file to give either a picture or an
 * `Error` with a fixed message. The suite test skips itself when the shared sample folder is
 * absent.
 */
#include "images/Bmp.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace quarvane {
namespace {

using test::Bytes;
using test::errorOf;
using test::readFile;
using test::writeFile;

// A picture whose every pixel says where it is.
IndexedImage numbered(int w, int h)
{
    IndexedImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.at(x, y) = static_cast<std::uint8_t>(y * 16 + x + 1);
    return image;
}

Palette ramp()
{
    Palette p;
    for (int k = 0; k < pal::kColors; ++k)
        p.colors[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
            static_cast<std::uint8_t>(k / 2)};
    return p;
}

class BmpTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
    std::string file(const char* name) const { return dir.file(name); }
};

TEST_F(BmpTest, EightBitAndMonochromeLayouts)
{
    struct Case {
        const char* name;
        bool mono;
        int w, h;
        std::uint32_t stride, pixelOffset;
        std::uint16_t bits;
        std::uint32_t colors;
    };
    const Case cases[] = {
        {"w5_pads_three_bytes", false, 5, 2, 8, 1078, 8, 256},
        {"w4_needs_no_padding", false, 4, 3, 4, 1078, 8, 256},
        {"mono_w17_one_padding_byte", true, 17, 2, 4, 62, 1, 2},
        {"mono_w33_five_bytes_to_eight", true, 33, 1, 8, 62, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            File out = File::open(file("h.bmp"), FileMode::Create);
            const auto end = c.mono ? WriteMonoBmpHeader(c.w, c.h, out, ramp()) : WriteBmpHeader(c.w, c.h, out, ramp());
            EXPECT_EQ(end, c.pixelOffset);
            FillBmpPixels(c.w, c.h, out, 0);   // only meaningful for 8 bits, but it fills stride × h either way
        }
        const Bytes bytes = readFile(file("h.bmp"));
        ASSERT_GE(bytes.size(), c.pixelOffset);
        EXPECT_EQ(c.mono ? monoBmpStride(c.w) : bmpStride(c.w), c.stride);
        const std::uint32_t image = c.stride * static_cast<std::uint32_t>(c.h);
        // For monochrome files, the file holds the 8-bit stride × height bytes that
        // `FillBmpPixels` wrote. The header below still states the 1-bit size.
        EXPECT_EQ(bytes.size(), c.pixelOffset + (c.mono ? bmpStride(c.w) * static_cast<std::uint32_t>(c.h) : image));
        ByteReader in(bytes);
        // Walks the 14-byte file header and the 40-byte information header in order, ending with
        // the colours-used and colours-important counts.
        EXPECT_EQ(in.u16le(), 0x4D42);
        EXPECT_EQ(in.u32le(), c.pixelOffset + image);
        EXPECT_EQ(in.u32le(), 0u);
        EXPECT_EQ(in.u32le(), c.pixelOffset);
        EXPECT_EQ(in.u32le(), 40u);
        EXPECT_EQ(in.u32le(), static_cast<std::uint32_t>(c.w));
        EXPECT_EQ(in.u32le(), static_cast<std::uint32_t>(c.h));
        EXPECT_EQ(in.u16le(), 1);
        EXPECT_EQ(in.u16le(), c.bits);
        EXPECT_EQ(in.u32le(), 0u);
        EXPECT_EQ(in.u32le(), image);
        EXPECT_EQ(in.u32le(), 0u);
        EXPECT_EQ(in.u32le(), 0u);
        EXPECT_EQ(in.u32le(), c.colors);
        EXPECT_EQ(in.u32le(), c.colors);
        // Entry 1 of the table: blue, green, red, 0.
        EXPECT_EQ(Bytes(bytes.begin() + 58, bytes.begin() + 62), (Bytes{0, 254, 1, 0}));
    }
}

TEST_F(BmpTest, SavedRowsAreBottomUpWithZeroPaddingAndLoadBack)
{
    const IndexedImage picture = numbered(5, 2);
    SaveBmp(picture, ramp(), file("p.bmp"));
    const Bytes bytes = readFile(file("p.bmp"));
    ASSERT_EQ(bytes.size(), 1078u + 16u);
    // Rows are stored bottom-up: row 1 (17 to 21) comes before row 0 (1 to 5), each padded with
    // three zero bytes to stride 8.
    EXPECT_EQ(Bytes(bytes.begin() + 1078, bytes.end()), (Bytes{17, 18, 19, 20, 21, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));

    Palette loaded;
    EXPECT_EQ(LoadBmp(file("p.bmp"), 5, 2, &loaded), picture);
    EXPECT_EQ(loaded, ramp());
}

TEST_F(BmpTest, SavingOverALongerFileLeavesExactlyTheNewLength)
{
    writeFile(file("p.bmp"), Bytes(5000, 0xEE));
    SaveBmp(numbered(3, 3), ramp(), file("p.bmp"));
    // The 5000-byte file must be cut down to 1078 + 3 rows × 4 bytes. Nothing of the old contents
    // may remain after the new end.
    EXPECT_EQ(readFile(file("p.bmp")).size(), 1078u + 12u);
}

TEST_F(BmpTest, LoadRefusesWithTheReadersMessages)
{
    SaveBmp(numbered(32, 32), ramp(), file("32.bmp"));
    Bytes rgb = readFile(file("32.bmp"));
    // Byte 28 is the bits-per-pixel field, 14 + 14 bytes into the headers.
    rgb[28] = 24;
    writeFile(file("24bit.bmp"), rgb);
    Bytes rle = readFile(file("32.bmp"));
    // Byte 30 is the low byte of the compression field, and 1 marks run-length coding.
    rle[30] = 1;
    writeFile(file("rle.bmp"), rle);
    Bytes cut = readFile(file("32.bmp"));
    // Keeps 31 of the 32 rows, so the file ends one row short.
    cut.resize(1078 + 32 * 31);
    writeFile(file("cut.bmp"), cut);

    struct Case {
        const char* name;
        std::string path;
        int w, h;
        std::string message;
    };
    const Case cases[] = {
        {"wrong_size", file("32.bmp"), 32, 33, "Error reading BMP file: Bitmap has wrong size (32 x 32 instead of 32 x 33)."},
        {"not_256_colours", file("24bit.bmp"), 32, 32, "Error reading BMP file: This is not a 256 color bitmap."},
        {"rle", file("rle.bmp"), 32, 32, std::string("Error reading BMP file: ") + bmp::kCompressed},
        {"rows_cut_short", file("cut.bmp"), 32, 32, "Error reading BMP file: The BMP file ends inside its pixel rows."},
        {"missing", file("none.bmp"), 32, 32,
            "Error reading BMP file: \"" + file("none.bmp") + "\" : No such file or directory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { LoadBmp(c.path, c.w, c.h); }), c.message) << c.name;
}

TEST_F(BmpTest, RectanglesReadAndWriteInPlaceUpToTheRightEdge)
{
    SaveBmp(numbered(6, 4), ramp(), file("r.bmp"));
    // The rectangle's right and bottom are exclusive: {4, 1, 6, 3} covers x 4 to 5 on rows 1 to 2,
    // giving 21, 22, 37, 38.
    const IndexedImage part = fGetBmpPixelArray(file("r.bmp"), {4, 1, 6, 3});
    EXPECT_EQ(part.pixels, (Bytes{21, 22, 37, 38}));

    // The bytes fill the rectangle row by row from the top: (1, 2) = 200, (2, 2) = 201, (1, 3) =
    // 202, (2, 3) = 203.
    fWriteBmpPixelArray(file("r.bmp"), {1, 2, 3, 4}, Bytes{200, 201, 202, 203});
    IndexedImage expected = numbered(6, 4);
    expected.at(1, 2) = 200;
    expected.at(2, 2) = 201;
    expected.at(1, 3) = 202;
    expected.at(2, 3) = 203;
    EXPECT_EQ(LoadBmp(file("r.bmp"), 6, 4), expected);

    // Rows written band by band keep the padding between them, also in a
    // file whose last row has none.
    SaveBmp(numbered(6, 4), ramp(), file("p.bmp"), 0xEE);
    // A 6-wide row has 2 padding bytes. Cutting the file by 2 leaves its last stored row without
    // padding.
    std::filesystem::resize_file(file("p.bmp"), std::filesystem::file_size(file("p.bmp")) - 2);
    const Bytes before = readFile(file("p.bmp"));
    fWriteBmpPixelArray(file("p.bmp"), {2, 0, 6, 4}, Bytes(16, 7));
    const Bytes after = readFile(file("p.bmp"));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = bmp::kPixelOffset; i < after.size(); ++i) {
        // `x` is the byte's column within its 8-byte stored row. Columns 6 and 7 are padding and
        // must keep their 0xEE.
        const std::size_t x = (i - bmp::kPixelOffset) % 8;
        EXPECT_EQ(after[i], x >= 2 && x < 6 ? 7 : before[i]) << "byte " << i;
    }

    struct Case {
        const char* name;
        BmpRect rect;
    };
    const Case outside[] = {
        {"one_past_right", {0, 0, 7, 1}},
        {"one_past_bottom", {0, 0, 1, 5}},
        {"negative_left", {-1, 0, 1, 1}},
        {"negative_top", {0, -1, 1, 1}},
        {"right_before_left", {3, 0, 2, 1}},
    };
    for (const Case& c : outside) {
        EXPECT_EQ(errorOf([&] { fGetBmpPixelArray(file("r.bmp"), c.rect); }),
            "Error reading from BMP file: fGetBmpPixelArray: Rectangle overlaps bitmap boundaries.")
            << c.name;
        EXPECT_EQ(errorOf([&] { fWriteBmpPixelArray(file("r.bmp"), c.rect, Bytes{}); }),
            "Error writing to BMP file: fWriteBmpPixelArray: Rectangle overlaps bitmap boundaries.")
            << c.name;
    }
    EXPECT_EQ(LoadBmp(file("r.bmp"), 6, 4), expected) << "a refused write changes nothing";

    Bytes rgb = readFile(file("r.bmp"));
    rgb[28] = 24;
    writeFile(file("24.bmp"), rgb);
    // The depth check must come before any byte is written, as the comparison after it confirms.
    EXPECT_EQ(errorOf([&] { fWriteBmpPixelArray(file("24.bmp"), {0, 0, 1, 1}, Bytes{1}); }),
        "Error writing to BMP file: This is not a 256 color bitmap.");
    EXPECT_EQ(readFile(file("24.bmp")), rgb) << "a file of another depth is not written into";
}

TEST_F(BmpTest, StreamRowsArePlacedBottomUp)
{
    const IndexedImage picture = numbered(5, 3);
    // The raw stream holds the rows top-down, so the writer must reverse them for the bottom-up
    // file.
    writeFile(file("in.raw"), picture.pixels);
    {
        File in = File::open(file("in.raw"), FileMode::Read);
        File out = File::open(file("s.bmp"), FileMode::Create);
        WriteBmpFromStream(5, 3, in, ramp(), out);
    }
    EXPECT_EQ(LoadBmp(file("s.bmp"), 5, 3), picture);

    // 12 bytes are fewer than the 5 × 3 = 15 needed, so the last row is missing.
    writeFile(file("short.raw"), Bytes(12, 1));
    File in = File::open(file("short.raw"), FileMode::Read);
    File out = File::open(file("t.bmp"), FileMode::Create);
    EXPECT_EQ(errorOf([&] { WriteBmpFromStream(5, 3, in, ramp(), out); }),
        "Error writing temporary file: The picture data ends before its last row.");
}

TEST_F(BmpTest, MonochromeMaskRoundTrip)
{
    IndexedImage mask(19, 3);
    for (std::size_t k = 0; k < mask.pixels.size(); ++k)
        mask.pixels[k] = (k * 7) % 3 == 0 ? 1 : 0;
    saveMonoBmp(mask, file("m.bmp"));
    // 19 pixels take 3 bytes at one bit each, padded to 4 per row, for 3 rows after the 62 header
    // bytes.
    EXPECT_EQ(readFile(file("m.bmp")).size(), 62u + 4u * 3u);
    EXPECT_EQ(readMonoBmp(file("m.bmp")), mask);
}

// Every byte flipped and every length cut: the readers give a picture or
// an Error, never a crash.
TEST_F(BmpTest, CorruptionSweepGivesValuesOrErrors)
{
    SaveBmp(numbered(6, 3), ramp(), file("c.bmp"));
    const Bytes good = readFile(file("c.bmp"));
    const auto tryRead = [&](const Bytes& bytes) {
        writeFile(file("x.bmp"), bytes);
        try {
            readBmpPicture(file("x.bmp"));
        } catch (const Error&) {
        }
        try {
            fGetBmpPixelArray(file("x.bmp"), {0, 0, 6, 3});
        } catch (const Error&) {
        }
    };
    // Tries every length below 80, then every 97th length up to the full 1102 bytes of this 6 × 3
    // file.
    for (std::size_t n = 0; n < good.size(); n += (n < 80 ? 1 : 97))
        tryRead(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    // Flips only bytes inside the headers, where a damaged value changes how the rest is read.
    for (std::size_t k = 0; k < bmp::kHeadersSize; ++k)
        for (const std::uint8_t flip : {0x80, 0xFF}) {
            Bytes bad = good;
            bad[k] ^= flip;
            tryRead(bad);
        }
}

// The BMP Suite: each file is read with the reference picture's colours
// or refused with the reader's message.
TEST(BmpSuite, EveryFileIsReadRightOrRefusedWithAMessage)
{
    const auto shared = test::sharedDataDir();
    // The suite files are not part of this tree. Without them the test is skipped rather than
    // failed.
    if (!shared)
        GTEST_SKIP() << "the third-party sample folder ../shared/data is absent";
    const auto dir = *shared / "bmp";
    const auto rgbOf = [](const BmpPicture& p) {
        std::vector<Rgb> rgb;
        for (const std::uint8_t v : p.image.pixels)
            rgb.push_back(p.palette.colors[v]);
        return rgb;
    };
    const BmpPicture reference = readBmpPicture((dir / "g_pal8.bmp").string());
    ASSERT_EQ(reference.image.width, 127);
    ASSERT_EQ(reference.image.height, 64);

    const std::string bits = bmp::kOnly256;
    const std::string rle = bmp::kCompressed;
    const std::string os2 = "The BMP file's information header is too short (12 bytes).";
    // "same": the reference's colours; "WxH": read at that size; else the message.
    const std::map<std::string, std::string> expected = {
        {"b_badbitcount.bmp", bits}, {"b_badfilesize.bmp", bits}, {"b_badheadersize.bmp", bits},
        {"b_badpalettesize.bmp", "127x64"}, {"b_badrle.bmp", rle}, {"b_badrlebis.bmp", rle},
        {"b_badrleter.bmp", rle}, {"b_badwidth.bmp", bits}, {"b_pal8badindex.bmp", "127x64"},
        {"b_reallybig.bmp", bits}, {"b_rletopdown.bmp", rle}, {"b_shortfile.bmp", bits},
        {"g_pal4rle.bmp", bits}, {"g_pal8-0.bmp", "same"}, {"g_pal8.bmp", "same"}, {"g_pal8gs.bmp", "127x64"},
        {"g_pal8nonsquare.bmp", "127x32"}, {"g_pal8os2.bmp", os2}, {"g_pal8rle.bmp", rle},
        {"g_pal8topdown.bmp", "same"}, {"g_pal8v4.bmp", "same"}, {"g_pal8v5.bmp", "same"},
        {"g_pal8w124.bmp", "124x61"}, {"g_pal8w125.bmp", "125x62"}, {"g_pal8w126.bmp", "126x63"},
        {"g_rgb24.bmp", bits}, {"q_pal8offs.bmp", "same"}, {"q_pal8os2sp.bmp", os2},
        {"q_pal8os2v2-16.bmp", "The BMP file's information header is too short (16 bytes)."},
        {"q_pal8os2v2.bmp", "same"}, {"q_pal8oversizepal.bmp", "same"}, {"q_pal8rlecut.bmp", rle},
        {"q_pal8rletrns.bmp", rle},
    };
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".bmp")
            continue;
        ++seen;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // A file missing from the table fails the test, so new files in the folder must be given
        // an expected outcome.
        ASSERT_TRUE(expected.count(name)) << "a file the table does not know";
        const std::string& want = expected.at(name);
        try {
            const BmpPicture picture = readBmpPicture(entry.path().string());
            if (want == "same")
                EXPECT_EQ(rgbOf(picture), rgbOf(reference));
            else
                EXPECT_EQ(std::to_string(picture.image.width) + "x" + std::to_string(picture.image.height), want);
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), want);
        }
    }
    // Together with the check above, this makes every table entry match exactly one file in the
    // folder.
    EXPECT_EQ(seen, static_cast<int>(expected.size()));

    // The 1-bit files as masks: the odd header fields that do not matter
    // are read through, the damaged ones refused.
    const std::map<std::string, std::string> masks = {
        {"b_badfilesize.bmp", "127x64"}, {"b_badheadersize.bmp", "127x64"},
        {"b_badwidth.bmp", "The BMP file's picture size (-127 x 64) is out of range."},
        {"b_shortfile.bmp", bmp::kTruncated},
    };
    // `readMonoBmp` accepts files whose file size or header size fields are odd. It still refuses
    // a negative width or a file that ends early.
    for (const auto& [name, want] : masks) {
        SCOPED_TRACE(name);
        try {
            const IndexedImage mask = readMonoBmp((dir / name).string());
            EXPECT_EQ(std::to_string(mask.width) + "x" + std::to_string(mask.height), want);
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), want);
        }
    }
}

} // namespace
} // namespace quarvane
