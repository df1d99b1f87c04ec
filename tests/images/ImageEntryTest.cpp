/*
 * Tests how archive entries become BMP files, along with the texts and palette grid of the image
 * view. The fixture writes a four-entry archive, opens it and sets each entry's kind by hand.
 * show() converts one entry to out.bmp with the grayscale palette and an optional size question.
 */
#include "images/ImageEntry.h"

#include "base/Error.h"
#include "images/Bmp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quarvane {
namespace {

using test::Bytes;
using test::errorOf;

// Entries: 0 an 8-byte picture of 1 × 4, 1 a cursor, 2 a BMP, 3 too short.
class ImageEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SaveBmp(IndexedImage(9, 8, 7), Palette::grayscale(), dir.file("e.bmp"));
        bmp = test::readFile(dir.file("e.bmp"));
        // Entry 1 is stored compressed with its hotspot 3,5 encoded. Entry 3 is three bytes long,
        // too short to be any picture.
        test::writeFile(dir.file("a.war"),
            test::buildArchive({test::storedEntry(encodeImage(IndexedImage(1, 4, 3), false)),
                test::compressedEntry(encodeImage(IndexedImage(16, 16, 5), true, 3, 5)), test::storedEntry(bmp),
                test::storedEntry(Bytes{8, 0, 8})}));
        archive.open(dir.file("a.war"));
        // The kinds are assigned after opening, and the conversion path is chosen from them.
        archive.entries()[0].kind = EntryType::Img;
        archive.entries()[1].kind = EntryType::Crs;
        archive.entries()[2].kind = EntryType::Bmp;
        archive.entries()[3].kind = EntryType::Img;
    }

    // With no question given, an entry whose size must be confirmed cannot be shown.
    ImageEntryResult show(int n, const DimensionQuestion& ask = nullptr)
    {
        return imageEntryToBmp(archive, archive.entries()[static_cast<std::size_t>(n)], Palette::grayscale(),
            dir.file("out.bmp"), ask);
    }

    test::ScratchDir dir;
    Bytes bmp;
    WarArchive archive;
};

TEST_F(ImageEntryTest, PicturesCursorsAndBmpEntriesBecomeTheWindowsBmp)
{
    int asked = 0;
    const ImageEntryResult small = show(0, [&](int w, int h) {
        ++asked;
        // Accepts only the true 1 × 4 size, so the question has to be offered the right numbers.
        return w == 1 && h == 4;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(LoadBmp(dir.file("out.bmp"), 1, 4), IndexedImage(1, 4, 3));
    EXPECT_EQ(imageCaption(0, small), "Image data of file #0 ($0): 1 x 4");
    // Without a question the plain picture cannot be shown, and conversion ends as Cancelled.
    EXPECT_THROW(show(0), Cancelled);

    const ImageEntryResult cursor = show(1);
    // The caption number is passed in separately from the entry: 26 prints as $1a in hex.
    EXPECT_EQ(imageCaption(26, cursor), "Cursor image of file #26 ($1a): 16 x 16, Hotspot: (3,5)");

    const ImageEntryResult stored = show(2);
    EXPECT_TRUE(stored.storedAsBmp);
    // An entry that already is a BMP is written out unchanged.
    EXPECT_EQ(test::readFile(dir.file("out.bmp")), bmp);
    EXPECT_EQ(imageCaption(2, stored), "Image data of file #2 ($2): 9 x 8");

    EXPECT_EQ(errorOf([&] { show(3); }), "This certainly is no image file (far too short)");
}

TEST(PaletteGrid, ClicksCaptionAndReadOut)
{
    struct Case {
        int x, y, index;
    };
    // Cells are 16 pixels: (17,33) is column 1, row 2, giving index 2 × 16 + 1 = 33. (15,16) is
    // column 0, row 1, giving 16. Points outside 0..255 give -1.
    const Case cases[] = {{17, 33, 33}, {0, 0, 0}, {255, 255, 255}, {256, 10, -1}, {-1, 0, -1}, {15, 16, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(paletteGridIndex(c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(paletteCaption(191), "Palette of entry #191 ($bf)");
    EXPECT_EQ(colorInfoText(33, {252, 0, 124}), "Color #33 - R:252 G:0 B:124");
}

} // namespace
} // namespace quarvane
