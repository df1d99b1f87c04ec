/*
 * Tests the analysis of AI entries and the reading of the AIEd.ini definitions. Entries come from
 * buildEntry. analyseAiEntry turns them into records, and the tests check their validity, offsets
 * and sharing counts. walkProgram is checked on its own for where it stops. Sweeps over cut and
 * single-byte-damaged entries only require that analysis returns. The definitions tests parse ini
 * text and check names, the Human and Orc forms, the lookups, the first fault's message and what
 * is kept before it.
 */
#include "ai/AiDefinitions.h"
#include "ai/AiEntry.h"

#include "AiTestSupport.h"

#include <gtest/gtest.h>

namespace quarvane::test {
namespace {

using namespace quarvane::ai;

// set var 12 = 1, sleep 5, jump to the start.
const Bytes kLoop = {0x00, 0x0C, 0x01, 0x02, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};

// Sums the valid flags, so a test can check how far validity reaches without looking at each
// record.
int validCount(const AiRecords& r)
{
    int n = 0;
    for (const AiRecord& a : r)
        n += a.valid;
    return n;
}

TEST(AiAnalysis, HeadersOfFourAndSevenBytes)
{
    // itemsLength counts one byte more than the items given: two items give 3 and one item gives
    // 2. Only two AIs are built, so the record at index 2 must be invalid.
    const Bytes entry = buildEntry({{kLoop, {3, 4}, true}, {kLoop, {5}, false}});
    const AiRecords r = analyseAiEntry(entry, false);
    ASSERT_TRUE(r[0].valid);
    ASSERT_TRUE(r[1].valid);
    EXPECT_FALSE(r[2].valid);
    EXPECT_EQ(r[0].program, r[0].header + 4) << "byte +4 is not 1: the program is inline";
    EXPECT_EQ(r[1].program, r[1].header + 7) << "byte +4 is 1: a 7-byte header";
    EXPECT_EQ(r[0].programEnd, r[0].program + kLoop.size());
    EXPECT_EQ(r[0].itemsLength, 3);
    EXPECT_EQ(r[1].itemsLength, 2);
}

TEST(AiAnalysis, InvalidAiEndsTheTable)
{
    // bad puts 0x04 where kLoop has the sleep opcode 0x02. noJump is only kLoop's set-var
    // instruction, with no jump after it.
    const Bytes bad = {0x00, 0x0C, 0x01, 0x04, 0x01, 0x00, 0x00};
    const Bytes noJump = {0x00, 0x0C, 0x01};
    struct Case {
        const char* name;
        std::vector<TestAi> ais;
        int valid;
    };
    // The expected count is the index of the first bad AI, because it and every AI after it are
    // invalid.
    const Case cases[] = {
        {"opcode_4_invalidates_it_and_all_after", {{kLoop, {}}, {bad, {}}, {kLoop, {}}}, 1},
        {"program_without_jump_runs_into_its_items", {{kLoop, {}}, {kLoop, {}}, {noJump, {}}}, 2},
        {"all_good", {{kLoop, {}}, {kLoop, {}}, {kLoop, {}}}, 3},
    };
    for (const Case& c : cases) {
        const Bytes entry = buildEntry(c.ais);
        EXPECT_EQ(validCount(analyseAiEntry(entry, false)), c.valid) << c.name;
    }
}

TEST(AiAnalysis, WalkStopsAtTheEndOfTheData)
{
    // For kLoop the walk ends just past the jump, at 11. Cutting the last byte leaves the jump's
    // two-byte address short.
    EXPECT_EQ(walkProgram(kLoop, 0), kLoop.size());
    EXPECT_EQ(walkProgram(std::span(kLoop).first(3), 0), std::nullopt) << "no jump before the end";
    EXPECT_EQ(walkProgram(std::span(kLoop).first(kLoop.size() - 1), 0), std::nullopt) << "a cut operand";
    // The optional out-parameter gets the offset where the walk failed. In {03 01 07} that is 2,
    // the byte after the two-byte instruction 03 01.
    std::optional<std::size_t> bad;
    EXPECT_EQ(walkProgram(Bytes{0x03, 0x01, 0x07}, 0, &bad), std::nullopt);
    EXPECT_EQ(bad, 2u);
}

TEST(AiAnalysis, VersionQuestionAtTwentyThousandBytes)
{
    // Every AI is kLoop with item 1, and the entry is padded to 19999 bytes, one below the 20000
    // limit of looksLikeOldVersion. Passing true to the analysis keeps only the first
    // kOldVersionAis.
    std::vector<TestAi> ais(kAiCount, TestAi{kLoop, {1}});
    EXPECT_TRUE(looksLikeOldVersion(19999));
    EXPECT_FALSE(looksLikeOldVersion(20000));
    const Bytes entry = buildEntry(ais, 19999);
    ASSERT_EQ(entry.size(), 19999u);
    EXPECT_EQ(validCount(analyseAiEntry(entry, false)), kAiCount);
    EXPECT_EQ(validCount(analyseAiEntry(entry, true)), kOldVersionAis) << "Yes keeps AIs 0..31";
}

TEST(AiAnalysis, SharingCounts)
{
    Bytes entry = buildEntry({{kLoop, {1}}, {kLoop, {2}}, {kLoop, {3}}});
    // AI 2 uses AI 0's header; AI 1 jumps into AI 0's program halfway.
    entry[4] = entry[0];
    entry[5] = entry[1];
    // The entry is analysed once to find AI 1's header. Bytes +5 and +6 of that header hold the
    // program offset, little-endian. The offset is then moved 3 bytes into AI 0's program, and the
    // entry is analysed again.
    AiRecords r = analyseAiEntry(entry, false);
    const std::size_t h1 = r[1].header;
    entry[h1 + 5] = static_cast<std::uint8_t>(r[0].program + 3);
    entry[h1 + 6] = static_cast<std::uint8_t>((r[0].program + 3) >> 8);
    r = analyseAiEntry(entry, false);
    // AI 0's header is used by AI 0 and AI 2, so 2. AI 0's program also counts AI 1, which starts
    // inside its range, so 3.
    EXPECT_EQ(countSharing(r, 0, AiPart::Header), 2);
    EXPECT_EQ(countSharing(r, 1, AiPart::Header), 1);
    EXPECT_EQ(countSharing(r, 0, AiPart::Program), 3) << "starts inside the other's range count";
    EXPECT_EQ(countSharing(r, 1, AiPart::Items), 1);
    EXPECT_EQ(countSharing(r, kCompiledSlot, AiPart::Rates), 1);
}

TEST(AiAnalysis, CorruptionSweepNeverReadsOutside)
{
    const Bytes entry = buildEntry({{kLoop, {1, 2}, true}, {kLoop, {3}}, {kLoop, {}}});
    // n runs up to the full size and starts at 0, so the empty span is analysed as well. The
    // results are thrown away: the test only needs each call to return.
    for (std::size_t n = 0; n <= entry.size(); ++n)
        (void)analyseAiEntry(std::span(entry).first(n), false);
    for (std::size_t i = 0; i < entry.size(); ++i)
        for (std::uint8_t v : {0x00, 0x01, 0x04, 0xFF}) {
            Bytes bad = entry;
            bad[i] = v;
            (void)analyseAiEntry(bad, false);
        }
}

// --- AIEd.ini -------------------------------------------------------------

TEST(AiDefinitionsTest, NamesAndForms)
{
    // Per the assertions, a $ key is hex, and "name : comment" splits into two parts, while a name
    // alone is used for both. H and O keys fill the Human and Orc forms of one record. A key such
    // as 12.255 is a record for one value, and def is the fallback.
    const auto loaded = parseAiDefinitions(
        "[AI-Names]\n$00=Land Attack : Attack on land\n$01= Passive \n"
        "[Vars]\nH12=Strategy|#strat_h = %d\nO12=Strategie|#strat_o = %d\n12.255=Full|full\ndef=Other|##VAR %d = %d\n"
        "[Items]\n7=Footman|0footman\nO7=Grunt|1grunt\n"
        "[Waits]\nHdef=Human wait|#hw %d\n3=Peasants|wait_p\n"
        "[Rates]\n2=Speed|rate_speed\n");
    EXPECT_EQ(loaded.error, "");
    const AiDefinitions& d = loaded.defs;
    EXPECT_EQ(d.names[0][0], "Land Attack");
    EXPECT_EQ(d.names[0][1], "Attack on land");
    EXPECT_EQ(d.names[1][0], "Passive");
    EXPECT_EQ(d.names[1][1], "Passive");
    EXPECT_EQ(d.names[2][0], kMissingName);
    ASSERT_NE(d.findVar(12, 5), nullptr);
    EXPECT_EQ(d.findVar(12, 5)->templ.human, "#strat_h = %d");
    EXPECT_EQ(d.findVar(12, 5)->templ.orc, "#strat_o = %d") << "the H and O lines fill one record";
    EXPECT_EQ(d.findVar(12, 255)->templ.human, "full") << "the value record wins for its value";
    EXPECT_EQ(d.findVar(13, 0), nullptr);
    // A lowercase h prefix works like H.
    const auto humanOnly = parseAiDefinitions("[Vars]\nh14=Guards|#guards = %d\n").defs;
    EXPECT_EQ(humanOnly.findVar(14, 3)->templ.human, "#guards = %d");
    EXPECT_EQ(humanOnly.findVar(14, 3)->templ.orc, "") << "an H key leaves the Orc form alone";
    EXPECT_EQ(d.defaultVar.templ.orc, "##VAR %d = %d");
    // The leading digit of a form picks the verb: 0 gives build, 1 gives upgrd and 2 gives learn.
    // Text with no such digit gets build in front of all of it.
    EXPECT_EQ(itemSourceText(d.findItem(7)->form.human), "build footman");
    EXPECT_EQ(itemSourceText(d.findItem(7)->form.orc), "upgrd grunt");
    EXPECT_EQ(itemSourceText("2bloodlust"), "learn bloodlust");
    EXPECT_EQ(itemSourceText("xyz"), "build xyz");
    EXPECT_EQ(d.defaultWait.templ.human, "#hw %d");
    EXPECT_EQ(d.defaultWait.templ.orc, "");
    EXPECT_EQ(d.findWait(3)->comment.orc, "Peasants");
    EXPECT_EQ(d.rates[2].name, "rate_speed");
}

TEST(AiDefinitionsTest, FaultsStopReadingWithTheirMessage)
{
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    // Reading stops at the first fault and reports only its message. An H prefix before def in
    // [Vars] makes def go through integer parsing. Rate 35 is refused as an invalid line.
    const Case cases[] = {
        {"empty_value", "[Vars]\n12=\n", "Invalid line in \"AIEd.ini\": 12="},
        {"no_equals", "[Items]\nfoo\n", "Invalid line in \"AIEd.ini\": foo"},
        {"empty_key", "[Waits]\n=x|y\n", "Invalid line in \"AIEd.ini\": =x|y"},
        {"not_a_number", "[Vars]\n1x=a|b\n", "'1x' is not a valid integer value"},
        {"prefix_before_def_in_vars", "[Vars]\nHdef=a|b\n", "'def' is not a valid integer value"},
        {"rate_out_of_range", "[Rates]\n35=a|b\n", "Invalid line in \"AIEd.ini\": 35=a|b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseAiDefinitions(c.text).error, c.error) << c.name;
    // What was read before the fault stays.
    const auto partial = parseAiDefinitions("[Vars]\n$0C=Strategy|s\nbad\n13=x|y\n");
    EXPECT_NE(partial.defs.findVar(12, 0), nullptr);
    EXPECT_EQ(partial.defs.findVar(13, 0), nullptr);
}

TEST(AiDefinitionsTest, ShippedFileReadsCleanly)
{
    // Every AI must get a name, and every wait type from kMinWaitType to kMaxWaitType must have a
    // record.
    const auto loaded = loadAiDefinitions(shippedDataDir() + "/AIEd.ini");
    EXPECT_EQ(loaded.error, "");
    for (const auto& names : loaded.defs.names)
        EXPECT_NE(names[0], kMissingName);
    for (int t = kMinWaitType; t <= kMaxWaitType; ++t)
        EXPECT_NE(loaded.defs.findWait(t), nullptr) << t;
    EXPECT_EQ(loaded.defs.findVar(kStrategyVariable, 1)->comment.human, "Strategy on");
    EXPECT_EQ(loaded.defs.findVar(kAggressivenessVariable, 255)->comment.human, "High aggressiveness");
}

} // namespace
} // namespace quarvane::test
