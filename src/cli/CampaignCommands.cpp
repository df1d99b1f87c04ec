/*
 * Implements the campaign build and check commands. load opens a template, turns line and file
 * errors into messages naming the template, and resolves relative patch paths against the
 * template's folder. build writes the data file, while check lists the patches in archive order
 * and reports each missing file.
 */
#include "base/Error.h"
#include "base/File.h"
#include "base/ReadFile.h"
#include "base/Text.h"
#include "campaign/Campaign.h"
#include "cli/Commands.h"
#include "cli/Options.h"

#include <filesystem>
#include <ostream>

namespace quarvane::cli {

namespace {

using namespace quarvane::campaign;

// Replace, and any value outside the three named ones, falls through to "replace".
const char* actionName(Action a)
{
    switch (a) {
    case Action::InsertBefore:
        return "insert before";
    case Action::InsertAfter:
        return "insert after";
    case Action::Replace:
        break;
    }
    return "replace";
}

// The template with its patches' relative paths taken from the template's
// folder, so a template and its files can move together.
CampaignTemplate load(const std::string& path)
{
    CampaignTemplate campaign;
    try {
        campaign = openTemplate(path);
    } catch (const TemplateError& e) {
        // The template's path and its line number (from 1) go in front of the reader's message.
        throw Error(format("%s, line %d: %s", inQuotes(path).c_str(), e.line(), e.what()));
    } catch (const SystemError& e) {
        throw cannotReadFile(path, e);
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A template at camp/x.wct naming data/a.bin gets camp/data/a.bin; absolute paths are kept,
    // and ".." steps are folded by lexically_normal.
    for (TWCMEntry& e : campaign.patches)
        if (std::filesystem::path(e.fileName).is_relative())
            e.fileName = (folder / e.fileName).lexically_normal().string();
    return campaign;
}

void templateArgument(CLI::App& app, Args& args)
{
    option(app, "TEMPLATE", args.input, "The campaign template (.wct)").required();
}

void buildOptions(CLI::App& app, Args& args)
{
    templateArgument(app, args);
    addOutputOption(app, args, "-o,--output", args.output, "The campaign data file to write (.wcd)").required();
}

int build(Session& s)
{
    const CampaignTemplate campaign = load(s.args.input);
    buildDataFileTo(s.args.output, campaign);
    s.out << kBuildDone << format(" %s: %zu patches\n", inQuotes(s.args.output).c_str(), campaign.patches.size());
    return 0;
}

int check(Session& s)
{
    CampaignTemplate campaign = load(s.args.input);
    // Sorting by archive shows the patches in the order a build writes them.
    sortPatches(campaign.patches, SortColumn::Archive);
    for (const std::string& line : campaign.description)
        s.out << "Desc: " << line << '\n';
    int missing = 0;
    for (const TWCMEntry& e : campaign.patches) {
        // Fixed widths line the columns up; the file name comes last and is printed without
        // padding.
        s.out << format("%-12s %-13s %6d %-3s ", e.archiveName.c_str(), actionName(e.action), e.entryNumber,
                     e.compress ? "CMP" : "")
              << e.fileName << '\n';
        // A missing file is reported but the listing goes on, and any missing file makes the exit
        // status 1.
        if (!fileExists(e.fileName)) {
            s.err << "File not found: " << inQuotes(e.fileName) << '\n';
            ++missing;
        }
    }
    return missing == 0 ? 0 : 1;
}

// Both commands need 0 common arguments and take the template as their own positional argument.
const Command kCommands[] = {
    {"build", "Build a campaign data file (.wcd) from a template (.wct)", 0, buildOptions, build, "campaign"},
    {"check", "Read a campaign template and list its patches in the order a build uses", 0, templateArgument, check,
        "campaign"},
};

} // namespace

std::span<const Command> campaignCommands()
{
    return kCommands;
}

} // namespace quarvane::cli
