/*
 * Checks, lists, measures and copies the bytes of the units' scripts entry, and wraps them in the
 * UnitScript model. checkLayout walks every unit's event table and every handler through
 * handlerEnd, walkHandler and commandSize, so later readers of the same bytes meet only streams
 * that end with a jump inside the entry. The constructor and replace run that check before taking
 * the bytes, then scanCommands marks each command start, which requireWait consults before either
 * wait edit. Listing runs from disassembleCommand through listEventHandler to listUnit and
 * listEntry, while copyRelocated uses copyStream and rebase to place a program block into another
 * buffer with its offsets shifted.
 */
#include "unitscript/UnitScript.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/IntFormat.h"
#include "base/Text.h"

#include <algorithm>

namespace quarvane::unitscript {

namespace {

// Prefix of every layout fault; the reasons below are appended to it after formatting.
constexpr std::string_view kDamaged = "Entry #%d is damaged: ";
constexpr std::string_view kTooShort = "it ends at offset %d ($%X), inside its unit table and header of 284 bytes.";
constexpr std::string_view kTooLarge = "it holds %d bytes; its 16-bit offsets reach 65535 at most.";
constexpr std::string_view kNoGlobalRoom =
    "its global area of %d bytes would start at offset %d, inside its unit table and header.";
constexpr std::string_view kProgramOutside =
    "unit %d has its program at offset %d ($%X), outside the program area.";
constexpr std::string_view kEventOutside = "event %d of unit %d points at offset %d ($%X), outside the entry.";
constexpr std::string_view kNoJump = "the handler at offset %d ($%X) has no jump before the end of the entry.";
constexpr std::string_view kUnknownOpcode = "opcode %d at offset %d ($%X) is none of 0 to 15.";
constexpr std::string_view kTooManyEvents =
    "unit %d has %d events in the ini file, its program at offset %d ($%X) can hold 7 at most.";
constexpr std::string_view kLengthMisfit =
    "the command at offset %d ($%X) has opcode %d, which the ini file gives %d operand bytes "
    "(3 at most, 2 for the jump, 1 at least for a wait).";
constexpr std::string_view kRelocationOutside =
    "Entry #278 cannot be rearranged: the handler at offset %d ($%X) lies outside its program block.";

constexpr std::string_view kNoSuchUnit = "There is no unit %d; the units are numbered 0 to 138.";

// hexColumn resizes the byte column to exactly this many characters, so the templates after it
// start in the same column on every line.
constexpr std::size_t kHexColumnWidth = 9;

// A fault of the entry's layout. The message names the unit scripts' entry;
// checkUnitScript names the entry the bytes were read from instead.
class DamagedEntry : public Error {
public:
    // The full message names the fixed entry number, while the bare reason is kept so
    // checkUnitScript can rebuild the message with the number of the entry actually read.
    explicit DamagedEntry(std::string reason)
        : Error(damagedMessage(kEntryNumber, reason)), mReason(std::move(reason))
    {
    }
    static std::string damagedMessage(int entryNumber, const std::string& reason)
    {
        return formatIntegers(kDamaged, {entryNumber}) + reason;
    }
    const std::string& reason() const { return mReason; }

private:
    std::string mReason;
};

// Being noreturn lets the checks below call this in place of a throw without a return after it.
[[noreturn]] void damaged(std::string_view what, std::initializer_list<std::int64_t> args)
{
    throw DamagedEntry(formatIntegers(what, args));
}

// Braced argument lists reject the narrowing from size_t to int64, so offsets pass through here
// first.
std::int64_t at(std::size_t offset)
{
    return static_cast<std::int64_t>(offset);
}

// Reads the little-endian 16-bit word that starts at offset.
std::uint16_t wordAt(std::span<const std::uint8_t> entry, std::size_t offset)
{
    ByteReader in(entry);
    in.seek(offset);
    return in.u16le();
}

// The length of the command at pos (opcode included); throws when its opcode
// is unknown or it runs past the entry's end.
std::size_t commandSize(std::span<const std::uint8_t> entry, const UnitScriptConfig& config, std::size_t handler,
    std::size_t pos)
{
    // Running off the end means the stream had no jump, so the fault names the handler's start
    // rather than pos.
    if (pos >= entry.size())
        damaged(kNoJump, {at(handler), at(handler)});
    const std::uint8_t op = entry[pos];
    // Only opcodes below kOpcodeCount have a configured length and template.
    if (op >= kOpcodeCount)
        damaged(kUnknownOpcode, {op, at(pos), at(pos)});
    const std::size_t length = config.commandLength[op];
    // A configured length the opcode cannot have is reported here, before any operand is read with
    // it.
    if (!commandLengthFits(op, static_cast<int>(length)))
        damaged(kLengthMisfit, {at(pos), at(pos), op, at(length)});
    // pos is already below size, so size − pos − 1 cannot underflow; e.g. size 300, pos 298 and
    // length 2 leave 1 byte, and the command does not fit.
    if (length > entry.size() - pos - 1)
        damaged(kNoJump, {at(handler), at(handler)});
    // Counts the opcode byte too.
    return length + 1;
}

// Walks the handler at offset to its jump, calling visit(pos) for each
// command; returns the offset after the jump.
template <typename Visit>
std::size_t walkHandler(std::span<const std::uint8_t> entry, const UnitScriptConfig& config, std::size_t offset,
    Visit&& visit)
{
    // offset stays the handler's start for the messages, while pos advances by at least one byte
    // per command, so the loop ends either at a jump or at a throw from commandSize.
    std::size_t pos = offset;
    for (;;) {
        const std::size_t size = commandSize(entry, config, offset, pos);
        // visit only sees commands whose operands lie inside the entry.
        visit(pos);
        if (entry[pos] == kJumpOpcode)
            return pos + size;
        pos += size;
    }
}

// Used both to validate a stream and to find the offset just after its jump.
std::size_t handlerEnd(std::span<const std::uint8_t> entry, const UnitScriptConfig& config, std::size_t offset)
{
    return walkHandler(entry, config, offset, [](std::size_t) {});
}

// E.g. with sourceGlobalStart 1000 and targetGlobalStart 1200, 1010 becomes 1210; with
// sourceOffset 300 and targetOffset 500, 350 becomes 550.
std::uint16_t rebase(std::uint16_t x, const Relocation& r)
{
    if (x >= r.sourceGlobalStart)
        return static_cast<std::uint16_t>(x - r.sourceGlobalStart + r.targetGlobalStart);
    return static_cast<std::uint16_t>(x - r.sourceOffset + r.targetOffset);
}

// Low byte first; callers have already checked that both bytes lie in target.
void storeU16le(std::span<std::uint8_t> target, std::size_t offset, std::uint16_t v)
{
    target[offset] = static_cast<std::uint8_t>(v);
    target[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Copies the handler stream at s to t, rebasing its jump target; every byte
// written lies in [targetBegin, targetEnd).
void copyStream(std::span<const std::uint8_t> source, std::span<std::uint8_t> target, const UnitScriptConfig& config,
    const Relocation& r, std::size_t s, std::size_t t, std::size_t targetBegin, std::size_t targetEnd)
{
    // Walking the source stream first validates it and yields its length.
    const std::size_t end = handlerEnd(source, config, s);
    const std::size_t length = end - s;
    // t is compared with targetEnd before the subtraction, so targetEnd − t cannot wrap.
    if (t < targetBegin || t > targetEnd || length > targetEnd - t)
        throw Error(formatIntegers(kRelocationOutside, {at(s), at(s)}));
    std::copy(source.begin() + static_cast<std::ptrdiff_t>(s), source.begin() + static_cast<std::ptrdiff_t>(end),
        target.begin() + static_cast<std::ptrdiff_t>(t));
    // The jump is the stream's last command: opcode and a 16-bit target.
    const std::size_t jumpTarget = t + length - kJumpOperandLength;
    // E.g. a 10-byte stream at s = 400 copied to t = 600 fills 600–609, and its jump operand at
    // 608–609 is overwritten with the rebased word read from 408–409.
    storeU16le(target, jumpTarget, rebase(wordAt(source, end - kJumpOperandLength), r));
}

// E.g. the bytes 05 1E give "05 1E", padded with spaces to the column width.
std::string hexColumn(std::span<const std::uint8_t> command)
{
    std::string column = formatIntegers("%.2X", {command[0]});
    for (std::size_t i = 1; i < command.size(); ++i)
        column += formatIntegers(" %.2X", {command[i]});
    column.resize(kHexColumnWidth, ' ');
    return column;
}

} // namespace

int TickSums::total() const
{
    int sum = 0;
    for (const int s : byType)
        sum += s;
    return sum;
}

std::string tickSummary(const TickSums& sums)
{
    return formatIntegers(kTickSummary, {sums.total(), sums.byType[0], sums.byType[1], sums.byType[2], sums.byType[3]});
}

// Needs the entry to hold the table and header and the global area after them; e.g. size 1000 with
// GlobalSize 800 fails, since the area would start at 200, below offset 284.
std::size_t globalStart(std::span<const std::uint8_t> entry, const UnitScriptConfig& config)
{
    const auto g = static_cast<std::size_t>(config.globalSize);
    if (entry.size() < kProgramAreaStart || g > entry.size() - kProgramAreaStart)
        damaged(kNoGlobalRoom, {config.globalSize, at(entry.size()) - config.globalSize});
    return entry.size() - g;
}

namespace {

void checkLayout(std::span<const std::uint8_t> entry, const UnitScriptConfig& config)
{
    // Both size checks come first, so globalStart and the per-offset vector below work on an entry
    // of usable size.
    if (entry.size() < kProgramAreaStart)
        damaged(kTooShort, {at(entry.size()), at(entry.size())});
    if (entry.size() > kMaxEntrySize)
        damaged(kTooLarge, {at(entry.size())});
    const std::size_t global = globalStart(entry, config);
    std::vector<bool> walked(entry.size(), false);   // units share programs: each handler once
    const auto walk = [&](std::size_t handler) {
        if (!walked[handler]) {
            walked[handler] = true;
            handlerEnd(entry, config, handler);
        }
    };
    for (int u = 0; u < kUnitCount; ++u) {
        const std::size_t events = config.eventCount[static_cast<std::size_t>(u)];
        if (events == 0)
            continue;   // a unit without events has no block to read
        // A unit's program offset is the word at 2 × unit in the unit table.
        const std::size_t p = wordAt(entry, 2 * static_cast<std::size_t>(u));
        if (events > kEventNameCount)
            damaged(kTooManyEvents, {u, at(events), at(p), at(p)});
        // The short-circuit order keeps global − p from wrapping: the event table must start in
        // the program area and end at or before the global area.
        if (p < kProgramAreaStart || p > global || 2 * events > global - p)
            damaged(kProgramOutside, {u, at(p), at(p)});
        for (std::size_t e = 0; e < events; ++e) {
            const std::size_t h = wordAt(entry, p + 2 * e);
            // Event words may point into the global area, but not below the program area or past
            // the entry's end.
            if (h < kProgramAreaStart || h >= entry.size())
                damaged(kEventOutside, {at(e), u, at(h), at(h)});
            walk(h);
        }
    }
    // Global handlers are configured relative to the global area's start, not as entry offsets.
    for (const int handler : config.globalHandlers)
        walk(global + static_cast<std::size_t>(handler));
}

} // namespace

// Only layout faults get the entry number rewritten; any other Error passes through unchanged.
void checkUnitScript(std::span<const std::uint8_t> entry, const UnitScriptConfig& config, int entryNumber)
{
    try {
        checkLayout(entry, config);
    } catch (const DamagedEntry& e) {
        throw Error(DamagedEntry::damagedMessage(entryNumber, e.reason()));
    }
}

CommandLine disassembleCommand(std::span<const std::uint8_t> entry, const UnitScriptConfig& config,
    std::size_t offset, ListingOptions options)
{
    // Passing offset as both handler and position makes a fault name this command's own offset.
    const std::size_t size = commandSize(entry, config, offset, offset);
    const auto command = entry.subspan(offset, size);
    const std::uint8_t op = command[0];

    CommandLine line;
    line.offset = static_cast<std::uint16_t>(offset);
    line.next = static_cast<std::uint16_t>(offset + size);
    line.text = formatIntegers("$%.4X: ", {at(offset)});
    if (options.showOpcodes)
        line.text += hexColumn(command);
    // The opcode indexes both template tables.
    const std::string& templ = options.verbose ? config.verboseCommandTemplate[op] : config.commandTemplate[op];
    if (op == kJumpOpcode) {
        // A jump's two operand bytes are formatted as one 16-bit target, and its line ends the
        // handler.
        line.text += formatIntegers(templ, {loadU16le(command.data() + 1)});
        line.end = true;
    } else {
        // Operands are zero-filled, so a template with more fields than the command has operands
        // prints 0 for the rest.
        std::array<std::int64_t, kMaxOperandLength> operands{};
        for (std::size_t i = 1; i < size && i <= operands.size(); ++i)
            operands[i - 1] = command[i];
        line.text += formatIntegers(templ, operands);
    }
    // A nonzero type keeps the marker nonzero even at 0 ticks (type 1, 0 ticks gives 256), which
    // isWait relies on; type 2 with 30 ticks gives 542.
    if (const int type = waitTypeOf(op); type != 0)
        line.waitMarker = static_cast<std::uint16_t>(type * 256 + command[1]);
    return line;
}

HandlerListing listEventHandler(std::span<const std::uint8_t> entry, const UnitScriptConfig& config,
    std::size_t handlerOffset, ListingOptions options)
{
    // Checked first, so a damaged stream lists nothing rather than half.
    handlerEnd(entry, config, handlerOffset);
    HandlerListing listing;
    std::size_t pos = handlerOffset;
    for (;;) {
        CommandLine line = disassembleCommand(entry, config, pos, options);
        // Wait types start at 1, so type 1 sums into index 0.
        if (line.isWait())
            listing.sums.byType[static_cast<std::size_t>(line.waitType() - 1)] += line.ticks();
        pos = line.next;
        // Read before the move, since the moved-from line is no longer used.
        const bool end = line.end;
        listing.lines.push_back(std::move(line));
        if (end)
            return listing;
    }
}

int programBlockEnd(std::span<const std::uint8_t> entry, const UnitScriptConfig& config, int unit)
{
    if (unit < 0 || unit >= kUnitCount)
        throw Error(formatIntegers(kNoSuchUnit, {unit}));
    const std::size_t p = wordAt(entry, 2 * static_cast<std::size_t>(unit));
    const std::size_t events = config.eventCount[static_cast<std::size_t>(unit)];
    const std::size_t global = globalStart(entry, config);
    const std::size_t tableEnd = p + 2 * events;
    // Checked handlers start at 284 or later, so 0 here means no handler below the global area.
    std::size_t last = 0;
    for (std::size_t e = 0; e < events; ++e) {
        const std::size_t h = wordAt(entry, p + 2 * e);
        // Global handlers are shared by every program and so belong to no block.
        if (h < global)
            last = std::max(last, h);
    }
    // E.g. p = 300 with 3 events gives tableEnd 306; a highest handler at 320 ending at 331 gives
    // end 331, rounded up to 332, and the result is 331.
    std::size_t end = last == 0 ? tableEnd : std::max(handlerEnd(entry, config, last), tableEnd);
    if (end % 2 != 0)
        ++end;
    return static_cast<int>(end) - 1;
}

int programBlockLength(std::span<const std::uint8_t> entry, const UnitScriptConfig& config, int unit)
{
    // With the example above, 331 − 300 + 1 = 32 bytes.
    return programBlockEnd(entry, config, unit) - wordAt(entry, 2 * static_cast<std::size_t>(unit)) + 1;
}

void copyRelocated(std::span<const std::uint8_t> source, std::span<std::uint8_t> target,
    const UnitScriptConfig& config, const Relocation& r, std::size_t targetEnd)
{
    const std::size_t t = r.targetOffset;
    // Clamped so every bound check below also keeps writes inside target.
    targetEnd = std::min(targetEnd, target.size());
    // Without events the relocation moves a single stream, bounded by [targetOffset, targetEnd).
    if (r.eventCount == 0) {
        copyStream(source, target, config, r, r.sourceOffset, t, t, targetEnd);
        return;
    }
    const auto events = static_cast<std::size_t>(r.eventCount);
    // The rebased event table has to fit before any handler is copied after it.
    if (t > targetEnd || 2 * events > targetEnd - t)
        throw Error(formatIntegers(kRelocationOutside, {r.sourceOffset, r.sourceOffset}));
    for (std::size_t e = 0; e < events; ++e) {
        const std::uint16_t h = wordAt(source, r.sourceOffset + 2 * e);
        const std::uint16_t moved = rebase(h, r);
        storeU16le(target, t + 2 * e, moved);
        // Handlers in the global area are only rebased onto targetGlobalStart, not copied.
        if (h < r.sourceGlobalStart) {
            // A handler shared by several events is copied once for each of
            // them, to the same place.
            if (h < r.sourceOffset)
                throw Error(formatIntegers(kRelocationOutside, {h, h}));
            copyStream(source, target, config, r, h, moved, t, targetEnd);
        }
    }
}

// --- UnitScript -------------------------------------------------------------

UnitScript::UnitScript(std::vector<std::uint8_t> bytes, UnitScriptConfig config, int entryNumber)
    : mConfig(std::move(config)), mEntryNumber(entryNumber)
{
    // The bytes are checked before they are stored, and scanCommands then walks the stored copy.
    checkUnitScript(bytes, mConfig, mEntryNumber);
    mBytes = std::move(bytes);
    scanCommands();
}

void UnitScript::replace(std::vector<std::uint8_t> bytes)
{
    // A failed check throws before anything is assigned, so the old bytes and command marks stay.
    checkUnitScript(bytes, mConfig, mEntryNumber);
    mBytes = std::move(bytes);
    scanCommands();
}

// Marks where the commands of every handler start: the wait edits accept
// no other offset.
void UnitScript::scanCommands()
{
    // Rebuilt from scratch, so marks from a replaced entry do not survive.
    mCommandStart.assign(mBytes.size(), false);
    std::vector<bool> walked(mBytes.size(), false);   // units share programs: each handler once
    const auto mark = [this](std::size_t pos) { mCommandStart[pos] = true; };
    const auto walk = [&](std::size_t handler) {
        if (!walked[handler]) {
            walked[handler] = true;
            walkHandler(mBytes, mConfig, handler, mark);
        }
    };
    // The entry has passed checkUnitScript, so each of these walks ends at a jump inside it; units
    // without events add nothing.
    for (int u = 0; u < kUnitCount; ++u)
        for (int e = 0; e < eventCount(u); ++e)
            walk(handlerOffset(u, e));
    for (const int handler : mConfig.globalHandlers)
        walk(globalStart() + static_cast<std::size_t>(handler));
}

std::uint16_t UnitScript::globalStart() const
{
    // No check here: construction and replace already made the global area fit.
    return static_cast<std::uint16_t>(mBytes.size() - static_cast<std::size_t>(mConfig.globalSize));
}

std::uint16_t UnitScript::programOffset(int unit) const
{
    if (unit < 0 || unit >= kUnitCount)
        throw Error(formatIntegers(kNoSuchUnit, {unit}));
    return wordAt(mBytes, 2 * static_cast<std::size_t>(unit));
}

int UnitScript::eventCount(int unit) const
{
    // The call is made only for its range check; its result is unused.
    programOffset(unit);   // checks the number
    return mConfig.eventCount[static_cast<std::size_t>(unit)];
}

std::uint16_t UnitScript::handlerOffset(int unit, int event) const
{
    if (event < 0 || event >= eventCount(unit))
        throw Error(formatIntegers("Unit %d has no event %d; its events are numbered 0 to %d.",
            {unit, event, eventCount(unit) - 1}));
    return wordAt(mBytes, programOffset(unit) + 2 * static_cast<std::size_t>(event));
}

std::vector<EventItem> UnitScript::events(int unit) const
{
    std::vector<EventItem> items;
    // Event names are indexed by event number alone, the same list for every unit.
    for (int e = 0; e < eventCount(unit); ++e)
        items.push_back({mConfig.eventName[static_cast<std::size_t>(e)], handlerOffset(unit, e)});
    return items;
}

std::vector<UnitItem> UnitScript::units(UnitOrder order) const
{
    std::vector<UnitItem> items;
    for (int u = 0; u < kUnitCount; ++u)
        items.push_back({u, mConfig.sectionName[static_cast<std::size_t>(u)], programOffset(u)});
    // stable_sort keeps slot order among names equal after toUpper.
    if (order == UnitOrder::ByName)
        std::stable_sort(items.begin(), items.end(),
            [](const UnitItem& a, const UnitItem& b) { return toUpper(a.name) < toUpper(b.name); });
    return items;
}

std::vector<UnitItem> UnitScript::group(int unit, UnitOrder order) const
{
    const std::uint16_t program = programOffset(unit);
    std::vector<UnitItem> items = units(order);
    // Units belong to one group exactly when their program offsets are equal.
    std::erase_if(items, [program](const UnitItem& item) { return item.programOffset != program; });
    return items;
}

std::vector<UnitItem> UnitScript::others(int unit, UnitOrder order) const
{
    std::vector<UnitItem> items = group(unit, order);
    std::erase_if(items, [unit](const UnitItem& item) { return item.slot == unit; });
    return items;
}

int UnitScript::blockEnd(int unit) const
{
    programOffset(unit);   // checks the number
    return programBlockEnd(mBytes, mConfig, unit);
}

int UnitScript::blockLength(int unit) const
{
    programOffset(unit);
    return programBlockLength(mBytes, mConfig, unit);
}

HandlerListing UnitScript::listHandler(std::uint16_t handlerOffset, ListingOptions options) const
{
    return listEventHandler(mBytes, mConfig, handlerOffset, options);
}

std::vector<std::uint16_t> UnitScript::commandOffsets(std::uint16_t handlerOffset) const
{
    std::vector<std::uint16_t> offsets;
    // Offsets come in stream order, the jump last.
    walkHandler(mBytes, mConfig, handlerOffset,
        [&offsets](std::size_t pos) { offsets.push_back(static_cast<std::uint16_t>(pos)); });
    return offsets;
}

CommandLine UnitScript::disassemble(std::uint16_t offset, ListingOptions options) const
{
    return disassembleCommand(mBytes, mConfig, offset, options);
}

void UnitScript::requireWait(std::uint16_t offset) const
{
    // All three tests are needed: the offset must exist, be a command start rather than an operand
    // byte that happens to hold a wait opcode, and hold a wait opcode.
    if (offset >= mCommandStart.size() || !mCommandStart[offset] || waitTypeOf(mBytes[offset]) == 0)
        throw Error(formatIntegers(kNoWaitAt, {offset, offset}));
}

void UnitScript::setWaitTicks(std::uint16_t offset, int ticks)
{
    requireWait(offset);
    if (ticks < 0 || ticks > kMaxTicks)
        throw Error(formatIntegers(kTicksOutOfRange, {ticks}));
    // A checked wait command has at least its tick operand inside the entry.
    mBytes[offset + 1u] = static_cast<std::uint8_t>(ticks);
}

void UnitScript::setWaitType(std::uint16_t offset, int type)
{
    requireWait(offset);
    const std::uint8_t op = waitOpcode(type);
    const std::uint8_t old = mBytes[offset];
    // Equal lengths keep the stream parsing the same way, so the command-start marks stay valid
    // without a rescan.
    if (mConfig.commandLength[op] != mConfig.commandLength[old])
        throw Error(formatIntegers(kWaitLengthsDiffer,
            {offset, offset, type, mConfig.commandLength[old], type, mConfig.commandLength[op]}));
    mBytes[offset] = op;
}

namespace {

// Writes a heading with the event's number, quoted name and handler offset in hex and decimal,
// then the handler's lines, then its tick sums.
void listHandler(std::vector<std::string>& out, const UnitScript& script, int unit, int event, ListingOptions options)
{
    const std::uint16_t handler = script.handlerOffset(unit, event);
    out.push_back(format("Event %d %s, handler at $%04X (%d)%s", event,
        inQuotes(script.config().eventName[static_cast<std::size_t>(event)]).c_str(), handler, handler,
        script.isGlobal(handler) ? ", in the global area" : ""));
    const HandlerListing listing = script.listHandler(handler, options);
    for (const CommandLine& line : listing.lines)
        out.push_back(line.text);
    out.push_back(tickSummary(listing.sums));
}

} // namespace

std::vector<std::string> listUnit(const UnitScript& script, int unit, std::optional<int> event, ListingOptions options)
{
    // Checked here with its own message, before the model's accessors are used.
    if (unit < 0 || unit >= kUnitCount)
        throw Error(format("There is no unit %d.", unit));
    const int events = script.eventCount(unit);
    if (event && (*event < 0 || *event >= events))
        throw Error(format("Unit %d has no event %d.", unit, *event));
    const std::uint16_t program = script.programOffset(unit);
    // others leaves the unit itself out, so 0 means its program is not shared.
    const std::size_t others = script.others(unit, UnitOrder::ByNumber).size();
    std::string heading = format("Unit %d %s, program at $%04X (%d)", unit,
        inQuotes(script.config().sectionName[static_cast<std::size_t>(unit)]).c_str(), program, program);
    if (others > 0)
        heading += format(", shared with %zu other unit%s", others, others == 1 ? "" : "s");
    std::vector<std::string> out{heading};
    if (event) {
        listHandler(out, script, unit, *event, options);
        return out;
    }
    for (int e = 0; e < events; ++e)
        listHandler(out, script, unit, e, options);
    return out;
}

std::vector<std::string> listEntry(const UnitScript& script, ListingOptions options)
{
    std::vector<std::string> out;
    for (int u = 0; u < kUnitCount; ++u) {
        // A blank line goes before every unit but the first.
        if (u > 0)
            out.emplace_back();
        std::vector<std::string> unit = listUnit(script, u, std::nullopt, options);
        out.insert(out.end(), std::make_move_iterator(unit.begin()), std::make_move_iterator(unit.end()));
    }
    return out;
}

} // namespace quarvane::unitscript
