#include "base/Error.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Png.h"
#include "maps/PudView.h"
#include "support/PudFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane {
namespace {

using test::Bytes;

class PudView : public ::testing::Test {
protected:
    // The fixture archive, opened.
    WarArchive archive(std::size_t count = 442, bool spritesEverywhere = false)
    {
        const std::string path = dir.file(format("game%zu.war", count));
        test::writeFile(path, test::fixtureArchive(count, spritesEverywhere));
        WarArchive a;
        a.open(path);
        return a;
    }

    PreparedPud prepare(const Bytes& pud, std::size_t count = 442)
    {
        UnitDataChoice choice;
        return preparePudView(pud, archive(count), choice, {}, status);
    }

    test::ScratchDir dir;
    test::StatusRecorder status;
};

// A 4 × 3 map: a blue footman at (1, 1), a neutral one at (2, 1), a gold
// mine at (0, 0) and a unit of a type without graphics.
const std::vector<PudUnit> kUnits = {{1, 1, 0, 1, 0}, {2, 1, 0, 8, 1}, {0, 2, 130, 0, 0}, {0, 0, 92, 15, 4}};

TEST_F(PudView, unitsAreDrawnInTheirOwnersColoursFromPicturesBuiltOncePerType)
{
    const PreparedPud view = prepare(test::mapBuilder(4, 3, kUnits).build());
    EXPECT_EQ(view.units.builtCount(), 2);
    EXPECT_EQ(status.progress.size(), kUnits.size());
    EXPECT_EQ(status.progressCaptions, std::vector<std::string>{pudview::kUnitProgressCaption});
    EXPECT_EQ(status.busyDepth, 0);
    EXPECT_EQ(status.texts.back(), "");

    // The frame (6 × 4 at (3, 2) of a 12 × 8 cell) on a 1 × 1 unit:
    // 16 + 3 − 6 = 13 right of the tile's corner, 16 + 2 − 4 = 14 below it.
    const UnitPicture* footman = view.units.find(0);
    ASSERT_NE(footman, nullptr);
    EXPECT_EQ(footman->dx, 13);
    EXPECT_EQ(footman->dy, 14);
    EXPECT_EQ(view.units.find(130), nullptr);

    const std::string bmpPath = dir.file("map.bmp");
    writeMapBmp(view, true, bmpPath);
    const BmpPicture bmp = readBmpPicture(bmpPath);
    ASSERT_EQ(bmp.image.width, 128);
    ASSERT_EQ(bmp.image.height, 96);
    EXPECT_EQ(bmp.palette, view.palette);
    const int x = 32 + 13;
    const int y = 32 + 14;
    EXPECT_EQ(bmp.image.at(x + 2, y), pal::kPlayerRampBase[1]);   // blue
    EXPECT_EQ(bmp.image.at(x + 2, y + 1), 100);
    EXPECT_EQ(bmp.image.at(x + 1, y), test::kTileColour);           // transparent: the tile shows
    EXPECT_EQ(bmp.image.at(x + 32 + 2, y), pal::kPlayerRampBase[0]);   // neutral: the first player's colours

    IndexedImage whole(128, 96);
    drawMapRect(view.map, view.tiles, &view.units, whole, 0, 0);
    EXPECT_EQ(bmp.image, whole);
    const std::string pngPath = dir.file("map.png");
    writeMapPng(view, true, pngPath);
    EXPECT_EQ(readPng(pngPath).image, whole);

    // A window's view: the same pixels from any rectangle, whatever the
    // target held before (a rectangle past the map's edge is 0 there).
    IndexedImage part(40, 20, 0xEE);
    drawMapRect(view.map, view.tiles, &view.units, part, 30, 40);
    for (int py = 0; py < part.height; ++py)
        for (int px = 0; px < part.width; ++px)
            ASSERT_EQ(part.at(px, py), whole.at(30 + px, 40 + py)) << px << "," << py;
    IndexedImage past(40, 20, 0xEE);
    drawMapRect(view.map, view.tiles, &view.units, past, 100, 90);
    for (int py = 0; py < past.height; ++py)
        for (int px = 0; px < past.width; ++px)
            ASSERT_EQ(past.at(px, py), 100 + px < 128 && 90 + py < 96 ? whole.at(100 + px, 90 + py) : 0)
                << px << "," << py;

    writeMapBmp(view, false, bmpPath);
    EXPECT_EQ(readBmpPicture(bmpPath).image.at(x + 2, y), test::kTileColour);

    EXPECT_EQ(unitAt(view.map, view.units, x + 2, y), 0u);
    EXPECT_EQ(unitAt(view.map, view.units, x + 32, y + 3), 1u);
    EXPECT_EQ(unitAt(view.map, view.units, x + 6, y), std::nullopt);
}

// A map higher than one band of rows: both files are drawn band by band
// and hold exactly what the whole picture, written at once, gives.
TEST_F(PudView, mapPicturesWrittenInBandsEqualTheWholePicture)
{
    const PreparedPud view = prepare(test::mapBuilder(3, 19, kUnits).build());
    const int height = 19 * pudview::kTileSide;
    ASSERT_GT(height, 2 * pudview::kBandRows);
    IndexedImage whole(3 * pudview::kTileSide, height);
    drawMapRect(view.map, view.tiles, &view.units, whole, 0, 0);
    writeMapPng(view, true, dir.file("map.png"));
    EXPECT_EQ(test::readFile(dir.file("map.png")), encodePng(whole, view.palette));
    writeMapBmp(view, true, dir.file("map.bmp"));
    SaveBmp(whole, view.palette, dir.file("whole.bmp"));
    EXPECT_EQ(test::readFile(dir.file("map.bmp")), test::readFile(dir.file("whole.bmp")));
}

TEST_F(PudView, tileOfAGroupBeyondTheTilesetIsEmpty)
{
    test::PudBuilder b = test::mapBuilder(2, 1);
    b.remove("MTXM").add("MTXM", test::wordsChunk({0x0000, 0x0013}));
    const PreparedPud view = prepare(b.build());
    EXPECT_EQ(view.tiles.count(), 2);
    EXPECT_EQ(view.tiles.row(0x13), 32);
    EXPECT_EQ(test::errorOf([&] { view.tiles.row(0x14); }), "Internal error: Map-Tile $00000014 requested but not found.");
    IndexedImage picture(64, 32);
    drawMapRect(view.map, view.tiles, nullptr, picture, 0, 0);
    EXPECT_EQ(picture.at(0, 0), test::kTileColour);
    EXPECT_EQ(picture.at(32, 0), 0);
    EXPECT_EQ(picture.at(63, 31), 0);
}

TEST_F(PudView, emptyUnitDataTakesTheDefaultDataAndTheAlphaSprites)
{
    test::PudBuilder b = test::mapBuilder(2, 2, {{0, 0, 0, 0, 0}});
    b.remove("UDTA").add("UDTA", {});
    const PreparedPud view = prepare(b.build());
    const UnitPicture* footman = view.units.find(0);
    ASSERT_NE(footman, nullptr);
    EXPECT_EQ(footman->spriteEntry, test::kAlphaSprite);
    EXPECT_EQ(footman->width, 6);
    EXPECT_EQ(footman->height, 4);
}

// A type the archive cannot draw stands as a marker of the unit's size in
// its owner's colours; the map is drawn whole and the reason kept.
TEST_F(PudView, unitsWithoutUsableGraphicsAreDrawnAsMarkers)
{
    struct Case {
        const char* name;
        Bytes pud;
        int type;
        std::string reason;
    };
    test::PudBuilder noReference = test::mapBuilder(2, 2, {{0, 0, 5, 1, 0}});
    noReference.remove("UDTA").add("UDTA", {});   // the default data name 0 for type 5: none
    Bytes udta = test::unitData();
    test::putWord(udta, 222, 300);
    test::PudBuilder missing = test::mapBuilder(2, 2, {{0, 0, 0, 1, 0}});
    missing.remove("UDTA").add("UDTA", udta);
    test::putWord(udta, 222, 2);   // the palette entry: no sprite
    test::PudBuilder notSprite = test::mapBuilder(2, 2, {{0, 0, 0, 1, 0}});
    notSprite.remove("UDTA").add("UDTA", udta);
    const Case cases[] = {
        {"no_reference", noReference.build(), 5, "PUD file misses reference for unit gfx (5)"},
        {"entry_without_data", missing.build(), 0,
            "The unit graphics of Footman (type 0) are entry #300, which the archive does not hold."},
        {"entry_not_a_sprite", notSprite.build(), 0, "The unit graphics of Footman (type 0) in entry #2: "},
    };
    for (const Case& c : cases) {
        PreparedPud view;
        ASSERT_NO_THROW(view = prepare(c.pud)) << c.name;
        ASSERT_EQ(view.units.marked().size(), 1u) << c.name;
        EXPECT_EQ(view.units.marked()[0].type, c.type) << c.name;
        const std::string& reason = view.units.marked()[0].reason;
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.name << ": " << reason;
        const UnitPicture* marker = view.units.find(c.type);
        ASSERT_NE(marker, nullptr) << c.name;
        EXPECT_TRUE(marker->marker) << c.name;
        // The blue owner's ramp fills the unit's tile, one pixel in.
        IndexedImage whole(64, 64);
        drawMapRect(view.map, view.tiles, &view.units, whole, 0, 0);
        EXPECT_EQ(whole.at(0, 0), test::kTileColour) << c.name;
        EXPECT_EQ(whole.at(1, 1), pal::kPlayerRampBase[1] + 3) << c.name;
        EXPECT_EQ(whole.at(30, 30), pal::kPlayerRampBase[1] + 3) << c.name;
        EXPECT_EQ(whole.at(32, 32), test::kTileColour) << c.name;
    }
}

// Markers are as large as the unit data says, show the type's number, and
// one line names each marked type once however many units it has.
TEST_F(PudView, markersTakeTheUnitSizeAndAreNamedOnce)
{
    Bytes udta = test::unitData();
    test::putWord(udta, 222 + 2 * 94, 300);       // Human Start: no such entry
    test::putWord(udta, 2448 + 4 * 94, 3);        // … and three tiles wide,
    test::putWord(udta, 2448 + 4 * 94 + 2, 2);    // two high
    test::putWord(udta, 222 + 2 * 57, 301);       // Critter: no such entry
    test::PudBuilder b = test::mapBuilder(8, 8, {{0, 0, 94, 0, 0}, {4, 4, 94, 2, 0}, {6, 6, 57, 15, 0}, {7, 7, 0, 1, 0}});
    b.remove("UDTA").add("UDTA", udta);
    const PreparedPud view = prepare(b.build());
    EXPECT_EQ(markerNotice(view.units),
        "Drawn as markers, their graphics missing or unreadable in the archive: Human Start (type 94), Critter (type 57)");
    const auto rect = unitRect(view.map.units[1], view.units);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->x, 4 * 32 + 1);
    EXPECT_EQ(rect->width, 3 * 32 - 2);
    EXPECT_EQ(rect->height, 2 * 32 - 2);
    EXPECT_FALSE(view.units.find(0)->marker);

    // The number "94" in the light shade of the owner's ramp, centred.
    IndexedImage part(rect->width, rect->height);
    drawMapRect(view.map, view.tiles, &view.units, part, rect->x, rect->y);
    const int light = pal::kPlayerRampBase[2];
    int lightInside = 0;
    for (int y = 3; y < part.height - 3; ++y)
        for (int x = 3; x < part.width - 3; ++x)
            lightInside += part.at(x, y) == light;
    EXPECT_GT(lightInside, 20);
    EXPECT_EQ(part.at(part.width / 2, 3), pal::kPlayerRampBase[2] + 2);

    // A map every type of which draws has no line to show.
    EXPECT_EQ(markerNotice(prepare(test::mapBuilder(2, 2, {{0, 0, 0, 1, 0}}).build()).units), "");
}

TEST_F(PudView, eraFallbacks)
{
    struct Case {
        std::uint16_t era;
        std::uint16_t eraX;
        std::size_t entries;
        int drawn;
        std::vector<std::string> notices;
    };
    const std::string unknown5 = format(pudview::kUnknownEraNotice, 5);
    const Case cases[] = {
        {5, 5, 442, 2, {unknown5}},
        {3, 3, 400, 2, {format(pudview::kUnsupportedEraNotice, 3)}},
        {0, 1, 15, 0, {format(pudview::kUnsupportedEraNotice, 1)}},
        {7, 1, 15, 2, {format(pudview::kUnsupportedEraNotice, 1)}},
        {1, 3, 442, 3, {}},
    };
    for (const Case& c : cases) {
        PudMap map;
        map.era = c.era;
        map.eraX = map.activeEra = c.eraX;
        const EraChoice choice = chooseEra(map, c.entries);
        EXPECT_EQ(choice.era, c.drawn) << c.era << "/" << c.eraX;
        EXPECT_EQ(choice.notices, c.notices) << c.era << "/" << c.eraX;
    }

    // An archive of more than 472 entries makes 472 the default data for good.
    UnitDataChoice choice;
    preparePudView(test::mapBuilder(2, 2).build(), archive(480), choice);
    EXPECT_EQ(choice.entry, pudview::kExpansionDataEntry);
    preparePudView(test::mapBuilder(2, 2).build(), archive(442), choice);
    EXPECT_EQ(choice.entry, pudview::kExpansionDataEntry);
}

TEST_F(PudView, minimapCells)
{
    struct Case {
        int width;
        int height;
        int blocksX;
        int blocksY;
        int cellWidth;
        int cellHeight;
    };
    const Case cases[] = {
        {32, 32, 1, 1, 132, 132},
        {96, 96, 3, 3, 44, 44},
        {256, 128, 8, 4, 16, 33},
        {20, 64, 1, 2, 132, 66},   // narrower than a block: the whole width in one cell
    };
    for (const Case& c : cases) {
        PudMap map;
        map.width = static_cast<std::uint16_t>(c.width);
        map.height = static_cast<std::uint16_t>(c.height);
        const MinimapLayout l = minimapLayout(map);
        EXPECT_EQ(l.blocksX, c.blocksX) << c.width;
        EXPECT_EQ(l.blocksY, c.blocksY) << c.height;
        EXPECT_EQ(l.cellWidth, c.cellWidth) << c.width;
        EXPECT_EQ(l.cellHeight, c.cellHeight) << c.height;
    }
}

TEST_F(PudView, minimapShowsTheWholeMapWithUnitsAsBlocksOrSprites)
{
    // A red 2 × 2 gold mine in the corner of a 32 × 32 map: 64 of 1024 pixels,
    // so 8 of 132 on the minimap.
    const PreparedPud big = prepare(test::mapBuilder(32, 32, {{0, 0, 92, 0, 0}}).build());
    const IndexedImage blocks = drawMinimap(big, MinimapUnits::Blocks);
    ASSERT_EQ(blocks.width, 132);
    EXPECT_EQ(blocks.at(0, 0), 208);
    EXPECT_EQ(blocks.at(8, 8), 208);
    EXPECT_EQ(blocks.at(9, 9), test::kTileColour);
    EXPECT_EQ(blocks.at(131, 131), test::kTileColour);
    EXPECT_EQ(drawMinimap(big, MinimapUnits::None).at(0, 0), test::kTileColour);

    // A map smaller than a block fills the picture; its unit sprite shows.
    const PreparedPud small = prepare(test::mapBuilder(4, 4, {{0, 0, 0, 2, 0}}).build());
    const IndexedImage sprites = drawMinimap(small, MinimapUnits::Sprites);
    EXPECT_EQ(sprites.at(131, 131), test::kTileColour);
    int unitPixels = 0;
    for (const auto p : sprites.pixels)
        unitPixels += p == 100 || p == pal::kPlayerRampBase[2];
    EXPECT_GT(unitPixels, 0);

    EXPECT_EQ(mapToMinimap(big.map, 1024, 512).x, 132);
    EXPECT_EQ(mapToMinimap(big.map, 1024, 512).y, 66);
    EXPECT_EQ(minimapToMap(big.map, 66, 33).x, 512);
}

TEST(PudViewTexts, clickedUnitAndTitles)
{
    const std::pair<PudUnit, const char*> cases[] = {
        {{0, 0, 92, 15, 4}, "Gold Mine, 10000 Gold"},
        {{0, 0, 93, 3, 2}, "Oil Patch, 5000 Oil, Player 4 (violet)"},
        {{0, 0, 57, 8, 1}, "Critter, Passive"},
        {{0, 0, 0, 0, 0}, "Footman, Active, Player 1 (red)"},
        {{0, 0, 2, 7, 3}, "Peasant, Player 8 (yellow)"},
        {{0, 0, 74, 1, 1}, "Town Hall, Player 2 (blue)"},
        {{0, 0, 200, 9, 0}, "Unknown unit (#200)"},
    };
    for (const auto& [unit, text] : cases)
        EXPECT_EQ(unitDescription(unit), text);
    PudMap map;
    map.width = 32;
    map.height = 64;
    map.activeEra = 3;
    EXPECT_EQ(previewTitle(251, map), "PUD file #251 ($fb) - 32 x 64, swamp");
    map.activeEra = 9;
    EXPECT_EQ(previewTitle(-1, map), "External PUD file - 32 x 64, unknown terrain type");
}

// Every third-party map draws, units and all, against an archive whose
// every free slot holds a sprite (their tiles lie beyond the small tileset
// and draw empty).
TEST_F(PudView, everyRealMapDraws)
{
    const auto data = test::sharedDataDir();
    if (!data || !std::filesystem::is_directory(*data / "pud"))
        GTEST_SKIP() << "the folder of third-party PUD maps is absent";
    const WarArchive game = archive(1000, true);
    for (const auto& e : std::filesystem::directory_iterator(*data / "pud")) {
        if (e.path().extension() != ".pud")
            continue;
        const std::string name = e.path().filename().string();
        UnitDataChoice choice;
        const PreparedPud view = preparePudView(readPudFile(e.path().string()), game, choice);
        EXPECT_GT(view.units.builtCount(), 0) << name;
        drawMinimap(view, MinimapUnits::Sprites);
        // The first drawn unit shows where it stands.
        const auto first = std::find_if(view.map.units.begin(), view.map.units.end(),
            [&](const PudUnit& u) { return view.units.find(u.type) != nullptr; });
        ASSERT_NE(first, view.map.units.end()) << name;
        const auto rect = unitRect(*first, view.units);
        IndexedImage part(rect->width, rect->height);
        drawMapRect(view.map, view.tiles, &view.units, part, rect->x, rect->y);
        EXPECT_NE(std::count(part.pixels.begin(), part.pixels.end(), 100), 0) << name;
    }
    // One whole picture, band by band.
    UnitDataChoice choice;
    const PreparedPud view = preparePudView(
        readPudFile((*data / "pud" / "w_64x64_wasteland_the-right-strategy.pud").string()), game, choice);
    writeMapBmp(view, true, dir.file("real.bmp"));
    EXPECT_EQ(readBmpHeader(*std::make_unique<File>(File::open(dir.file("real.bmp"), FileMode::Read))).width, 2048);
}

} // namespace
} // namespace quarvane
