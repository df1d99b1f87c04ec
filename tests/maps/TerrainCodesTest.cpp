/*
 * Checks the tile-code helpers that pack a terrain kind, item and boundary shape into a 16-bit
 * group code, and the helpers that split a code back into group, pair and shape. It then checks
 * that boundary-shape pictures and group variants are read from a tileset, and that a 32 x 32
 * picture stored into a megatile comes back unchanged from composeMegatile. The store test unpacks
 * the sample tileset first, so that writing one megatile leaves every other megatile as it was.
 */
#include "maps/TerrainCodes.h"

#include "support/TestSupport.h"
#include "support/TilesetFixture.h"

#include <gtest/gtest.h>

namespace quarvane {
namespace {

using test::errorOf;

TEST(TerrainCodesTest, ChoicesNameTheirGroups)
{
    // One row of the table: `group` is the expected code, and `shaped` tells whether the choice
    // carries a boundary shape.
    struct Case {
        const char* name;
        TerrainKind kind;
        int item, shape;
        std::uint16_t group;
        bool shaped;
    };
    // For Mixed and Walls, the table puts the pair in the high byte and the shape in the next
    // nibble: item 1, shape 3 gives 0x0230. Out-of-range items and shapes clamp to the last entry:
    // Solid item 12 gives rocks' 0x0080, and shape 40 gives shape 13 (0x01D0).
    const Case cases[] = {
        {"light water", TerrainKind::Solid, 0, 5, 0x0010, false},
        {"forest", TerrainKind::Solid, 6, 0, 0x0070, false},
        {"rocks", TerrainKind::Solid, 7, 0, 0x0080, false},
        {"light / dark water, shape 0", TerrainKind::Mixed, 0, 0, 0x0100, true},
        {"water / coast, shape 3", TerrainKind::Mixed, 1, 3, 0x0230, true},
        {"forest / ground, shape D", TerrainKind::Mixed, 6, 13, 0x07D0, true},
        {"single human wall", TerrainKind::Walls, 0, 7, 0x0090, false},
        {"crossing orc wall", TerrainKind::Walls, 3, 7, 0x00C0, false},
        {"human wall corners, shape 2", TerrainKind::Walls, 4, 2, 0x0820, true},
        {"orc wall corners, shape A", TerrainKind::Walls, 5, 10, 0x09A0, true},
        {"an item beyond the list is its last", TerrainKind::Solid, 12, 0, 0x0080, false},
        {"a shape beyond the list is its last", TerrainKind::Mixed, 0, 40, 0x01D0, true},
    };
    for (const Case& c : cases) {
        // Each case checks both the code and whether a shape applies, so a kind whose code is
        // right but whose shape flag is wrong still fails.
        EXPECT_EQ(terrainGroupCode(c.kind, c.item, c.shape), c.group) << c.name;
        EXPECT_EQ(hasBoundaryShape(c.kind, c.item), c.shaped) << c.name;
    }
    // Only the shape nibble changes: 0x0230 with shape 4 becomes 0x0240, and 0x09A0 with shape 0
    // becomes 0x0900.
    EXPECT_EQ(withBoundaryShape(0x0230, 4), 0x0240);
    EXPECT_EQ(withBoundaryShape(0x09A0, 0), 0x0900);
    // The low nibble is the variant, so dropping it gives the group code.
    EXPECT_EQ(groupCodeOf(0x09A7), 0x09A0);
    EXPECT_EQ(terrainPairOf(0x0235), 2);
    EXPECT_EQ(terrainPairOf(0x0070), 0);
    // A wall-corner code with high byte 9 still gives pair 0, so the high byte alone does not
    // decide the pair.
    EXPECT_EQ(terrainPairOf(0x09A0), 0);
    // Shape 0 maps to megatile 9 but shape 13 maps to megatile 10, so the mapping is not a simple
    // offset.
    EXPECT_EQ(boundaryShapeMegatile(0), 9);
    EXPECT_EQ(boundaryShapeMegatile(13), 10);
}

TEST(TerrainCodesTest, ShapesAndVariantsComeFromTheTileset)
{
    const Tileset t = test::sampleTileset();
    // Shape 0 is mask megatile 9, whose set pixels are 10.
    const IndexedImage shape = boundaryShapePicture(t, 0);
    ASSERT_EQ(shape.width, 32);
    // Samples every fifth row and third column. The mask's raw byte at 9 * 1024 + 32y + x decides
    // whether the shape pixel is 1 or 0.
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 32; x += 3)
            EXPECT_EQ(shape.at(x, y), t.minitiles[9 * 1024 + 32 * static_cast<std::size_t>(y) + x] != 0 ? 1 : 0);

    // Group 1 of the sample: every variant but each third, in variant order.
    const std::vector<CodeEntry> variants = groupVariants(t, 0x0010);
    // Asserted first so that the loop below cannot pass by checking nothing.
    ASSERT_FALSE(variants.empty());
    for (const CodeEntry& e : variants) {
        EXPECT_EQ(groupCodeOf(e.code), 0x0010);
        EXPECT_EQ(megatileOfCode(t, e.code), e.megatile);
    }
    // Group 0 yields no variants, and 0x09A0 lies past the sample's groups.
    EXPECT_TRUE(groupVariants(t, 0x0000).empty());
    EXPECT_TRUE(groupVariants(t, 0x09A0).empty());   // beyond the groups
}

TEST(TerrainCodesTest, StoredPictureIsWhatTheMegatileThenShows)
{
    Tileset t = unpackTileset(test::sampleTileset());
    IndexedImage picture(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture.at(x, y) = static_cast<std::uint8_t>(7 * x + 3 * y + 1);
    // A copy taken before the store, used to compare megatile 21 afterwards.
    const Tileset before = t;
    storeMegatilePicture(t, 20, picture);
    EXPECT_EQ(composeMegatile(t, 20), picture);
    EXPECT_EQ(composeMegatile(t, 21), composeMegatile(before, 21));   // unpacked: no other megatile changes

    // A mask megatile takes the raw pixels.
    storeMegatilePicture(t, 3, picture);
    EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), t.minitiles.begin() + 3 * 1024));

    // The checks below show that a refused store leaves the tileset byte-for-byte unchanged.
    const Tileset kept = t;
    EXPECT_EQ(errorOf([&] { storeMegatilePicture(t, 20, IndexedImage(32, 31)); }),
        "A tile's picture must be 32 x 32 pixels; this one is 32 x 31.");
    // megatileCount() is one past the last index, so it is refused. The sample has 40 megatiles.
    EXPECT_EQ(errorOf([&] { storeMegatilePicture(t, t.megatileCount(), picture); }),
        "The tileset has no megatile 40; it has 40.");
    EXPECT_EQ(t, kept);
}

} // namespace
} // namespace quarvane
