/*
 * Compiles seven AI sources, splits each compiled block into its program, item list and rate
 * table, and packs them into one AI entry in which nine header designs share those parts. The
 * entry opens with a table of kTableSize bytes holding a 16-bit offset per AI, followed by the
 * nine headers and then each used program, item list and rate table once. aiEntry places
 * everything first and patches the offsets afterwards, because the headers come before the parts
 * they point to. addAiEntries stores the result at entry 277.
 */
#include "DemoAi.h"

#include "ai/AiCompiler.h"
#include "ai/AiEntry.h"
#include "base/ByteReader.h"
#include "base/Text.h"

#include <array>
#include <string_view>

namespace quarvane::demo {

namespace {

using namespace quarvane::ai;

// The sources, as a player would write them with the words of aidefs.inc.
constexpr std::string_view kLandAttack = R"(#include aidefs.inc
; Land attack: a quick army, then waves of attacks.

Program:
	build item_2            ; the first workers
	strat_on
	aggr_high
	VAR 13 = 4
	build item_5
	build item_8
	wait_keep
	build item_4
	build item_6
	sleep 500
Loop:
	wait_land
	VAR 25 = 1
	sleep 2000
	goto Loop

Rates:
	rate_0 150
	rate_1 120
	rate_3 disabled
)";

constexpr std::string_view kPassive = R"(#include aidefs.inc
; Passive: builds nothing and never attacks.

Program:
	build nothing
	strat_off
	aggr_low
Loop:
	sleep 1000
	goto Loop

Rates:
	rate_0 disabled
	rate_1 disabled
)";

constexpr std::string_view kSeaAttack = R"(#include aidefs.inc
; Sea attack: a harbour first, then the fleet.

Program:
	build item_2
	build item_26
	strat_on
	aggr_high
	wait_peasants
	build item_12
	build item_14
	VAR 27 = 3
Loop:
	wait_naval
	sleep 1500
	goto Loop

Rates:
	rate_5 200
	rate_6 200
)";

constexpr std::string_view kAirAttack = R"(#include aidefs.inc
; Air attack: everything up to the fliers, then raids from the air.

Program:
	build item_2
	strat_on
	wait_castle
	build item_40
	build item_42
	aggr_high
Loop:
	wait_air
	VAR 29 = 2
	sleep 1800
	goto Loop

Rates:
	rate_8 250
)";

constexpr std::string_view kHumanCampaign = R"(#include aidefs.inc
; Human campaign: a slow, steady build-up behind walls of footmen.

Program:
	build item_2
	build item_5
	strat_on
	aggr_low
	VAR 14 = 6
	wait_keep
	build item_8
	build item_6
	wait_castle
	build item_10
	sleep 3000
Loop:
	wait_land
	sleep 2500
	goto Loop

Rates:
	rate_0 80
	rate_2 120
)";

constexpr std::string_view kOrcCampaign = R"(#include aidefs.inc
; Orc campaign: grunts early, ogres and dragons later.

Program:
	build item_3
	build item_1
	strat_on
	aggr_high
	wait_stronghold
	build item_7
	build item_9
	wait_fortress
	build item_11
	sleep 2000
Loop:
	wait_land
	wait_air
	sleep 2200
	goto Loop

Rates:
	rate_1 130
	rate_3 90
)";

// Only its rates are used: the campaign AIs of the later missions build
// faster with the same programs and items.
constexpr std::string_view kFastRates = R"(#include aidefs.inc
Program:
Loop:
	sleep 1
	goto Loop

Rates:
	rate_0 200
	rate_1 200
	rate_2 180
	rate_3 180
	rate_4 160
)";

// Must keep the order of the Source enum below, which indexes both this array and the parts
// compiled from it.
constexpr std::array<std::string_view, 7> kSources = {
    kLandAttack, kPassive, kSeaAttack, kAirAttack, kHumanCampaign, kOrcCampaign, kFastRates};
enum Source { Land, Passive, Sea, Air, Human, Orc, Fast };

// An AI header's choice of program, item list and rate table, by source.
struct Design {
    Source program, items, rates;
};
// Design 0 must stay first: aiEntry gives only it a short header with its program placed straight
// after, and every other design gets a long header that points to its program.
constexpr std::array<Design, 9> kDesigns = {{
    {Land, Land, Land},      // 0: its program inline behind a 4-byte header
    {Passive, Passive, Passive},
    {Orc, Orc, Orc},
    {Human, Human, Human},
    {Human, Human, Fast},
    {Orc, Orc, Fast},
    {Sea, Sea, Sea},
    {Air, Air, Air},
    {Land, Sea, Land},       // the land program with the sea items
}};

// AIs 0, 1, 25 and 26 have fixed designs. From kOldVersionAis on, multiples of 3 take design 8,
// other odd AIs 4 and other even AIs 5. Below that, odd AIs take 3 before 14 and 4 after, and even
// AIs take 2 and 5. For example, AI 7, if below kOldVersionAis, gets design 3.
int designOf(int ai)
{
    switch (ai) {
    case 0: return 0;
    case 1: return 1;
    case 25: return 6;
    case 26: return 7;
    default: break;
    }
    if (ai >= kOldVersionAis)
        return ai % 3 == 0 ? 8 : ai % 2 == 1 ? 4 : 5;
    if (ai % 2 == 1)
        return ai < 14 ? 3 : 4;
    return ai < 14 ? 2 : 5;
}

struct Parts {
    Bytes program, items, rates;
    std::size_t jumpAt = 0;   // within the program
    std::size_t target = 0;   // within the program
};

// Each source ends in goto Loop, so the program ends with a 3-byte jump whose 16-bit little-endian
// operand is its last two bytes. Subtracting kShortHeader turns that block-relative target into an
// offset within the program, provided the compiled program starts kShortHeader bytes into the
// block.
Parts partsOf(const Bytes& block)
{
    const AiRecord r = compiledRecord(block);
    Parts p;
    p.program.assign(block.begin() + r.program, block.begin() + r.programEnd);
    p.items.assign(block.begin() + r.items, block.begin() + r.rates);
    p.rates.assign(block.begin() + r.rates, block.end());
    p.jumpAt = r.programEnd - r.program - 3;
    p.target = loadU16le(&block[r.programEnd - 2]) - kShortHeader;
    return p;
}

// Writes the low 16 bits of v, low byte first.
void putU16(Bytes& b, std::size_t at, std::size_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

std::vector<std::vector<std::string>> aiDemoSources()
{
    std::vector<std::vector<std::string>> result;
    for (std::string_view s : kSources)
        result.push_back(splitLines(s));
    return result;
}

Bytes aiEntry()
{
    std::vector<Parts> parts;
    for (const auto& lines : aiDemoSources())
        parts.push_back(partsOf(compileAiSource(lines, {"", QUARVANE_DATA_DIR})));

    // The table occupies the start, so a placed part never sits at offset 0; that lets 0 in the
    // arrays below mean "not placed yet".
    Bytes entry(kTableSize, 0);
    std::array<std::size_t, kSources.size()> programAt{}, itemsAt{}, ratesAt{};
    std::array<std::size_t, kDesigns.size()> headerAt{};
    // Copies the program and rewrites its final jump to an offset in the entry: a program placed
    // at 600 whose loop starts 12 bytes in jumps to 612.
    auto placeProgram = [&](Source s) {
        programAt[s] = entry.size();
        const Parts& p = parts[s];
        entry.insert(entry.end(), p.program.begin(), p.program.end());
        putU16(entry, programAt[s] + p.jumpAt + 1, programAt[s] + p.target);
    };
    // Reserves every header before any other part; design 0's program goes inline right after its
    // short header.
    for (std::size_t d = 0; d < kDesigns.size(); ++d) {
        headerAt[d] = entry.size();
        entry.resize(entry.size() + (d == 0 ? kShortHeader : kLongHeader));
        if (d == 0)
            placeProgram(kDesigns[0].program);
    }
    // Places each part at its first use in design order, so design 8 reuses the land program
    // already placed for design 0.
    for (const Design& d : kDesigns) {
        if (programAt[d.program] == 0)
            placeProgram(d.program);
        if (itemsAt[d.items] == 0) {
            itemsAt[d.items] = entry.size();
            entry.insert(entry.end(), parts[d.items].items.begin(), parts[d.items].items.end());
        }
        if (ratesAt[d.rates] == 0) {
            ratesAt[d.rates] = entry.size();
            entry.insert(entry.end(), parts[d.rates].rates.begin(), parts[d.rates].rates.end());
        }
    }
    // Items go at +0 and rates at +2 of each header; long headers add a mark byte and then the
    // program's offset.
    for (std::size_t d = 0; d < kDesigns.size(); ++d) {
        putU16(entry, headerAt[d], itemsAt[kDesigns[d].items]);
        putU16(entry, headerAt[d] + 2, ratesAt[kDesigns[d].rates]);
        if (d != 0) {
            entry[headerAt[d] + kShortHeader] = kLongHeaderMark;
            putU16(entry, headerAt[d] + kShortHeader + 1, programAt[kDesigns[d].program]);
        }
    }
    // Each AI's table word points to its design's header.
    for (int ai = 0; ai < kAiCount; ++ai)
        putU16(entry, 2 * static_cast<std::size_t>(ai), headerAt[static_cast<std::size_t>(designOf(ai))]);
    return entry;
}

void addAiEntries(DemoSlots& slots)
{
    slots.put(277, stored(aiEntry()));
}

} // namespace quarvane::demo
