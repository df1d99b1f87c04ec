// Changes to entry #277: putting a compiled AI in place of one AI, and
// changing single values (a variable setting, a sleep, a wait type, an item,
// a rate) in place.
#pragma once

#include "ai/AiEntry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarvane::ai {

constexpr std::string_view kReplaceErrorPrefix = "Error replacing AI: ";

// The entry with AI selected (a valid AI 0..82) replaced by the compiled
// block: every part only the selected AI used is removed and the later bytes
// move down; every other valid AI keeps its program, items and rates at
// their moved offsets; the block goes at the end. A block whose program
// starts with its jump gets a 7-byte header, so the jump's opcode is not
// read as the long-header mark. Throws Error (the message without
// kReplaceErrorPrefix); the input is never changed.
Bytes replaceAi(std::span<const std::uint8_t> entry, const AiRecords& records, int selected,
    std::span<const std::uint8_t> block);

enum class AiValueKind { Variable, Sleep, Wait, Item, Rate };

// An editable value of the entry: what it is, where its bytes lie and the
// values it takes.
struct AiValue {
    AiValueKind kind = AiValueKind::Variable;
    std::size_t at = 0;   // the value's first byte
    std::int64_t min = 0, max = 0;
    std::int64_t current = 0;
    int variable = -1;    // for a variable setting
};

// The value whose listing line has this offset: an instruction of a valid
// AI's program (variable setting, sleep, wait), an item of an item list or a
// rate word. Throws Error when there is none (a jump, or no line's offset).
AiValue findAiValue(std::span<const std::uint8_t> entry, const AiRecords& records, std::size_t offset);

// Sets the value at offset. Throws Error for a value out of its range; the
// entry is then unchanged. A wait type goes 1..7, a variable 0..255 (the
// strategy 0 or 1, the aggressiveness 0 or 255), a sleep any 32-bit count,
// an item 0..254 (255 would end the list), a rate 0..65535 (65535:
// disabled).
void setAiValue(Bytes& entry, const AiRecords& records, std::size_t offset, std::int64_t value);

} // namespace quarvane::ai
