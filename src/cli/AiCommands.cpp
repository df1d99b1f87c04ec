/*
 * Defines the six "ai" commands, each an options builder paired with an action in kCommands, which
 * aiCommands hands out. Commands that read an entry go through loadEntry, which parses the ENTRY
 * argument, refuses an output that would overwrite the entry's archive, reads the bytes and
 * analyses them into per-AI records. validAi then checks a typed AI number against those records.
 * Commands that need AI names or words load them with loadDefinitions, and every file written goes
 * through writeOutput, which turns a write failure into an Error naming the path.
 */
#include "cli/AiCommands.h"

#include "cli/EntrySource.h"

#include "ai/AiCompiler.h"
#include "ai/AiDefinitions.h"
#include "ai/AiEdit.h"
#include "ai/AiEntry.h"
#include "ai/AiListing.h"
#include "archive/DirectIO.h"
#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/ReadFile.h"
#include "base/ShippedFiles.h"
#include "base/Text.h"
#include "cli/Commands.h"
#include "cli/Options.h"

#include <filesystem>
#include <ostream>

namespace quarvane::cli {

namespace {

using namespace quarvane::ai;

// Used only in replace's success message.
constexpr int kAiEntryNumber = ai::kEntryNumber;

// The folder the shipped aidefs.inc lies in: beside the program, else in
// the installed data folder.
std::string includeFolder()
{
    // findShippedFile gives the file's full path, so its parent is the folder handed to the
    // compiler for #include.
    const std::string found = findShippedFile(runningProgramDir(), kIncludeFileName);
    return std::filesystem::path(found).parent_path().string();
}

void writeOutput(Session& s, const std::string& path, std::span<const std::uint8_t> bytes, const std::string& done)
{
    // A SystemError is rethrown as a plain Error that quotes the path, so the caller only ever
    // sees one message form.
    try {
        writeWholeFile(path, bytes);
    } catch (const SystemError& e) {
        throw Error("Cannot write file " + inQuotes(path) + " : " + e.what());
    }
    // done comes first and carries its own newline when not empty; writeLines passes "" so only
    // the Saved line appears.
    s.out << done << format("Saved %s (%zu bytes)\n", inQuotes(path).c_str(), bytes.size());
}

void writeLines(Session& s, const std::string& path, const std::vector<std::string>& lines)
{
    // Every line, the last included, ends with '\n'; an empty list writes a zero-byte file.
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    writeOutput(s, path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), "");
}

// The definitions; a fault in the file is reported and the part read
// before it used, as the editor does.
AiDefinitions loadDefinitions(Session& s)
{
    // Without --ini the user's copy of AIEd.ini is preferred to the shipped one.
    const std::string path = s.args.ai.ini.empty()
        ? userOrShippedFile(userConfigDir(), runningProgramDir(), kAiIniFileName) : s.args.ai.ini;
    LoadedDefinitions loaded;
    try {
        loaded = loadAiDefinitions(path);
    } catch (const SystemError& e) {
        throw cannotReadFile(path, e);
    }
    // A fault in the definitions is only reported; the command goes on with what was read.
    if (!loaded.error.empty())
        s.err << loaded.error << '\n';
    return std::move(loaded.defs);
}

struct LoadedEntry {
    Bytes bytes;
    AiRecords records;
};

// The entry, for a command that writes output (when it is not empty).
LoadedEntry loadEntry(Session& s, const std::string& output)
{
    LoadedEntry e;
    const EntrySource source = parseEntrySource(s.args.ai.entry);
    // The output is checked against the source before the entry is read, so a refused output fails
    // without reading anything.
    if (!output.empty())
        checkOutputIsNotArchive(source, output);
    e.bytes = readEntrySource(source);
    // --v12 alone does not switch the reading: the entry's size must also look like the old
    // version's.
    e.records = analyseAiEntry(e.bytes, s.args.ai.v12 && looksLikeOldVersion(e.bytes.size()));
    return e;
}

int validAi(const LoadedEntry& e, const std::string& text)
{
    // The number must lie in 0 to kAiCount - 1 and also be marked valid in this entry's records;
    // the index is cast because records are indexed by size_t.
    const int ai = static_cast<int>(parseNumber(text, "AI number", 0, kAiCount - 1));
    if (!e.records[static_cast<std::size_t>(ai)].valid)
        throw Error(format("AI %d is not a valid AI of the entry.", ai));
    return ai;
}

void entryOptions(CLI::App& app, AiArgs& a)
{
    // Shared by list, source, replace and set, so ENTRY and --v12 read alike in all four.
    option(app, "ENTRY", a.entry, "The entry: a file, or ARCHIVE#277 for the entry of an archive").required();
    flag(app, "--v12", a.v12, "Treat an entry below 20000 bytes as one from version 1.2 (AIs 0 to 31 only)");
}

// --- list ---------------------------------------------------------------

void listOptions(CLI::App& app, Args& args)
{
    AiArgs& a = args.ai;
    entryOptions(app, a);
    option(app, "--ini", a.ini, "The AIEd.ini to read (default: the one beside the program)");
    option(app, "--ai", a.ai, "Only this AI (0 to 82)");
    auto program = flag(app, "--program", a.program, "Only the program");
    // Each later flag excludes the earlier ones, so giving any two of --program, --items and
    // --rates is a parse error.
    auto items = flag(app, "--items", a.items, "Only the item list").excludes(program);
    flag(app, "--rates", a.rates, "Only the rate table").excludes(program).excludes(items);
    flag(app, "--orc", a.orc, "Use the Orc words");
    option(app, "--style", a.style, "Naming style of the AI names, 1 or 2");
    flag(app, "--opcodes", a.opcodes, "Show the bytes of each instruction, item and rate");
    flag(app, "--no-expand", a.noExpand, "List each build instruction as one line");
}

bool printListing(Session& s, const AiListing& listing)
{
    for (const ListingLine& line : listing.lines)
        s.out << line.text << '\n';
    if (listing.error.empty())
        return true;
    s.err << kDecodingErrorPrefix << listing.error << '\n';
    return false;
}

int list(Session& s)
{
    const AiArgs& a = s.args.ai;
    // The style is checked first, so a bad value fails before any file is read.
    const int style = static_cast<int>(parseNumber(a.style, "naming style", 1, 2));
    const AiDefinitions defs = loadDefinitions(s);
    const LoadedEntry e = loadEntry(s, "");
    const AiView view{e.bytes, {}, e.records};
    const ListingOptions options{a.orc ? Style::Orc : Style::Human, a.opcodes, !a.noExpand};
    // With none of the three section flags every section is listed.
    const bool all = !a.program && !a.items && !a.rates;
    bool clean = true;
    bool first = true;
    for (int ai = 0; ai < kAiCount; ++ai) {
        // With --ai, validAi re-checks the number on each pass, so an invalid number throws on the
        // first pass before anything is printed, and only the matching AI is listed; without it,
        // invalid records are skipped.
        if (!a.ai.empty() ? ai != validAi(e, a.ai) : !e.records[static_cast<std::size_t>(ai)].valid)
            continue;
        // A blank line separates AI blocks, none comes before the first.
        if (!first)
            s.out << '\n';
        first = false;
        s.out << format("AI %d %s, header at $%04X\n", ai,
            inQuotes(defs.names[static_cast<std::size_t>(ai)][static_cast<std::size_t>(style - 1)]).c_str(),
            e.records[static_cast<std::size_t>(ai)].header);
        if (all || a.program)
            clean = printListing(s, listAiProgram(view, ai, defs, options)) && clean;
        if (all || a.items)
            clean = printListing(s, listAiItems(view, ai, defs, options)) && clean;
        if (all || a.rates)
            clean = printListing(s, listAiRates(view, ai, defs, options)) && clean;
    }
    // Exit status 1 means at least one listing had a decoding error.
    return clean ? 0 : 1;
}

// --- source, skeleton -----------------------------------------------------

void sourceOptions(CLI::App& app, Args& args)
{
    AiArgs& a = args.ai;
    entryOptions(app, a);
    option(app, "N", a.ai, "The AI (0 to 82)").required();
    addOutputOption(app, args, "-o,--output", a.output, "The source file to write").required();
    option(app, "--ini", a.ini, "The AIEd.ini to read (default: the one beside the program)");
    flag(app, "--orc", a.orc, "Use the Orc words");
}

int source(Session& s)
{
    const AiArgs& a = s.args.ai;
    const AiDefinitions defs = loadDefinitions(s);
    // Passing the output makes loadEntry refuse one that is the entry's archive.
    const LoadedEntry e = loadEntry(s, a.output);
    const int ai = validAi(e, a.ai);
    writeLines(s, a.output, createAiSource({e.bytes, {}, e.records}, ai, defs, a.orc ? Style::Orc : Style::Human));
    return 0;
}

void skeletonOptions(CLI::App& app, Args& args)
{
    addOutputOption(app, args, "-o,--output", args.ai.output, "The source file to write").required();
}

int skeleton(Session& s)
{
    // A skeleton needs no entry and no definitions.
    writeLines(s, s.args.ai.output, newAiSource());
    return 0;
}

// --- compile --------------------------------------------------------------

void compileOptions(CLI::App& app, Args& args)
{
    AiArgs& a = args.ai;
    option(app, "SRC", a.source, "The AI source").required();
    addOutputOption(app, args, "-o,--output", a.output, "The compiled AI block to write").required();
    option(app, "--include-dir", a.includeDir,
        "Where #include looks after the source's folder (default: the program's folder)");
}

int compile(Session& s)
{
    const AiArgs& a = s.args.ai;
    // The source is read whole, up to kMaxSourceFileSize bytes.
    const std::vector<std::uint8_t> text = readFileOrFail(a.source, kMaxSourceFileSize);
    // A bare file name has an empty parent, so "." stands for the current folder as the source's
    // folder.
    const auto folder = std::filesystem::path(a.source).parent_path();
    const CompileOptions options{folder.empty() ? std::string(".") : folder.string(),
        a.includeDir.empty() ? includeFolder() : a.includeDir};
    Bytes block;
    try {
        // The bytes are viewed as text without copying and split into lines for the compiler.
        block = compileAiSource(splitLines(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())),
            options);
    } catch (const AiCompileError& e) {
        // The message keeps the offending line on a line of its own.
        std::string message = e.what();
        // Turning '\r' into '\n' puts the offending line on a line of its own when the message is
        // printed.
        for (char& c : message)
            if (c == '\r')
                c = '\n';
        throw Error(message);
    }
    writeOutput(s, a.output, block, format("Compiled data: %zu bytes\n", block.size()));
    return 0;
}

// --- replace, set -------------------------------------------------------

void replaceOptions(CLI::App& app, Args& args)
{
    AiArgs& a = args.ai;
    entryOptions(app, a);
    option(app, "N", a.ai, "The AI to replace (0 to 82)").required();
    option(app, "BLOCK", a.block, "The compiled AI block").required();
    addOutputOption(app, args, "-o,--output", a.output, "Write the changed entry to this file").required();
}

int replace(Session& s)
{
    const AiArgs& a = s.args.ai;
    const LoadedEntry e = loadEntry(s, a.output);
    const int ai = validAi(e, a.ai);
    // The block may be at most kMaxEntrySize bytes.
    const std::vector<std::uint8_t> block = readFileOrFail(a.block, kMaxEntrySize);
    Bytes result;
    try {
        result = replaceAi(e.bytes, e.records, ai, block);
    } catch (const Error& err) {
        // The prefix marks the message as a failed replacement.
        throw Error(std::string(kReplaceErrorPrefix) + err.what());
    }
    writeOutput(s, a.output, result, format("Replaced AI %d; entry #%d: %zu bytes (* modified *)\n", ai,
        kAiEntryNumber, result.size()));
    return 0;
}

void setOptions(CLI::App& app, Args& args)
{
    AiArgs& a = args.ai;
    entryOptions(app, a);
    option(app, "--at", a.at, "Offset of the instruction, item or rate (as the listing shows it)").required();
    option(app, "VALUE", a.value, "The new value").required();
    addOutputOption(app, args, "-o,--output", a.output, "Write the changed entry to this file").required();
}

int set(Session& s)
{
    const AiArgs& a = s.args.ai;
    LoadedEntry e = loadEntry(s, a.output);
    // The offset must lie within an entry's largest possible size.
    const auto offset = static_cast<std::size_t>(parseNumber(a.at, "offset", 0, kMaxEntrySize - 1));
    // An empty result means the text is not an integer or does not fit.
    const auto value = parseInteger(a.value);
    // The current value and its range are looked up before the new value is judged, as both error
    // messages and the done line need them.
    const AiValue before = findAiValue(e.bytes, e.records, offset);
    // Text that looks like an integer but gave no value is reported as out of the looked-up range;
    // any other text is reported as not a value.
    if (!value && isIntegerSyntax(a.value))
        throw Error(format("Value %s is out of range (%lld to %lld).", std::string(trim(a.value)).c_str(),
            static_cast<long long>(before.min), static_cast<long long>(before.max)));
    if (!value)
        throw Error(format("'%s' is not a valid value", a.value.c_str()));
    // The bytes change in place, which is why e is not const here.
    setAiValue(e.bytes, e.records, offset, *value);
    writeOutput(s, a.output, e.bytes, format("Changed the value at $%04zX from %lld to %lld\n", offset,
        static_cast<long long>(before.current), static_cast<long long>(*value)));
    return 0;
}

// Each command needs 0 common arguments, so Cli's prepare opens no archive and checks no entry for
// them; the last field files them under the "ai" group.
const Command kCommands[] = {
    {"list", "List the AIs of entry #277: programs, item lists, rate tables", 0, listOptions, list, "ai"},
    {"source", "Write an AI as a source for the compiler", 0, sourceOptions, source, "ai"},
    {"skeleton", "Write the skeleton of a new AI source", 0, skeletonOptions, skeleton, "ai"},
    {"compile", "Compile an AI source into an AI block", 0, compileOptions, compile, "ai"},
    {"replace", "Replace an AI of entry #277 with a compiled AI block", 0, replaceOptions, replace, "ai"},
    {"set", "Change one value: a variable, sleep, wait type, item or rate", 0, setOptions, set, "ai"},
};

} // namespace

std::span<const Command> aiCommands()
{
    return kCommands;
}

} // namespace quarvane::cli
