// Unit-script fixtures built in code: a small configuration, an assembler
// for entries, and the standard entry most tests start from.
#pragma once

#include "unitscript/UnitScript.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarvane::unitscript::test {

using Bytes = std::vector<std::uint8_t>;

// Operand lengths: waits (1, 7, 9, 12) 1, jump 2, opcode 2 two bytes,
// opcode 4 three bytes, opcode 0 none, the others one.
// Every unit has 2 events; the global area is 10 bytes with handlers at 0
// and 5. Short templates "W1 %d", "J %X", …; verbose ones spelled out.
UnitScriptConfig testConfig();

// The same configuration as ini text, with single keys replaced or removed
// (a value of nullopt removes the key): {{"Sections", "5"}, ",Knight"}.
using IniChanges = std::map<std::pair<std::string, std::string>, std::optional<std::string>>;
std::string testIniText(const IniChanges& changes = {});

// Where a jump or event word points: a handler of the program area by its
// absolute offset, or the global area by an offset within it.
struct Target {
    bool global = false;
    std::uint16_t offset = 0;
};
Target local(std::uint16_t offset);
Target global(std::uint16_t offset);

// Lays out an entry: programs and handlers in the order they are added,
// then the global area with the configuration's two handlers (a type-4 wait
// of 5 looping to itself, and a type-1 wait of 2 jumping to the first).
class EntryBuilder {
public:
    explicit EntryBuilder(int globalSize = 10) : mGlobalSize(globalSize) {}

    // Starts a program shared by units, with an event table of count words.
    std::uint16_t program(const std::vector<int>& units, int count = 2);
    // Appends a handler: the command bytes, then a jump to target (nullopt:
    // to the handler's own start). Returns its offset.
    std::uint16_t handler(const Bytes& commands, std::optional<Target> jump = std::nullopt);
    void event(std::uint16_t program, int event, Target target);
    // Zero bytes, e.g. free room before the global area.
    void pad(std::size_t n);
    // Blocks end on an even offset.
    void alignBlock();
    Bytes finish();

private:
    struct Fixup {
        std::size_t at;
        std::uint16_t offset;
    };
    void word(std::size_t at, Target target);

    Bytes mBytes = Bytes(kProgramAreaStart, 0);
    std::vector<Fixup> mGlobalFixups;
    int mGlobalSize;
};

// The standard entry:
//   program A (units 0–129): event 0 a local loop with waits of type 1 and 2,
//     event 1 the first global handler;
//   program B (units 130–132): event 0 a type-3 wait jumping to the second
//     global handler, event 1 a loop with a three-operand command and a type-4 wait;
//   program C (unit 133 alone): event 0 global, event 1 a type-1 wait loop;
//   program D (units 134–138): both events one handler whose first command is the jump.
// fillA adds that many opcode-0 commands to A's loop; freeRoom zero bytes
// before the global area.
struct StandardEntry {
    Bytes bytes;
    std::uint16_t a = 0, b = 0, c = 0, d = 0;   // program offsets
    std::uint16_t a0 = 0, b0 = 0, b1 = 0, c1 = 0, d0 = 0;   // handler offsets
};
StandardEntry standardEntry(int globalSize = 10, std::size_t fillA = 0, std::size_t freeRoom = 0);

// What a unit's event does, independent of where things lie: each command's
// bytes, with jumps written as "global+r" or "start+d" relative to the
// handler's start. Equal before and after a move for every unit.
std::vector<std::string> behaviour(const UnitScript& script, int unit, int event);

} // namespace quarvane::unitscript::test
