// The MPQ archives of the Battle.net edition on the command line:
// `mpq list FILE [--json]`, `mpq extract FILE NAME -o OUT` and
// `mpq extract FILE --all -o DIR`.
#include "cli/Commands.h"
#include "cli/Options.h"

#include "base/Error.h"
#include "base/Text.h"
#include "mpq/MpqArchive.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace quarvane::cli {

namespace {

// Both MPQ commands are listed under this group.
constexpr const char* kGroup = "mpq";

void fileArgument(CLI::App& app, Args& args)
{
    // A positional FILE is required by both list and extract.
    option(app, "FILE", args.input, "The MPQ archive (install.exe, War2Dat.mpq …)").required();
}

// --- list -------------------------------------------------------------------

void listOptions(CLI::App& app, Args& args)
{
    fileArgument(app, args);
    flag(app, "--json", args.json, "Print a JSON array of {name, size, kind} instead of the table");
}

int list(Session& s)
{
    const MpqArchive archive = MpqArchive::open(s.args.input);
    if (s.args.json) {
        // ordered_json keeps each row's keys in insertion order: name, size, kind.
        auto rows = nlohmann::ordered_json::array();
        for (const MpqFileInfo& file : archive.files())
            rows.push_back({{"name", file.name}, {"size", file.size}, {"kind", mpq::kindName(file.kind)}});
        // A listfile may hold names in an old code page: such bytes are
        // replaced instead of failing the listing.
        s.out << rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return 0;
    }
    for (const MpqFileInfo& file : archive.files())
        s.out << format("%10llu  %-5s  %s\n", static_cast<unsigned long long>(file.size), mpq::kindName(file.kind),
            file.name.c_str());
    return 0;
}

// --- extract ----------------------------------------------------------------

void extractOptions(CLI::App& app, Args& args)
{
    fileArgument(app, args);
    auto name = option(app, "NAME", args.mpqName, "The file inside the archive (\"/\" or \"\\\" between folders)");
    flag(app, "--all", args.all, "Extract every file into the folder given by -o").excludes(name);
    addOutputOption(app, args, "-o,--output", args.output,
        "Output file (\"-\" for standard output; the folder with --all)", OutputKind::FileOrFolder)
        .required();
}

int extract(Session& s)
{
    // The parser keeps NAME and --all from appearing together but does not require either, so the
    // case where both are missing is checked here.
    if (!s.args.all && s.args.mpqName.empty())
        throw Error("Give the NAME of a file inside the archive, or --all");
    const MpqArchive archive = MpqArchive::open(s.args.input);
    if (!s.args.all) {
        // In single-file mode the output path is passed through unchanged, including "-" for
        // standard output.
        archive.extract(s.args.mpqName, s.args.output);
        s.out << format("Extracted %s to %s\n", inQuotes(s.args.mpqName).c_str(), inQuotes(s.args.output).c_str());
        return 0;
    }
    const MpqExtractReport report = archive.extractAll(s.args.output);
    // Each failure is printed on stderr, while the written count goes to stdout. Any failure makes
    // the exit status 1.
    for (const std::string& failure : report.failures)
        s.err << "Error: " << failure << '\n';
    s.out << format("Extracted %d files into %s", report.written, inQuotes(s.args.output).c_str());
    if (!report.failures.empty())
        s.out << format("; %zu failed", report.failures.size());
    s.out << '\n';
    return report.failures.empty() ? 0 : 1;
}

const Command kCommands[] = {
    {"list", "List the files of an MPQ archive with their sizes and kinds", 0, listOptions, list, kGroup},
    {"extract", "Write a file of an MPQ archive (or every file) to disk", 0, extractOptions, extract, kGroup},
};

} // namespace

std::span<const Command> mpqCommands()
{
    return kCommands;
}

} // namespace quarvane::cli
