// Entry #278, the units' scripts: the checks that make an entry safe to
// list and change, the listing of a handler, the extent of a program block,
// the relocating copy, and the model the editor and the command line use.
//
// A unit's program is an event table (one 16-bit handler offset per event,
// as many events as Ed278.ini gives the unit) followed by handler streams.
// A handler is a stream of commands — an opcode byte and its operand bytes —
// that ends with the first jump (opcode 3, a 16-bit target). Handlers at or
// after the global area's start are shared by all programs.
#pragma once

#include "unitscript/Config.h"
#include "unitscript/Layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane::unitscript {

struct ListingOptions {
    bool verbose = true;       // the verbose templates
    bool showOpcodes = false;  // the 9-character column of opcode and operand bytes
};

// One listing line.
struct CommandLine {
    std::string text;              // "$0124: " [hex column] formatted template
    std::uint16_t offset = 0;      // the command's offset
    std::uint16_t next = 0;        // the offset after it
    std::uint16_t waitMarker = 0;  // wait type × 256 + ticks for a wait, else 0
    bool end = false;              // the jump that ends the handler

    bool isWait() const { return waitMarker != 0; }
    int waitType() const { return waitMarker >> 8; }
    int ticks() const { return waitMarker & 0xFF; }
};

// The ticks waited per wait type 1–4 (index 0–3).
struct TickSums {
    std::array<int, kWaitTypeCount> byType{};
    int total() const;
};

struct HandlerListing {
    std::vector<CommandLine> lines;
    TickSums sums;
};

// "Sum of ticks waiting: Total: … (Type 1: …, …)".
std::string tickSummary(const TickSums& sums);

constexpr std::string_view kTickSummary =
    "Sum of ticks waiting: Total: %d (Type 1: %d, Type 2: %d, Type 3: %d, Type 4: %d)";
// The label the editor shows beside a handler of the global area.
constexpr std::string_view kGlobalHandlerLabel = " Global Handler ";

// --- Operations on the raw bytes --------------------------------------
// They read only inside entry and throw Error (naming the offset) where a
// command, handler or table would lie outside it.

// The offset where the global area starts: size − GlobalSize.
std::size_t globalStart(std::span<const std::uint8_t> entry, const UnitScriptConfig& config);

// Checks what listing and changing the entry rely on: its size (284 bytes
// at least, 65535 at most, room for the global area), every program's event
// table inside the program area, every event word inside the entry, and
// every handler — of an event or a listed global handler — a stream of known
// opcodes ending with a jump before the end of the entry. Throws Error
// "Entry #N is damaged: …" naming the offset, N being entryNumber, the entry
// the bytes were read from. The other operations on raw bytes name #278.
void checkUnitScript(std::span<const std::uint8_t> entry, const UnitScriptConfig& config,
    int entryNumber = kEntryNumber);

// One listing line for the command at offset.
CommandLine disassembleCommand(std::span<const std::uint8_t> entry, const UnitScriptConfig& config,
    std::size_t offset, ListingOptions options);

// The lines of the handler at offset, up to and including its jump, with the
// ticks of its waits summed by type.
HandlerListing listEventHandler(std::span<const std::uint8_t> entry, const UnitScriptConfig& config,
    std::size_t handlerOffset, ListingOptions options);

// The offset of the last byte of a unit's program block: its event table and
// the handler streams up to the end of the handler with the highest start
// below the global area, rounded up to an even end. A block never ends inside
// its own event table; for a unit without events and an even program offset
// the result is one before that offset.
int programBlockEnd(std::span<const std::uint8_t> entry, const UnitScriptConfig& config, int unit);
// programBlockEnd − program offset + 1.
int programBlockLength(std::span<const std::uint8_t> entry, const UnitScriptConfig& config, int unit);

// Where and how copyRelocated copies. Offsets at or after sourceGlobalStart
// are rebased onto targetGlobalStart, all others from sourceOffset onto
// targetOffset, in 16-bit arithmetic.
struct Relocation {
    std::uint16_t sourceOffset = 0;
    std::uint16_t targetOffset = 0;
    int eventCount = 0;               // 0: a single handler stream
    std::uint16_t sourceGlobalStart = 0;
    std::uint16_t targetGlobalStart = 0;
};

// Copies one program block (its event table and each event's handler in the
// program area) or one handler from source into target, rebasing every event
// word and jump target. Writes only to target[targetOffset, targetEnd): a
// handler that would land elsewhere (one before its program's start, or
// running past its block) throws Error naming its offset, as does a read
// outside source.
void copyRelocated(std::span<const std::uint8_t> source, std::span<std::uint8_t> target,
    const UnitScriptConfig& config, const Relocation& relocation, std::size_t targetEnd);

// --- The model ---------------------------------------------------------

// A unit as the editor's lists show it.
struct UnitItem {
    int slot = 0;
    std::string name;
    std::uint16_t programOffset = 0;

    // slot × 65536 + program offset, the value the editor's lists carry.
    std::uint32_t tag() const { return static_cast<std::uint32_t>(slot) << 16 | programOffset; }
};

enum class UnitOrder { ByNumber, ByName };

struct EventItem {
    std::string name;
    std::uint16_t handlerOffset = 0;
};

// Entry #278 in memory with its configuration: checked on construction, and
// changed only by operations that keep it consistent (or leave it as it was
// when they throw).
class UnitScript {
public:
    // Takes the bytes of entry entryNumber; throws checkUnitScript's Error,
    // which names that entry (as does replace()).
    UnitScript(std::vector<std::uint8_t> bytes, UnitScriptConfig config, int entryNumber = kEntryNumber);

    const std::vector<std::uint8_t>& bytes() const { return mBytes; }
    int size() const { return static_cast<int>(mBytes.size()); }
    const UnitScriptConfig& config() const { return mConfig; }

    std::uint16_t globalStart() const;
    bool isGlobal(std::uint16_t offset) const { return offset >= globalStart(); }
    std::uint16_t programOffset(int unit) const;
    int eventCount(int unit) const;
    // The unit's events with their handler offsets.
    std::vector<EventItem> events(int unit) const;
    std::uint16_t handlerOffset(int unit, int event) const;

    // Every unit, in slot order or by name (case-insensitive; equal names in
    // slot order).
    std::vector<UnitItem> units(UnitOrder order) const;
    // The units sharing unit's program, itself included, in the given order.
    std::vector<UnitItem> group(int unit, UnitOrder order) const;
    // The units sharing unit's program, itself left out.
    std::vector<UnitItem> others(int unit, UnitOrder order) const;

    HandlerListing listHandler(std::uint16_t handlerOffset, ListingOptions options) const;
    CommandLine disassemble(std::uint16_t offset, ListingOptions options) const;
    // Where the commands of the handler at offset start, its jump last,
    // without listing them.
    std::vector<std::uint16_t> commandOffsets(std::uint16_t handlerOffset) const;
    int blockEnd(int unit) const;
    int blockLength(int unit) const;

    // Sets the ticks (0–255) of the wait command at offset. Throws Error when
    // no handler has a wait command there.
    void setWaitTicks(std::uint16_t offset, int ticks);
    // Turns the wait command at offset into a wait of type 1–4, keeping its
    // operands. Refused when the two wait commands' lengths differ in the
    // configuration (the stream would no longer parse).
    void setWaitType(std::uint16_t offset, int type);

    // Replaces the whole entry with bytes that pass the checks; throws and
    // keeps the old entry otherwise.
    void replace(std::vector<std::uint8_t> bytes);

private:
    void requireWait(std::uint16_t offset) const;
    void scanCommands();

    std::vector<std::uint8_t> mBytes;
    UnitScriptConfig mConfig;
    int mEntryNumber;
    std::vector<bool> mCommandStart;   // per offset: a command of some handler starts here
};

// Text messages of the wait edits.
constexpr std::string_view kNoWaitAt = "There is no wait command at offset %d ($%X).";
constexpr std::string_view kTicksOutOfRange = "A wait lasts 0 to 255 ticks, not %d.";
constexpr std::string_view kWaitLengthsDiffer =
    "The wait at offset %d ($%X) cannot become type %d: its command has %d operand bytes there, type %d has %d.";

// The readable listing of one unit's program: a line naming the unit, its
// program and the units it shares it with, then for each event (or only
// the given one) a heading, its handler's command lines and its tick sums.
// Throws Error for a unit or event the entry does not have.
std::vector<std::string> listUnit(const UnitScript& script, int unit, std::optional<int> event,
    ListingOptions options);
// The listings of every unit, one blank line between two units.
std::vector<std::string> listEntry(const UnitScript& script, ListingOptions options);

} // namespace quarvane::unitscript
