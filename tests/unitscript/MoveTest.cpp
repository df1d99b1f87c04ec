/*
 * Tests moveUnitToGroup, movedSize and Grouping on the standard entry. Each test copies a
 * UnitScript and moves one unit, either into another unit's program or into a copy of its own. It
 * then checks the sizes and returned result, the status texts and questions asked, and that every
 * unit still does what it did, as position-free text from the fixture's behaviour. Refused moves
 * and a question answered no must leave the bytes exactly as they were.
 */
#include "unitscript/Move.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "support/TestSupport.h"
#include "unitscript/Editor.h"
#include "unitscript/Fixture.h"

#include <gtest/gtest.h>

namespace quarvane::unitscript {
namespace {

using test::Bytes;
using quarvane::test::errorOf;

using Behaviour = std::vector<std::vector<std::string>>;

// What a unit's events do, wherever the entry puts them.
Behaviour behaviourOf(const UnitScript& script, int unit)
{
    Behaviour out;
    for (int e = 0; e < script.eventCount(unit); ++e)
        out.push_back(test::behaviour(script, unit, e));
    return out;
}

// Every unit does what it did, and the moved one what its new group did
// (or, with a program of its own, what it did itself).
void expectSameBehaviour(const UnitScript& before, const UnitScript& after, const MoveRequest& request,
    const std::vector<int>& units = {})
{
    std::vector<int> all;
    for (int u = 0; u < kUnitCount; ++u)
        all.push_back(u);
    for (const int u : units.empty() ? all : units) {
        // value_or(u) picks the unit whose old behaviour is expected. For example, moving 133 into
        // 130's group compares 133 after the move with 130 before it.
        const int was = u == request.unit ? request.destination.value_or(u) : u;
        EXPECT_EQ(behaviourOf(after, u), behaviourOf(before, was)) << "unit " << u;
    }
}

// Units that share a program before share it after, the moved unit aside.
void expectSameGroupsExcept(const UnitScript& before, const UnitScript& after, int moved)
{
    // Every pair of units is checked, skipping pairs with the moved unit, because the move may
    // change only which program that one unit uses.
    for (int u = 0; u < kUnitCount; ++u)
        for (int v = 0; v < kUnitCount; ++v)
            if (u != moved && v != moved) {
                EXPECT_EQ(before.programOffset(u) == before.programOffset(v), after.programOffset(u) == after.programOffset(v))
                    << "units " << u << " and " << v;
            }
}

// Every listed global handler still jumps to the same place of the global area.
void expectGlobalJumpsKept(const UnitScript& before, const UnitScript& after)
{
    for (const int handler : before.config().globalHandlers) {
        const auto at = [&](const UnitScript& s) {
            // A global handler's listing ends in its jump, so the jump word lies one byte after
            // the last line's offset. It is compared relative to globalStart because the whole
            // area may shift.
            const auto lines = s.listHandler(static_cast<std::uint16_t>(s.globalStart() + handler), {}).lines;
            return loadU16le(s.bytes().data() + lines.back().offset + 1) - s.globalStart();
        };
        EXPECT_EQ(at(before), at(after)) << "global handler " << handler;
    }
}

const auto kYes = [](const std::string&) { return true; };

struct Recorded {
    std::vector<std::string> questions;
    bool answer = true;
    // The returned Confirm captures this, so the Recorded must outlive every call of it. Each
    // question is stored before the current answer is returned.
    Confirm confirm()
    {
        return [this](const std::string& q) {
            questions.push_back(q);
            return answer;
        };
    }
};

TEST(MoveTest, TheThreeKindsOfMove)
{
    const auto e = test::standardEntry();
    const UnitScript before(e.bytes, test::testConfig());
    // blockLength gives the byte length of the program block a unit uses. The sizes below are the
    // old size minus C's block, or plus B's.
    const int blockB = before.blockLength(130);
    const int blockC = before.blockLength(133);
    // A MoveRequest holds the unit, the destination and keepSize. Moving 133, C's only unit, into
    // B's group drops C, and moving 130 with no destination copies B. Moving 131 into A's group
    // only repoints its header word, so nothing is recompiled and the size stays.
    struct Case {
        const char* name;
        MoveRequest request;
        int size;
        bool recompiled;
    } const cases[] = {
        {"only_unit_into_existing_group_drops_its_program", {133, 130, false}, before.size() - blockC, true},
        {"shared_program_copied_before_the_global_area", {130, std::nullopt, false}, before.size() + blockB, true},
        {"shared_program_into_existing_group_changes_one_word", {131, 0, false}, before.size(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitScript after = before;
        quarvane::test::StatusRecorder status;
        const MoveResult result = moveUnitToGroup(after, c.request, kYes, status);
        EXPECT_EQ(result.recompiled, c.recompiled);
        EXPECT_EQ(after.size(), c.size);
        EXPECT_EQ(result.newSize, c.size);
        EXPECT_EQ(after.programOffset(c.request.unit), result.programOffset);
        EXPECT_EQ(status.busyDepth, 0);
        if (c.recompiled) {
            // A recompiling move reports two phases, then clears the status with an empty text.
            EXPECT_EQ(status.texts, (std::vector<std::string>{"Determining new length", "Recompiling", ""}));
        }
        if (c.request.destination) {
            EXPECT_EQ(after.programOffset(c.request.unit), after.programOffset(*c.request.destination));
        } else {
            EXPECT_EQ(result.programOffset, after.globalStart() - blockB) << "the copy lies right before the global area";
        }
        expectSameBehaviour(before, after, c.request);
        expectSameGroupsExcept(before, after, c.request.unit);
        expectGlobalJumpsKept(before, after);
        // Bytes 278 to 283 must come through every move unchanged.
        EXPECT_TRUE(std::equal(after.bytes().begin() + 278, after.bytes().begin() + 284, before.bytes().begin() + 278));
    }
}

TEST(MoveTest, KeepSizeRules)
{
    const auto e = test::standardEntry();
    const UnitScript before(e.bytes, test::testConfig());
    const int blockB = before.blockLength(130);

    {
        SCOPED_TRACE("shrinking keeps the size, the freed room is zero bytes before the global area");
        UnitScript after = before;
        Recorded asked;
        const MoveRequest request{133, 130, true};
        moveUnitToGroup(after, request, asked.confirm());
        EXPECT_TRUE(asked.questions.empty());
        EXPECT_EQ(after.size(), before.size());
        // After the move only A, B and D remain. The used program area ends after their three
        // blocks, and every byte from there to the global area must be zero.
        const int used = static_cast<int>(kProgramAreaStart) + after.blockLength(0) + after.blockLength(130)
            + after.blockLength(134);
        for (int i = used; i < after.globalStart(); ++i)
            EXPECT_EQ(after.bytes()[static_cast<std::size_t>(i)], 0) << "offset " << i;
        expectSameBehaviour(before, after, request);
    }
    {
        SCOPED_TRACE("growing asks, and a no leaves the entry as it was");
        UnitScript after = before;
        Recorded asked;
        asked.answer = false;
        // Answering no throws Cancelled before anything is written.
        EXPECT_THROW(moveUnitToGroup(after, {130, std::nullopt, true}, asked.confirm()), Cancelled);
        EXPECT_EQ(asked.questions, std::vector<std::string>{"The size cannot be kept the same (new size will be "
                                       + std::to_string(before.size() + blockB) + " bytes). Continue anyway ?"});
        EXPECT_EQ(after.bytes(), before.bytes());
        asked.answer = true;
        moveUnitToGroup(after, {130, std::nullopt, true}, asked.confirm());
        EXPECT_EQ(after.size(), before.size() + blockB);
    }
    {
        SCOPED_TRACE("a new size equal to the old one asks nothing");
        // freeRoom equal to B's block length leaves zero bytes before the global area, exactly the
        // room the copy needs, so the new size equals the old.
        const auto roomy = test::standardEntry(10, 0, static_cast<std::size_t>(blockB));
        UnitScript after(roomy.bytes, test::testConfig());
        const int oldSize = after.size();
        Recorded asked;
        moveUnitToGroup(after, {130, std::nullopt, true}, asked.confirm());
        EXPECT_TRUE(asked.questions.empty());
        EXPECT_EQ(after.size(), oldSize);
    }
    {
        SCOPED_TRACE("a move without recompiling asks nothing, even when the computed size is larger");
        const auto roomy = test::standardEntry(10, 0, 0);
        UnitScript after(roomy.bytes, test::testConfig());
        Recorded asked;
        // 131 into 133's group is compatible because testConfig gives every unit two events, and
        // only a header word changes.
        moveUnitToGroup(after, {131, 133, true}, asked.confirm());
        EXPECT_TRUE(asked.questions.empty());
    }
}

TEST(MoveTest, SizeLimitIsTheLargestSixteenBitOffset)
{
    for (const int wanted : {65535, 65536}) {
        SCOPED_TRACE(wanted);
        // The global area's size sets the parity, A's filler the rest.
        const int globalSize = wanted % 2 == 0 ? 10 : 11;
        UnitScriptConfig config = test::testConfig();
        config.globalSize = globalSize;
        const UnitScript probe(test::standardEntry(globalSize).bytes, config);
        // base is the moved size with no filler. It has wanted's parity, so fill is even, A's
        // block (14 + fill bytes) needs no padding, and the moved size rises by exactly fill.
        const int base = movedSize(probe, {130, std::nullopt, false});
        const auto fill = static_cast<std::size_t>(wanted - base);
        UnitScript script(test::standardEntry(globalSize, fill).bytes, config);
        ASSERT_EQ(movedSize(script, {130, std::nullopt, false}), wanted);
        const UnitScript before = script;
        // 65536 is one past the largest 16-bit offset and must be refused with the entry
        // unchanged; 65535 must succeed.
        if (wanted > 65535) {
            EXPECT_EQ(errorOf([&] { moveUnitToGroup(script, {130, std::nullopt, false}, kYes); }),
                "Resulting file would be too large (65536 bytes).\nWarcraft II allows a maximum of 65535 bytes.");
            EXPECT_EQ(script.bytes(), before.bytes());
        } else {
            moveUnitToGroup(script, {130, std::nullopt, false}, kYes);
            EXPECT_EQ(script.size(), 65535);
            // One unit of each program: the long listings make all of them slow.
            expectSameBehaviour(before, script, {130, std::nullopt, false}, {0, 130, 131, 133, 134});
            expectGlobalJumpsKept(before, script);
        }
    }
}

TEST(MoveTest, RefusedMovesLeaveTheEntryAsItWas)
{
    const auto e = test::standardEntry();
    UnitScriptConfig config = test::testConfig();
    // Unit 133 is given a single event, so its group no longer matches 130's two-event group.
    config.eventCount[133] = 1;
    UnitScript script(e.bytes, config);
    Bytes outside = e.bytes;
    // B's loop jumps into program C: that stream would be left behind.
    outside[e.b1 + 7] = static_cast<std::uint8_t>(e.c1);
    outside[e.b1 + 8] = static_cast<std::uint8_t>(e.c1 >> 8);
    UnitScript jumpOut(outside, test::testConfig());
    Bytes shared = e.bytes;
    // C's second event runs B's first handler, which lies before C; any
    // rearrangement copies C.
    shared[e.c + 2] = static_cast<std::uint8_t>(e.b0);
    shared[e.c + 3] = static_cast<std::uint8_t>(e.b0 >> 8);
    UnitScript handlerBefore(shared, test::testConfig());
    // The offsets in the messages follow from the layout. A sits at 284 with its handler at 288. B
    // sits at 298 with b0 at 302 and b1 at 307, whose jump is at 313. C sits at 316 with c1 at
    // 320.
    struct Case {
        const char* name;
        UnitScript* script;
        MoveRequest request;
        std::string message;
    } const cases[] = {
        {"alone_without_destination", &script, {133, std::nullopt, false}, "This unit already has its own group"},
        {"same_group", &script, {130, 132, false}, "Source and destination groups are identical"},
        {"different_event_counts", &script, {130, 133, false},
            "Source and destination groups are incompatible (different number of events)"},
        {"jump_outside_its_block", &jumpOut, {131, std::nullopt, false},
            "Entry #278 cannot be rearranged: the jump at offset 313 ($139) leads to offset 320 ($140), outside its "
            "program block and the global area."},
        {"handler_before_its_program", &handlerBefore, {131, std::nullopt, false},
            "Entry #278 cannot be rearranged: the handler at offset 302 ($12E) lies outside its program block."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes before = c.script->bytes();
        EXPECT_EQ(errorOf([&] { moveUnitToGroup(*c.script, c.request, kYes); }), c.message);
        EXPECT_EQ(c.script->bytes(), before);
    }
}

TEST(GroupingTest, ListsFollowTheMovesWithCurrentOffsets)
{
    const auto e = test::standardEntry();
    UnitScript script(e.bytes, test::testConfig());
    Grouping grouping;
    // setSource lists the group of the given unit, here B's units 130 to 132 in number order.
    grouping.setSource(script, 131, UnitOrder::ByNumber);
    EXPECT_EQ(grouping.source(), (std::vector<int>{130, 131, 132}));
    // Index 3 is past the end of the three-unit source list.
    EXPECT_EQ(errorOf([&] { grouping.move(script, 3, false, kYes); }), "No unit of the source group is selected.");

    // First a copy of its own for 131, then 132 joins it: the second move
    // finds the first's program where the rearrangement put it.
    grouping.move(script, 1, false, kYes);
    EXPECT_EQ(grouping.source(), (std::vector<int>{130, 132}));
    EXPECT_EQ(grouping.destination(), (std::vector<int>{131}));
    // 131 has left the list, so index 1 is now 132. With 131 in the destination, 132 joins 131's
    // new program.
    grouping.move(script, 1, false, kYes);
    EXPECT_EQ(grouping.destination(), (std::vector<int>{131, 132}));
    EXPECT_EQ(script.programOffset(132), script.programOffset(131));
    EXPECT_NE(script.programOffset(130), script.programOffset(131));
    // destinationItems reads offsets from the script at call time, so both items show the program
    // the two moves produced.
    for (const UnitItem& item : grouping.destinationItems(script))
        EXPECT_EQ(item.programOffset, script.programOffset(131));

    grouping.clearDestination();
    // After the moves, 130 is alone in B's original program. With the destination cleared, there
    // is no group for it to join.
    grouping.setSource(script, 130, UnitOrder::ByNumber);
    EXPECT_EQ(errorOf([&] { grouping.move(script, 0, false, kYes); }), "This unit already has its own group");
}

} // namespace
} // namespace quarvane::unitscript
