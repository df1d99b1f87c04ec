/*
 * Edits an entry that holds several AIs. A table at the start of the entry gives each AI's header
 * offset, and each header points at an item list, a rate table and a program that ends in a jump.
 * replaceAi rebuilds the entry: Layout collects the parts that only the selected AI used, every
 * other AI's parts move down past those removed bytes with their pointers and jump targets
 * rewritten, and the compiled block is appended at the end. findAiValue and setAiValue find one
 * editable value by offset, check its range and patch it in place, while lineEditAt maps a listing
 * line to the value an editor should change.
 */
#include "ai/AiEdit.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/IntFormat.h"
#include "base/Text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quarvane::ai {

namespace {

// The highest item byte a user may store; kItemEnd itself marks the end of an item list.
constexpr std::uint8_t kMaxItemValue = kItemEnd - 1;
// The bytes a long header adds after the short one, holding its mark and a two-byte program
// offset.
constexpr std::size_t kLongHeaderExtra = kLongHeader - kShortHeader;
constexpr std::string_view kOverlap = "The AIs' parts overlap in a way that cannot be compacted.";
constexpr std::string_view kTooLarge = "The entry would grow beyond 65536 bytes.";

// A byte range removed from the old entry; threshold is the first byte past its end.
struct Region {
    std::size_t start, length;
    std::size_t threshold() const { return start + length; }
};

class Layout {
public:
    std::vector<Region> removed;

    // How far a byte at old offset x moves down: the total length of the removed regions ending at
    // or before x. Example: with regions {100,20} and {300,10}, x=250 moves by 20 and x=310 by 30,
    // while x=305 moves only by 20 because it lies inside the second region.
    std::size_t shift(std::size_t x) const
    {
        std::size_t s = 0;
        for (const Region& r : removed)
            if (x >= r.threshold())
                s += r.length;
        return s;
    }

    // The new offset of a kept range of bytes; throws when the range meets a
    // removed one or would not move as one piece.
    std::size_t moved(std::size_t start, std::size_t length) const
    {
        // A zero-length range is tested as one byte, so even an empty item list may not sit inside
        // a removed region, whose bytes are not copied.
        for (const Region& r : removed)
            if (start < r.threshold() && r.start < start + std::max<std::size_t>(length, 1))
                throw Error(std::string(kOverlap));
        const std::size_t s = shift(start);
        // The last byte must move as far as the first, so the range moves as one piece with no
        // removed region inside it.
        if (s > start || (length > 0 && shift(start + length - 1) != s))
            throw Error(std::string(kOverlap));
        return start - s;
    }

    std::size_t total() const
    {
        std::size_t sum = 0;
        for (const Region& r : removed)
            sum += r.length;
        return sum;
    }
};

void copyTo(Bytes& out, std::size_t to, std::span<const std::uint8_t> from)
{
    // The test is written as a subtraction so that to plus the size cannot overflow.
    if (from.size() > out.size() || to > out.size() - from.size())
        throw Error(std::string(kOverlap));
    std::copy(from.begin(), from.end(), out.begin() + static_cast<std::ptrdiff_t>(to));
}

void putU16(Bytes& out, std::size_t at, std::size_t value)
{
    // Offsets are stored as two little-endian bytes; a value that reaches kMaxEntrySize cannot be
    // an offset in an entry and is refused.
    if (value >= kMaxEntrySize || out.size() < 2 || at > out.size() - 2)
        throw Error(std::string(kTooLarge));
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The offset of the jump of the program at start in data; throws with
// message when an invalid opcode comes first.
std::size_t jumpOf(std::span<const std::uint8_t> data, std::size_t start, const std::string& badOpcode)
{
    // Walks whole instructions from start using operandLength. An instruction whose operands run
    // past the data ends the walk as if no jump were found. The first jump is returned, and its
    // two-byte target follows it.
    std::size_t pos = start;
    while (pos < data.size()) {
        const std::uint8_t op = data[pos];
        const auto length = operandLength(op);
        if (!length)
            throw Error(formatIntegers(badOpcode, {op}));
        if (*length > data.size() - pos - 1)
            break;
        if (op == kOpJump)
            return pos;
        pos += 1 + *length;
    }
    throw Error("The program ends without a jump.");
}

std::size_t headerLength(std::span<const std::uint8_t> entry, const AiRecord& r)
{
    // The byte right after the short header tells the forms apart: a long header has
    // kLongHeaderMark there.
    return entry[r.header + kShortHeader] == kLongHeaderMark ? kLongHeader : kShortHeader;
}

// Counts the valid AIs whose header, items or rates field, chosen by the member pointer, equals
// value; a count of 1 means only the selected AI uses that part.
int usersOf(const AiRecords& records, std::uint16_t AiRecord::*part, std::uint16_t value)
{
    int n = 0;
    for (int i = 0; i < kAiCount; ++i)
        n += records[static_cast<std::size_t>(i)].valid && records[static_cast<std::size_t>(i)].*part == value;
    return n;
}

} // namespace

Bytes replaceAi(std::span<const std::uint8_t> entry, const AiRecords& records, int selected,
    std::span<const std::uint8_t> block)
{
    if (selected < 0 || selected >= kAiCount || !records[static_cast<std::size_t>(selected)].valid)
        throw Error(formatIntegers("AI %d is not a valid AI of the entry.", {selected}));
    const AiRecord compiled = compiledRecord(block);
    const AiRecord& me = records[static_cast<std::size_t>(selected)];

    Layout layout;
    // A part of the selected AI is removed only when no other valid AI uses it; shared parts stay,
    // and the other AIs keep using them.
    if (usersOf(records, &AiRecord::header, me.header) == 1)
        layout.removed.push_back({me.header, headerLength(entry, me)});
    if (countSharing(records, selected, AiPart::Program) == 1)
        layout.removed.push_back({me.program, static_cast<std::size_t>(me.programEnd - me.program)});
    if (usersOf(records, &AiRecord::items, me.items) == 1)
        layout.removed.push_back({me.items, me.itemsLength});
    if (usersOf(records, &AiRecord::rates, me.rates) == 1)
        layout.removed.push_back({me.rates, kRateTableSize});
    // Removed regions must not overlap each other, or shift would subtract the shared bytes twice.
    for (std::size_t a = 0; a < layout.removed.size(); ++a)
        for (std::size_t b = a + 1; b < layout.removed.size(); ++b) {
            const Region& x = layout.removed[a];
            const Region& y = layout.removed[b];
            if (x.start < y.threshold() && y.start < x.threshold())
                throw Error(std::string(kOverlap));
        }
    if (layout.total() > entry.size())
        throw Error(std::string(kOverlap));

    // A program that starts with its jump needs the long header.
    const std::size_t extra = block[kShortHeader] == kLongHeaderMark ? kLongHeaderExtra : 0;
    // The kept bytes shrink to place, and the new block is appended there. Example: a 1000-byte
    // entry with 300 bytes removed and a 200-byte block that needs no long header gives place 700
    // and a new size of 900.
    const std::size_t place = entry.size() - layout.total();
    const std::size_t newSize = place + block.size() + extra;
    if (newSize > kMaxEntrySize)
        throw Error(std::string(kTooLarge));
    // The offset table at the start, two bytes per AI, must still fit.
    if (newSize < kTableSize)
        throw Error("The entry is too small to hold the AI table.");
    Bytes out(newSize, 0);

    // Each other valid AI has its parts copied to their moved offsets, and its table slot and
    // header pointers are rewritten. AIs that share a part copy the same bytes to the same place,
    // which does no harm.
    for (int i = 0; i < kAiCount; ++i) {
        const AiRecord& r = records[static_cast<std::size_t>(i)];
        if (i == selected || !r.valid)
            continue;
        const std::size_t headerLen = headerLength(entry, r);
        const std::size_t header = layout.moved(r.header, headerLen == kLongHeader ? kLongHeader : kShortHeader);
        const std::size_t items = layout.moved(r.items, r.itemsLength);
        const std::size_t rates = layout.moved(r.rates, kRateTableSize);
        const std::size_t program = layout.moved(r.program, r.programEnd - r.program);
        putU16(out, 2 * static_cast<std::size_t>(i), header);
        copyTo(out, items, entry.subspan(r.items, r.itemsLength));
        copyTo(out, rates, entry.subspan(r.rates, kRateTableSize));
        copyTo(out, program, entry.subspan(r.program, r.programEnd - r.program));
        putU16(out, header, items);
        putU16(out, header + 2, rates);
        // The byte after the short header is copied too; for a long header it is the mark.
        copyTo(out, header + kShortHeader, entry.subspan(r.header + kShortHeader, 1));
        if (headerLen == kLongHeader)
            putU16(out, header + kShortHeader + 1, program);
        const std::size_t jump = jumpOf(out, program,
            "Invalid opcode ($%.2X) found in AI " + formatIntegers("$%.2X.", {i}));
        // The target is read from the old entry and not from out, so a program shared with an AI
        // handled earlier gets the same shifted target instead of being shifted twice; programEnd
        // lies just past the jump's two-byte target.
        const std::size_t target = loadU16le(&entry[r.programEnd - 2]);
        const std::size_t shift = layout.shift(target);
        if (shift > target)
            throw Error(std::string(kOverlap));
        putU16(out, jump + 1, target - shift);
    }

    putU16(out, 2 * static_cast<std::size_t>(selected), place);
    // The block's short header goes at place and the rest follows after a gap of extra bytes,
    // which the long header's mark and program offset fill. The compiled item and rate offsets
    // count from the block's start, so base is added to each: compiled.items 40 with base 700 is
    // stored as 740.
    const std::size_t base = place + extra;
    copyTo(out, place, block.first(kShortHeader));
    copyTo(out, base + kShortHeader, block.subspan(kShortHeader));
    putU16(out, place, compiled.items + base);
    putU16(out, place + 2, compiled.rates + base);
    if (extra) {
        out[place + kShortHeader] = kLongHeaderMark;
        putU16(out, place + kShortHeader + 1, base + kShortHeader);
    }
    const std::size_t jump = jumpOf(out, base + kShortHeader, "Invalid opcode ($%.2X) found in custom AI.");
    // The compiled jump's target also counts from the block's start; adding base turns it into an
    // entry offset.
    putU16(out, jump + 1, loadU16le(&out[jump + 1]) + base);
    return out;
}

AiValue findAiValue(std::span<const std::uint8_t> entry, const AiRecords& records, std::size_t offset)
{
    // The first valid AI whose program, items or rates contain offset decides; a shared part is
    // found through the lowest-numbered AI that uses it, with the same result.
    for (int i = 0; i < kAiCount; ++i) {
        const AiRecord& r = records[static_cast<std::size_t>(i)];
        if (!r.valid)
            continue;
        if (offset >= r.program && offset < r.programEnd) {
            std::size_t pos = r.program;
            // Instructions are walked from the program's start, so only an opcode byte matches; an
            // offset inside the operands is passed and then tested against the item and rate
            // ranges. An unknown opcode advances by one byte.
            while (pos < r.programEnd) {
                const std::uint8_t op = entry[pos];
                const std::size_t length = operandLength(op).value_or(0);
                if (pos == offset) {
                    switch (op) {
                    case kOpSetVar: {
                        // The editable byte of a variable assignment is the value after the
                        // variable number; the strategy variable takes only 0 or 1.
                        AiValue v{AiValueKind::Variable, pos + 2, 0, 255, entry[pos + 2], entry[pos + 1]};
                        if (v.variable == kStrategyVariable)
                            v.max = 1;
                        return v;
                    }
                    case kOpSleep:
                        // The sleep's four bytes accept both signed and unsigned 32-bit input;
                        // setAiValue stores the low 32 bits, so -1 and 4294967295 write the same
                        // bytes.
                        return {AiValueKind::Sleep, pos + 1, INT32_MIN, UINT32_MAX,
                            static_cast<std::int32_t>(loadU32le(&entry[pos + 1])), -1};
                    case kOpWait:
                        return {AiValueKind::Wait, pos + 1, kMinWaitType, kMaxWaitType, entry[pos + 1], -1};
                    default:
                        throw Error(formatIntegers("The jump at $%.4X cannot be changed.", {static_cast<std::int64_t>(pos)}));
                    }
                }
                pos += 1 + length;
            }
        }
        // A trailing kItemEnd marker is left out, so it cannot be edited; a list without the
        // marker is editable up to its last byte.
        const std::size_t itemCount = r.itemsLength - (r.itemsLength > 0 && entry[r.items + r.itemsLength - 1u] == kItemEnd);
        if (offset >= r.items && offset < r.items + itemCount)
            return {AiValueKind::Item, offset, 0, kMaxItemValue, entry[offset], -1};
        // Rates are two-byte values, so only the even offset of each pair addresses one; an odd
        // offset finds nothing here.
        if (offset >= r.rates && offset < r.rates + kRateTableSize && (offset - r.rates) % 2 == 0)
            return {AiValueKind::Rate, offset, 0, kRateDisabled, loadU16le(&entry[offset]), -1};
    }
    throw Error(formatIntegers("There is no value to change at offset $%.4X.", {static_cast<std::int64_t>(offset)}));
}

void setAiValue(Bytes& entry, const AiRecords& records, std::size_t offset, std::int64_t value)
{
    const AiValue v = findAiValue(entry, records, offset);
    // Aggressiveness passes the byte range check but takes only 0 or 255. Both messages get the
    // same three numbers, and the aggressiveness text uses only the first.
    const bool aggressiveness = v.kind == AiValueKind::Variable && v.variable == kAggressivenessVariable;
    if (value < v.min || value > v.max || (aggressiveness && value != 0 && value != 255))
        throw Error(formatIntegers(aggressiveness ? "Value %d is out of range (0 or 255)." : "Value %d is out of range (%d to %d).",
            {value, v.min, v.max}));
    // Writes as many little-endian bytes as the kind occupies: four for a sleep, two for a rate,
    // one otherwise.
    switch (v.kind) {
    case AiValueKind::Sleep:
        storeU32le(&entry[v.at], static_cast<std::uint32_t>(value));
        break;
    case AiValueKind::Rate:
        entry[v.at] = static_cast<std::uint8_t>(value);
        entry[v.at + 1] = static_cast<std::uint8_t>(value >> 8);
        break;
    default:
        entry[v.at] = static_cast<std::uint8_t>(value);
        break;
    }
}

std::optional<LineEdit> lineEditAt(const AiView& view, int ai, AiList list, std::size_t offset,
    const AiDefinitions& defs, Style style)
{
    // An invalid AI or an offset outside its data gives no edit rather than an error, so callers
    // may pass any listing line.
    if (ai < 0 || ai >= kAiSlots || !view.records[static_cast<std::size_t>(ai)].valid)
        return std::nullopt;
    const std::span<const std::uint8_t> bytes = view.dataOf(ai);
    const AiRecord& r = view.records[static_cast<std::size_t>(ai)];
    if (offset >= bytes.size())
        return std::nullopt;
    switch (list) {
    case AiList::Items:
        return LineEdit{LineEditKind::Item, offset, bytes[offset]};
    case AiList::Rates: {
        if (bytes.size() - offset < 2)
            return std::nullopt;
        const std::uint16_t rate = loadU16le(&bytes[offset]);
        // A disabled rate is reported as -1.
        return LineEdit{LineEditKind::Rate, offset, rate == kRateDisabled ? -1 : rate};
    }
    case AiList::Program:
        break;
    }
    const std::uint8_t op = bytes[offset];
    const auto length = operandLength(op);
    // The opcode must be known to operandLength and its operands must fit in the data.
    if (!length || *length > bytes.size() - offset - 1)
        return std::nullopt;
    switch (op) {
    case kOpSleep:
        return LineEdit{LineEditKind::Sleep, offset, static_cast<std::int32_t>(loadU32le(&bytes[offset + 1]))};
    case kOpWait:
        return LineEdit{LineEditKind::Wait, offset, bytes[offset + 1]};
    case kOpSetVar:
        break;
    default:
        return std::nullopt;   // the jump
    }
    const int variable = bytes[offset + 1];
    const int value = bytes[offset + 2];
    // The assigned value is a 1-based position in the AI's item list, the end marker not counted,
    // so the edit is redirected to that item byte. Example: with items at 0x200, value 3 selects
    // the byte at 0x202.
    if (variable == kBuildVariable) {
        // The build line changes the item it builds up to.
        if (r.items > bytes.size() || r.itemsLength > bytes.size() - r.items)
            return std::nullopt;
        std::size_t count = r.itemsLength;
        if (count > 0 && bytes[r.items + count - 1] == kItemEnd)
            --count;
        if (value < 1 || static_cast<std::size_t>(value) > count)
            return std::nullopt;
        const std::size_t itemAt = r.items + static_cast<std::size_t>(value) - 1;
        const ItemRecord* item = defs.findItem(bytes[itemAt]);
        // An item is offered only when the definitions give it a source form in the current style.
        if (!item || item->form.get(style).empty())
            return std::nullopt;
        return LineEdit{LineEditKind::Item, itemAt, bytes[itemAt]};
    }
    const VarRecord* record = defs.findVar(variable, value);
    // Aggressiveness and strategy get their own editors only when the definitions describe that
    // variable.
    if (variable == kAggressivenessVariable && record)
        return LineEdit{LineEditKind::Aggressiveness, offset, value};
    if (variable == kStrategyVariable && record)
        return LineEdit{LineEditKind::Strategy, offset, value};
    // A template that starts with '#' marks a value edited as a plain number; any other template,
    // from the matched record or defaultVar, gives no edit.
    const VarRecord& any = record ? *record : defs.defaultVar;
    if (startsWith(any.templ.get(style), "#"))
        return LineEdit{LineEditKind::Value, offset, value};
    return std::nullopt;
}

} // namespace quarvane::ai
