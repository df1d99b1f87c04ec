/*
 * Runs the pud commands and the map drawing of extract and unpack against a 32 × 32 map and a
 * fixture archive, both written by SetUp. The tests cover info in text and JSON, in-place player
 * edits that must keep the file's size, and rendering of the map and its minimap. Rendering is
 * checked by sampling single pixels: a unit's player colour versus the bare tile colour. They also
 * check that a failing map or entry produces a note in entry order while the other entries are
 * still drawn and written.
 */
#include "CliRun.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Png.h"
#include "kit/ModKit.h"
#include "support/PudFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace quarvane::test {
namespace {

// A 32 × 32 winter map with a blue footman, a neutral gold mine and a unit
// of a type without graphics; the fixture archive with its tilesets and
// sprites.
class PudCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map = dir.file("map.pud");
        // In each unit tuple the third field is the type and the fourth the owner, as the info
        // checks below show: type 0 owned by player index 1 is the blue footman, and type 92 owned
        // by 15 is the neutral gold mine. The trailing 1 selects the winter era.
        writeFile(map, mapBuilder(32, 32, {{3, 4, 0, 1, 0}, {10, 10, 92, 15, 4}, {1, 1, 130, 2, 0}}, 1).build());
        archive = dir.file("maindat.war");
        writeFile(archive, fixtureArchive());
    }

    ScratchDir dir;
    std::string map;
    std::string archive;
};

TEST_F(PudCliTest, infoTellsSizeErasUnitsAndPlayers)
{
    const auto r = runCli({"pud", "info", map});
    ASSERT_EQ(r.status, 0) << r.err;
    // Type 130 is the unit without graphics; info counts it apart, as a type from 127 up that is
    // not drawn.
    for (const char* line : {"Size: 32 x 32\n", "Era: 1 (winter)\n", "Unit data: UDTA of 5950 bytes\n",
             "Units: 3 (1 of types from 127, not drawn)\n", "(player 2 (blue) 1)", "Gold Mine", "(neutral (15) 1)",
             "Unit130", "  1 (Red)     Human       Neutral          Land Attack\n",
             "  3 (Green)   unknown (2) Computer         Orc 3\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    const auto j = runCli({"pud", "info", map, "--json"});
    ASSERT_EQ(j.status, 0) << j.err;
    const auto doc = nlohmann::json::parse(j.out);
    EXPECT_EQ(doc["size"], "32 x 32");
    EXPECT_EQ(doc["era"], 1);
    EXPECT_TRUE(doc["eraX"].is_null());
    EXPECT_EQ(doc["unitData"]["defaultData"], false);
    EXPECT_EQ(doc["units"]["count"], 3);
    EXPECT_EQ(doc["units"]["byType"][0]["name"], "Footman");
    EXPECT_EQ(doc["units"]["byType"][0]["byOwner"]["1"], 1);
    EXPECT_EQ(doc["players"][7]["ai"], "Human 6");

    // A PUD holding only a DIM chunk fails on ERA, the first required chunk it lacks.
    writeFile(dir.file("bad.pud"), PudBuilder().add("DIM ", wordsChunk({2, 2})).build());
    const auto bad = runCli({"pud", "info", dir.file("bad.pud")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Error: \"ERA \" chunk not found in PUD.\n");
}

TEST_F(PudCliTest, playersAreSetByNamesOrNumbersInPlace)
{
    const Bytes before = readFile(map);
    // Empty fields keep their current value, and a number may stand where a name is expected, as
    // the second --set does for the controller.
    const auto r = runCli({"pud", "players", map, "--set", "1=orc,computer,Orc Exp. 3", "--set", "8=,7,"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  1 (Red)     Orc         Computer         Orc Exp. 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  8 (Yellow)  unknown (7) Rescue(Active)   Human 6\n"), std::string::npos) << r.out;
    const Bytes after = readFile(map);
    // An equal size shows that the edit rewrote chunk contents without resizing anything.
    EXPECT_EQ(after.size(), before.size());

    struct Case {
        const char* set;
        const char* err;
    };
    // The cases are a player number out of range, too many fields, and unknown names. Each must
    // fail and leave the file byte-identical to the successful edit before it.
    const Case cases[] = {
        {"9=orc", "Error: --set takes P=RACE,CONTROLLER,AI with P 1..8 and names or numbers (empty fields stay), "
                  "not '9=orc'\n"},
        {"1=orc,,,", "Error: --set takes P=RACE,CONTROLLER,AI with P 1..8 and names or numbers (empty fields stay), "
                     "not '1=orc,,,'\n"},
        {"2=elf", "Error: Unknown race 'elf' in --set 2=elf\n"},
        {"2=,robot", "Error: Unknown controller 'robot' in --set 2=,robot\n"},
    };
    for (const Case& c : cases) {
        const auto bad = runCli({"pud", "players", map, "--set", c.set});
        EXPECT_EQ(bad.status, 1) << c.set;
        EXPECT_EQ(bad.err, c.err);
        EXPECT_EQ(readFile(map), after) << c.set;
    }

    // Without its AIPL chunk the map cannot be loaded at all, so players fails before printing
    // anything.
    writeFile(dir.file("noaipl.pud"), mapBuilder(2, 2).remove("AIPL").build());
    const auto missing = runCli({"pud", "players", dir.file("noaipl.pud")});
    EXPECT_EQ(missing.err, "Error loading PUD: AIPL chunk missing or invalid.\n");
}

TEST_F(PudCliTest, renderWritesTheMapAndItsMinimap)
{
    const auto r = runCli({"pud", "render", map, "--archive", archive, "-o", dir.file("map.bmp"), "--minimap",
        dir.file("mini.png"), "--unit-blocks"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, format("Rendered External PUD file - 32 x 32, winter to %s\nMinimap written to %s\n",
                         inQuotes(dir.file("map.bmp")).c_str(), inQuotes(dir.file("mini.png")).c_str()));
    const BmpPicture picture = readBmpPicture(dir.file("map.bmp"));
    // 32 tiles of 32 pixels each give a width of 1024.
    EXPECT_EQ(picture.image.width, 1024);
    // This pixel lies inside the footman's tile (3, 4) and must take the first colour of owner 1's
    // ramp. With --no-units the same pixel must show the plain tile colour.
    EXPECT_EQ(picture.image.at(3 * 32 + 13 + 2, 4 * 32 + 14), pal::kPlayerRampBase[1]);
    const PngPicture mini = readPng(dir.file("mini.png"));
    EXPECT_EQ(mini.image.width, 132);

    const auto bare = runCli({"pud", "render", map, "--archive", archive, "-o", dir.file("bare.png"), "--no-units"});
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(readPng(dir.file("bare.png")).image.at(3 * 32 + 13 + 2, 4 * 32 + 14), kTileColour);

    // An archive without the map's tileset: the fallback is noted, then the
    // missing entry refused, and nothing is written.
    writeFile(dir.file("short.war"), buildArchive({storedEntry(defaultUnitData()), emptySlot(), emptySlot(),
                                         emptySlot(), emptySlot(), emptySlot()}));
    // short.war holds unit data and five empty slots but no tileset for the winter era, so the
    // render fails after noting the fallback.
    const auto bad = runCli({"pud", "render", map, "--archive", dir.file("short.war"), "-o", dir.file("x.bmp")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("PUD uses an era (1) your MAINDAT.WAR doesn't support."), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.bmp")));
}

// A unit type whose sprite the archive lacks does not stop the drawing:
// its units are markers, and stderr names the type once.
TEST_F(PudCliTest, renderDrawsUnitsWithoutGraphicsAsMarkersAndSaysSoOnce)
{
    Bytes udta = unitData();
    putWord(udta, 222 + 2 * 94, 164);   // Human Start in an entry the archive does not hold
    // Two units share type 94, yet the note must name that type once.
    writeFile(map, mapBuilder(8, 8, {{1, 1, 94, 0, 0}, {5, 5, 94, 1, 0}, {3, 4, 0, 1, 0}}).remove("UDTA")
                       .add("UDTA", udta).build());
    const auto r = runCli({"pud", "render", map, "--archive", archive, "-o", dir.file("map.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Note: Drawn as markers, their graphics missing or unreadable in the archive: "
                     "Human Start (type 94)\n");
    const PngPicture picture = readPng(dir.file("map.png"));
    // The unit at (5, 5), owned by index 1, becomes a marker in its ramp shade plus 3. The
    // footman, whose graphics exist, is still drawn normally.
    EXPECT_EQ(picture.image.at(5 * 32 + 1, 5 * 32 + 1), pal::kPlayerRampBase[1] + 3);
    EXPECT_EQ(picture.image.at(3 * 32 + 13 + 2, 4 * 32 + 14), pal::kPlayerRampBase[1]);
}

TEST_F(PudCliTest, extractAllConvertDrawsMapEntriesBesideTheirRawFiles)
{
    // The fixture archive with maps added as its last entries: the maps are
    // drawn side by side, and what went wrong is told in entry order.
    const Bytes noSize = mapBuilder(8, 8, {}).remove("DIM ").build();
    // The fixture's entries come first, so the six maps become entries 442 to 447, and the two
    // maps without DIM become 443 and 445.
    std::vector<EntrySpec> specs = fixtureEntries();
    for (const Bytes& pud : {readFile(map), noSize, readFile(map), noSize, readFile(map), readFile(map)})
        specs.push_back(storedEntry(pud));
    writeFile(dir.file("maps.war"), buildArchive(specs));

    const auto r = runCli({"extract", dir.file("maps.war"), "--all", "--convert", "-o", dir.file("out")});
    // Only the two maps without a size fail, and their notes appear in entry order while the maps
    // around them are still drawn.
    EXPECT_EQ(r.err, "Entry #443: map not drawn: \"DIM \" chunk not found in PUD.\n"
                     "Entry #445: map not drawn: \"DIM \" chunk not found in PUD.\n");
    for (const char* drawn : {"442.png", "444.png", "446.png", "447.png"})
        EXPECT_EQ(readPng((dir.path() / "out" / drawn).string()).image.width, 1024) << drawn;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "443.png"));
    // Beside each picture, the entry's raw bytes are also written under the same number with a
    // non-png extension.
    bool raw = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "out"))
        raw |= e.path().stem() == "442" && e.path().extension() != ".png";
    EXPECT_TRUE(raw);
}

TEST_F(PudCliTest, unpackDrawsMapsAndKeepsEachNoteAtItsEntrysPlace)
{
    // Two good maps around a broken one, then an entry the archive's end cuts.
    std::vector<EntrySpec> specs = fixtureEntries();
    for (const Bytes& pud : {readFile(map), mapBuilder(8, 8, {}).remove("DIM ").build(), readFile(map)})
        specs.push_back(storedEntry(pud));
    // The last entry claims 64 bytes. Cutting 10 bytes off the archive leaves it 54, so it is
    // written as stored with a note instead of failing the unpack.
    specs.push_back(storedEntry(Bytes(64, 7)));
    Bytes archiveBytes = buildArchive(specs);
    archiveBytes.resize(archiveBytes.size() - 10);
    writeFile(dir.file("maps.war"), archiveBytes);

    const kit::UnpackReport report = kit::unpackArchive(dir.file("maps.war"), dir.file("kit"), {});
    std::vector<std::string> mine;
    // Only the notes for entries numbered from 440 are kept, which drops any notes the fixture's
    // own entries produce.
    for (const std::string& note : report.notes)
        if (note.starts_with("Entry #44"))
            mine.push_back(note);
    EXPECT_EQ(mine, (std::vector<std::string>{"Entry #443: map not drawn: \"DIM \" chunk not found in PUD.",
                        "Entry #445: Entry #445 claims 64 bytes but holds only 54; written as its stored bytes"}));
    const Bytes manifestText = readFile(dir.file("kit") + "/archive.json");
    const auto manifest = nlohmann::json::parse(manifestText.begin(), manifestText.end());
    for (const int n : {442, 444}) {
        // The manifest's entries are indexed by entry number, and a drawn map records its
        // picture's path relative to the kit folder.
        const std::string picture = manifest["entries"][static_cast<std::size_t>(n)].value("picture", std::string());
        ASSERT_FALSE(picture.empty()) << n;
        EXPECT_EQ(readPng(dir.file("kit") + "/" + picture).image.width, 1024) << n;
    }
    // The broken map gets no picture key at all.
    EXPECT_FALSE(manifest["entries"][443].contains("picture"));
}

} // namespace
} // namespace quarvane::test
