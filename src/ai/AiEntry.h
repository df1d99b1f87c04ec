// Entry #277: the computer players' AIs. A table of 83 header offsets; each
// header points at an item list (bytes ended by 0xFF), a rate table (35
// 16-bit rates) and a program in a four-opcode byte code that ends with its
// one jump. AIs may share any of these parts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quarvane::ai {

using Bytes = std::vector<std::uint8_t>;

constexpr int kEntryNumber = 277;      // the entry of maindat.war that holds them
constexpr int kAiCount = 83;           // AIs 0..82 in the entry's table
constexpr int kAiSlots = 84;           // plus slot 83, the compiled AI
constexpr int kCompiledSlot = 83;
constexpr std::size_t kTableSize = 2 * kAiCount;
constexpr int kRateCount = 35;
constexpr std::size_t kRateTableSize = 2 * kRateCount;
constexpr std::uint8_t kItemEnd = 0xFF;
constexpr std::uint16_t kRateDisabled = 0xFFFF;
constexpr std::size_t kMaxEntrySize = 0x10000;   // offsets are 16-bit

// The header: item list, rate table, then either the byte 1 and the program
// offset (7 bytes) or the program itself (4 bytes).
constexpr std::size_t kShortHeader = 4;
constexpr std::size_t kLongHeader = 7;
constexpr std::uint8_t kLongHeaderMark = 1;

// The byte code.
constexpr std::uint8_t kOpSetVar = 0;
constexpr std::uint8_t kOpJump = 1;
constexpr std::uint8_t kOpSleep = 2;
constexpr std::uint8_t kOpWait = 3;
constexpr int kMinWaitType = 1;
constexpr int kMaxWaitType = 7;

// Variables with a fixed meaning.
constexpr int kStrategyVariable = 0x0C;
constexpr int kAggressivenessVariable = 0x21;
constexpr int kBuildVariable = 0x22;   // build the item list up to its value
constexpr int kBuildNothing = 0;
constexpr int kBuildAll = 255;

// Entries below this size may come from game version 1.2 or older, which
// has only the first kOldVersionAis AIs.
constexpr std::size_t kOldVersionSizeLimit = 20000;
constexpr int kOldVersionAis = 32;
constexpr std::string_view kOldVersionQuestion =
    "According to the file size I assume this entry is from WarCraft2 version 1.2 or lower. Right ?";

// Operand bytes after an opcode, or nothing for an invalid opcode.
std::optional<std::size_t> operandLength(std::uint8_t opcode);

// What the analysis derives for one AI slot.
struct AiRecord {
    bool valid = false;
    std::uint16_t header = 0;
    std::uint16_t items = 0;
    std::uint16_t rates = 0;
    std::uint16_t program = 0;
    std::uint16_t itemsLength = 0;   // including the 0xFF
    std::uint16_t programEnd = 0;    // just after the jump
};
using AiRecords = std::array<AiRecord, kAiSlots>;

// Whether an entry of this size asks the version question.
bool looksLikeOldVersion(std::size_t size);

// Analyses AIs 0..82 (slot 83 stays invalid). The first AI that fails ends
// the table. A program that runs off the entry without a jump, or meets an
// opcode above 3, makes its AI invalid. oldVersion (the answer to the
// version question) keeps only AIs 0..31. Never reads past the entry.
AiRecords analyseAiEntry(std::span<const std::uint8_t> entry, bool oldVersion);

// Walks a program from offset start to the end of its jump. Returns the
// offset after the jump, or nothing when an opcode above 3 comes or the data
// ends first; badOpcodeAt, when given, receives the offset of the invalid
// opcode (or stays unset when the data ran out).
std::optional<std::size_t> walkProgram(std::span<const std::uint8_t> data, std::size_t start,
    std::optional<std::size_t>* badOpcodeAt = nullptr);

// The record of a compiled AI block (slot 83): header 0, program 4.
// Throws Error when the block is not a well-formed compiled AI.
AiRecord compiledRecord(std::span<const std::uint8_t> block);

enum class AiPart { Header, Items, Rates, Program };

// How many valid AIs 0..82 use the same part as AI ai: the same header,
// item list or rate table offset, or for programs a program range that
// overlaps this AI's. 1 for the compiled slot.
int countSharing(const AiRecords& records, int ai, AiPart part);

} // namespace quarvane::ai
