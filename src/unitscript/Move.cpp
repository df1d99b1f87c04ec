#include "unitscript/Move.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/IntFormat.h"

#include <algorithm>
#include <map>
#include <set>

namespace quarvane::unitscript {

namespace {

constexpr std::string_view kJumpOutside =
    "Entry #278 cannot be rearranged: the jump at offset %d ($%X) leads to offset %d ($%X), "
    "outside its program block and the global area.";

constexpr int kNoUnit = -1;

// One distinct program of the entry: where it starts, the unit whose event
// count describes it best (the most events among the units sharing it; a
// unit with fewer events uses a prefix of the same table) and its length.
struct Program {
    std::uint16_t offset = 0;
    int representative = -1;
    int length = 0;
};

// The programs in the order of their offsets, leaving out unit leftOut
// (kNoUnit: none) when it is about to lose its own.
std::map<std::uint16_t, Program> programsOf(const UnitScript& script, int leftOut)
{
    std::map<std::uint16_t, Program> programs;
    for (int u = 0; u < kUnitCount; ++u) {
        if (u == leftOut)
            continue;
        Program& program = programs[script.programOffset(u)];
        program.offset = script.programOffset(u);
        if (program.representative < 0 || script.eventCount(u) > script.eventCount(program.representative))
            program.representative = u;
    }
    for (auto& [offset, program] : programs)
        program.length = script.blockLength(program.representative);
    return programs;
}

bool isAlone(const UnitScript& script, int unit)
{
    return script.group(unit, UnitOrder::ByNumber).size() == 1;
}

std::uint16_t wordOf(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return loadU16le(bytes.data() + offset);
}

void putWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t v)
{
    bytes[offset] = static_cast<std::uint8_t>(v);
    bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A jump from a program's handler must stay in its block or go to the
// global area: the block moves as a whole and the global area with the
// entry's end, anything else would be left behind.
void requireMovableJumps(const UnitScript& script, int unit, std::uint16_t start, int length)
{
    const std::uint16_t global = script.globalStart();
    const auto end = static_cast<std::size_t>(start) + static_cast<std::size_t>(length);
    for (const EventItem& event : script.events(unit)) {
        if (event.handlerOffset >= global)
            continue;
        const std::uint16_t jump = script.commandOffsets(event.handlerOffset).back();
        const std::uint16_t target = wordOf(script.bytes(), jump + 1u);
        if (target < global && (target < start || target >= end))
            throw Error(formatIntegers(kJumpOutside, {jump, jump, target, target}));
    }
}

// The handlers of the global area whose jumps move with it: the listed
// ones, and any other that an event word reaches (rebasing one twice reads
// the old entry both times, so it does no harm).
std::set<int> globalHandlersOf(const UnitScript& script)
{
    std::set<int> handlers(script.config().globalHandlers.begin(), script.config().globalHandlers.end());
    for (int u = 0; u < kUnitCount; ++u)
        for (const EventItem& event : script.events(u))
            if (script.isGlobal(event.handlerOffset))
                handlers.insert(event.handlerOffset - script.globalStart());
    return handlers;
}

} // namespace

int movedSize(const UnitScript& script, const MoveRequest& request)
{
    const bool alone = isAlone(script, request.unit);
    const int leftOut = alone && request.destination ? request.unit : kNoUnit;
    int size = script.config().globalSize + static_cast<int>(kProgramAreaStart);
    for (const auto& [offset, program] : programsOf(script, leftOut))
        size += program.length;
    if (!request.destination)
        size += script.blockLength(request.unit);
    return size;
}

MoveResult moveUnitToGroup(UnitScript& script, const MoveRequest& request, const Confirm& confirm, StatusSink& status)
{
    const int unit = request.unit;
    const std::uint16_t sourceProgram = script.programOffset(unit);
    const bool alone = isAlone(script, unit);
    if (alone && !request.destination)
        throw Error(std::string(kAlreadyOwnGroup));
    if (request.destination) {
        if (script.programOffset(*request.destination) == sourceProgram)
            throw Error(std::string(kGroupsIdentical));
        if (script.eventCount(*request.destination) != script.eventCount(unit))
            throw Error(std::string(kGroupsIncompatible));
    }

    // Into an existing group, with others keeping the old program: the unit
    // only points elsewhere and the entry keeps its size, so neither the size
    // question nor the size limit concerns it.
    if (!alone && request.destination) {
        const std::uint16_t destination = script.programOffset(*request.destination);
        std::vector<std::uint8_t> bytes = script.bytes();
        putWord(bytes, 2 * static_cast<std::size_t>(unit), destination);
        script.replace(std::move(bytes));
        return {destination, false, script.size()};
    }

    StatusScope scope(status, kDeterminingLength);
    const int oldSize = script.size();
    int newSize = movedSize(script, request);
    if (request.keepSize) {
        if (newSize > oldSize) {
            if (!confirm(formatIntegers(kKeepSizeQuestion, {newSize})))
                throw Cancelled{};
        } else {
            newSize = oldSize;
        }
    }
    if (newSize > static_cast<int>(kMaxEntrySize))
        throw Error(formatIntegers(kResultTooLarge, {newSize}) + "\n" + std::string(kGameSizeLimit));

    status.setStatus(kRecompiling);
    const int leftOut = alone ? unit : kNoUnit;
    const auto programs = programsOf(script, leftOut);
    const int ownLength = request.destination ? 0 : script.blockLength(unit);
    for (const auto& [offset, program] : programs)
        requireMovableJumps(script, program.representative, offset, program.length);
    if (!request.destination)
        requireMovableJumps(script, unit, sourceProgram, ownLength);

    const std::span<const std::uint8_t> old = script.bytes();
    const int globalSize = script.config().globalSize;
    const auto oldGlobal = static_cast<std::uint16_t>(oldSize - globalSize);
    const auto newGlobal = static_cast<std::uint16_t>(newSize - globalSize);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(newSize), 0);
    const std::uint16_t destinationProgram = request.destination ? script.programOffset(*request.destination) : 0;
    std::uint16_t moved = 0;

    std::size_t p = kProgramAreaStart;
    for (const auto& [offset, program] : programs) {
        const auto at = static_cast<std::uint16_t>(p);
        for (int u = 0; u < kUnitCount; ++u)
            if (script.programOffset(u) == offset && u != leftOut)
                putWord(bytes, 2 * static_cast<std::size_t>(u), at);
        const int events = script.eventCount(program.representative);
        if (events > 0)
            copyRelocated(old, bytes, script.config(), {offset, at, events, oldGlobal, newGlobal},
                p + static_cast<std::size_t>(program.length));
        if (request.destination && offset == destinationProgram)
            moved = at;
        p += static_cast<std::size_t>(program.length);
    }
    if (!request.destination) {
        // The unit's own copy goes directly before the global area.
        moved = static_cast<std::uint16_t>(newGlobal - ownLength);
        if (script.eventCount(unit) > 0)
            copyRelocated(old, bytes, script.config(), {sourceProgram, moved, script.eventCount(unit), oldGlobal, newGlobal},
                newGlobal);
    }
    std::copy_n(old.begin() + kKeptBytesStart, kKeptBytesSize, bytes.begin() + kKeptBytesStart);
    std::copy(old.begin() + oldGlobal, old.end(), bytes.begin() + newGlobal);
    for (const int handler : globalHandlersOf(script)) {
        const auto from = static_cast<std::uint16_t>(oldGlobal + handler);
        const auto to = static_cast<std::uint16_t>(newGlobal + handler);
        copyRelocated(old, bytes, script.config(), {from, to, 0, oldGlobal, newGlobal}, bytes.size());
    }
    putWord(bytes, 2 * static_cast<std::size_t>(unit), moved);
    script.replace(std::move(bytes));
    return {moved, true, newSize};
}

} // namespace quarvane::unitscript
