#include "DemoUnitScript.h"

#include "unitscript/Layout.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quarvane::demo {

namespace {

using namespace quarvane::unitscript;

// Operand bytes per opcode, as data/Ed278.ini gives them; the demo archive's
// test reads this entry with that file.
constexpr std::array<std::uint8_t, kOpcodeCount> kCommandLength = {0, 1, 1, 2, 1, 0, 2, 1, 1, 1, 2, 1, 1, 3, 0, 1};

// The global area as data/Ed278.ini describes it.
constexpr std::size_t kGlobalSize = 48;
constexpr std::array<std::size_t, 3> kGlobalHandler = {0, 16, 32};

constexpr std::string_view kKeptBytes{"QVDEMO", kKeptBytesSize};

struct Command {
    std::uint8_t op;
    std::vector<std::uint8_t> operands;
};

Command wait(int type, std::uint8_t ticks)
{
    return {kWaitOpcodes[static_cast<std::size_t>(type - 1)], {ticks}};
}

Command command(std::uint8_t op, std::vector<std::uint8_t> operands = {})
{
    return {op, std::move(operands)};
}

// A handler: its commands, then a jump back to its own start or to one of
// the global handlers.
struct Handler {
    std::vector<Command> body;
    int global = -1;   // the global handler jumped to; -1: loop to the start
};

constexpr int kLoop = -1;

// An event word: a handler of the program, or a global handler.
struct Event {
    int handler = -1;
    int global = -1;
};

Event local(int handler)
{
    return {handler, -1};
}

Event global(int handler)
{
    return {-1, handler};
}

struct Program {
    std::vector<int> units;
    std::vector<Event> events;      // as many as Ed278.ini gives these units
    std::vector<Handler> handlers;
};

std::vector<int> range(int first, int last)
{
    std::vector<int> units;
    for (int u = first; u <= last; ++u)
        units.push_back(u);
    return units;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> units;
    for (const auto& part : parts)
        units.insert(units.end(), part.begin(), part.end());
    return units;
}

// The programs, each shared by the units of a kind; together they cover all
// 139 units once.
std::vector<Program> programs()
{
    return {
        // Soldiers, heroes and the unnamed land units: five events, two of
        // them sharing a handler, one in the global area.
        {join({range(0, 1), range(4, 15), range(18, 25), range(44, 56), range(106, 109)}),
            {local(0), local(1), global(1), local(2), local(1)},
            {{{wait(1, 6), command(2, {1}), wait(2, 12), command(4, {3})}, kLoop},
                {{command(6, {2, 8}), wait(3, 4), command(8, {1}), wait(1, 2)}, 0},
                {{command(13, {1, 2, 3}), wait(4, 20), command(11, {5})}, kLoop}}},
        // Workers, with and without their loads.
        {join({range(2, 3), range(16, 17), range(110, 113)}),
            {local(0), local(1), global(0), local(0), global(1)},
            {{{wait(1, 8), command(15, {0x40}), wait(3, 10), command(2, {2})}, kLoop},
                {{command(10, {4, 1}), wait(2, 16), command(5)}, 1}}},
        // Ships, flyers and tankers.
        {join({range(26, 43), range(114, 115)}),
            {local(0), local(1), local(1), global(1), global(0)},
            {{{wait(2, 5), command(4, {7}), wait(2, 5), command(0)}, kLoop},
                {{command(6, {1, 1}), wait(4, 9), wait(1, 3)}, 0}}},
        // The critter has a program of its own.
        {{57},
            {local(0), local(0), global(0), local(1), global(2)},
            {{{wait(3, 30), command(8, {2}), wait(1, 15)}, kLoop},
                {{command(14), wait(4, 60)}, 2}}},
        // Buildings.
        {join({range(58, 91), range(94, 104)}),
            {local(0), global(1), local(1)},
            {{{wait(4, 25), command(11, {1})}, kLoop},
                {{command(2, {9}), wait(1, 12), wait(2, 4)}, 1}}},
        // Gold mine and oil patch.
        {range(92, 93),
            {local(0), global(2), global(2)},
            {{{wait(3, 50), command(15, {0x10})}, kLoop}}},
        // The corpse and the construction sites.
        {join({{105}, range(116, 126)}),
            {local(0), global(0)},
            {{{wait(1, 40), command(5), wait(4, 10)}, kLoop}}},
        // The numbered slots: one event, handled in the global area, so the
        // program is its event table alone.
        {range(127, 138), {global(2)}, {}},
    };
}

// The global area's handlers, one per entry of kGlobalHandler.
std::array<Handler, kGlobalHandler.size()> globalHandlers()
{
    return {{
        {{wait(2, 10), command(5), wait(4, 3), command(15, {0x20})}, 0},
        {{command(0), wait(1, 8), command(10, {1, 2}), wait(3, 15)}, 1},
        {{wait(4, 30), command(14)}, 2},
    }};
}

void putWord(Bytes& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void appendWord(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Targets in the global area are known once the program area is laid out.
struct GlobalFixup {
    std::size_t at;   // where the 16-bit word goes
    int handler;
};

// Appends a handler's commands and its jump; returns where it starts.
std::size_t appendHandler(Bytes& out, const Handler& handler, std::vector<GlobalFixup>& fixups)
{
    const std::size_t start = out.size();
    for (const Command& c : handler.body) {
        out.push_back(c.op);
        std::vector<std::uint8_t> operands = c.operands;
        operands.resize(kCommandLength[c.op], 0);
        out.insert(out.end(), operands.begin(), operands.end());
    }
    out.push_back(kJumpOpcode);
    if (handler.global >= 0)
        fixups.push_back({out.size(), handler.global});
    appendWord(out, static_cast<std::uint16_t>(handler.global >= 0 ? 0 : start));
    return start;
}

} // namespace

Bytes unitScriptEntry()
{
    Bytes out(kProgramAreaStart, 0);
    std::copy(kKeptBytes.begin(), kKeptBytes.end(), out.begin() + kKeptBytesStart);
    std::vector<GlobalFixup> fixups;
    for (const Program& program : programs()) {
        const std::size_t start = out.size();
        for (const int unit : program.units)
            putWord(out, 2 * static_cast<std::size_t>(unit), static_cast<std::uint16_t>(start));
        out.resize(start + 2 * program.events.size(), 0);
        std::vector<std::size_t> handlerStart;
        for (const Handler& handler : program.handlers)
            handlerStart.push_back(appendHandler(out, handler, fixups));
        for (std::size_t e = 0; e < program.events.size(); ++e) {
            const Event& event = program.events[e];
            if (event.global >= 0)
                fixups.push_back({start + 2 * e, event.global});
            else
                putWord(out, start + 2 * e, static_cast<std::uint16_t>(handlerStart[static_cast<std::size_t>(event.handler)]));
        }
        if (out.size() % 2 != 0)
            out.push_back(0);   // blocks end on an even offset
    }

    const std::size_t globalStart = out.size();
    const auto handlers = globalHandlers();
    for (std::size_t g = 0; g < handlers.size(); ++g) {
        out.resize(globalStart + kGlobalHandler[g], 0);
        appendHandler(out, handlers[g], fixups);
    }
    out.resize(globalStart + kGlobalSize, 0);
    for (const GlobalFixup& fixup : fixups)
        putWord(out, fixup.at, static_cast<std::uint16_t>(globalStart + kGlobalHandler[static_cast<std::size_t>(fixup.handler)]));
    return out;
}

void addUnitScriptEntries(DemoSlots& slots)
{
    slots.put(kEntryNumber, stored(unitScriptEntry()));
}

} // namespace quarvane::demo
