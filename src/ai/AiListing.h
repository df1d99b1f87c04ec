// The AI listings (program, item list, rate table), the source generated
// from an AI for the compiler, and the skeleton of a new source.
#pragma once

#include "ai/AiDefinitions.h"
#include "ai/AiEntry.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane::ai {

constexpr std::string_view kDecodingErrorPrefix = "Error decoding: ";

// What the listings show: the entry's AIs, and the compiled AI as slot 83.
struct AiView {
    std::span<const std::uint8_t> entry;
    std::span<const std::uint8_t> compiled;   // empty when nothing is compiled
    AiRecords records{};

    // The bytes AI ai's offsets refer to.
    std::span<const std::uint8_t> dataOf(int ai) const { return ai == kCompiledSlot ? compiled : entry; }
};

struct ListingOptions {
    Style style = Style::Human;
    bool opcodes = false;   // the hex column
    bool expand = true;     // each built item on a line of its own
};

struct ListingLine {
    std::string text;
    std::optional<std::uint16_t> offset;   // the instruction, item or rate shown
};

// A listing, and the error that ended it early (empty when none): an
// invalid opcode, or a program that runs off its data without a jump.
struct AiListing {
    std::vector<ListingLine> lines;
    std::string error;
};

// The listings of a valid AI (0..82, or 83 for the compiled one). Throw
// Error for an AI that is not valid.
AiListing listAiProgram(const AiView& view, int ai, const AiDefinitions& defs, const ListingOptions& options);
AiListing listAiItems(const AiView& view, int ai, const AiDefinitions& defs, const ListingOptions& options);
AiListing listAiRates(const AiView& view, int ai, const AiDefinitions& defs, const ListingOptions& options);

// The AI as a source for the compiler, in the given style. Throws Error
// ("Invalid opcode …") when the program cannot be decoded.
std::vector<std::string> createAiSource(const AiView& view, int ai, const AiDefinitions& defs, Style style);

// The 44 lines a new source starts with.
std::vector<std::string> newAiSource();

// "Invalid opcode ($%.2X) at offset $%.4X."
std::string invalidOpcodeMessage(int opcode, std::size_t offset);

} // namespace quarvane::ai
