/*
 * Drives HandlerView over a handler with three waits. The tests cover which lines can be selected,
 * how keys move the selection between wait lines, and how tick and type edits rewrite the script
 * bytes, the listing and the summary. They also check how a global handler is flagged. Each test
 * gets a fresh script from SetUp, with the view already showing that handler in verbose form.
 */
#include "unitscript/Editor.h"

#include "support/TestSupport.h"
#include "unitscript/Fixture.h"

#include <gtest/gtest.h>

namespace quarvane::unitscript {
namespace {

using quarvane::test::errorOf;

// A handler with waits at lines 1, 3 and 4 among other commands.
struct EditorTest : ::testing::Test {
    void SetUp() override
    {
        // One program is shared by every unit. Event 0 runs the handler with waits; event 1 runs
        // the plain handler, which holds only an opcode-5 command and the closing jump.
        test::EntryBuilder b;
        std::vector<int> all;
        for (int u = 0; u < kUnitCount; ++u)
            all.push_back(u);
        const std::uint16_t p = b.program(all);
        // With the fixture's lengths this decodes to seven lines: 5 0, a type-1 wait of 10, a bare
        // opcode 0, a type-2 wait of 20, a type-4 wait of 3, 5 1, and the loop jump the builder
        // appends.
        handler = b.handler({5, 0, 1, 10, 0, 7, 20, 12, 3, 5, 1});
        plain = b.handler({5, 0});
        b.event(p, 0, test::local(handler));
        b.event(p, 1, test::local(plain));
        script.emplace(b.finish(), test::testConfig());
        view.show(*script, handler, {true, false});
    }

    std::optional<UnitScript> script;
    std::uint16_t handler = 0, plain = 0;
    HandlerView view;
};

TEST_F(EditorTest, OnlyWaitLinesCanBeSelected)
{
    ASSERT_EQ(view.lines().size(), 7u);
    EXPECT_FALSE(view.hasSelection());
    EXPECT_FALSE(view.select(0));
    EXPECT_EQ(view.selected(), -1);
    EXPECT_TRUE(view.select(3));
    EXPECT_EQ(view.ticks(), 20);
    EXPECT_EQ(view.type(), 2);
    EXPECT_EQ(view.waitLabel(), "&Ticks: 20");
    EXPECT_FALSE(view.select(2)) << "a click on another line removes the selection";
    EXPECT_EQ(view.selected(), -1);
    EXPECT_EQ(errorOf([&] { view.setTicks(*script, 1); }), "No wait line is selected.");
}

TEST_F(EditorTest, KeysMoveOverWaitLines)
{
    struct Step {
        const char* key;
        void (HandlerView::*action)();
        int selected;
    } const steps[] = {
        {"Down from nothing takes the first", &HandlerView::selectNextWait, 1},
        {"Down", &HandlerView::selectNextWait, 3},
        {"Down", &HandlerView::selectNextWait, 4},
        {"Down at the last stays", &HandlerView::selectNextWait, 4},
        {"Up", &HandlerView::selectPreviousWait, 3},
        {"Home", &HandlerView::selectFirstWait, 1},
        {"Up at the first stays", &HandlerView::selectPreviousWait, 1},
        {"End", &HandlerView::selectLastWait, 4},
    };
    for (const Step& step : steps) {
        (view.*step.action)();
        EXPECT_EQ(view.selected(), step.selected) << step.key;
    }

    view.show(*script, plain, {true, false});
    view.selectFirstWait();
    view.selectLastWait();
    view.selectNextWait();
    EXPECT_EQ(view.selected(), -1) << "Home, End and Down on a listing without waits change nothing";
}

TEST_F(EditorTest, TickAndTypeEditsUpdateTheLineAndTheSummary)
{
    // The total 33 is 10 + 20 + 3, split by wait type; no wait of type 3 exists in this handler.
    EXPECT_EQ(view.summary(), "Sum of ticks waiting: Total: 33 (Type 1: 10, Type 2: 20, Type 3: 0, Type 4: 3)");
    view.select(3);
    view.stepTicks(*script, +1);   // "+"
    EXPECT_EQ(view.waitLabel(), "Wait 21");
    EXPECT_EQ(view.lines()[3].text, "$0125: Wait 21 ticks (type 2)");
    EXPECT_EQ(view.summary(), "Sum of ticks waiting: Total: 34 (Type 1: 10, Type 2: 21, Type 3: 0, Type 4: 3)");

    view.setType(*script, 4);      // "4"
    EXPECT_EQ(view.type(), 4);
    EXPECT_EQ(view.waitLabel(), "&Ticks: 21");
    EXPECT_EQ(view.lines()[3].text, "$0125: Wait 21 ticks (type 4)");
    EXPECT_EQ(view.summary(), "Sum of ticks waiting: Total: 34 (Type 1: 10, Type 2: 0, Type 3: 0, Type 4: 24)");
    EXPECT_EQ(view.selected(), 3);

    view.setTicks(*script, 255);
    view.stepTicks(*script, +1);
    EXPECT_EQ(view.ticks(), 255) << "\"+\" stops at 255";
    view.setTicks(*script, 0);
    view.stepTicks(*script, -1);
    EXPECT_EQ(view.ticks(), 0) << "\"-\" stops at 0";
    // The tick count is the byte right after the wait's opcode, and it is written to the script
    // itself.
    EXPECT_EQ(script->bytes()[view.lines()[3].offset + 1u], 0);

    // The listing again, verbose off: the same index stays selected.
    view.setOptions(*script, {false, true});
    EXPECT_EQ(view.selected(), 3);
    // Without verbose text the line shows the raw bytes, 0C for opcode 12 (the type-4 wait) and 00
    // for the ticks, then the short template.
    EXPECT_EQ(view.lines()[3].text, "$0125: 0C 00    W4 0");
    EXPECT_EQ(view.waitLabel(), "&Ticks: 0");
}

TEST_F(EditorTest, GlobalHandlersAreMarked)
{
    EXPECT_FALSE(view.isGlobal());
    // globalStart is the offset of the first global handler, so showing it must set the global
    // flag.
    view.show(*script, script->globalStart(), {});
    EXPECT_TRUE(view.isGlobal());
}

} // namespace
} // namespace quarvane::unitscript
