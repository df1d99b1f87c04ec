/*
 * Implements the unitscript commands list, set-wait and move, which read a unit-script entry from
 * a file or an archive entry and print or change it. Each action parses ENTRY with
 * parseEntrySource and loads it through loadScript with the ini configuration, whose section and
 * event names let units and events be given by name. The two changing commands call checkTarget
 * before loadScript reads anything, and they finish through save, which writes to -o or back into
 * the archive and only then prints the report. All state is the Session's arguments and streams.
 */
#include "cli/UnitScriptCommands.h"

#include "cli/EntrySource.h"

#include "archive/DirectIO.h"
#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/ShippedFiles.h"
#include "base/Text.h"
#include "cli/Commands.h"
#include "unitscript/Move.h"
#include "unitscript/UnitScript.h"
#include "cli/Options.h"

#include <filesystem>
#include <ostream>

namespace quarvane::cli {

namespace {

using namespace quarvane::unitscript;

// The user's own Ed278.ini, else the shipped one, unless --ini names another.
std::string iniPath(const UnitScriptArgs& a)
{
    // An explicit --ini is used as given, without checking it exists here.
    if (!a.ini.empty())
        return a.ini;
    return userOrShippedFile(userConfigDir(), runningProgramDir(), kConfigFileName);
}

UnitScript loadScript(const UnitScriptArgs& a, const EntrySource& source)
{
    UnitScriptConfig config = loadConfig(iniPath(a));
    // An archive entry passes its own number to the script; a plain file passes kEntryNumber.
    return UnitScript(readEntrySource(source), std::move(config), source.inArchive() ? source.entry : kEntryNumber);
}

// A unit by number (decimal or $-hex) or by name, compared without case.
int resolveUnit(const UnitScript& script, const std::string& text)
{
    // Any text that parses as an integer is taken as a number and must lie in 0..kUnitCount-1. A
    // unit whose ini name is all digits can therefore only be reached by number.
    if (parseInteger(text))
        return static_cast<int>(parseNumber(text, "unit number", 0, kUnitCount - 1));
    // Names are compared without case; the first matching section wins.
    for (int u = 0; u < kUnitCount; ++u)
        if (iequals(script.config().sectionName[static_cast<std::size_t>(u)], text))
            return u;
    throw Error("There is no unit named " + inQuotes(text) + " in the ini file.");
}

int resolveEvent(const UnitScript& script, int unit, const std::string& text)
{
    const int count = script.eventCount(unit);
    if (parseInteger(text)) {
        // Checked first because with count 0 the range given to parseNumber would be 0 to -1.
        if (count == 0)
            throw Error(format("Unit %d has no events.", unit));
        return static_cast<int>(parseNumber(text, "event number", 0, count - 1));
    }
    // The search runs only up to this unit's own event count. A name listed in the config beyond
    // that count is reported as missing for this unit.
    for (int e = 0; e < count; ++e)
        if (iequals(script.config().eventName[static_cast<std::size_t>(e)], text))
            return e;
    throw Error(format("Unit %d has no event named %s.", unit, inQuotes(text).c_str()));
}

std::string unitName(const UnitScript& script, int unit)
{
    // Gives text like: unit 5 "Name", used in move's report.
    return format("unit %d %s", unit, inQuotes(script.config().sectionName[static_cast<std::size_t>(unit)]).c_str());
}

// Writes the changed entry to -o, or with --in-place back over the archive's
// entry (only when it fits the room the entry has there). Reports what was
// done only once it is done.
void save(Session& s, const EntrySource& source, const UnitScript& script, const std::string& done)
{
    const UnitScriptArgs& a = s.args.unitScript;
    if (a.inPlace) {
        // The report is written only after directSave returns, so a throw leaves no success line.
        directSave(source.path, source.entry, script.bytes(), 0);
        s.out << done << format("Wrote entry #%d back into %s in place (%d bytes)\n", source.entry,
            inQuotes(source.path).c_str(), script.size());
        return;
    }
    try {
        // A SystemError from the write is rethrown as Error naming the output file.
        writeWholeFile(a.output, script.bytes());
    } catch (const SystemError& e) {
        throw Error("Cannot write file " + inQuotes(a.output) + " : " + e.what());
    }
    s.out << done << format("Saved %s (%d bytes)\n", inQuotes(a.output).c_str(), script.size());
}

// Checks -o / --in-place before anything is read.
void checkTarget(const UnitScriptArgs& a, const EntrySource& source)
{
    // --in-place needs an archive entry to write back into; a plain ENTRY file cannot take it.
    if (a.inPlace && !source.inArchive())
        throw Error("--in-place needs ENTRY in the form ARCHIVE#N");
    // The parser already refuses -o together with --in-place; this catches neither being given.
    if (!a.inPlace && a.output.empty())
        throw Error("Give -o OUT or --in-place");
    if (!a.inPlace)
        checkOutputIsNotArchive(source, a.output);
}

void entryArgument(CLI::App& app, UnitScriptArgs& a)
{
    option(app, "ENTRY", a.entry, "The entry: a file, or ARCHIVE#N for entry N of an archive").required();
    option(app, "--ini", a.ini, "The Ed278.ini to read (default: the one beside the program)");
}

void targetOptions(CLI::App& app, Args& args)
{
    UnitScriptArgs& a = args.unitScript;
    // addOutputOption returns the option so --in-place can exclude it.
    auto out = addOutputOption(app, args, "-o,--output", a.output, "Write the changed entry to this file");
    flag(app, "--in-place", a.inPlace, "Write the changed entry back into ARCHIVE#N in place (direct save)")
        .excludes(out);
}

// --- list ---------------------------------------------------------------

void listOptions(CLI::App& app, Args& args)
{
    UnitScriptArgs& a = args.unitScript;
    entryArgument(app, a);
    option(app, "--unit", a.unit, "Only this unit (number or name)");
    // --event is resolved against one unit's events, so the parser refuses it without --unit.
    option(app, "--event", a.event, "Only this event (number or name)").needs("--unit");
    flag(app, "--verbose", a.verbose, "Use the verbose templates");
    flag(app, "--opcodes", a.opcodes, "Show the opcode and operand bytes");
}

void print(Session& s, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        s.out << line << '\n';
}

int list(Session& s)
{
    const UnitScriptArgs& a = s.args.unitScript;
    const UnitScript script = loadScript(a, parseEntrySource(a.entry));
    const ListingOptions options{a.verbose, a.opcodes};
    // Without --unit the whole entry is listed, and --event cannot be given then.
    if (a.unit.empty()) {
        print(s, listEntry(script, options));
        return 0;
    }
    const int unit = resolveUnit(script, a.unit);
    // Left empty, listUnit receives no event.
    std::optional<int> event;
    if (!a.event.empty())
        event = resolveEvent(script, unit, a.event);
    print(s, listUnit(script, unit, event, options));
    return 0;
}

// --- set-wait -----------------------------------------------------------

void setWaitOptions(CLI::App& app, Args& args)
{
    UnitScriptArgs& a = args.unitScript;
    entryArgument(app, a);
    option(app, "--at", a.at, "Offset of the wait command (decimal or $-hex)").required();
    option(app, "--ticks", a.ticks, "New tick count, 0 to 255");
    option(app, "--type", a.type, "New wait type, 1 to 4");
    targetOptions(app, args);
}

int setWait(Session& s)
{
    const UnitScriptArgs& a = s.args.unitScript;
    // Checked before ENTRY is parsed or read, so an empty request costs no file access.
    if (a.ticks.empty() && a.type.empty())
        throw Error("Give --ticks, --type or both");
    const EntrySource source = parseEntrySource(a.entry);
    checkTarget(a, source);
    // Parsed before the script is loaded, so a bad offset fails without reading the entry.
    const auto offset = static_cast<std::uint16_t>(parseNumber(a.at, "offset", 0, kMaxEntrySize - 1));
    UnitScript script = loadScript(a, source);
    if (!a.type.empty())
        script.setWaitType(offset, static_cast<int>(parseNumber(a.type, "wait type", 1, kWaitTypeCount)));
    if (!a.ticks.empty())
        script.setWaitTicks(offset, static_cast<int>(parseNumber(a.ticks, "tick count", 0, kMaxTicks)));
    // The changed command is disassembled again at the same offset, and that text is passed to
    // save, so it is printed above the save message.
    save(s, source, script, script.disassemble(offset, {true, false}).text + '\n');
    return 0;
}

// --- move ---------------------------------------------------------------

void moveOptions(CLI::App& app, Args& args)
{
    UnitScriptArgs& a = args.unitScript;
    entryArgument(app, a);
    option(app, "--unit", a.unit, "The unit to move (number or name)").required();
    auto to = option(app, "--to", a.to, "Into the group of this unit (number or name)");
    flag(app, "--alone", a.alone, "Into a program of its own").excludes(to);
    flag(app, "--keep-size", a.keepSize, "Try to keep the entry's size (for --in-place)");
    flag(app, "--yes", a.yes, "Go on when the size cannot be kept");
    targetOptions(app, args);
}

int move(Session& s)
{
    const UnitScriptArgs& a = s.args.unitScript;
    // True when both options or neither are given. With no --to and no --alone, to.empty() is true
    // and !alone is true; with both, each side is false.
    if (a.to.empty() == !a.alone)
        throw Error("Give either --to UNIT or --alone");
    const EntrySource source = parseEntrySource(a.entry);
    checkTarget(a, source);
    UnitScript script = loadScript(a, source);
    // A destination left empty means the unit gets a program of its own.
    MoveRequest request{resolveUnit(script, a.unit), std::nullopt, a.keepSize};
    if (!a.to.empty())
        request.destination = resolveUnit(script, a.to);
    // Passed to moveUnitToGroup as its way to ask. With --yes every question is answered yes;
    // otherwise the question is printed and the answer is no.
    const auto confirm = [&](const std::string& question) {
        if (a.yes)
            return true;
        s.err << question << "\nNot moved; give --yes to go on anyway.\n";
        return false;
    };
    // Changes script itself; the result gives the program's offset and whether the entry was
    // rearranged.
    const MoveResult result = moveUnitToGroup(script, request, confirm);
    std::string done;
    if (request.destination)
        done = format("Moved %s into the group of %s, program at $%04X (%d)", unitName(script, request.unit).c_str(),
            unitName(script, *request.destination).c_str(), result.programOffset, result.programOffset);
    else
        done = format("Moved %s to a program of its own at $%04X (%d)", unitName(script, request.unit).c_str(),
            result.programOffset, result.programOffset);
    // Appended only when the entry was rearranged, to report its new size.
    if (result.recompiled)
        done += format("; the entry was rearranged and holds %d bytes", result.newSize);
    save(s, source, script, done + '\n');
    return 0;
}

// All three rows carry flags 0: each command reads its own ENTRY argument instead of a session
// archive.
const Command kCommands[] = {
    {"list", "List the event handlers of entry #278 with their tick sums", 0, listOptions, list, "unitscript"},
    {"set-wait", "Change the ticks or the type of a wait command", 0, setWaitOptions, setWait, "unitscript"},
    {"move", "Move a unit into another unit's group or to a program of its own", 0, moveOptions, move,
        "unitscript"},
};

} // namespace

std::span<const Command> unitScriptCommands()
{
    // The span views a namespace-scope array, so it stays valid for the whole run.
    return kCommands;
}

} // namespace quarvane::cli
