/*
 * Checks each demo sprite file against the frames it was drawn from. For every row of the
 * parameter table, the bytes are read as a SpriteFile. Its frames are laid out on a sheet by
 * gfxToSheet and compared pixel by pixel with the drawn frames. The sheet is then encoded back
 * with sheetToGfx and must give the same bytes. A second test checks that the unit pictures use
 * the player colours and that each frame differs from the one before it.
 */
#include "DemoSprites.h"

#include "images/Palette.h"
#include "images/Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quarvane {
namespace {

// One demo file to check: make builds its bytes, frames gives the expected pictures, format is how
// to read it, and cellW/cellH are both its expected largest frame size and the cell step on the
// sheet.
struct DemoFile {
    const char* name;
    std::function<demo::Bytes()> make;
    std::function<std::vector<IndexedImage>()> frames;
    SpriteFormat format;
    int cellW;
    int cellH;
};

// The case's name is what a failure and the test list show.
void PrintTo(const DemoFile& c, std::ostream* os)
{
    *os << c.name;
}

class DemoSprite : public testing::TestWithParam<DemoFile> {};

// Every frame decodes, at its adjustment inside its cell, to the picture
// that was drawn, and our encoder makes the same file again from the sheet.
TEST_P(DemoSprite, decodes_to_the_drawn_frames_and_reencodes_to_the_same_bytes)
{
    const DemoFile& d = GetParam();
    const demo::Bytes bytes = d.make();
    const std::vector<IndexedImage> frames = d.frames();
    const SpriteFile file(bytes, d.format);
    ASSERT_EQ(file.frameCount(), static_cast<int>(frames.size()));
    EXPECT_EQ(file.maxWidth(), d.cellW);
    EXPECT_EQ(file.maxHeight(), d.cellH);

    // The frame count is the layout's first field, and the loop below reads frame i from x offset
    // i * cellW in row 0, so the sheet is one row of cells; for example, the farm's frame 2 starts
    // at x 128.
    const SheetLayout layout{static_cast<int>(frames.size()), 0, 0, demo::kClear, demo::kClear, true};
    const GfxSheet sheet = gfxToSheet(file, layout, false);
    // ASSERT stops at the first wrong pixel, so a broken frame reports one position instead of
    // thousands.
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (int y = 0; y < d.cellH; ++y)
            for (int x = 0; x < d.cellW; ++x)
                ASSERT_EQ(sheet.pixels.at(static_cast<int>(i) * d.cellW + x, y), frames[i].at(x, y))
                    << "frame " << i << " at " << x << "," << y;
    // Byte equality proves the encoder rebuilds the exact file from the decoded sheet, not just an
    // equivalent picture.
    EXPECT_EQ(sheetToGfx(sheet.pixels, sheet.layout, d.format, demo::kClear), bytes);
}

// The two alpha rows reuse the frame lists of their plain counterparts, so both formats must
// decode to the same pictures. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Demo, DemoSprite,
    testing::Values(DemoFile{"icons", demo::demoIcons, demo::iconFrames, {false, false}, 46, 38},
        DemoFile{"footman", demo::demoFootman, demo::footmanFrames, {false, true}, 40, 40},
        DemoFile{"peasant", demo::demoPeasant, demo::peasantFrames, {false, true}, 40, 40},
        DemoFile{"farm", demo::demoFarm, demo::farmFrames, {false, true}, 64, 64},
        DemoFile{"alpha_footman", demo::demoAlphaFootman, demo::footmanFrames, {true, true}, 40, 40},
        DemoFile{"alpha_icons", demo::demoAlphaIcons, demo::iconFrames, {true, false}, 46, 38}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DemoSprites, units_wear_the_player_colours_and_frames_differ)
{
    for (const auto& frames : {demo::footmanFrames(), demo::peasantFrames(), demo::farmFrames()}) {
        // Counts pixels whose index lies in the four colours starting at kPlayerRampFirst; at
        // least one must appear in the shown frame.
        const IndexedImage& shown = frames.front();   // the frame a map shows
        EXPECT_NE(std::count_if(shown.pixels.begin(), shown.pixels.end(),
                      [](std::uint8_t p) { return p >= pal::kPlayerRampFirst && p < pal::kPlayerRampFirst + 4; }),
            0);
        // Only neighbouring frames are compared, so a repeat further apart would not be caught.
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_NE(frames[i], frames[i - 1]) << "frame " << i;
    }
}

} // namespace
} // namespace quarvane
