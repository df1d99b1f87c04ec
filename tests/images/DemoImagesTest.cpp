/*
 * Checks the demo palette and the demo title picture. Each player's colour ramp must get darker at
 * every step and start on a colour no other player uses. The title must decode to a 640 by 480
 * picture with varied pixels, without ever calling its size question.
 */
#include "DemoImages.h"

#include "images/Palette.h"
#include "images/RawImage.h"

#include <gtest/gtest.h>

#include <set>

namespace quarvane {
namespace {

// Summing the channels is enough here because the ramp check only compares sums of neighbouring
// colours.
int brightness(const Rgb& c)
{
    return c.r + c.g + c.b;
}

TEST(DemoPictures, PlayerRampsAreDistinctAndRunLightToDark)
{
    const Palette p = Palette::fromArchive(demo::demoPalette());
    // The set drops repeated start colours, so its size equals the player count only when every
    // ramp starts on its own colour.
    std::set<std::tuple<int, int, int>> firsts;
    for (int player = 0; player < pal::kPlayers; ++player) {
        SCOPED_TRACE("player " + std::to_string(player));
        const int base = pal::kPlayerRampBase[static_cast<std::size_t>(player)];
        // Each step is compared with the one before it, so a ramp passes only if its brightness
        // sum falls strictly at every step.
        for (int k = 1; k < pal::kPlayerRampLength; ++k)
            EXPECT_LT(brightness(p.colors[static_cast<std::size_t>(base + k)]),
                brightness(p.colors[static_cast<std::size_t>(base + k - 1)]));
        const Rgb first = p.colors[static_cast<std::size_t>(base)];
        firsts.insert({first.r, first.g, first.b});
    }
    EXPECT_EQ(firsts.size(), static_cast<std::size_t>(pal::kPlayers));
}

TEST(DemoPictures, TitleFillsTheScreenWithoutAQuestion)
{
    int asked = 0;
    // The question lambda counts every call and would accept any size; asked staying 0 means the
    // title's size was settled without asking.
    const IndexedImage title = decodeImage(demo::demoTitlePicture(), false, [&](int, int) {
        ++asked;
        return true;
    });
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(title.width, 640);
    EXPECT_EQ(title.height, 480);
    // Requiring at least 40 distinct indices rules out a blank or single-colour fill that would
    // still pass the size checks.
    EXPECT_GE(std::set<std::uint8_t>(title.pixels.begin(), title.pixels.end()).size(), 40u) << "a picture, not a flat fill";
}

} // namespace
} // namespace quarvane
