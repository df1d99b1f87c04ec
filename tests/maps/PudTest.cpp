/*
 * Checks the PUD chunk walk (listChunks, findChunk), the loader (loadPud, completeUnitData) and
 * the name lookups. Maps come from the fixture builder and, when present, from a folder of
 * third-party maps. Judging by the byte edits here, each chunk is a four-byte id, then a
 * little-endian length at offset 4, then its data. loadPud checks required chunks in a fixed order
 * and lets ERAX override ERA. It picks an era block inside UDTA that overrides the base block, and
 * leaves holes that completeUnitData later fills from default data. Corrupt input must end in an
 * Error.
 */
#include "base/Error.h"
#include "base/Text.h"
#include "maps/Pud.h"
#include "support/PudFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>

namespace quarvane {
namespace {

using test::Bytes;
using test::PudBuilder;

TEST(PudChunks, anyOrderUnknownChunksBetweenAndTheFirstOfTwoWins)
{
    // Chunks come in any order, the unknown ZZZZ is skipped, and the second DIM (9 × 9) is
    // ignored.
    PudBuilder b;
    b.add("UNIT", test::unitsChunk({{1, 2, 3, 4, 5}}))
        .add("ZZZZ", Bytes(13, 7))
        .add("UDTA", {})
        .add("MTXM", test::tilesChunk(2, 1, 0x55))
        .add("ERA ", test::wordsChunk({1}))
        .add("DIM ", test::wordsChunk({2, 1}))
        .add("DIM ", test::wordsChunk({9, 9}));
    const Bytes file = b.build();
    // The list holds all seven chunks, including the unknown one and the duplicate.
    EXPECT_EQ(listChunks(file).size(), 7u);
    const PudMap map = loadPud(file);
    EXPECT_EQ(map.width, 2);
    EXPECT_EQ(map.height, 1);
    EXPECT_EQ(map.era, 1);
    EXPECT_EQ(map.tiles, (std::vector<std::uint16_t>{0x55, 0x55}));
    ASSERT_EQ(map.units.size(), 1u);
    EXPECT_EQ(map.units[0], (PudUnit{1, 2, 3, 4, 5}));
}

TEST(PudChunks, truncatedLastHeaderIsNotFound)
{
    // Cuts of 1, 4 and 7 bytes leave only part of XTRA's eight header bytes, so the chunk is not
    // found and the load ignores the stub.
    for (const std::size_t cut : {1u, 4u, 7u}) {
        Bytes file = test::mapBuilder(2, 2).build();
        const Bytes tail = PudBuilder().add("XTRA", Bytes(3, 0)).build();
        file.insert(file.end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(findChunk(file, "XTRA")) << cut;
        EXPECT_NO_THROW(loadPud(file)) << cut;
    }
    // A chunk whose length runs past the end ends the walk there.
    const Bytes file = PudBuilder().add("DIM ", test::wordsChunk({1, 1})).build();
    Bytes longer = file;
    // Byte 4 is the low byte of DIM's length. At 0xFF the length claims more than the 4 data
    // bytes, so the walk stops after DIM.
    longer[4] = 0xFF;
    EXPECT_EQ(listChunks(longer).size(), 1u);
    EXPECT_FALSE(findChunk(longer, "ERA "));
}

// Every chunk the list names is found by its id, bytes above 127 included.
TEST(PudChunks, everyListedIdIsFound)
{
    // The second id holds the bytes 0xFF and 0x80, so findChunk must match the id exactly as
    // listChunks reports it.
    const Bytes file = PudBuilder().add("TYPE", Bytes(2, 0)).add(std::string("\xFF\x80") + "ab", Bytes(3, 1)).add("DIM ", {}).build();
    const auto chunks = listChunks(file);
    ASSERT_EQ(chunks.size(), 3u);
    for (const PudChunk& chunk : chunks) {
        const auto found = findChunk(file, chunk.id);
        ASSERT_TRUE(found) << chunk.offset;
        EXPECT_EQ(found->offset, chunk.offset);
    }
}

// Unit data of one byte is read without reaching past it (the sanitizer
// build sees a stray read).
TEST(PudLoad, oneByteUnitDataReadsNothingBeyondIt)
{
    PudBuilder b = test::mapBuilder(2, 2);
    // One byte of unit data is not empty, so the map's own data is kept (defaultUnitData stays
    // false).
    b.remove("UDTA").add("UDTA", Bytes{0x7F});
    const PudMap map = loadPud(b.build());
    EXPECT_EQ(map.unitDataLength, 1u);
    EXPECT_FALSE(map.defaultUnitData);
}

TEST(PudLoad, missingChunksAreReportedInOrder)
{
    struct Case {
        std::vector<std::string> removed;
        const char* message;
    };
    // The messages show the checking order: DIM before MTXM, ERA before UNIT, MTXM before UDTA,
    // UDTA before UNIT. A missing ERA alone is no error because the ERAX added below stands in for
    // it.
    const Case cases[] = {
        {{"DIM ", "MTXM"}, pud::kNoDim},
        {{"ERA "}, "(no error)"},   // the map keeps no era chunk but its ERAX
        {{"ERA ", "ERAX", "UNIT"}, pud::kNoEra},
        {{"MTXM", "UDTA"}, pud::kNoMtxm},
        {{"UDTA", "UNIT"}, pud::kNoUdta},
        {{"UNIT"}, pud::kNoUnit},
    };
    for (const Case& c : cases) {
        PudBuilder b = test::mapBuilder(4, 4);
        b.add("ERAX", test::wordsChunk({3}));
        for (const auto& id : c.removed)
            b.remove(id);
        // The first removed id names the case.
        EXPECT_EQ(test::errorOf([&] { loadPud(b.build()); }), c.message) << c.removed.front();
    }
}

TEST(PudLoad, eraxOverridesEraAndStandsInForAMissingEra)
{
    // The fourth argument sets ERA to 1. ERAX 3 leaves era at 1 but sets eraX and activeEra to 3.
    // Without ERA, era takes ERAX's 3 and hasEra is false. Without ERAX, eraX copies ERA's 2.
    PudBuilder both = test::mapBuilder(4, 4, {}, 1);
    both.add("ERAX", test::wordsChunk({3}));
    const PudMap a = loadPud(both.build());
    EXPECT_EQ(a.era, 1);
    EXPECT_EQ(a.eraX, 3);
    EXPECT_EQ(a.activeEra, 3);

    PudBuilder onlyX = both;
    onlyX.remove("ERA ");
    const PudMap b = loadPud(onlyX.build());
    EXPECT_EQ(b.era, 3);
    EXPECT_EQ(b.eraX, 3);
    EXPECT_FALSE(b.hasEra);

    const PudMap c = loadPud(test::mapBuilder(4, 4, {}, 2).build());
    EXPECT_EQ(c.eraX, 2);
}

// The era block that overrides the base block: where it lies for each era,
// and when the chunk is too short to hold it.
TEST(PudLoad, eraBlocksLieAtTheirOffsetsAndFallBackToTheBaseBlock)
{
    struct Case {
        std::uint16_t era;
        std::size_t length;
        std::size_t blockAt;
        bool inside;
    };
    // blockAt is where each era's block starts (era 0 at 476, 2 at 984, 3 at 5696, 4 at 5950).
    // inside says whether a chunk of this length reaches it. Era 3 at length 5696 and era 4 at
    // 5950 end exactly where the block would start, so the base block is used.
    const Case cases[] = {
        {0, 5950, 476, true},
        {2, 5950, 984, true},
        {3, 5950, 5696, true},
        {3, 5696, 5696, false},   // the block would end past the chunk
        {4, 5950, 5950, false},
        {4, 6204, 5950, true},
    };
    for (const Case& c : cases) {
        Bytes udta = test::unitData(c.length);
        // Zero-padding makes room for the three words at blockAt. For era 4 at length 5950 that is
        // 6 more bytes. The resize at 271 then cuts them off again, so out-of-range blocks hold
        // nothing.
        Bytes block(c.blockAt + 6 <= udta.size() ? 0 : c.blockAt + 6 - udta.size(), 0);
        Bytes padded = udta;
        padded.insert(padded.end(), block.begin(), block.end());
        test::putWord(padded, c.blockAt, 300);        // type 0: its own sprite
        test::putWord(padded, c.blockAt + 2, 0xFFFF); // type 1: none, the base block's
        test::putWord(padded, c.blockAt + 4, 0);      // type 2: 0 counts as none
        padded.resize(c.length);                       // what lies past the chunk is not unit data
        PudBuilder b = test::mapBuilder(2, 2, {}, c.era);
        b.remove("UDTA").add("UDTA", padded);
        const PudMap map = loadPud(b.build());
        const std::string what = format("era %d length %zu", c.era, c.length);
        // Only type 0 takes the era block's 300. Type 1 (0xFFFF) and type 2 (0) both fall back to
        // the base block's sprite, and unit sizes are untouched.
        EXPECT_EQ(map.unitGfxRefs[0], c.inside ? 300 : test::kStandardSprite) << what;
        EXPECT_EQ(map.unitGfxRefs[1], test::kStandardSprite) << what;
        EXPECT_EQ(map.unitGfxRefs[2], test::kStandardSprite) << what;
        EXPECT_EQ(map.unitSizes[60], (UnitSize{2, 2})) << what;
    }
}

// An empty UDTA marks the map as using default data, with the base block at 206. Every reference
// starts as kNoReference and every size as zero until completeUnitData runs.
TEST(PudLoad, emptyUnitDataIsCompletedFromTheDefaultData)
{
    PudBuilder b = test::mapBuilder(2, 2);
    b.remove("UDTA").add("UDTA", {});
    PudMap map = loadPud(b.build());
    EXPECT_TRUE(map.defaultUnitData);
    EXPECT_EQ(map.baseBlockOffset, 206);
    for (const auto ref : map.unitGfxRefs)
        EXPECT_EQ(ref, pud::kNoReference);
    for (const auto size : map.unitSizes)
        EXPECT_EQ(size, UnitSize{});

    completeUnitData(map, test::defaultUnitData());
    for (int i = 0; i < pud::kGraphicTypes; ++i) {
        // After completion, every type below 114 except 5 has the alpha sprite. Type 5 and types
        // from 114 up stay without a reference.
        const std::uint16_t expected = i < 114 && i != 5 ? test::kAlphaSprite : pud::kNoReference;
        EXPECT_EQ(map.unitGfxRefs[static_cast<std::size_t>(i)], expected) << i;
    }
    EXPECT_EQ(map.unitSizes[102], (UnitSize{1, 1}));
    EXPECT_EQ(map.unitSizes[103], UnitSize{});

    // Default data shorter than its fields leaves them as they were.
    PudMap again = loadPud(b.build());
    // With the base block at 206, type 1's word lies at 208 to 209 and fits in 210 bytes of value
    // 1, so it reads 0x0101. Type 2's word at 210 would end past the data, so it stays unset.
    completeUnitData(again, Bytes(210, 1));
    EXPECT_EQ(again.unitGfxRefs[1], 0x0101);
    EXPECT_EQ(again.unitGfxRefs[2], pud::kNoReference);
}

TEST(PudLoad, holesOfTheMapsUnitDataAreFilledFromTheDefaultData)
{
    Bytes udta = test::unitData();
    test::putWord(udta, 222 + 2 * 3, 0xFFFF);   // type 3: no reference in the map
    PudBuilder b = test::mapBuilder(2, 2);
    b.remove("UDTA").add("UDTA", udta);
    PudMap map = loadPud(b.build());
    EXPECT_EQ(map.unitGfxRefs[3], pud::kNoReference);
    Bytes defaults(6000, 0);
    test::putWord(defaults, 220 + 2 * 3, 42);   // the base block; the era block holds 0 (none)
    // Only type 3, whose map reference is 0xFFFF, is filled from the defaults' base block (42),
    // because the defaults' era block holds 0, which counts as none. Type 4 keeps the map's own
    // sprite.
    completeUnitData(map, defaults);
    EXPECT_EQ(map.unitGfxRefs[3], 42);
    EXPECT_EQ(map.unitGfxRefs[4], test::kStandardSprite);
}

TEST(PudLoad, unitChunkCountsWholeRecords)
{
    PudBuilder b = test::mapBuilder(2, 2);
    // The two records take 8 bytes each. One stray byte makes 17, and 17 / 8 counts as 2 whole
    // records.
    Bytes units = test::unitsChunk({{1, 1, 0, 0, 0}, {2, 2, 1, 1, 1}});
    units.push_back(9);
    b.remove("UNIT").add("UNIT", units);
    EXPECT_EQ(loadPud(b.build()).units.size(), 2u);
}

TEST(PudLoad, badInputGetsAClearMessage)
{
    struct Case {
        const char* name;
        PudBuilder builder;
        std::string message;
    };
    // A 4 × 4 map needs 16 two-byte tiles, 32 bytes, and this MTXM has 10. The huge case needs
    // 65535 × 65535 × 2 = 8589672450 bytes. The DIM of 3 bytes is shorter than its two words.
    PudBuilder shortTiles = test::mapBuilder(4, 4);
    shortTiles.remove("MTXM").remove("UDTA").remove("UNIT").add("MTXM", Bytes(10, 0));
    PudBuilder huge = shortTiles;
    huge.remove("DIM ").add("DIM ", test::wordsChunk({0xFFFF, 0xFFFF}));
    PudBuilder empty = test::mapBuilder(4, 4);
    empty.remove("DIM ").add("DIM ", test::wordsChunk({0, 7}));
    PudBuilder shortDim = test::mapBuilder(4, 4);
    shortDim.remove("DIM ").add("DIM ", Bytes(3, 1));

    std::vector<Case> cases = {
        {"tiles_past_the_end", shortTiles, ""},
        {"dimensions_the_file_cannot_hold", huge, ""},
        {"zero_width", empty, "The map has no tiles (0 x 7)."},
        {"dim_too_short", shortDim, ""},
    };
    for (Case& c : cases) {
        const Bytes file = c.builder.build();
        const std::string message = test::errorOf([&] { loadPud(file); });
        if (c.message.empty())
            EXPECT_TRUE(std::regex_match(message, std::regex("The \"(MTXM|DIM )\" chunk at offset \\d+ needs \\d+ "
                                                             "bytes of data; the file has \\d+\\.")))
                << c.name << ": " << message;
        else
            EXPECT_EQ(message, c.message) << c.name;
    }
    // 65535 × 65535 tiles are refused before anything is allocated for them.
    EXPECT_NE(test::errorOf([&] { loadPud(huge.build()); }).find("needs 8589672450 bytes of data; the file has 22."),
        std::string::npos);

    // A UNIT chunk that claims more than the file holds.
    Bytes file = test::mapBuilder(2, 2, {{1, 1, 0, 0, 0}}).build();
    // UNIT is the last chunk and holds one 8-byte record, so its length field starts 12 bytes
    // before the end.
    file[file.size() - 12] = 0x40;   // its length's low byte: 8 → 64
    EXPECT_NE(test::errorOf([&] { loadPud(file); }).find("\"UNIT\" chunk"), std::string::npos);
}

// Every truncation and every flipped byte of a small map ends in a map or
// an Error, never in a crash or a huge allocation.
TEST(PudLoad, corruptionSweep)
{
    // Every prefix and every single-byte inversion must load or throw Error. Any map that loads
    // keeps exactly width × height tiles.
    const Bytes file = test::mapBuilder(3, 2, {{1, 1, 0, 0, 0}, {2, 0, 92, 15, 4}}).build();
    for (std::size_t n = 0; n < file.size(); ++n) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            loadPud(cut);
        } catch (const Error&) {
        }
    }
    for (std::size_t i = 0; i < file.size(); ++i) {
        Bytes flipped = file;
        flipped[i] ^= 0xFF;
        try {
            const PudMap map = loadPud(flipped);
            EXPECT_EQ(map.tiles.size(), std::size_t{map.width} * map.height);
        } catch (const Error&) {
        }
    }
}

// Each lookup past the end of its table: a name for every number, and one
// colour shared by the neutral owners.
TEST(PudNames, unitTypesErasAndPlayers)
{
    // Types 0 to 138 have names. Type 139 and up, and negative types, get "Unknown unit (#n)".
    // Eras -1 and 4 are unknown, and player colour names exist only for 0 to 7.
    const std::pair<int, const char*> types[] = {{0, "Footman"}, {138, "Unit138"}, {139, "Unknown unit (#139)"},
        {255, "Unknown unit (#255)"}, {-1, "Unknown unit (#-1)"}};
    for (const auto& [type, name] : types)
        EXPECT_EQ(unitTypeName(type), name);
    for (const int era : {-1, 4})
        EXPECT_STREQ(pudEraName(era), "unknown terrain type");
    EXPECT_NE(playerColourName(7), nullptr);
    EXPECT_EQ(playerColourName(8), nullptr);
    EXPECT_EQ(playerColourName(-1), nullptr);
    const auto rgb = [](MinimapColour c) { return std::array{c.r, c.g, c.b}; };
    // Owner 15 shares owner 8's colour, and -3 is drawn like 0.
    EXPECT_EQ(rgb(minimapColour(15)), rgb(minimapColour(8)));
    EXPECT_NE(rgb(minimapColour(7)), rgb(minimapColour(8)));
    EXPECT_EQ(rgb(minimapColour(-3)), rgb(minimapColour(0)));
    EXPECT_EQ(spriteEntryOf(0x83E9), 1);   // (0x03E9 = 1001) mod 1000
}

TEST(PudRealMaps, everyMapLoads)
{
    // Without the folder of third-party maps the test is skipped, not failed.
    const auto dir = test::sharedDataDir();
    if (!dir || !std::filesystem::is_directory(*dir / "pud"))
        GTEST_SKIP() << "the folder of third-party PUD maps is absent";
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(*dir / "pud")) {
        if (e.path().extension() != ".pud")
            continue;
        ++count;
        const std::string name = e.path().filename().string();
        const PudMap map = loadPudFile(e.path().string());
        // The names say the size: w_128x128_…
        std::smatch m;
        // Each file name carries its size as _WxH_, which the loaded dimensions must match.
        ASSERT_TRUE(std::regex_search(name, m, std::regex("_(\\d+)x(\\d+)_"))) << name;
        EXPECT_EQ(map.width, std::stoi(m[1])) << name;
        EXPECT_EQ(map.height, std::stoi(m[2])) << name;
        EXPECT_EQ(map.tiles.size(), std::size_t{map.width} * map.height) << name;
        EXPECT_FALSE(map.units.empty()) << name;
        // Maps named ERAXonly have no ERA chunk, so era comes from ERAX.
        if (name.find("ERAXonly") != std::string::npos) {
            EXPECT_FALSE(map.hasEra) << name;
            EXPECT_EQ(map.era, map.eraX) << name;
        }
    }
    // At least one map must have been loaded for the test to mean anything.
    EXPECT_GT(count, 0);
}

} // namespace
} // namespace quarvane
