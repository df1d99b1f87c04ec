// The tileset commands (`tileset to-bmp`, `tileset from-bmp`, `tileset pack`).
#include "cli/TilesetCommands.h"

#include "base/Error.h"
#include "base/Text.h"
#include "cli/Commands.h"
#include "maps/Pack.h"
#include "maps/TileBmp.h"
#include "maps/Tileset.h"
#include "cli/Options.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace quarvane::cli {

namespace {

// Group name shared by all three entries of kCommands below.
constexpr const char* kGroup = "tileset";
// The three parts a folder receives, in part order.
constexpr const char* kPartFiles[] = {"tileset.mmi", "tileset.mmt", "tileset.tmi"};
// Printed by CliPackMonitor::goOnTooLarge when it answers no, telling the user how to let the
// parts be written anyway.
constexpr const char* kYesHint = "Give --yes to write the parts anyway.";

// --era or --entries, exactly one of them.
void sourceOptions(CLI::App& app, TilesetArgs& a)
{
    // The era stays text here; chosenEntries parses it later by number or name, so a bad value
    // gets a message listing every accepted name.
    auto era = option(app, "--era", a.era,
        "The era whose tileset the game's main archive holds: 0 summer (forest), 1 winter, 2 wasteland, 3 swamp, "
        "by number or name");
    auto entries = option(app, "--entries", a.entries,
        "The tileset's four entries: palette, Minitile Mapping Info, Map Minitiles, Tile Mapping Info (P,MMI,MMT,TMI)");
    // Giving both options is refused by the parser; giving neither is caught only in
    // chosenEntries.
    era.excludes(entries);
}

// Turns --era or --entries into the four entry numbers P, MMI, MMT, TMI. --era is tried first, and
// the options keep at most one of the two non-empty.
TilesetEntries chosenEntries(const Session& s)
{
    const TilesetArgs& a = s.args.tileset;
    if (!a.era.empty()) {
        const auto era = parseEra(a.era);
        if (!era)
            throw Error(format("'%s' is not an era (0 to 3, or summer, forest, winter, wasteland, swamp)", a.era.c_str()));
        return eraTilesetEntries(*era);
    }
    if (a.entries.empty())
        throw Error("Give the tileset with --era or --entries");
    // Splits on every comma and keeps empty pieces. "1,,2" gives three parts and "1,2,3,4," gives
    // five, so a stray comma fails the count check instead of being skipped.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto comma = a.entries.find(',', start);
        // On the last piece comma is npos, and substr then runs to the end of the text.
        parts.push_back(a.entries.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 4)
        throw Error(format("--entries takes four entry numbers (P,MMI,MMT,TMI), not '%s'", a.entries.c_str()));
    // Signed so that an empty archive gives -1. The max below raises the upper bound to 0, so
    // parseNumber never gets a maximum below its minimum.
    const auto last = static_cast<std::int64_t>(s.archive.entries().size()) - 1;
    int numbers[4];
    for (int i = 0; i < 4; ++i)
        numbers[i] = static_cast<int>(parseNumber(std::string(trim(parts[static_cast<std::size_t>(i)])), "entry number",
            0, std::max<std::int64_t>(last, 0)));
    return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

Tileset loadChosenTileset(const Session& s)
{
    return loadTilesetFromArchive(s.archive, chosenEntries(s));
}

// The folder for the three parts, created when missing; their paths.
std::array<std::string, 3> partPaths(const std::string& folder)
{
    // create_directories reports failure through ec and does not throw. The is_directory check
    // then catches both a failed create and a path that exists as a file, and it appends ec's
    // message only when ec holds one.
    const std::filesystem::path dir(folder);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir))
        throw Error("Cannot create folder " + inQuotes(folder) + (ec ? " : " + ec.message() : ""));
    // The paths follow kPartFiles order. printParts pairs them by index with miniMapping,
    // minitiles and groups.
    return {(dir / kPartFiles[0]).string(), (dir / kPartFiles[1]).string(), (dir / kPartFiles[2]).string()};
}

void printParts(std::ostream& out, const std::array<std::string, 3>& paths, const PackedTileset& parts)
{
    const std::vector<std::uint8_t>* data[3] = {&parts.miniMapping, &parts.minitiles, &parts.groups};
    const char* names[3] = {tileset::kMiniMappingName, tileset::kMinitilesName, tileset::kGroupsName};
    for (int i = 0; i < 3; ++i)
        out << format("  %s: %s (%zu bytes)\n", names[i], inQuotes(paths[static_cast<std::size_t>(i)]).c_str(),
            data[i]->size());
}

// --- packing ----------------------------------------------------------------

PackFactor factorOf(const std::string& text)
{
    // An unknown name throws with the list of accepted factors; otherwise the parsed factor is
    // unwrapped.
    const auto factor = parsePackFactor(text);
    if (!factor)
        throw Error(format("'%s' is not a packing factor (none, low, medium, high, maximum)", text.c_str()));
    return *factor;
}

// The size question answered by --yes; without it the packing stops with
// the question's text.
class CliPackMonitor : public PackMonitor {
public:
    explicit CliPackMonitor(const Session& s) : mSession(s) {}

    // Keeps only the latest counts; packAction reads them after PackTileset returns to print the
    // start and end totals.
    void showCounts(const PackCounts& counts) override { last = counts; }
    bool goOnTooLarge() override
    {
        // With --yes the question is answered yes and nothing is printed.
        if (mSession.args.tileset.yes)
            return true;
        std::string text = pack::kTooLarge;
        // Any carriage return in the question text becomes a newline before the text goes to the
        // error stream.
        std::replace(text.begin(), text.end(), '\r', '\n');
        mSession.err << "Error: " << text << '\n' << kYesHint << '\n';
        return false;
    }

    // Holds whatever showCounts last received.
    PackCounts last;

private:
    // A reference: the monitor is a local of fromBmp or packAction and must not outlive the
    // Session.
    const Session& mSession;
};

// --- to-bmp -----------------------------------------------------------------

void toBmpOptions(CLI::App& app, Args& args)
{
    sourceOptions(app, args.tileset);
    addOutputOption(app, args, "--layout", args.tileset.layout, "Write the Layout Info file that from-bmp needs to this file");
    flag(app, "--no-space", args.tileset.noSpace, "Leave no pixel between the tiles");
}

int toBmp(Session& s)
{
    const Tileset tiles = loadChosenTileset(s);
    const TilesetArgs& a = s.args.tileset;
    // An empty --layout leaves this optional empty, which decides both what tilesToBmp receives
    // and which closing message is printed.
    std::optional<std::string> layout;
    if (!a.layout.empty())
        layout = a.layout;
    tilesToBmp(tiles, s.args.output, layout, !a.noSpace);
    // Computed here with the same megatile count and spacing flag that tilesToBmp gets, only to
    // report the sheet's width, height and tiles per row.
    const SheetGeometry g = sheetGeometry(tiles.megatileCount(), !a.noSpace);
    s.out << format("Wrote %d megatiles to %s (%d x %d, %d a row)\n", tiles.megatileCount(),
        inQuotes(s.args.output).c_str(), g.width, g.height, g.xTiles);
    if (layout)
        s.out << format("Wrote the Layout Info file %s\n", inQuotes(*layout).c_str());
    else
        s.err << "Warning: without a Layout Info file (--layout) the picture cannot be converted back\n";
    return 0;
}

// --- from-bmp ---------------------------------------------------------------

void fromBmpOptions(CLI::App& app, Args& args)
{
    option(app, "BMP", args.tileset.picture, "The tileset picture (BMP or indexed PNG)").required();
    option(app, "LAYOUT", args.tileset.layout, "Its Layout Info file").required();
    addOutputOption(app, args, "-o,--output", args.tileset.folder,
        "The folder for the three parts (tileset.mmi, tileset.mmt, tileset.tmi)", OutputKind::Folder).required();
    auto packFactor = option(app, "--pack", args.tileset.packFactor,
        "Pack the parts for import before writing them, at this factor: none, low, medium, high, maximum");
    // --keep-unused and --yes only affect packing, so needs(packFactor) makes the parser refuse
    // them without --pack.
    flag(app, "--keep-unused", args.tileset.keepUnused, "With --pack: keep the megatiles no tile group uses")
        .needs(packFactor);
    flag(app, "--yes", args.tileset.yes, "With --pack: write the parts even when the Map Minitiles reach 256 KiB")
        .needs(packFactor);
}

int fromBmp(Session& s)
{
    const TilesetArgs& a = s.args.tileset;
    Tileset tiles = bmpToTiles(a.picture, a.layout);
    // Counted before the move below can leave tiles.miniMapping empty. The integer division drops
    // any bytes short of a whole record.
    const std::size_t megatiles = tiles.miniMapping.size() / tileset::kMegatileRecordSize;
    PackedTileset parts;
    if (a.packFactor.empty()) {
        // Without --pack the three loaded parts are moved straight into the output as they are.
        parts = {std::move(tiles.miniMapping), std::move(tiles.minitiles), std::move(tiles.groups)};
    } else {
        const PackFactor factor = factorOf(a.packFactor);
        CliPackMonitor monitor(s);
        // The first field of the options is the negation of --keep-unused.
        parts = PackTileset(tiles, {!a.keepUnused, factor}, monitor);
    }
    // The folder is created only after the picture was read and packed, so an earlier failure
    // leaves no new folder behind.
    const auto paths = partPaths(a.folder);
    savePackedTileset(parts, paths);
    s.out << format("Retrieved %zu megatiles from %s (%s):\n", megatiles, inQuotes(a.picture).c_str(),
        a.packFactor.empty() ? "unpacked; --pack makes the parts compact for import" : "packed for import");
    printParts(s.out, paths, parts);
    return 0;
}

// --- pack -------------------------------------------------------------------

void packOptions(CLI::App& app, Args& args)
{
    sourceOptions(app, args.tileset);
    addOutputOption(app, args, "-o,--output", args.tileset.folder,
        "The folder for the three parts (tileset.mmi, tileset.mmt, tileset.tmi)", OutputKind::Folder).required();
    option(app, "--factor", args.tileset.factor,
        "How hard minitiles are merged: none, low (equal), medium (+ upside down), high (+ left-right), "
        "maximum (+ turned; the default)");
    flag(app, "--keep-unused", args.tileset.keepUnused, "Keep the megatiles no tile group uses");
    flag(app, "--yes", args.tileset.yes, "Write the parts even when the Map Minitiles reach 256 KiB");
}

int packAction(Session& s)
{
    const TilesetArgs& a = s.args.tileset;
    // Parsed before the archive is read, so a bad --factor fails early. Without the option the
    // value is "maximum", the default in TilesetArgs.
    const PackFactor factor = factorOf(a.factor);
    // The archive holds tilesets packed; the packing starts from their
    // unpacked form, as the terrain viewer does.
    const Tileset tiles = unpackTileset(loadChosenTileset(s));
    CliPackMonitor monitor(s);
    const PackedTileset parts = PackTileset(tiles, {!a.keepUnused, factor}, monitor);
    const auto paths = partPaths(a.folder);
    savePackedTileset(parts, paths);
    // The counts the monitor last received during PackTileset.
    const PackCounts& c = monitor.last;
    s.out << format("Packed the tileset (factor %s): %d of %d megatiles, %d of %d minitiles, %zu of %zu bytes of "
                    "Map Minitiles\n",
        pack::kFactorNames[static_cast<int>(factor)], c.megatiles, c.megatilesAtStart, c.minitiles,
        c.minitilesAtStart, c.size, c.sizeAtStart);
    printParts(s.out, paths, parts);
    return 0;
}

// Each row holds name, help, flags, option setup, action and group. to-bmp and pack carry kArchive
// because chosenEntries reads the session archive; from-bmp reads only files and carries 0.
const Command kCommands[] = {
    {"to-bmp", "Draw a tileset's megatiles into one BMP (or PNG) grid, with its Layout Info file",
        kArchive | kOutputOption, toBmpOptions, toBmp, kGroup},
    {"from-bmp", "Read a tileset picture and its Layout Info file back into the three raw parts", 0, fromBmpOptions,
        fromBmp, kGroup},
    {"pack", "Pack a tileset for import: drop unused megatiles, merge equal and mirrored minitiles",
        kArchive, packOptions, packAction, kGroup},
};

} // namespace

std::span<const Command> tilesetCommands()
{
    // The span views a namespace-scope array, so it stays valid for the whole run.
    return kCommands;
}

} // namespace quarvane::cli
