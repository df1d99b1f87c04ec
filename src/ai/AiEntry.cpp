/*
 * Decodes the AI entry's header table into one record per AI, checks the layout of a compiled
 * block, and counts how many AIs share a part. analyseAiEntry reads each AI's header offset from
 * the table at the entry's start and follows it to the item list, rate table and program offsets.
 * walkProgram finds where each program's jump ends, and itemsLengthAt measures each item list.
 * compiledRecord applies stricter checks to a block whose header sits at offset 0. countSharing
 * only compares records that analyseAiEntry or compiledRecord produced.
 */
#include "ai/AiEntry.h"

#include "base/ByteReader.h"
#include "base/Error.h"

namespace quarvane::ai {

std::optional<std::size_t> operandLength(std::uint8_t opcode)
{
    // Indexed by opcode, matching how the listing reads operands: set-variable has a variable and
    // a value byte, jump a 16-bit target, sleep a 32-bit count, and wait one type byte.
    static constexpr std::array<std::size_t, 4> kLengths = {2, 2, 4, 1};
    if (opcode >= kLengths.size())
        return std::nullopt;
    return kLengths[opcode];
}

bool looksLikeOldVersion(std::size_t size)
{
    return size < kOldVersionSizeLimit;
}

std::optional<std::size_t> walkProgram(std::span<const std::uint8_t> data, std::size_t start,
    std::optional<std::size_t>* badOpcodeAt)
{
    std::size_t pos = start;
    while (pos < data.size()) {
        const std::uint8_t op = data[pos];
        const auto length = operandLength(op);
        if (!length) {
            if (badOpcodeAt)
                *badOpcodeAt = pos;
            return std::nullopt;
        }
        // pos is below size here, so size - pos - 1 cannot wrap. For example, a sleep at pos 8 of
        // 10 bytes needs 4 operand bytes but has 1, so the walk stops without an end.
        if (*length > data.size() - pos - 1)
            return std::nullopt;
        pos += 1 + *length;
        // The first jump ends the program, and bytes after it are not walked.
        if (op == kOpJump)
            return pos;
    }
    return std::nullopt;
}

namespace {

std::uint16_t itemsLengthAt(std::span<const std::uint8_t> data, std::size_t items)
{
    std::size_t pos = items;
    while (pos < data.size() && data[pos] != kItemEnd)
        ++pos;
    // Without a 0xFF the length runs to the end of the data and has no terminator.
    if (pos < data.size())
        ++pos;   // the 0xFF counts
    return static_cast<std::uint16_t>(pos - items);
}

} // namespace

AiRecords analyseAiEntry(std::span<const std::uint8_t> entry, bool oldVersion)
{
    AiRecords records{};
    const std::size_t size = entry.size();
    for (int i = 0; i < kAiCount; ++i) {
        // Slots after the first failing AI keep their default, invalid records.
        if (i >= 1 && !records[static_cast<std::size_t>(i - 1)].valid)
            break;
        const std::size_t word = 2 * static_cast<std::size_t>(i);
        // The size < 2 test comes first so that size - 2 cannot wrap.
        if (size < 2 || word > size - 2)
            break;
        const std::size_t h = loadU16le(&entry[word]);
        // Requiring h + 6 < size makes bytes h..h+6 readable, including the long header's program
        // offset at h+5 and h+6.
        if (h + 6 >= size)
            break;
        AiRecord r;
        r.header = static_cast<std::uint16_t>(h);
        r.items = loadU16le(&entry[h]);
        r.rates = loadU16le(&entry[h + 2]);
        // The long-header mark equals the jump opcode, so a short-header program that begins with
        // its jump would be read as a long header.
        r.program = entry[h + 4] == kLongHeaderMark ? loadU16le(&entry[h + 5]) : static_cast<std::uint16_t>(h + 4);
        // The rate table must fit whole, all 70 bytes from rates, inside the entry.
        if (r.items >= size || size < static_cast<std::size_t>(r.rates) + kRateTableSize || r.program >= size)
            break;
        const auto end = walkProgram(entry, r.program);
        if (!end)
            break;
        r.programEnd = static_cast<std::uint16_t>(*end);
        r.itemsLength = itemsLengthAt(entry, r.items);
        r.valid = true;
        records[static_cast<std::size_t>(i)] = r;
    }
    // Analysis runs first; the old-version answer then clears slots 32..82 even if they were
    // valid.
    if (oldVersion)
        for (int i = kOldVersionAis; i < kAiCount; ++i)
            records[static_cast<std::size_t>(i)].valid = false;
    return records;
}

AiRecord compiledRecord(std::span<const std::uint8_t> block)
{
    // The smallest block is 78 bytes: a 4-byte header, a 3-byte jump, an item list of only 0xFF,
    // and 70 rate bytes.
    if (block.size() < kShortHeader + 3 + 1 + kRateTableSize || block.size() > kMaxEntrySize)
        throw Error("The compiled AI has a wrong size.");
    AiRecord r;
    r.valid = true;
    r.header = 0;
    r.items = loadU16le(&block[0]);
    r.rates = loadU16le(&block[2]);
    r.program = kShortHeader;
    const auto end = walkProgram(block, kShortHeader);
    if (!end)
        throw Error("The compiled AI's program does not end with a jump.");
    r.programEnd = static_cast<std::uint16_t>(*end);
    // The required order is program, then item list, then rate table, with the rates taking
    // exactly the last 70 bytes.
    if (r.items < r.programEnd || r.items >= block.size() || r.rates < r.items
        || block.size() - r.rates != kRateTableSize)
        throw Error("The compiled AI's item list and rate table are not where its header says.");
    // The search is cut off at rates so the item scan cannot run into rate bytes.
    r.itemsLength = itemsLengthAt(block.first(r.rates), r.items);
    // A list without its own 0xFF would reach rates but fail the last-byte test.
    if (r.items + r.itemsLength != r.rates || block[r.rates - 1] != kItemEnd)
        throw Error("The compiled AI's item list does not end where its rate table starts.");
    return r;
}

int countSharing(const AiRecords& records, int ai, AiPart part)
{
    // The compiled block holds only one AI, so nothing shares its parts.
    if (ai == kCompiledSlot)
        return 1;
    if (ai < 0 || ai >= kAiCount)
        return 0;
    const AiRecord& me = records[static_cast<std::size_t>(ai)];
    if (!me.valid)
        return 0;
    int count = 0;
    for (int i = 0; i < kAiCount; ++i) {
        const AiRecord& o = records[static_cast<std::size_t>(i)];
        if (!o.valid)
            continue;
        switch (part) {
        case AiPart::Header: count += o.header == me.header; break;
        case AiPart::Items: count += o.items == me.items; break;
        case AiPart::Rates: count += o.rates == me.rates; break;
        case AiPart::Program:
            // Programs share when either start lies inside the other's range; the AI matches
            // itself, so a valid AI counts at least 1.
            count += (me.program >= o.program && me.program < o.programEnd)
                || (o.program >= me.program && o.program < me.programEnd);
            break;
        }
    }
    return count;
}

} // namespace quarvane::ai
