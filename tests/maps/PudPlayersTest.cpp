/*
 * Checks the player-settings code for PUD maps. readPlayerSettings and patchPlayerSettings must
 * refuse a missing or short OWNR, SIDE or AIPL chunk with the message of the first bad chunk in
 * reading order, and must leave the bytes unchanged. writePlayerSettings must change only the
 * edited bytes and keep the file's mode. The item lookups and parsers turn bytes, names and
 * numbers into each other. Every map starts from test::mapBuilder, and chunks are removed or
 * re-added before build().
 */
#include "base/Error.h"
#include "maps/PudPlayers.h"
#include "support/PudFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quarvane {
namespace {

using test::Bytes;

TEST(PudPlayers, missingOrShortChunksAreRefusedInReadingOrder)
{
    // One malformed map. Every id in removed is dropped; a non-empty shortChunk is dropped and
    // re-added with only 7 bytes.
    struct Case {
        const char* name;
        std::vector<std::string> removed;
        std::string shortChunk;   // given 7 bytes
        const char* message;
    };
    // The order of the checks follows from these cases. With SIDE and OWNR both gone, OWNR's
    // message wins, so OWNR is checked first. With a short SIDE and no AIPL, SIDE's message wins,
    // so SIDE comes before AIPL.
    const Case cases[] = {
        {"no_aipl", {"AIPL"}, "", players::kAiplInvalid},
        {"aipl_of_7_bytes", {}, "AIPL", players::kAiplInvalid},
        {"ownr_checked_first", {"SIDE", "OWNR"}, "", players::kOwnrInvalid},
        {"side_before_aipl", {"AIPL"}, "SIDE", players::kSideInvalid},
    };
    for (const Case& c : cases) {
        test::PudBuilder b = test::mapBuilder(2, 2);
        for (const auto& id : c.removed)
            b.remove(id);
        // Removing and then adding puts the chunk back at the end with 7 bytes of value 1.
        if (!c.shortChunk.empty())
            b.remove(c.shortChunk).add(c.shortChunk, Bytes(7, 1));
        Bytes file = b.build();
        const Bytes before = file;
        EXPECT_EQ(test::errorOf([&] { readPlayerSettings(std::span<const std::uint8_t>(file)); }), c.message)
            << c.name;
        EXPECT_EQ(test::errorOf([&] { patchPlayerSettings(file, PlayerBuffer{}); }), c.message) << c.name;
        EXPECT_EQ(file, before) << c.name;
    }
}

TEST(PudPlayers, writingChangesOnlyTheFirstEightBytesOfEachChunk)
{
    test::ScratchDir dir;
    const std::string path = dir.file("map.pud");
    test::PudBuilder b = test::mapBuilder(2, 2);
    // Chunks longer than 8 bytes; the bytes after the eighth are never touched.
    b.remove("OWNR").remove("SIDE").remove("AIPL");
    // Judging by the reads below, byte i of each chunk holds the first argument plus i. So AIPL
    // starts at 10, SIDE byte 2 is 2, and OWNR byte 3 is 5.
    b.add("AIPL", test::playerChunk(10, 8)).add("SIDE", test::playerChunk(0, 8)).add("OWNR", test::playerChunk(2, 8));
    const Bytes before = b.build();
    test::writeFile(path, before);
    ::chmod(path.c_str(), 0640);

    PlayerBuffer buffer = readPlayerSettings(path);
    EXPECT_EQ(buffer[players::kSideStart + 2], 2);    // neither race: kept as it is
    EXPECT_EQ(buffer[players::kOwnerStart + 3], 5);
    EXPECT_EQ(buffer[players::kAiStart], 10);
    buffer[players::kSideStart] = players::kOrc;
    buffer[players::kOwnerStart + 1] = controllerByte(5);   // Rescue(Active)
    buffer[players::kAiStart + 7] = 82;
    writePlayerSettings(path, buffer);

    const Bytes after = test::readFile(path);
    ASSERT_EQ(after.size(), before.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        differing += after[i] != before[i];
    // Each of the three edits replaces a different old value (SIDE byte 0 was 0, OWNR byte 1 was
    // 3, AIPL byte 7 was 17), so exactly three bytes change.
    EXPECT_EQ(differing, 3u);
    EXPECT_EQ(readPlayerSettings(path), buffer);
    // controllerByte(5) gives 7, the same byte that parseController gives for "Rescue(Active)".
    EXPECT_EQ(buffer[players::kOwnerStart + 1], 7);
    // The mode 0640 set before writing is still there afterwards.
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(PudPlayers, itemsShownForBytes)
{
    // The item is the index into the name list: byte 5 is item 3. Bytes 1 and 8, race byte 2 and
    // AI byte 83 have no item.
    EXPECT_EQ(controllerItem(5), 3);   // "Human"
    EXPECT_STREQ(controllerNames()[3], "Human");
    EXPECT_EQ(controllerItem(1), std::nullopt);
    EXPECT_EQ(controllerItem(8), std::nullopt);
    EXPECT_EQ(raceItem(2), std::nullopt);
    EXPECT_EQ(aiItem(82), 82);
    EXPECT_EQ(aiItem(83), std::nullopt);
    EXPECT_EQ(aiProgramNames().size(), 83u);
    EXPECT_STREQ(aiProgramNames()[82], "Orc Exp. 3");
    EXPECT_STREQ(playerNames()[7], "8 (Yellow)");
}

TEST(PudPlayers, namesAndNumbersUsersType)
{
    struct Case {
        std::optional<std::uint8_t> (*parse)(std::string_view);
        const char* text;
        std::optional<std::uint8_t> value;
    };
    // The parsers ignore case, accept hyphenated forms of bracketed names, decimal numbers and
    // $-prefixed hex, and refuse "256" and empty text.
    const Case cases[] = {
        {parseRace, "orc", 1},
        {parseRace, "Human", 0},
        {parseRace, "2", 2},
        {parseRace, "elf", std::nullopt},
        {parseController, "Rescue(Active)", 7},
        {parseController, "rescue-passive", 6},
        {parseController, "computer", 4},
        {parseController, "$ff", 255},
        {parseController, "256", std::nullopt},
        {parseAiProgram, "Orc Exp. 5b", 72},
        {parseAiProgram, "orc exp 5", 33},
        {parseAiProgram, "land attack", 0},
        {parseAiProgram, "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(c.text), c.value) << c.text;
}

} // namespace
} // namespace quarvane
