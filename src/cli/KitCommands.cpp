// The mod kit on the command line: `unpack ARCHIVE DIR` and `pack DIR OUT`.
#include "cli/Commands.h"
#include "cli/Options.h"

#include "base/Error.h"
#include "base/Status.h"
#include "base/Text.h"
#include "kit/ModKit.h"

#include <ostream>

namespace quarvane::cli {

namespace {

// Progress on stderr, a line at every tenth of the way, for archives large
// enough to take a while.
class StderrProgress : public StatusSink {
public:
    // With show false, no progress line is ever written.
    StderrProgress(std::ostream& err, bool show) : mErr(err), mShow(show) {}

    void beginProgress(std::string_view caption) override
    {
        // Each new phase resets the shown value, so its progress starts again from the first
        // tenth.
        mCaption = caption;
        mShown = 0;
    }
    void setProgress(int percent) override
    {
        // A line is printed only when percent enters a higher tens bucket than the last one shown,
        // and never at 100. For example, after 23 is shown, 27 is skipped (bucket 2) and 31 prints
        // (bucket 3).
        if (!mShow || percent / 10 <= mShown / 10 || percent >= 100)
            return;
        // The actual percent is stored, but comparisons use only its tens digit.
        mShown = percent;
        mErr << mCaption << ": " << percent << "%\n";
    }

private:
    std::ostream& mErr;
    bool mShow;
    std::string mCaption;
    int mShown = 0;
};

// Archives of fewer entries are quick enough to do without progress.
constexpr std::size_t kProgressEntries = 100;

void unpackOptions(CLI::App& app, Args& args)
{
    // DIR is required; --section is accepted only together with --knw.
    addOutputOption(app, args, "DIR", args.output, "The folder to unpack into", OutputKind::Folder).required();
    auto knw = option(app, "--knw", args.knowledgeBase,
        "Knowledge base naming and typing the entries (\"default\": the shipped one)");
    option(app, "--section", args.section, "Knowledge-base section to apply (default: the archive's file name)")
        .needs(knw);
    flag(app, "--quiet", args.quiet, "No progress on stderr");
}

int unpack(Session& s)
{
    kit::UnpackOptions options;
    // The --knw value is resolved through knowledgeBasePath before unpacking.
    if (!s.args.knowledgeBase.empty())
        options.knowledgeBase = knowledgeBasePath(s.args.knowledgeBase);
    options.section = s.args.section;
    if (s.source && s.source->inMpq())
        options.sourceName = s.source->name();   // pack finds it in the MPQ again
    // Progress is shown only without --quiet and only for archives with at least kProgressEntries
    // entries.
    StderrProgress progress(s.err, !s.args.quiet && s.archive.entries().size() >= kProgressEntries);
    const kit::UnpackReport report = kit::unpackArchive(s.archive.path(), s.args.output, options, progress);
    // Notes from the report go to stderr before the summary line on stdout.
    for (const std::string& note : report.notes)
        s.err << "Note: " << note << '\n';
    s.out << format("Unpacked %s into %s: %d files and %s\n", inQuotes(s.args.archive).c_str(),
        inQuotes(s.args.output).c_str(), report.files, kit::kManifestName);
    return 0;
}

void packOptions(CLI::App& app, Args& args)
{
    option(app, "DIR", args.input, "The folder unpack made (with its archive.json)").required();
    addOutputOption(app, args, "OUT", args.output, "The archive to write").required();
    option(app, "--base", args.kitBase, "The source archive untouched files keep their bytes from");
    flag(app, "--quiet", args.quiet, "No progress on stderr");
}

int pack(Session& s)
{
    kit::PackOptions options;
    // A base inside an MPQ archive is read through its working copy.
    std::optional<ArchiveArgument> base;
    // The base is optional. checkOutput runs against the output path before any packing, and
    // packing reads the base from its resolved path.
    if (!s.args.kitBase.empty()) {
        base.emplace(s.args.kitBase);
        base->checkOutput(s.args.output);
        options.base = base->path();
    }
    // Passes text through base->shown when a base was given, and leaves it unchanged otherwise.
    const auto shown = [&](std::string_view text) { return base ? base->shown(text) : std::string(text); };
    // Unlike unpack, pack shows progress whatever the size, unless --quiet is given.
    StderrProgress progress(s.err, !s.args.quiet);
    kit::PackReport report;
    // Only Error is caught and rethrown with its text passed through shown; other exception types
    // propagate as they are.
    try {
        report = kit::packFolder(s.args.input, s.args.output, options, progress);
    } catch (const Error& e) {
        throw Error(shown(e.what()));
    }
    for (const std::string& note : report.notes)
        s.err << "Note: " << shown(note) << '\n';
    s.out << format("Packed %s into %s: %d slots, %d kept as stored, %d converted back, %d added\n",
        inQuotes(s.args.input).c_str(), inQuotes(s.args.output).c_str(), report.entries, report.kept,
        report.converted, report.added);
    return 0;
}

// unpack is flagged kArchive; pack gets 0 because it starts from a folder and reaches any base
// archive through --base.
const Command kKitCommands[] = {
    {"unpack", "Unpack an archive into a folder of ordinary files (PNG, MIDI, text …) and archive.json",
        kArchive, unpackOptions, unpack},
    {"pack", "Pack a folder that unpack made back into an archive", 0, packOptions, pack},
};

} // namespace

std::span<const Command> kitCommands()
{
    // The span views a namespace-scope array that lives for the whole program.
    return kKitCommands;
}

} // namespace quarvane::cli
