/*
 * Builds the archive's own sub-commands as rows of Command: a name, a help line, the Need bits for
 * the common arguments, an optional function that binds the command's own options into the shared
 * Args, and an action. Each action runs on a Session that already holds the parsed arguments, the
 * opened archive and the checked entry number. It prints results to out and warnings to err, then
 * returns the exit status or throws Error. commandTables puts this table first among the
 * subsystems' tables, and commandGroups holds the words that group their commands. parseNumber,
 * knowledgeBasePath and answerWithYes are shared helpers that the other tables call too.
 */
#include "cli/Commands.h"

#include "archive/Codec.h"
#include "archive/DirectIO.h"
#include "archive/ExtractFormats.h"
#include "archive/FileList.h"
#include "archive/HexDump.h"
#include "archive/KnowledgeBase.h"
#include "archive/Rebuild.h"
#include "archive/Settings.h"
#include "archive/Stats.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/ReadFile.h"
#include "base/ShippedFiles.h"
#include "base/Text.h"
#include "cli/ImagesCommands.h"
#include "cli/Options.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>

namespace quarvane::cli {

namespace {

// File operations with the path in the message: the core's SystemError
// carries only the system's text.
void writeOutput(const std::string& path, std::span<const std::uint8_t> data)
{
    // Only SystemError is caught and rewrapped, so the message gains the quoted path; any other
    // exception passes through unchanged.
    try {
        writeWholeFile(path, data);
    } catch (const SystemError& e) {
        throw Error("Cannot write file " + inQuotes(path) + " : " + e.what());
    }
}

// The content the entry commands show or write: decoded, or with --raw the
// stream as stored after the entry header.
std::vector<std::uint8_t> entryContent(const Session& s, const TWarEntry& entry, File& archiveFile)
{
    // The third argument asks readEntry to decode, so it is true unless --raw was given.
    return readEntry(archiveFile, entry, !s.args.raw);
}

// --- list ---------------------------------------------------------------

void listOptions(CLI::App& app, Args& args)
{
    // The handle is kept so that --section can be made to need --knw; a section alone is refused
    // while the command line is parsed.
    auto knw = option(app, "--knw", args.knowledgeBase,
        "Knowledge base (.knw) naming the entries; \"default\" is the one shipped with the program");
    option(app, "--section", args.section, "Knowledge-base section to apply (default: the archive's file name)")
        .needs(knw);
    option(app, "--hex", args.hexToggles,
        "Columns shown in hexadecimal, bit k for column k (0..31, decimal or $-hex; default 18)");
    flag(app, "--json", args.json, "Print a JSON array instead of the table");
}

// ordered_json keeps the keys in the order written here, so every object in the array lists its
// fields in this order; kind is written through typeNumber rather than as the enum.
nlohmann::ordered_json entryJson(const TWarEntry& e)
{
    return {
        {"number", e.number},
        {"offset", e.offset},
        {"storedSize", e.storedSize},
        {"damaged", e.damaged},
        {"unpackedSize", e.unpackedSize},
        {"flags", e.flags},
        {"kind", typeNumber(e.kind)},
        {"description", e.description},
        {"paletteEntry", e.paletteEntry},
        {"miniInfoEntry", e.miniInfoEntry},
        {"mapTilesEntry", e.mapTilesEntry},
        {"tileInfoEntry", e.tileInfoEntry},
    };
}

int list(Session& s)
{
    // An empty --hex takes the default; otherwise the text must parse within 0..kToggleMask, e.g.
    // "5" sets bits 0 and 2 and so shows columns 0 and 2 in hexadecimal.
    const auto toggles = s.args.hexToggles.empty()
        ? filelist::kDefaultHexToggles
        : static_cast<unsigned>(parseNumber(s.args.hexToggles, "--hex", 0, filelist::kToggleMask));
    // The knowledge base is applied to s.archive before any row is built, so both the JSON and the
    // table output see the names it gives.
    if (!s.args.knowledgeBase.empty()) {
        KnowledgeBaseReport report;
        loadKnowledgeBase(knowledgeBasePath(s.args.knowledgeBase), s.args.section, s.archive, report);
        // Unknown codes in the knowledge base only cause a warning on err; the listing still goes
        // on and exits 0.
        if (report.unknownCodes)
            s.err << knw::kUnknownCodesWarning << '\n';
    }

    // The JSON output returns before the table loop, so --hex has no effect on it.
    if (s.args.json) {
        auto rows = nlohmann::ordered_json::array();
        for (const auto& e : s.archive.entries())
            rows.push_back(entryJson(e));
        // Knowledge bases written on old systems may hold Latin-1 text: such
        // bytes are replaced instead of failing the listing.
        s.out << rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return 0;
    }
    for (const auto& e : s.archive.entries()) {
        // The first cell is taken as it is and each later cell is added after a single space, so
        // there is no leading or trailing space on the line.
        const auto row = filelist::formatRow(e, toggles);
        std::string line = row.cells[0];
        for (std::size_t i = 1; i < row.cells.size(); ++i)
            line += ' ' + row.cells[i];
        s.out << line << '\n';
    }
    return 0;
}

// --- extract and dump ---------------------------------------------------

void rawFlag(CLI::App& app, Args& args)
{
    flag(app, "--raw", args.raw, "Take the stream as stored, without decoding it");
}

// The common N is already on app: the table adds the common arguments first.
void extractOptions(CLI::App& app, Args& args)
{
    rawFlag(app, args);
    // --all cannot be combined with N or with --raw, so a bulk extract always writes decoded
    // content.
    flag(app, "--all", args.all, "Extract every entry with data into the folder given by -o")
        .excludes(declaredOption(app, "N"))
        .excludes("--raw");
    addExtractConvertOptions(app, args);
}

// Every entry with data goes into the folder, decoded; a failed entry is
// reported and the others are still written.
int extractAll(Session& s)
{
    // The error from create_directories is only reported when the folder still does not exist
    // afterwards; a folder that already exists passes, and ec's text is added to the message only
    // when it was set.
    const std::filesystem::path dir(s.args.output);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir))
        throw Error("Cannot create folder " + inQuotes(s.args.output) + (ec ? " : " + ec.message() : ""));

    // One handle on the archive is opened for the whole loop and reused for every entry read.
    File archiveFile = openArchiveFile(s.archive.path(), FileMode::Read);
    int failed = 0;
    int written = 0;
    for (const auto& entry : s.archive.entries()) {
        // Entries without data and entries whose dataSize is 0 are skipped, so no empty files are
        // written and they are not counted as written.
        if (!entry.hasData() || entry.dataSize == 0)
            continue;
        try {
            // Each file is named by extract::defaultFileName inside the folder, and the entry is
            // read only when its turn comes in the loop.
            writeOutput((dir / extract::defaultFileName(entry)).string(), entryContent(s, entry, archiveFile));
            ++written;
        } catch (const Error& e) {
            // The core's messages and writeOutput's already name the entry or the file.
            s.err << "Error: " << e.what() << '\n';
            ++failed;
        }
    }
    // Prints the summary, e.g. 10 written and 2 failed prints `Extracted 10 entries into "out"; 2
    // failed` and returns exit status 1.
    s.out << format("Extracted %d entries into %s", written, inQuotes(s.args.output).c_str());
    if (failed > 0)
        s.out << format("; %d failed", failed);
    s.out << '\n';
    return failed > 0 ? 1 : 0;
}

int extractOne(Session& s)
{
    // extractEntry writes the file itself; s.selected() is the entry at s.entry, which has been
    // checked to exist before the action runs.
    extractEntry(s.archive, s.selected(), !s.args.raw, s.args.output);
    s.out << format("Extracted entry #%d to %s\n", s.entry, inQuotes(s.args.output).c_str());
    return 0;
}

int extractAction(Session& s)
{
    // A conversion request is tested first, so --as takes over both the single-entry extract and
    // --all.
    if (wantsConversion(s.args))
        return extractConverted(s);
    return s.args.all ? extractAll(s) : extractOne(s);
}

int dump(Session& s)
{
    File archiveFile = openArchiveFile(s.archive.path(), FileMode::Read);
    // The whole content is read into memory and then printed as rowCount rows, one formatted row
    // per line.
    const auto content = entryContent(s, s.selected(), archiveFile);
    const std::size_t rows = hexdump::rowCount(content.size());
    for (std::size_t row = 0; row < rows; ++row)
        s.out << hexdump::formatRow(content, row) << '\n';
    return 0;
}

// --- the codec ----------------------------------------------------------

int compress(Session& s)
{
    // A stream no entry can hold is refused as decompress refuses its size.
    std::error_code sizeError;
    // When file_size fails, the check is skipped and encodeFile reports the problem. The result of
    // parseNumber is thrown away: it is called only for the Error it throws when the size is above
    // kMaxUnpackedSize.
    if (const auto size = std::filesystem::file_size(s.args.input, sizeError); !sizeError)
        parseNumber(std::to_string(size), "--size", 0, war::kMaxUnpackedSize);
    try {
        // Only SystemError is rewrapped with both paths; an Error from the codec passes through as
        // it is.
        codec::encodeFile(s.args.input, s.args.output);
    } catch (const SystemError& e) {
        throw Error("Cannot compress " + inQuotes(s.args.input) + " into " + inQuotes(s.args.output) + " : " + e.what());
    }
    s.out << format("Compressed %s into %s\n", inQuotes(s.args.input).c_str(), inQuotes(s.args.output).c_str());
    return 0;
}

void decompressOptions(CLI::App& app, Args& args)
{
    // --size is required because the bare stream does not record its decoded length.
    option(app, "--size", args.size, "The decoded length in bytes (decimal or $-hex)").required();
}

int decompress(Session& s)
{
    // The size is checked before the input is read, so a bad --size fails before any file is
    // touched; the input itself is read with a limit of kMaxStreamSize bytes.
    const auto size = parseNumber(s.args.size, "--size", 0, war::kMaxUnpackedSize);
    const auto content = codec::decode(readFileOrFail(s.args.input, war::kMaxStreamSize), static_cast<std::size_t>(size));
    writeOutput(s.args.output, content);
    s.out << format("Decompressed %s into %s (%zu bytes)\n", inQuotes(s.args.input).c_str(),
        inQuotes(s.args.output).c_str(), content.size());
    return 0;
}

// --- rebuilds -----------------------------------------------------------

// What a rebuild did, for the user.
std::string rebuildDone(RebuildMode mode, int entry, const std::string& source)
{
    // InsertBefore reports the number the new entry now holds (N), while InsertAfter names only
    // the entry it follows, so the new entry there is N+1.
    switch (mode) {
    case RebuildMode::Replace: return format("Replaced entry #%d with %s", entry, inQuotes(source).c_str());
    case RebuildMode::InsertBefore: return format("Inserted %s as entry #%d", inQuotes(source).c_str(), entry);
    case RebuildMode::InsertAfter: return format("Inserted %s after entry #%d", inQuotes(source).c_str(), entry);
    case RebuildMode::Delete: return format("Deleted entry #%d", entry);
    }
    // Reached only for a value that matches no case above; the empty text is then printed as an
    // empty message.
    return {};
}

// Inserts and deletes renumber the entries behind the place they changed.
std::string renumberNote(RebuildMode mode, int entry)
{
    switch (mode) {
    // Replace keeps every number, and the empty note tells rebuild to print no Note line.
    case RebuildMode::Replace: return {};
    case RebuildMode::InsertBefore:
        return format("the former entry #%d and the entries after it are now numbered one higher", entry);
    case RebuildMode::InsertAfter: return format("the entries after #%d are now numbered one higher", entry);
    case RebuildMode::Delete: return format("the entries after #%d are now numbered one lower", entry);
    }
    return {};
}

// The rebuilt archive is written under a temporary name and put in place
// only when complete, so the output may be the archive itself.
int rebuild(Session& s, RebuildMode mode)
{
    NewEntry newEntry;
    // Delete reads no input, so newEntry stays default-constructed.
    if (mode != RebuildMode::Delete)
        newEntry = makeNewEntryFromFile(s.args.input, s.args.compress);
    RebuildReport report;
    {
        SaveFile save(s.args.output);
        report = rebuildArchive(s.archive.path(), mode, s.entry, newEntry, save.file());
        save.commit();
    }
    // Entries the rebuild had to empty are reported on err, after the archive is saved and before
    // the success line.
    for (const int emptied : report.emptiedEntries)
        s.err << format("Warning: entry #%d pointed outside the archive's data and is now an empty entry\n", emptied);
    s.out << rebuildDone(mode, s.entry, s.args.input) << "; saved " << inQuotes(s.args.output) << '\n';
    if (const auto note = renumberNote(mode, s.entry); !note.empty())
        s.out << "Note: " << note << ".\n";
    return 0;
}

// The template fixes the mode at compile time, so each table row can point to a plain
// int(Session&) function.
template <RebuildMode mode>
int rebuildAction(Session& s)
{
    return rebuild(s, mode);
}

// --- direct access ------------------------------------------------------

int directLoadAction(Session& s)
{
    // directLoad returns the entry's bytes, and writeOutput adds the output path to any write
    // failure.
    writeOutput(s.args.output, directLoad(s.archive.path(), s.entry));
    s.out << format("Loaded entry #%d to %s\n", s.entry, inQuotes(s.args.output).c_str());
    return 0;
}

int directSaveAction(Session& s)
{
    // With --compress, the input is read into memory with a limit of kMaxUnpackedSize and
    // compressed into the entry; otherwise the file is passed to directSaveFile by its path.
    if (s.args.compress)
        directSaveCompressed(s.archive.path(), s.entry, readFileOrFail(s.args.input, war::kMaxUnpackedSize));
    else
        directSaveFile(s.archive.path(), s.entry, s.args.input, 0);
    s.out << format("Wrote %s over entry #%d of %s in place%s\n", inQuotes(s.args.input).c_str(), s.entry,
        inQuotes(s.archive.path()).c_str(), s.args.compress ? ", compressed" : "");
    return 0;
}

// --- stats --------------------------------------------------------------

void statsOptions(CLI::App& app, Args& args)
{
    flag(app, "--detailed", args.detailed, "Add a checksum of each entry's decoded content");
}

int stats(Session& s)
{
    // The statistics file is written to -o, and the message names the archive as the user typed it
    // through archiveName.
    writeArchiveStats(s.archive, s.args.detailed, s.args.output);
    s.out << format("Wrote the statistics of %s to %s\n", inQuotes(s.archiveName()).c_str(),
        inQuotes(s.args.output).c_str());
    return 0;
}

// The insert and replace rows share these needs; delete builds its own set without kInput and
// kCompressFlag because it reads no file.
constexpr unsigned kRebuildNeeds = kArchive | kInput | kOutputOption | kCompressFlag;

// The rows follow the order in which --help lists them. A null addOptions means the command has no
// options of its own. In this table only direct-save sets kWritesArchive, because it changes
// ARCHIVE in place, while the rebuilds write to -o.
const Command kCommands[] = {
    {"list", "List the entries of an archive", kArchive, listOptions, list},
    {"extract", "Write an entry's content (or every entry's) to a file", kArchive | kEntryOrAll | kOutputOption,
        extractOptions, extractAction},
    {"dump", "Print an entry's content as a hex dump", kArchive | kEntry, rawFlag, dump},
    {"compress", "Compress a file into a bare stream (no entry header)", kInput | kOutputPositional, nullptr,
        compress},
    {"decompress", "Decompress a bare stream", kInput | kOutputPositional, decompressOptions, decompress},
    {"replace", "Rebuild the archive with entry N replaced by FILE", kRebuildNeeds | kEntry, nullptr,
        rebuildAction<RebuildMode::Replace>},
    {"insert-before", "Rebuild the archive with FILE inserted before entry N (N = count appends)",
        kRebuildNeeds | kEntryOrEnd, nullptr, rebuildAction<RebuildMode::InsertBefore>},
    {"insert-after", "Rebuild the archive with FILE inserted after entry N", kRebuildNeeds | kEntry, nullptr,
        rebuildAction<RebuildMode::InsertAfter>},
    {"delete", "Rebuild the archive without entry N", kArchive | kEntry | kOutputOption, nullptr,
        rebuildAction<RebuildMode::Delete>},
    {"direct-load", "Write an uncompressed entry's content to a file", kArchive | kEntry | kOutputOption, nullptr,
        directLoadAction},
    {"direct-save", "Overwrite entry N in place with FILE, when it fits into the entry's room",
        kArchive | kEntry | kInput | kCompressFlag | kWritesArchive, nullptr, directSaveAction},
    {"stats", "Write the archive's statistics file", kArchive | kOutputOption, statsOptions, stats},
};

} // namespace

std::span<const Command> commands()
{
    return kCommands;
}

std::vector<std::span<const Command>> commandTables()
{
    // The archive's table comes first and the subsystem tables follow in this order.
    return {commands(), imagesCommands(), gfxCommands(), musicCommands(), unitScriptCommands(), aiCommands(),
        textCommands(), campaignCommands(), tilesetCommands(), pudCommands(), kitCommands(), mpqCommands(),
        smackerCommands()};
}

std::span<const CommandGroup> commandGroups()
{
    // A subsystem whose commands name a group adds the group here.
    static constexpr CommandGroup kGroups[] = {
        {"palette", "Palette files: raw, JASC, RIFF, from a BMP, the palette chart"},
        {"image", "Raw images and cursors to and from BMP or PNG"},
        {"gfx", "Convert graphics files to editable sheets and back"},
        {"unitscript", "Unit scripts (entry #278): list handlers, change waits, regroup units"},
        {"ai", "AIs (entry #277): list, make sources, compile, replace an AI, change values"},
        {"text", "Text tables: list, show and change strings, export and import them as text"},
        {"campaign", "Campaign templates (.wct): check them and build campaign data files (.wcd)"},
        {"tileset", "Terrain tilesets: to one picture and back, packing for import"},
        {"pud", "PUD maps: their facts, their pictures and minimaps, their player settings"},
        {"mpq", "MPQ archives of the Battle.net edition: list their files and extract them"},
        {"smacker", "Smacker films (.smk): make one from any video"},
    };
    return kGroups;
}

std::string knowledgeBasePath(const std::string& given)
{
    // Only the exact word is replaced by the shipped file; any other text, including "./default",
    // is returned unchanged as a path.
    if (given != kShippedKnowledgeBaseWord)
        return given;
    return findShippedFile(runningProgramDir(), kDefaultKnowledgeBaseName);
}

// Traced example: parseNumber("$10", "entry number", 0, 9) parses the hexadecimal value 16 and
// throws "entry number 16 is out of range (0 to 9)", while "1x" throws "'1x' is not a valid entry
// number".
std::int64_t parseNumber(const std::string& text, const char* what, std::int64_t min, std::int64_t max)
{
    const auto value = parseInteger(text);
    if (!value)
        throw Error(format("'%s' is not a valid %s", text.c_str(), what));
    if (*value < min || *value > max)
        throw Error(format("%s %lld is out of range (%lld to %lld)", what, static_cast<long long>(*value),
            static_cast<long long>(min), static_cast<long long>(max)));
    return *value;
}

bool answerWithYes(std::ostream& err, bool yes, const std::string& question)
{
    if (yes)
        return true;
    // Without --yes, the question and then the hint go to err on separate lines, and the false
    // answer tells the caller to stop.
    err << question << '\n' << kYesHint << '\n';
    return false;
}

} // namespace quarvane::cli
