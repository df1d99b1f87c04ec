/*
 * Builds unit-script test data in code. testConfig and testIniText describe one small
 * configuration from the same length and template tables: the first as a struct, the second as ini
 * text with keys replaced or removed. EntryBuilder appends programs and handlers after a zeroed
 * header of kProgramAreaStart bytes. It keeps jumps into the global area as fixups and resolves
 * them in finish, once the area's start is known. standardEntry lays out four programs with it,
 * and behaviour turns a unit's event into position-free text so entries can be compared before and
 * after a rearrangement.
 */
#include "unitscript/Fixture.h"

#include "base/ByteReader.h"
#include "base/Text.h"


namespace quarvane::unitscript::test {

namespace {

// Operand byte counts by opcode; each whole command is one byte longer. Opcode 0 takes none, so
// runs of zero bytes read as one-byte commands.
constexpr std::array<int, kOpcodeCount> kLengths = {0, 1, 2, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

std::string shortTemplate(int op)
{
    // Opcodes 1, 7, 9 and 12 are the waits of types 1 to 4, and opcode 3 prints its word as hex.
    // Every other opcode gets three decimal fields whatever its length.
    switch (op) {
    case 1: return "W1 %d";
    case 3: return "J %X";
    case 7: return "W2 %d";
    case 9: return "W3 %d";
    case 12: return "W4 %d";
    default: return "C" + std::to_string(op) + " %d %d %d";
    }
}

std::string verboseTemplate(int op)
{
    switch (op) {
    case 3: return "Jump to $%.4X";
    // The type number comes from waitTypeOf, so opcode 7 gets "Wait %d ticks (type 2)".
    case 1: case 7: case 9: case 12: return "Wait %d ticks (type " + std::to_string(waitTypeOf(static_cast<std::uint8_t>(op))) + ")";
    default: return "Command " + std::to_string(op) + " (%d, %d, %d)";
    }
}

// Little-endian: 0x0125 is written as 0x25, then 0x01.
void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

UnitScriptConfig testConfig()
{
    UnitScriptConfig c;
    for (int u = 0; u < kUnitCount; ++u) {
        c.sectionName[static_cast<std::size_t>(u)] = "Unit " + std::to_string(u);
        // Every unit gets two events, matching the two-word event tables that program() lays out
        // by default.
        c.eventCount[static_cast<std::size_t>(u)] = 2;
    }
    for (int e = 0; e < kEventNameCount; ++e)
        c.eventName[static_cast<std::size_t>(e)] = "Event " + std::to_string(e);
    for (int op = 0; op < kOpcodeCount; ++op) {
        const auto i = static_cast<std::size_t>(op);
        c.commandLength[i] = static_cast<std::uint8_t>(kLengths[i]);
        c.commandName[i] = "Op" + std::to_string(op);
        c.commandTemplate[i] = shortTemplate(op);
        c.verboseCommandTemplate[i] = verboseTemplate(op);
    }
    // The global handlers at 0 and 5 are the two that EntryBuilder::finish writes into the area.
    c.globalSize = 10;
    c.globalHandlers = {0, 5};
    return c;
}

std::string testIniText(const IniChanges& changes)
{
    const UnitScriptConfig c = testConfig();
    // keys holds each key's current value, and order holds the order in which keys were first
    // added, so a replaced key keeps its place in the text.
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> keys;
    std::vector<std::pair<std::string, std::string>> order;
    const auto add = [&](const std::string& section, const std::string& key, const std::string& value) {
        keys[{section, key}] = value;
        order.emplace_back(section, key);
    };
    for (int u = 0; u < kUnitCount; ++u)
        add("Sections", std::to_string(u), "2," + c.sectionName[static_cast<std::size_t>(u)]);
    for (int e = 0; e < kEventNameCount; ++e)
        add("Events", std::to_string(e), c.eventName[static_cast<std::size_t>(e)]);
    for (int op = 0; op < kOpcodeCount; ++op)
        add("Commands", std::to_string(op), std::to_string(kLengths[static_cast<std::size_t>(op)]) + ",Op" + std::to_string(op));
    for (int op = 0; op < kOpcodeCount; ++op)
        add("CommandTemplates", std::to_string(op), shortTemplate(op));
    for (int op = 0; op < kOpcodeCount; ++op)
        add("VCommandTemplates", std::to_string(op), verboseTemplate(op));
    add("Other", "GlobalSize", "10");
    add("Other", "GlobalHandlers", "2");
    add("Other", "GlobalHandler0", "0");
    add("Other", "GlobalHandler1", "5");
    // A change to an existing key overwrites its value in place. A key not yet present is appended
    // to order, after everything in [Other].
    for (const auto& [key, value] : changes) {
        if (!keys.count(key))
            order.push_back(key);
        keys[key] = value;
    }
    std::string text;
    std::string section;
    // A header is written whenever a key's section differs from the previous written key's. A new
    // key for an earlier section therefore opens a second header of that name at the end. Removed
    // keys write neither a line nor a header.
    for (const auto& key : order) {
        const auto& value = keys[key];
        if (!value)
            continue;
        if (key.first != section) {
            section = key.first;
            text += "[" + section + "]\n";
        }
        text += key.second + "=" + *value + "\n";
    }
    return text;
}

Target local(std::uint16_t offset)
{
    return {false, offset};
}

Target global(std::uint16_t offset)
{
    return {true, offset};
}

void EntryBuilder::word(std::size_t at, Target target)
{
    // For now the word holds only the offset inside the global area; finish adds the area's start
    // once every program has been laid out.
    if (target.global)
        mGlobalFixups.push_back({at, target.offset});
    put16(mBytes, at, target.offset);
}

std::uint16_t EntryBuilder::program(const std::vector<int>& units, int count)
{
    // Each listed unit's header slot, two bytes at 2 × unit, points at the new program. Units not
    // listed keep their slot, which is zero until some program claims them.
    const auto start = static_cast<std::uint16_t>(mBytes.size());
    for (const int u : units)
        put16(mBytes, 2 * static_cast<std::size_t>(u), start);
    // The event table is count zero words, filled later by event().
    mBytes.resize(mBytes.size() + 2 * static_cast<std::size_t>(count), 0);
    return start;
}

std::uint16_t EntryBuilder::handler(const Bytes& commands, std::optional<Target> jump)
{
    const auto start = static_cast<std::uint16_t>(mBytes.size());
    mBytes.insert(mBytes.end(), commands.begin(), commands.end());
    // Every handler ends in a jump; without a target the jump loops back to the handler's own
    // start.
    mBytes.push_back(kJumpOpcode);
    mBytes.resize(mBytes.size() + 2, 0);
    word(mBytes.size() - 2, jump.value_or(local(start)));
    return start;
}

void EntryBuilder::event(std::uint16_t program, int event, Target target)
{
    // The event's word lies 2 × event bytes into the program's table.
    word(program + 2 * static_cast<std::size_t>(event), target);
}

void EntryBuilder::pad(std::size_t n)
{
    mBytes.resize(mBytes.size() + n, 0);
}

void EntryBuilder::alignBlock()
{
    if (mBytes.size() % 2 != 0)
        mBytes.push_back(0);
}

Bytes EntryBuilder::finish()
{
    // Everything appended so far belongs to the program area, so the global area starts at the
    // current size.
    const std::size_t globalStart = mBytes.size();
    // Handler 0 at 0: wait of type 4 for 5 ticks, loop. Handler 1 at 5: wait
    // of type 1 for 2 ticks, then on to handler 0.
    const auto g = static_cast<std::uint16_t>(globalStart);
    // Both global handlers jump to g, the area's own start, and that address is written directly,
    // not as a fixup.
    const Bytes area = {12, 5, kJumpOpcode, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g >> 8),
        1, 2, kJumpOpcode, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g >> 8)};
    mBytes.insert(mBytes.end(), area.begin(), area.end());
    // The area is padded with zeros up to mGlobalSize, before the fixups point program jumps into
    // it.
    mBytes.resize(globalStart + static_cast<std::size_t>(mGlobalSize), 0);
    for (const Fixup& f : mGlobalFixups)
        put16(mBytes, f.at, static_cast<std::uint16_t>(globalStart + f.offset));
    return mBytes;
}

StandardEntry standardEntry(int globalSize, std::size_t fillA, std::size_t freeRoom)
{
    std::vector<int> unitsA;
    // Units 0 to 129 share program A; B, C and D take units 130 to 138.
    for (int u = 0; u <= 129; ++u)
        unitsA.push_back(u);
    EntryBuilder b(globalSize);
    StandardEntry e;
    e.a = b.program(unitsA);
    // A's loop holds a type-1 wait of 10, opcode 2 with operands AA BB, and a type-2 wait of 20.
    // The fillA zero bytes follow as opcode-0 commands.
    Bytes loopA = {1, 10, 2, 0xAA, 0xBB, 7, 20};
    loopA.insert(loopA.end(), fillA, 0);
    e.a0 = b.handler(loopA);
    b.event(e.a, 0, local(e.a0));
    b.event(e.a, 1, global(0));
    // alignBlock after each program makes the next block start on an even offset; a block of odd
    // length gets one zero byte.
    b.alignBlock();

    e.b = b.program({130, 131, 132});
    e.b0 = b.handler({9, 7}, global(5));
    // Opcode 4 takes three operands (1, 2, 3), followed by a type-4 wait of 9.
    e.b1 = b.handler({4, 1, 2, 3, 12, 9});
    b.event(e.b, 0, local(e.b0));
    b.event(e.b, 1, local(e.b1));
    b.alignBlock();

    e.c = b.program({133});
    e.c1 = b.handler({1, 1});
    // C's first event points at the second global handler. D's two events share one handler that
    // is nothing but the jump.
    b.event(e.c, 0, global(5));
    b.event(e.c, 1, local(e.c1));
    b.alignBlock();

    e.d = b.program({134, 135, 136, 137, 138});
    e.d0 = b.handler({});
    b.event(e.d, 0, local(e.d0));
    b.event(e.d, 1, local(e.d0));
    b.alignBlock();

    b.pad(freeRoom);
    e.bytes = b.finish();
    // The six kept bytes, so a test sees them survive a rewrite.
    for (std::size_t i = 0; i < kKeptBytesSize; ++i)
        e.bytes[kKeptBytesStart + i] = static_cast<std::uint8_t>(0xF0 + i);
    return e;
}

std::vector<std::string> behaviour(const UnitScript& script, int unit, int event)
{
    const std::uint16_t start = script.handlerOffset(unit, event);
    std::vector<std::string> out;
    // The first line gives the handler's area and its distance from that area's start, so layouts
    // that differ only in placement still compare equal.
    out.push_back(script.isGlobal(start) ? "global handler at +" + std::to_string(start - script.globalStart())
                                         : "program handler at +" + std::to_string(start - script.programOffset(unit)));
    const std::vector<std::uint16_t> offsets = script.commandOffsets(start);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::uint16_t offset = offsets[i];
        // A command's operands run up to the next command's offset. The last command is given
        // three bytes, the jump's length.
        const auto next = static_cast<std::uint16_t>(i + 1 < offsets.size() ? offsets[i + 1] : offset + 3);
        std::string text;
        const std::uint8_t op = script.bytes()[offset];
        text += std::to_string(op);
        if (op == kJumpOpcode) {
            const std::uint16_t target = loadU16le(script.bytes().data() + offset + 1);
            // Jump targets are shown relative to the global area or to this handler's start, never
            // as absolute offsets.
            text += script.isGlobal(target) ? " to global+" + std::to_string(target - script.globalStart())
                                            : " to start+" + std::to_string(target - start);
        } else {
            for (std::size_t b = offset + 1u; b < next; ++b)
                text += ' ' + std::to_string(script.bytes()[b]);
        }
        out.push_back(std::move(text));
    }
    return out;
}

} // namespace quarvane::unitscript::test
