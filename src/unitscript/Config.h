// Ed278.ini: what the unit-script editor knows about entry #278 beyond its
// skeleton — the units' names and event counts, the events' names, each
// command's operand length and listing templates, and the global area.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {
class IniFile;
}

namespace quarvane::unitscript {

constexpr int kUnitCount = 139;
constexpr int kEventNameCount = 7;        // also the most events a unit can have
constexpr int kOpcodeCount = 16;
constexpr int kMaxGlobalHandlers = 6;
constexpr int kMaxOperandLength = 3;
constexpr std::uint8_t kJumpOpcode = 3;
constexpr int kJumpOperandLength = 2;     // the jump's 16-bit target
constexpr int kWaitTypeCount = 4;
// The wait commands of wait types 1, 2, 3 and 4; their first operand is the
// number of ticks.
constexpr std::array<std::uint8_t, kWaitTypeCount> kWaitOpcodes = {1, 7, 9, 12};

// The file's name; it lies beside the program.
constexpr const char* kConfigFileName = "Ed278.ini";

// The wait type (1–4) of an opcode, 0 for a command that is no wait.
int waitTypeOf(std::uint8_t opcode);
// Whether an operand length fits the opcode in the entry model: 3 at most,
// exactly 2 for the jump, at least 1 (the ticks) for a wait.
bool commandLengthFits(std::uint8_t opcode, int length);

// The opcode of a wait type 1–4.
std::uint8_t waitOpcode(int type);

// What Ed278.ini supplies. readConfig checks the file's syntax; whether the
// counts and lengths fit the entry model (commandLengthFits, at most
// kEventNameCount events) is checked with the entry, where a misfit is
// reported at the offset it concerns.
struct UnitScriptConfig {
    std::array<std::string, kUnitCount> sectionName;        // the units' names
    std::array<std::uint8_t, kUnitCount> eventCount{};      // a program has kEventNameCount at most
    std::array<std::string, kEventNameCount> eventName;
    std::array<std::uint8_t, kOpcodeCount> commandLength{}; // operand bytes (see commandLengthFits)
    std::array<std::string, kOpcodeCount> commandName;      // kept, shown nowhere
    std::array<std::string, kOpcodeCount> commandTemplate;
    std::array<std::string, kOpcodeCount> verboseCommandTemplate;
    int globalSize = 0;                  // bytes at the end of the entry
    std::vector<int> globalHandlers;     // offsets within the global area, at most kMaxGlobalHandlers
};

// Reads the configuration from a parsed ini, in the file's documented order;
// the first fault throws Error with its reason, e.g.
// "[Sections]/12 missing or invalid." or "'x' is not a valid integer value".
// Besides missing and empty values, a count or length outside 0–255 and a
// global size or handler offset that cannot lie in an entry count as
// invalid.
UnitScriptConfig readConfig(const IniFile& ini);

// Loads and reads the ini at path. Every failure throws Error
// "Error reading \"<path>\" : <reason>", the reason being readConfig's or
// the system's text.
UnitScriptConfig loadConfig(const std::string& path);

// The reasons readConfig gives, each with the key's number where it has one.
constexpr std::string_view kSectionsFault = "[Sections]/%d missing or invalid.";
constexpr std::string_view kEventsFault = "[Events]/%d missing or invalid.";
constexpr std::string_view kCommandsFault = "[Commands]/%d missing or invalid.";
constexpr std::string_view kCommandTemplatesFault = "[CommandTemplates]/%d missing or invalid.";
constexpr std::string_view kVCommandTemplatesFault = "[VCommandTemplates]/%d missing or invalid.";
constexpr std::string_view kGlobalSizeFault = "[Other]/GlobalSize missing or invalid.";
constexpr std::string_view kGlobalHandlersFault = "[Other]/GlobalHandlers missing or invalid.";
constexpr std::string_view kGlobalHandlerFault = "[Other]/GlobalHandler%d missing or invalid.";
constexpr std::string_view kReadingPrefix = "Error reading ";

} // namespace quarvane::unitscript
