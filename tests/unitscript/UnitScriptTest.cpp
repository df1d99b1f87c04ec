/*
 * Checks the unit-script model built from an entry's bytes and a UnitScriptConfig: handler
 * listings and their wait markers and tick sums, the unit, group and event queries, program block
 * ends, wait edits, refusal of damaged entries, and a corruption sweep. Each test gets its bytes
 * from test::standardEntry or from an EntryBuilder that lays out programs, handlers and events,
 * then builds a UnitScript from those bytes and the test config. Queries and edits all go through
 * that one object. Refusals are compared as message text through errorOf, and tests that refuse an
 * edit also check that the entry's bytes did not change.
 */
#include "unitscript/UnitScript.h"

#include "base/Error.h"
#include "support/TestSupport.h"
#include "unitscript/Fixture.h"
#include "unitscript/Move.h"

#include <gtest/gtest.h>

#include <set>

namespace quarvane::unitscript {
namespace {

using test::Bytes;
using test::global;
using test::local;
using quarvane::test::errorOf;

// Keeps only the text of each listing line, in order, so a whole listing compares as one vector of
// strings.
std::vector<std::string> texts(const HandlerListing& listing)
{
    std::vector<std::string> out;
    for (const CommandLine& line : listing.lines)
        out.push_back(line.text);
    return out;
}

// By the cases, the first ListingOptions flag picks the verbose wording over the short codes and
// the second adds the raw bytes. In "03 33 01 J 133" the jump's operand bytes 33 01 are read low
// byte first as $0133, the start of handler b1.
TEST(UnitScriptListingTest, LinesInTheFourForms)
{
    const auto e = test::standardEntry();
    const UnitScript script(e.bytes, test::testConfig());
    struct Case {
        const char* name;
        std::uint16_t handler;
        ListingOptions options;
        std::vector<std::string> lines;
    } const cases[] = {
        {"short", e.b1, {false, false}, {"$0133: C4 1 2 3", "$0137: W4 9", "$0139: J 133"}},
        {"verbose", e.b1, {true, false},
            {"$0133: Command 4 (1, 2, 3)", "$0137: Wait 9 ticks (type 4)", "$0139: Jump to $0133"}},
        // Nine characters: a third operand byte is cut off; the jump shows
        // its low byte first.
        {"short_with_opcodes", e.b1, {false, true}, {"$0133: 04 01 02 C4 1 2 3", "$0137: 0C 09    W4 9",
                                                         "$0139: 03 33 01 J 133"}},
        {"verbose_with_opcodes_of_a_two_byte_operand", e.a0, {true, true},
            {"$0120: 01 0A    Wait 10 ticks (type 1)", "$0122: 02 AA BB Command 2 (170, 187, 0)",
                "$0125: 07 14    Wait 20 ticks (type 2)", "$0127: 03 20 01 Jump to $0120"}},
        {"handler_that_is_only_its_jump", e.d0, {false, true}, {"$014A: 03 4A 01 J 14A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case lists one handler from the same script, so the cases cannot affect one
        // another.
        EXPECT_EQ(texts(script.listHandler(c.handler, c.options)), c.lines);
    }
}

TEST(UnitScriptListingTest, WaitMarkersAndTickSums)
{
    const auto e = test::standardEntry();
    const UnitScript script(e.bytes, test::testConfig());
    const HandlerListing a = script.listHandler(e.a0, {});
    ASSERT_EQ(a.lines.size(), 4u);
    // A wait line's marker packs its type above its ticks: type 1 with 10 ticks gives 256 + 10,
    // and type 2 with 20 ticks gives 512 + 20.
    EXPECT_EQ(a.lines[0].waitMarker, 256 + 10);
    // Lines that are not waits carry marker 0.
    EXPECT_EQ(a.lines[1].waitMarker, 0);
    EXPECT_EQ(a.lines[2].waitMarker, 512 + 20);
    EXPECT_EQ(a.lines[3].waitMarker, 0);
    // The handler's closing jump is the line flagged as its end.
    EXPECT_TRUE(a.lines[3].end);
    // The sums hold one total per wait type, and the summary shows all four types even when a
    // type's sum is 0.
    EXPECT_EQ(tickSummary(a.sums), "Sum of ticks waiting: Total: 30 (Type 1: 10, Type 2: 20, Type 3: 0, Type 4: 0)");

    // Handlers in the global area are listed and summed in the same way as local ones.
    const HandlerListing g = script.listHandler(static_cast<std::uint16_t>(script.globalStart() + 5), {});
    EXPECT_TRUE(script.isGlobal(static_cast<std::uint16_t>(script.globalStart() + 5)));
    EXPECT_EQ(g.lines[0].waitMarker, 256 + 2);
    EXPECT_EQ(g.sums.total(), 2);
}

TEST(UnitScriptModelTest, UnitListsGroupsAndEvents)
{
    const auto e = test::standardEntry();
    UnitScriptConfig config = test::testConfig();
    // Names are set only for units 130 to 132, which share one program in the standard entry.
    config.sectionName[131] = "archer";
    config.sectionName[132] = "Zealot";
    config.sectionName[130] = "Ballista";
    const UnitScript script(e.bytes, config);
    const auto byNumber = script.units(UnitOrder::ByNumber);
    ASSERT_EQ(byNumber.size(), static_cast<std::size_t>(kUnitCount));
    // The tag puts the unit number in the high 16 bits and its program offset e.b in the low 16:
    // 131 × 65536 + e.b.
    EXPECT_EQ(byNumber[131].tag(), 131u * 65536 + e.b);
    const auto group = script.group(132, UnitOrder::ByName);
    ASSERT_EQ(group.size(), 3u);
    // The group of 132 is the three units on program e.b, sorted by name.
    EXPECT_EQ(group[0].name, "archer") << "names sort without regard to case";
    EXPECT_EQ(group[1].name, "Ballista");
    // Unit 133 shares its program with no other unit, so it has no others.
    EXPECT_EQ(script.others(133, UnitOrder::ByNumber).size(), 0u);
    const auto events = script.events(130);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "Event 1");
    EXPECT_EQ(events[1].handlerOffset, e.b1);
}

TEST(UnitScriptModelTest, ProgramBlockEndsEven)
{
    // Program X's last handler ends at an odd offset, program Y has global
    // handlers only: its block is its table, rounded up to an even end.
    test::EntryBuilder b;
    // Program x serves unit 0 only. Its two handlers follow it, and the second one ends at an odd
    // offset.
    const std::uint16_t x = b.program({0});
    const std::uint16_t first = b.handler({1, 5, 0});       // 6 bytes
    const std::uint16_t last = b.handler({9, 1, 7, 2});     // 7 bytes: ends odd
    b.event(x, 0, local(first));
    b.event(x, 1, local(last));
    b.pad(1);
    std::vector<int> rest;
    for (int u = 1; u < kUnitCount; ++u)
        rest.push_back(u);
    // Every other unit shares program y, whose events point only into the global area, so its
    // block is its event table alone.
    const std::uint16_t y = b.program(rest, 2);
    b.event(y, 0, global(0));
    b.event(y, 1, global(5));
    b.alignBlock();
    UnitScriptConfig config = test::testConfig();
    const Bytes bytes = b.finish();
    const UnitScript script(bytes, config);

    // The handler at last has 7 bytes (last to last + 6), so last + 7 is the pad byte added after
    // it.
    const int xEnd = last + 7;   // one past the jump, odd
    ASSERT_EQ(xEnd % 2, 1);
    EXPECT_EQ(script.blockEnd(0), xEnd) << "the pad byte belongs to the block";
    // blockEnd is the last byte inside the block, so the length counts both ends.
    EXPECT_EQ(script.blockLength(0), xEnd - x + 1);
    // Two events of two bytes fill y to y + 3. That already ends evenly, so no pad is needed.
    EXPECT_EQ(script.blockEnd(1), y + 3);
    EXPECT_EQ(script.blockLength(1), 4);

    // A unit with one event at an odd offset: the table ends odd and takes a pad byte.
    config.eventCount.fill(1);
    Bytes odd = bytes;
    // Unit table entries are 16-bit values at offset 2 × unit, low byte first. Rewriting the low
    // byte moves units 1 and up to the odd offset y + 1.
    for (std::size_t u = 1; u < kUnitCount; ++u)
        odd[2 * u] = static_cast<std::uint8_t>(y + 1);   // y is even: the high byte stays
    // The first event's two bytes move down by one, so the table at y + 1 keeps its content and
    // fills y + 1 and y + 2.
    odd[y + 1] = odd[y + 2];
    odd[y + 2] = odd[y + 3];
    const UnitScript oddScript(odd, config);
    // A table ending at y + 2 still gets the pad byte y + 3, so the block ends where it did
    // before.
    EXPECT_EQ(oddScript.blockEnd(1), y + 3);
}

TEST(UnitScriptModelTest, WaitEditsChangeOnlyWaitCommands)
{
    const auto e = test::standardEntry();
    UnitScript script(e.bytes, test::testConfig());
    // Ticks and type are set separately on the same wait. The listing must show both changes.
    script.setWaitTicks(e.a0, 255);
    script.setWaitType(e.a0, 3);
    EXPECT_EQ(script.disassemble(e.a0, {}).text, "$0120: Wait 255 ticks (type 3)");
    // The type is stored in the opcode: the listing showed 01 for this type-1 wait, and after the
    // change to type 3 the byte is 9.
    EXPECT_EQ(script.bytes()[e.a0], 9);

    struct Case {
        const char* name;
        std::function<void()> edit;
        std::string message;
    } const cases[] = {
        {"not_a_wait", [&] { script.setWaitTicks(e.a0 + 2, 1); }, "There is no wait command at offset 290 ($122)."},
        {"operand_of_a_wait", [&] { script.setWaitTicks(e.a0 + 1, 1); },
            "There is no wait command at offset 289 ($121)."},
        {"beyond_the_entry", [&] { script.setWaitType(60000, 1); },
            "There is no wait command at offset 60000 ($EA60)."},
        {"too_many_ticks", [&] { script.setWaitTicks(e.a0, 256); }, "A wait lasts 0 to 255 ticks, not 256."},
        {"no_such_type", [&] { script.setWaitType(e.a0, 5); }, "Wait type 5 does not exist; the types are 1 to 4."},
    };
    // The entry is captured after the valid edits, so each refused edit below must leave it
    // exactly as it is.
    const Bytes before = script.bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.edit), c.message);
        EXPECT_EQ(script.bytes(), before);
    }
}

TEST(UnitScriptModelTest, TypeChangeBetweenWaitsOfOtherLengthsIsRefused)
{
    UnitScriptConfig config = test::testConfig();
    // Opcode 9, a type-3 wait, gets two operand bytes here, while type 1 keeps one.
    config.commandLength[9] = 2;   // type 3 waits take two bytes here
    test::EntryBuilder b;
    std::vector<int> all;
    for (int u = 0; u < kUnitCount; ++u)
        all.push_back(u);
    const std::uint16_t p = b.program(all);
    // Handler bytes: wait opcode 9 with its two operand bytes 7 and 0.
    const std::uint16_t wait = b.handler({9, 7, 0});
    b.event(p, 0, local(wait));
    b.event(p, 1, global(0));
    UnitScript script(b.finish(), config);
    const Bytes before = script.bytes();
    EXPECT_EQ(errorOf([&] { script.setWaitType(wait, 1); }),
        "The wait at offset 288 ($120) cannot become type 1: its command has 2 operand bytes there, type 1 has 1.");
    EXPECT_EQ(script.bytes(), before);
}

TEST(UnitScriptDamageTest, DamagedEntriesAreRefusedWithTheOffset)
{
    const auto e = test::standardEntry();
    // Applies one change to fresh copies of the standard entry and the config, and returns the
    // message the constructor refuses with.
    const auto with = [&](auto change) {
        Bytes b = e.bytes;
        UnitScriptConfig c = test::testConfig();
        change(b, c);
        return errorOf([&] { UnitScript(b, c); });
    };
    // Writes a 16-bit value low byte first, the order the unit table and event tables use.
    const auto set16 = [](Bytes& b, std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    struct Case {
        const char* name;
        std::string message;
        std::string expected;
    } const cases[] = {
        {"shorter_than_the_header", with([](Bytes& b, UnitScriptConfig&) { b.resize(283); }),
            "Entry #278 is damaged: it ends at offset 283 ($11B), inside its unit table and header of 284 bytes."},
        {"larger_than_offsets_reach", with([](Bytes& b, UnitScriptConfig&) { b.resize(65536); }),
            "Entry #278 is damaged: it holds 65536 bytes; its 16-bit offsets reach 65535 at most."},
        {"global_area_over_a_program",
            with([](Bytes&, UnitScriptConfig& c) { c.globalSize = 50; }),
            "Entry #278 is damaged: unit 130 has its program at offset 298 ($12A), outside the program area."},
        {"no_room_for_the_global_area", with([](Bytes&, UnitScriptConfig& c) { c.globalSize = 61; }),
            "Entry #278 is damaged: its global area of 61 bytes would start at offset 283, inside its unit table and header."},
        {"program_in_the_global_area", with([&](Bytes& b, UnitScriptConfig&) { set16(b, 2 * 5, 340); }),
            "Entry #278 is damaged: unit 5 has its program at offset 340 ($154), outside the program area."},
        {"program_in_the_unit_table", with([&](Bytes& b, UnitScriptConfig&) { set16(b, 2 * 5, 2); }),
            "Entry #278 is damaged: unit 5 has its program at offset 2 ($2), outside the program area."},
        {"event_beyond_the_end", with([&](Bytes& b, UnitScriptConfig&) { set16(b, e.b + 2, 344); }),
            "Entry #278 is damaged: event 1 of unit 130 points at offset 344 ($158), outside the entry."},
        {"handler_without_jump",
            with([&](Bytes& b, UnitScriptConfig&) {
                // Filling the rest of the entry with opcode 14 removes the handler's jump.
                for (std::size_t i = 334; i < b.size(); ++i)
                    b[i] = 14;   // a one-byte operand each: runs to the end
            }),
            "Entry #278 is damaged: the handler at offset 334 ($14E) has no jump before the end of the entry."},
        {"jump_cut_by_the_end",
            with([](Bytes& b, UnitScriptConfig& c) {
                // The last two bytes become a handler whose final byte is jump opcode 3, with no
                // room for its two operand bytes.
                c.globalHandlers = {8};
                b[b.size() - 2] = 0;
                b[b.size() - 1] = 3;
            }),
            "Entry #278 is damaged: the handler at offset 342 ($156) has no jump before the end of the entry."},
        {"unknown_opcode", with([&](Bytes& b, UnitScriptConfig&) { b[e.b1 + 4] = 16; }),
            "Entry #278 is damaged: opcode 16 at offset 311 ($137) is none of 0 to 15."},
        {"more_than_seven_events", with([](Bytes&, UnitScriptConfig& c) { c.eventCount[134] = 8; }),
            "Entry #278 is damaged: unit 134 has 8 events in the ini file, its program at offset 326 ($146) can hold 7 at most."},
        {"command_longer_than_three", with([](Bytes&, UnitScriptConfig& c) { c.commandLength[4] = 4; }),
            "Entry #278 is damaged: the command at offset 307 ($133) has opcode 4, which the ini file gives 4 operand "
            "bytes (3 at most, 2 for the jump, 1 at least for a wait)."},
        {"jump_of_another_length", with([](Bytes&, UnitScriptConfig& c) { c.commandLength[3] = 3; }),
            "Entry #278 is damaged: the command at offset 295 ($127) has opcode 3, which the ini file gives 3 operand "
            "bytes (3 at most, 2 for the jump, 1 at least for a wait)."},
        {"wait_without_ticks", with([](Bytes&, UnitScriptConfig& c) { c.commandLength[1] = 0; }),
            "Entry #278 is damaged: the command at offset 288 ($120) has opcode 1, which the ini file gives 0 operand "
            "bytes (3 at most, 2 for the jump, 1 at least for a wait)."},
    };
    // The messages were produced while the table was built. This loop only compares them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, c.expected);
    }
}

// Every byte flipped, and every length cut: the model refuses or works,
// and listing, block ends and moves on whatever it accepts stay inside the
// entry (strong under the sanitizers).
TEST(UnitScriptDamageTest, CorruptionSweep)
{
    const auto e = test::standardEntry();
    const UnitScriptConfig config = test::testConfig();
    // Builds a model from the given bytes. Refusal by Error is an accepted outcome; anything else
    // that gets built must answer every query below.
    const auto exercise = [&](const Bytes& bytes) {
        // Construction may throw, so the model is created in place only when the bytes are
        // accepted.
        std::optional<UnitScript> script;
        try {
            script.emplace(bytes, config);
        } catch (const Error&) {
            return;
        }
        // A set lists each handler once, even when several events share it.
        std::set<std::uint16_t> handlers;
        for (int u = 0; u < kUnitCount; ++u) {
            script->blockEnd(u);
            for (const EventItem& event : script->events(u))
                handlers.insert(event.handlerOffset);
        }
        for (const std::uint16_t handler : handlers)
            script->listHandler(handler, {true, true});
        for (const MoveRequest& request : {MoveRequest{130, std::nullopt, false}, MoveRequest{133, 130, true},
                 MoveRequest{0, 133, false}}) {
            // Each move works on its own copy, so the three moves all start from the model as
            // accepted.
            UnitScript copy = *script;
            try {
                // The callback answers yes to every confirmation, so each move runs as far as the
                // bytes let it.
                moveUnitToGroup(copy, request, [](const std::string&) { return true; });
            } catch (const Error&) {
            }
        }
    };
    // Each byte in turn takes four values: 0, 0xFF, its own value with the low bit flipped, and 3,
    // the jump opcode seen in the listings.
    for (std::size_t i = 0; i < e.bytes.size(); ++i) {
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t(e.bytes[i] ^ 0x01),
                 std::uint8_t{3}}) {
            Bytes bytes = e.bytes;
            bytes[i] = value;
            exercise(bytes);
        }
    }
    // Every shorter length from 0 bytes up is also tried, each as a fresh prefix of the entry.
    for (std::size_t n = 0; n < e.bytes.size(); ++n)
        exercise(Bytes(e.bytes.begin(), e.bytes.begin() + static_cast<std::ptrdiff_t>(n)));
}

} // namespace
} // namespace quarvane::unitscript
