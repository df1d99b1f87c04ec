// Changes to entry #277: putting a compiled AI in place of one AI, and
// changing single values (a variable setting, a sleep, a wait type, an item,
// a rate) in place.
#pragma once

#include "ai/AiDefinitions.h"
#include "ai/AiEntry.h"
#include "ai/AiListing.h"

#include <cstdint>
#include <optional>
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

// The listings a line comes from.
enum class AiList { Program, Items, Rates };

// How an editor asks for a listing line's new value.
enum class LineEditKind {
    Sleep,            // the sleep time
    Wait,             // one of the wait types
    Aggressiveness,   // low or high
    Strategy,         // off or on
    Value,            // a variable's number
    Item,             // one of the items
    Rate,             // a rate, -1 for disabled
};

// What one listing line lets the user change: the kind, the offset to hand
// setAiValue (a build line changes the item it builds up to, in the item
// list) and the value there now (a disabled rate is -1).
struct LineEdit {
    LineEditKind kind;
    std::size_t offset;
    std::int64_t current;
};

// The change the line at offset of AI ai's listing offers, or nothing: a
// jump, an offset outside the AI's data, a variable whose record shows no
// number ("#"-template) and has no choices, or a build line whose item is
// unknown or has no source form in style. Never reads outside the view's
// data.
std::optional<LineEdit> lineEditAt(const AiView& view, int ai, AiList list, std::size_t offset,
    const AiDefinitions& defs, Style style);

} // namespace quarvane::ai
