/*
 * Tests the listings, source generation, recompilation, replacement and value edits of AIs.
 * Fixture builds an entry and an AiView holding it and its analysed records. listAiProgram,
 * listAiItems and listAiRates turn a view into lines. createAiSource turns it into text, which
 * compileAiSource or compileText turn into a block. replaceAi splices a block into an entry.
 * setAiValue and lineEditAt change or describe single values. behaviourOf reduces an AI to its
 * steps, jump target, built items and rates, so an AI and its recompiled form can be compared
 * although their offsets differ. Sweeps over cut and damaged entries require each operation to
 * return or throw Error.
 */
#include "ai/AiEdit.h"
#include "ai/AiListing.h"

#include "AiTestSupport.h"
#include "DemoAi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quarvane::test {
namespace {

using namespace quarvane::ai;

// The listing tests expect this jump to show as a goto to the program's own start.
const Bytes kJumpToStart = {0x01, 0x00, 0x00};

// Appends the jump to the given body. The analysis refuses a program that runs to its items
// without a jump.
Bytes program(std::initializer_list<std::uint8_t> body)
{
    Bytes p(body);
    p.insert(p.end(), kJumpToStart.begin(), kJumpToStart.end());
    return p;
}

std::vector<std::string> texts(const AiListing& listing)
{
    std::vector<std::string> t;
    for (const ListingLine& l : listing.lines)
        t.push_back(l.text);
    return t;
}

// entry is declared before view, so it exists when view is set up to refer to it. Later edits to
// entry are seen through view, while the records stay as first analysed.
struct Fixture {
    Bytes entry;
    AiView view;
    explicit Fixture(const std::vector<TestAi>& ais) : entry(buildEntry(ais))
    {
        view = {entry, {}, analyseAiEntry(entry, false)};
    }
};

TEST(AiListing, BuildInstructionsExpandOrShowTheirCount)
{
    // Set-var 0x22 with the counts 3, 5 and 0, over items 10 to 14. The expanded listing gives
    // items 10 to 12 for the count 3, only 13 and 14 for the count 5, and "build nothing" for 0.
    Fixture f({{program({0x00, 0x22, 0x03, 0x00, 0x22, 0x05, 0x00, 0x22, 0x00}), {10, 11, 12, 13, 14}}});
    const std::uint16_t p = f.view.records[0].program;
    // The offset column "$XXXX: " is 7 characters wide, the same width as indent, so continuation
    // lines line up.
    const auto at = [&](int off) { return formatIntegers("$%.4X: ", {p + off}); };
    const std::string indent(7, ' ');
    const auto& defs = shippedDefinitions();
    EXPECT_EQ(texts(listAiProgram(f.view, 0, defs, {})), (std::vector<std::string>{
        ";----  This Program is only used by the selected AI",
        at(0) + "build item_10                 ; Item 10",
        indent + "build item_11                 ; Item 11",
        indent + "build item_12                 ; Item 12",
        at(3) + "build item_13                 ; Item 13",
        indent + "build item_14                 ; Item 14",
        at(6) + "build nothing                 ; build nothing",
        at(9) + formatIntegers("goto $%.4X", {p}),
    }));
    // With these options each build stays on one line, with its bytes and its count. The comment
    // names the last item reached, for example #3, Item 12.
    const auto collapsed = texts(listAiProgram(f.view, 0, defs, {Style::Human, true, false}));
    EXPECT_EQ(collapsed[1], at(0) + "00 22 03        maxitem      = 3              ; build all items up to #3 (Item 12)");
    EXPECT_EQ(collapsed[2], at(3) + "00 22 05        maxitem      = 5              ; build all items up to #5 (Item 14)");
    EXPECT_EQ(collapsed[3], at(6) + "00 22 00        maxitem      = 0              ; build nothing");
    EXPECT_EQ(collapsed[4], at(9) + formatIntegers("01 %.2X %.2X        goto $%.4X", {p & 0xFF, p >> 8, p}));
    // Extra lines carry the build instruction's offset.
    EXPECT_EQ(listAiProgram(f.view, 0, defs, {}).lines[2].offset, p);
}

TEST(AiListing, InstructionFormsAndColumns)
{
    // Per the assertions: var 12 = 1, var 0x21 = 7, var 13 = 5, sleep 500, wait 2, wait 9, sleep
    // with all four operand bytes 0xFF, then the jump. The listings show rate 0 disabled and the
    // other rates at 100.
    Fixture f({{program({0x00, 0x0C, 0x01, 0x00, 0x21, 0x07, 0x00, 0x0D, 0x05, 0x02, 0xF4, 0x01, 0x00, 0x00, 0x03, 0x02,
                    0x03, 0x09, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}),
        {}, false, kRateDisabled}});
    const auto& defs = shippedDefinitions();
    const auto lines = texts(listAiProgram(f.view, 0, defs, {Style::Orc, true, true}));
    // Drops the 7-character offset column. The byte column is padded to 16 characters, then the
    // instruction is padded before its comment.
    const auto tail = [&](std::size_t i) { return lines[i].substr(7); };
    EXPECT_EQ(tail(1), "00 0C 01        strat_on                      ; Strategy on");
    EXPECT_EQ(tail(2), "00 21 07        aggression  = 7               ; Aggressiveness");
    EXPECT_EQ(tail(3), "00 0D 05        VAR 13 = 5                    ; Variable without a known meaning");
    EXPECT_EQ(tail(4), "02 F4 01 00 00  sleep 500");
    EXPECT_EQ(tail(5), "03 02           wait_fortress                 ; Wait until you have a Fortress");
    EXPECT_EQ(tail(6), "03 09           WAIT 9                        ; Unknown wait type");
    // The sleep operand is read as signed 32 bits, so FF FF FF FF prints as -1.
    EXPECT_EQ(tail(7), "02 FF FF FF FF  sleep -1");

    const auto rates = texts(listAiRates(f.view, 0, defs, {Style::Human, true, true}));
    EXPECT_EQ(rates[1].substr(7), "FFFF  rate_0 disabled               ; Build rate 0");
    // With empty definitions, rates use the generic "rate N = value" form with an empty comment.
    // Numbers are padded to two digits, so rate 0 and rate 11 line up.
    const AiDefinitions none;
    const auto generic = texts(listAiRates(f.view, 0, none, {}));
    EXPECT_EQ(generic[1].substr(7), "rate 0  = disabled            ; ");
    EXPECT_EQ(generic[12].substr(7), "rate 11 = 100                 ; ");

    // Twelve items, all 0x30, with a build count of 12. The items listing is a header plus one
    // line per item, 13 in all.
    Fixture g({{program({0x00, 0x22, 0x0C}), Bytes(12, 0x30)}});
    const auto items = texts(listAiItems(g.view, 0, none, {Style::Human, true, true}));
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[1].substr(7), "30  item 1   = $30  ; !UNKNOWN");
    EXPECT_EQ(items[12].substr(7), "30  item 12  = $30  ; !UNKNOWN");
    // Without an item record the build form names the item's place in the list.
    EXPECT_EQ(texts(listAiProgram(g.view, 0, none, {Style::Human, false, false}))[1].substr(7),
        "maxitem      = 12             ; build all items up to #12 (?\?\?)");
}

TEST(AiListing, InvalidOpcodeEndsTheListing)
{
    // A sleep of 1 with its five bytes, then the jump at p + 5.
    Fixture f({{program({0x02, 0x01, 0x00, 0x00, 0x00}), {}}});
    Bytes bad = f.entry;
    const AiRecord r = f.view.records[0];
    bad[r.program + 5] = 0x04;   // the jump becomes opcode 4; the record stays as analysed
    // The damaged bytes are paired with the old records, so the listing meets opcode 4, which the
    // analysis would have refused.
    const AiView view{bad, {}, f.view.records};
    const AiListing listing = listAiProgram(view, 0, shippedDefinitions(), {});
    EXPECT_EQ(listing.lines.size(), 2u) << "the lines made so far stay";
    EXPECT_EQ(listing.error, formatIntegers("Invalid opcode ($04) at offset $%.4X.", {r.program + 5}));
    // Source creation throws Error with the listing's message. errorOf returns that message.
    EXPECT_EQ(errorOf([&] { createAiSource(view, 0, shippedDefinitions(), Style::Human); }), listing.error);
}

TEST(AiListing, SourceGeneration)
{
    const auto& defs = shippedDefinitions();
    // Build 5, then a useless build 3, a sleep, and a jump to the sleep.
    Bytes prog = program({0x00, 0x22, 0x02, 0x00, 0x22, 0x01, 0x02, 0x01, 0x00, 0x00, 0x00});
    // The bytes are build 2 (items 20 and 21), build 1, sleep 1 and the jump.
    Fixture f({{prog, {20, 21}}});
    const std::uint16_t p = f.view.records[0].program;
    Bytes& e = f.entry;
    // The jump is the program's last 3 bytes. Its address is moved to p + 6, the sleep, which is
    // why the source has a Loop label there.
    const std::size_t jump = f.view.records[0].programEnd - 3;
    e[jump + 1] = static_cast<std::uint8_t>(p + 6);
    e[jump + 2] = static_cast<std::uint8_t>((p + 6) >> 8);
    const auto source = createAiSource(f.view, 0, defs, Style::Human);
    const std::vector<std::string> head(source.begin(), source.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{
        "#include aidefs.inc", "", "Program:",
        "\tbuild item_20                 ; Item 20",
        "\tbuild item_21                 ; Item 21",
        "\t; -- useless command commented out: maxitem      = 1              ; build all items up to #1 (Item 20)",
        "Loop:",
        "\tsleep 1",
        "\tgoto Loop",
    }));
    // Nine head lines, then one line at index 9 before "Rates:" at index 10, then one line per
    // rate.
    EXPECT_EQ(source.size(), 9u + 2 + kRateCount);
    EXPECT_EQ(source[10], "Rates:");
    EXPECT_EQ(source[11], "\trate_0 100                    ; Build rate 0");

    // A jump into the middle of an instruction: no label.
    e[jump + 1] = static_cast<std::uint8_t>(p + 7);
    // Only the low address byte changes, pointing one byte into the sleep's operand, where no
    // instruction starts.
    const auto unlabelled = createAiSource(f.view, 0, defs, Style::Human);
    EXPECT_EQ(std::count(unlabelled.begin(), unlabelled.end(), "Loop:"), 0);

    // The skeleton: 44 lines, a value to fill in at line 31.
    const auto skeleton = newAiSource();
    ASSERT_EQ(skeleton.size(), 44u);
    EXPECT_EQ(skeleton[30], "\tpeasants     =            ; set # Peasants");
    EXPECT_EQ(skeleton[38], "\tgoto Loop");
}

TEST(AiListing, CompiledSlotIsOnlyUsedByItself)
{
    // The compiled block goes into kCompiledSlot with a record made from the block itself. Its
    // offsets count from the block's start, which is why the program shows at $0004.
    const Bytes block = compileText("#include aidefs.inc\nProgram:\nbuild item_3\nL:\nsleep 9\ngoto L");
    const Bytes entry = demo::aiEntry();
    AiView view{entry, block, analyseAiEntry(entry, false)};
    view.records[kCompiledSlot] = compiledRecord(block);
    const auto& defs = shippedDefinitions();
    EXPECT_EQ(listAiProgram(view, kCompiledSlot, defs, {}).lines[0].text, ";----  This Program is only used by the selected AI");
    EXPECT_EQ(listAiItems(view, kCompiledSlot, defs, {}).lines[0].text, ";----  These Items are only used by the selected AI");
    EXPECT_EQ(listAiRates(view, kCompiledSlot, defs, {}).lines[0].text, ";----  These Rates are only used by the selected AI");
    EXPECT_EQ(listAiProgram(view, kCompiledSlot, defs, {}).lines[1].text, "$0004: build item_3                  ; Item 3");
    // AI 3 of the demo entry shares its parts, so its header names other AIs.
    EXPECT_NE(listAiProgram(view, 3, defs, {}).lines[0].text.find("different AIs"), std::string::npos);
}

// --- what an AI does, for comparing an AI with its recompiled source --------

struct Behaviour {
    std::vector<Bytes> steps;   // instructions; a run of builds as one, its count clamped to the list
    std::size_t jumpTo = 0;     // the step the jump goes to
    Bytes builtItems;           // the items up to the last one built
    Bytes rates;
    bool operator==(const Behaviour&) const = default;
};

// Walks the program from start to end. A run of consecutive builds becomes one step holding the
// largest count. stepAt maps each instruction's offset to its step, so the jump's address becomes
// a step index. A jump keeps only its opcode, because addresses differ between an entry and a
// block.
Behaviour behaviourOf(std::span<const std::uint8_t> data, const AiRecord& r)
{
    Behaviour b;
    // itemsLength counts one byte past the items, so one is taken off. For items {20, 21},
    // itemsLength is 3 and a build of 5 is clamped to 2.
    const std::size_t itemCount = r.itemsLength - 1u;
    std::map<std::size_t, std::size_t> stepAt;
    std::size_t built = 0;
    std::size_t target = 0;
    bool lastWasBuild = false;
    for (std::size_t pos = r.program; pos < r.programEnd;) {
        const std::uint8_t op = data[pos];
        // Only records the analysis marked valid reach here, so every opcode has an operand
        // length.
        const std::size_t len = 1 + *operandLength(op);
        if (op == kOpSetVar && data[pos + 1] == kBuildVariable) {
            const std::size_t n = std::min<std::size_t>(data[pos + 2], itemCount);
            built = std::max(built, n);
            if (lastWasBuild) {
                b.steps.back()[2] = static_cast<std::uint8_t>(std::max<std::size_t>(b.steps.back()[2], n));
                // A build merged into the previous step maps to that step, so a jump into the
                // middle of a run lands on the merged step.
                stepAt[pos] = b.steps.size() - 1;
                pos += len;
                continue;
            }
            b.steps.push_back({op, kBuildVariable, static_cast<std::uint8_t>(n)});
            lastWasBuild = true;
        } else {
            lastWasBuild = false;
            if (op == kOpJump)
                target = loadU16le(&data[pos + 1]);
            b.steps.push_back(op == kOpJump ? Bytes{op} : Bytes(data.begin() + pos, data.begin() + pos + len));
        }
        stepAt[pos] = b.steps.size() - 1;
        pos += len;
    }
    // A target that is not the start of any instruction gives SIZE_MAX, which then has to match on
    // both sides.
    b.jumpTo = stepAt.count(target) ? stepAt[target] : SIZE_MAX;
    b.builtItems.assign(data.begin() + r.items, data.begin() + r.items + built);
    b.rates.assign(data.begin() + r.rates, data.begin() + r.rates + kRateTableSize);
    return b;
}

TEST(AiRoundTrip, EveryDemoAiCompilesBackToItself)
{
    // Each valid demo AI is turned into source in both styles, compiled, and compared with the
    // original by behaviour, not by bytes.
    const Bytes entry = demo::aiEntry();
    const AiRecords records = analyseAiEntry(entry, false);
    const AiView view{entry, {}, records};
    for (int ai = 0; ai < kAiCount; ++ai) {
        ASSERT_TRUE(records[static_cast<std::size_t>(ai)].valid) << ai;
        for (Style style : {Style::Human, Style::Orc}) {
            SCOPED_TRACE(formatIntegers("AI %d, style %d", {ai, style == Style::Orc}));
            const auto source = createAiSource(view, ai, shippedDefinitions(), style);
            Bytes block;
            ASSERT_NO_THROW(block = compileAiSource(source, {"", shippedDataDir()}));
            EXPECT_EQ(behaviourOf(block, compiledRecord(block)),
                behaviourOf(entry, records[static_cast<std::size_t>(ai)]));
        }
    }
}

// --- replacement ------------------------------------------------------------

TEST(AiReplace, OtherAisKeepWhatTheyUse)
{
    const Bytes entry = demo::aiEntry();
    const AiRecords before = analyseAiEntry(entry, false);
    const Bytes block = compileText("#include aidefs.inc\nProgram:\nbuild item_9\nL:\nwait_air\nsleep 10\ngoto L\n"
                                    "Rates:\nrate_4 77");
    for (int selected : {0, 1, 3, 25, 40}) {
        SCOPED_TRACE(selected);
        // After each replacement the selected AI must act like the block, and every other AI as
        // before.
        const Bytes after = replaceAi(entry, before, selected, block);
        const AiRecords records = analyseAiEntry(after, false);
        for (int ai = 0; ai < kAiCount; ++ai) {
            ASSERT_TRUE(records[static_cast<std::size_t>(ai)].valid) << ai;
            if (ai == selected)
                EXPECT_EQ(behaviourOf(after, records[static_cast<std::size_t>(ai)]),
                    behaviourOf(block, compiledRecord(block)));
            else
                EXPECT_EQ(behaviourOf(after, records[static_cast<std::size_t>(ai)]),
                    behaviourOf(entry, before[static_cast<std::size_t>(ai)])) << ai;
        }
        // The replaced AI's header is the first byte of the block, which is appended at the end.
        EXPECT_EQ(records[static_cast<std::size_t>(selected)].header, after.size() - block.size());
    }
    // AI 3 shares its header (and so everything) with other AIs: nothing is
    // removed and the block goes at the old end.
    const Bytes appended = replaceAi(entry, before, 3, block);
    // The entry grows by exactly the block's size. Table entry 3, the two bytes at offset 6,
    // points to the old end of the entry.
    EXPECT_EQ(appended.size(), entry.size() + block.size());
    EXPECT_EQ(loadU16le(&appended[6]), entry.size());
    // AI 0 owns its header, program start and items: they go.
    EXPECT_LT(replaceAi(entry, before, 0, block).size(), entry.size() + block.size());
}

TEST(AiReplace, ProgramStartingWithItsJumpGetsALongHeader)
{
    const Bytes entry = demo::aiEntry();
    const AiRecords before = analyseAiEntry(entry, false);
    // The program is only a jump to itself.
    const Bytes block = compileText("Program:\nL:\ngoto L");
    const Bytes after = replaceAi(entry, before, 1, block);
    const AiRecords records = analyseAiEntry(after, false);
    const AiRecord& r = records[1];
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.program, r.header + kLongHeader);
    EXPECT_EQ(after[r.program], kOpJump);
    EXPECT_EQ(loadU16le(&after[r.program + 1]), r.program) << "the jump goes to itself";
}

TEST(AiReplace, Refusals)
{
    const Bytes entry = demo::aiEntry();
    // Analysing as the old version keeps AIs 0 to 31 valid, so AI 40 must be refused.
    const AiRecords records = analyseAiEntry(entry, true);
    const Bytes block = compileText("Program:\nL:\nsleep 1\ngoto L");
    EXPECT_EQ(errorOf([&] { replaceAi(entry, records, 40, block); }), "AI 40 is not a valid AI of the entry.");
    // A block one byte short must be refused. errorOf gives "(no error)" only when nothing is
    // thrown.
    Bytes cut = block;
    cut.pop_back();
    EXPECT_NE(errorOf([&] { replaceAi(entry, records, 0, cut); }), "(no error)");
}

TEST(AiEntrySweep, DamagedEntriesGiveErrorsNotCrashes)
{
    const Bytes entry = demo::aiEntry();
    const Bytes block = compileText("Program:\nL:\nsleep 1\ngoto L");
    const AiDefinitions defs;   // the names do not matter here, and lookups stay quick
    // The listings run outside the try, so they must not throw on damaged data. Source creation
    // and replacement may throw Error.
    auto exercise = [&](std::span<const std::uint8_t> data) {
        const AiRecords records = analyseAiEntry(data, false);
        const AiView view{data, {}, records};
        for (int ai : {0, 25}) {
            if (!records[static_cast<std::size_t>(ai)].valid)
                continue;
            (void)listAiProgram(view, ai, defs, {Style::Human, true, true});
            (void)listAiItems(view, ai, defs, {});
            (void)listAiRates(view, ai, defs, {});
            try {
                (void)createAiSource(view, ai, defs, Style::Orc);
                (void)replaceAi(data, records, ai, block);
            } catch (const Error&) {
            }
        }
    };
    // Every seventh length is tried.
    for (std::size_t n = 0; n < entry.size(); n += 7)
        exercise(std::span(entry).first(n));
    for (std::size_t i = 0; i < entry.size(); ++i)
        for (std::uint8_t v : {0x01, 0xFF}) {
            Bytes bad = entry;
            bad[i] = v;
            exercise(bad);
        }
}

// --- value edits ------------------------------------------------------------

TEST(AiValues, SetWithinTheirRanges)
{
    // At p: var 12 = 1. At p + 3: var 0x21 = 0. At p + 6: var 13 = 5. At p + 9: sleep 1. At p +
    // 14: wait 2. At p + 16: the jump. The items are 5 and 6.
    Fixture f({{program({0x00, 0x0C, 0x01, 0x00, 0x21, 0x00, 0x00, 0x0D, 0x05, 0x02, 0x01, 0x00, 0x00, 0x00, 0x03, 0x02}),
        {5, 6}}});
    const AiRecord r = f.view.records[0];
    const std::size_t p = r.program;
    struct Case {
        const char* name;
        std::size_t offset;
        std::int64_t value;
        std::size_t at;        // the byte that changes
        Bytes bytes;           // its new bytes, or empty for an error
    };
    // Strategy takes 0 but not 2, and aggressiveness takes 255 but not 7. Waits take values from 1
    // to 7. A sleep of -5 is stored as 32-bit little-endian FB FF FF FF. Rates are 16-bit at even
    // offsets. Item value 255 and the end marker at items + 2 are refused.
    const Case cases[] = {
        {"strategy_on", p, 0, p + 2, {0}},
        {"strategy_2", p, 2, 0, {}},
        {"aggressiveness_high", p + 3, 255, p + 5, {255}},
        {"aggressiveness_7", p + 3, 7, 0, {}},
        {"other_variable", p + 6, 200, p + 8, {200}},
        {"variable_256", p + 6, 256, 0, {}},
        {"sleep_negative", p + 9, -5, p + 10, {0xFB, 0xFF, 0xFF, 0xFF}},
        {"wait_7", p + 14, 7, p + 15, {7}},
        {"wait_8", p + 14, 8, 0, {}},
        {"wait_0", p + 14, 0, 0, {}},
        {"jump", p + 16, 1, 0, {}},
        {"operand_byte", p + 1, 1, 0, {}},
        {"item", r.items + 1u, 254, r.items + 1u, {254}},
        {"item_255_would_end_the_list", r.items, 255, 0, {}},
        {"items_end_marker", r.items + 2u, 1, 0, {}},
        {"rate_disabled", r.rates + 4u, 65535, r.rates + 4u, {0xFF, 0xFF}},
        {"rate_65536", r.rates, 65536, 0, {}},
        {"rate_odd_offset", r.rates + 1u, 5, 0, {}},
        {"table", 0, 5, 0, {}},
    };
    // A refused value must leave the entry untouched. An accepted one changes only the listed
    // bytes, which are put back before the whole entry is compared.
    for (const Case& c : cases) {
        Bytes e = f.entry;
        if (c.bytes.empty()) {
            EXPECT_NE(errorOf([&] { setAiValue(e, f.view.records, c.offset, c.value); }), "(no error)") << c.name;
            EXPECT_EQ(e, f.entry) << c.name;
            continue;
        }
        setAiValue(e, f.view.records, c.offset, c.value);
        EXPECT_EQ(Bytes(e.begin() + c.at, e.begin() + c.at + c.bytes.size()), c.bytes) << c.name;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            e[c.at + i] = f.entry[c.at + i];
        EXPECT_EQ(e, f.entry) << c.name << ": nothing else changes";
    }
}

// What each listing line lets the editor change: the kind of question, the
// byte it changes and the value it shows now.
TEST(AiValues, LineEditsOfTheListings)
{
    // Item 9 has a Human form only; item 4 is unknown.
    const AiDefinitions defs = parseAiDefinitions(
        "[Vars]\n12=Strategy|#strategy = %d\n12.0=Off|strat_off\n33=Aggr|#aggr = %d\n33.0=Low|aggr_low\n"
        "14=Named only|guards\ndef=Other|##VAR %d = %d\n"
        "[Items]\n5=Five|0five\nH9=Nine|0nine\n")
                                  .defs;
    // strategy 0, aggressiveness 7, variable 13 = 5, variable 14 = 1,
    // build up to items 1, 2, 3 and 4, sleep -2, wait 3.
    Fixture f({{program({0x00, 0x0C, 0x00, 0x00, 0x21, 0x07, 0x00, 0x0D, 0x05, 0x00, 0x0E, 0x01, 0x00, 0x22, 0x01,
                    0x00, 0x22, 0x02, 0x00, 0x22, 0x03, 0x00, 0x22, 0x04, 0x02, 0xFE, 0xFF, 0xFF, 0xFF, 0x03, 0x03}),
        {5, 9, 4}, false, 0xFFFF}});
    // Per the comment above, the instructions start at p, p + 3, p + 6, p + 9, p + 12, p + 15, p +
    // 18, p + 21, p + 24, p + 29 and p + 31.
    const AiRecord r = f.view.records[0];
    const std::size_t p = r.program;
    using K = LineEditKind;
    struct Case {
        const char* name;
        AiList list;
        std::size_t offset;
        Style style;
        std::optional<LineEdit> edit;
    };
    // Build counts 1 and 2 edit items 0 and 1 of the list. Count 3 reaches item 4, which has no
    // record, and count 4 is past the three-item list. Variable 14's form has no %d, so it gives
    // no edit. The rate 0xFFFF shows as -1.
    const Case cases[] = {
        {"strategy_with_a_record", AiList::Program, p, Style::Human, LineEdit{K::Strategy, p, 0}},
        {"aggressiveness_any_value", AiList::Program, p + 3, Style::Human, LineEdit{K::Aggressiveness, p + 3, 7}},
        {"unknown_variable_shows_its_number", AiList::Program, p + 6, Style::Human, LineEdit{K::Value, p + 6, 5}},
        {"variable_shown_by_name_only", AiList::Program, p + 9, Style::Human, std::nullopt},
        {"build_changes_its_item", AiList::Program, p + 12, Style::Human, LineEdit{K::Item, r.items, 5}},
        {"build_item_with_a_human_form_only", AiList::Program, p + 15, Style::Human, LineEdit{K::Item, r.items + 1u, 9}},
        {"build_item_without_an_orc_form", AiList::Program, p + 15, Style::Orc, std::nullopt},
        {"build_item_unknown", AiList::Program, p + 18, Style::Human, std::nullopt},
        {"build_beyond_the_item_list", AiList::Program, p + 21, Style::Human, std::nullopt},
        {"sleep_keeps_its_sign", AiList::Program, p + 24, Style::Human, LineEdit{K::Sleep, p + 24, -2}},
        {"wait", AiList::Program, p + 29, Style::Human, LineEdit{K::Wait, p + 29, 3}},
        {"jump", AiList::Program, p + 31, Style::Human, std::nullopt},
        {"item_line", AiList::Items, r.items + 2u, Style::Human, LineEdit{K::Item, r.items + 2u, 4}},
        {"disabled_rate_is_minus_one", AiList::Rates, r.rates, Style::Human, LineEdit{K::Rate, r.rates, -1}},
        {"rate", AiList::Rates, r.rates + 2u, Style::Human, LineEdit{K::Rate, r.rates + 2u, 100}},
        {"beyond_the_data", AiList::Rates, f.entry.size() - 1, Style::Human, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto edit = lineEditAt(f.view, 0, c.list, c.offset, defs, c.style);
        ASSERT_EQ(edit.has_value(), c.edit.has_value()) << c.name;
        if (!edit)
            continue;
        EXPECT_EQ(int(edit->kind), int(c.edit->kind)) << c.name;
        EXPECT_EQ(edit->offset, c.edit->offset) << c.name;
        EXPECT_EQ(edit->current, c.edit->current) << c.name;
    }
    // Only AI 0 is built, so AI 1 is not valid.
    EXPECT_FALSE(lineEditAt(f.view, 1, AiList::Program, p, defs, Style::Human)) << "an AI that is not valid";

    // Cut anywhere, the view offers only changes inside its data.
    for (std::size_t n = 0; n < f.entry.size(); ++n) {
        // The cut view keeps the records analysed on the full entry, so they point past the data.
        // Every edit it offers must still lie below n.
        AiView cut = f.view;
        cut.entry = std::span(f.entry).first(n);
        for (std::size_t at = 0; at < f.entry.size(); ++at)
            for (AiList list : {AiList::Program, AiList::Items, AiList::Rates}) {
                if (const auto edit = lineEditAt(cut, 0, list, at, defs, Style::Human)) {
                    EXPECT_LT(edit->offset, n);
                }
            }
    }
}

} // namespace
} // namespace quarvane::test
