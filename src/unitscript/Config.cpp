/*
 * Reads Ed278.ini into a UnitScriptConfig and maps wait types to their opcodes and back.
 * readConfig checks the sections in a fixed order, [Sections], [Events], [Commands], both template
 * sections and then [Other], and throws on the first bad key, so a file with several faults
 * reports only the earliest. Local helpers split "count,name" values and read [Other] integers,
 * treating a missing key and a non-integer alike. loadConfig checks that the file exists, parses
 * it and puts the path in front of any Error message.
 */
#include "unitscript/Config.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Ini.h"
#include "base/IntFormat.h"
#include "base/Text.h"
#include "unitscript/Layout.h"

#include <cerrno>
#include <optional>

namespace quarvane::unitscript {

namespace {

// Values that stand for a missing key in [Other].
constexpr int kMissing = -1;
// Counts and lengths are kept in 8 bits.
constexpr int kMaxByte = 255;

[[noreturn]] void fault(std::string_view reason, int key)
{
    // The key's number fills the reason's %d, e.g. kGlobalHandlerFault with 2 gives
    // "[Other]/GlobalHandler2 missing or invalid.".
    throw Error(formatIntegers(reason, {key}));
}

struct CountAndName {
    int count;
    std::string name;
};

// "count,name": the comma must not be the first character; the name is the
// rest of the value and may be empty. A count that is no integer throws the
// number conversion's own message.
std::optional<CountAndName> splitCountAndName(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    const std::size_t comma = value->find(',');
    // Examples: "5,Marine" gives 5 and "Marine"; "5" (no comma) and ",x" (comma first) give
    // nullopt, which the caller reports as a missing or invalid key.
    if (comma == std::string::npos || comma == 0)
        return std::nullopt;
    // Only the first comma splits: "12,a,b" gives the name "a,b", and "5," gives an empty name.
    return CountAndName{toInt(value->substr(0, comma)), value->substr(comma + 1)};
}

std::string numbered(int n)
{
    return std::to_string(n);
}

int readOther(const IniFile& ini, std::string_view key)
{
    const auto value = ini.value("Other", key);
    if (!value)
        return kMissing;
    // A non-integer value also becomes -1; each caller rejects values below 0, so this is reported
    // as the key's fault rather than as a parse message.
    return parseInt(*value).value_or(kMissing);
}

} // namespace

int waitTypeOf(std::uint8_t opcode)
{
    // Linear search of the four wait opcodes: opcode 9 is at index 2, so it is wait type 3.
    for (int type = 1; type <= kWaitTypeCount; ++type)
        if (kWaitOpcodes[static_cast<std::size_t>(type - 1)] == opcode)
            return type;
    return 0;
}

bool commandLengthFits(std::uint8_t opcode, int length)
{
    // The jump is checked first and needs exactly its 16-bit target; e.g. a wait opcode 7 with
    // length 0 fails below because the ticks byte is required.
    if (opcode == kJumpOpcode)
        return length == kJumpOperandLength;
    if (waitTypeOf(opcode) != 0)
        return length >= 1 && length <= kMaxOperandLength;
    return length >= 0 && length <= kMaxOperandLength;
}

std::uint8_t waitOpcode(int type)
{
    // Example: type 4 gives opcode 12; 0 or 5 throws.
    if (type < 1 || type > kWaitTypeCount)
        throw Error(formatIntegers("Wait type %d does not exist; the types are 1 to 4.", {type}));
    return kWaitOpcodes[static_cast<std::size_t>(type - 1)];
}

UnitScriptConfig readConfig(const IniFile& ini)
{
    UnitScriptConfig config;
    for (int u = 0; u < kUnitCount; ++u) {
        const auto entry = splitCountAndName(ini.value("Sections", numbered(u)));
        // The count is read only when the split succeeded; a count above 255 would not survive the
        // uint8_t cast below, so it is rejected here.
        if (!entry || entry->count < 0 || entry->count > kMaxByte)
            fault(kSectionsFault, u);
        config.eventCount[static_cast<std::size_t>(u)] = static_cast<std::uint8_t>(entry->count);
        config.sectionName[static_cast<std::size_t>(u)] = entry->name;
    }
    for (int e = 0; e < kEventNameCount; ++e) {
        const auto name = ini.value("Events", numbered(e));
        // All seven event names are required, and an empty one counts as missing.
        if (!name || name->empty())
            fault(kEventsFault, e);
        config.eventName[static_cast<std::size_t>(e)] = *name;
    }
    for (int op = 0; op < kOpcodeCount; ++op) {
        const auto entry = splitCountAndName(ini.value("Commands", numbered(op)));
        if (!entry || entry->count < 0 || entry->count > kMaxByte)
            fault(kCommandsFault, op);
        config.commandLength[static_cast<std::size_t>(op)] = static_cast<std::uint8_t>(entry->count);
        config.commandName[static_cast<std::size_t>(op)] = entry->name;
    }
    for (int op = 0; op < kOpcodeCount; ++op) {
        const auto brief = ini.value("CommandTemplates", numbered(op));
        // Each opcode needs both a short and a verbose template; the verbose key is checked only
        // after the short one passes.
        if (!brief || brief->empty())
            fault(kCommandTemplatesFault, op);
        config.commandTemplate[static_cast<std::size_t>(op)] = *brief;
        const auto verbose = ini.value("VCommandTemplates", numbered(op));
        if (!verbose || verbose->empty())
            fault(kVCommandTemplatesFault, op);
        config.verboseCommandTemplate[static_cast<std::size_t>(op)] = *verbose;
    }

    // The global area follows the unit table and header at the earliest.
    const int globalSize = readOther(ini, "GlobalSize");
    // The bound is 65535 − 284 = 65251 bytes, the most that fits after the unit table and the kept
    // bytes in a 16-bit entry.
    if (globalSize < 0 || globalSize > static_cast<int>(kMaxEntrySize - kProgramAreaStart))
        throw Error(std::string(kGlobalSizeFault));
    config.globalSize = globalSize;
    const int handlers = readOther(ini, "GlobalHandlers");
    if (handlers < 0 || handlers > kMaxGlobalHandlers)
        throw Error(std::string(kGlobalHandlersFault));
    for (int i = 0; i < handlers; ++i) {
        const int offset = readOther(ini, "GlobalHandler" + numbered(i));
        // Each handler offset must lie in 0 to globalSize − 1; with GlobalSize 0 any handler
        // fails, so GlobalHandlers must then be 0.
        if (offset < 0 || offset >= globalSize)
            fault(kGlobalHandlerFault, i);
        config.globalHandlers.push_back(offset);
    }
    return config;
}

UnitScriptConfig loadConfig(const std::string& path)
{
    const std::string prefix = std::string(kReadingPrefix) + inQuotes(path) + " : ";
    try {
        // A missing file is reported with the system's text for ENOENT before any parsing is
        // tried.
        if (!fileExists(path))
            throw SystemError(systemErrorText(ENOENT), ENOENT);
        return readConfig(IniFile::load(path));
    } catch (const Error& e) {
        // Any Error from above, readConfig's included, is thrown again with the path prefix in
        // front of its message.
        throw Error(prefix + e.what());
    }
}

} // namespace quarvane::unitscript
