/*
 * Runs the three pud commands, each reading the PUD file named by the input argument. info counts
 * the map's units by type and owner, reads the player settings on their own so that a failure
 * there is reported instead of stopping the command, and prints either aligned text or a JSON
 * object. render opens the game archive, prepares the map view, writes the picture in PNG or BMP
 * by the output's name and optionally a minimap; its notes go to the error stream. players reads
 * the player settings, applies every --set in order, writes them back into the same file only when
 * all of them parsed, and prints the result.
 */
#include "cli/PudCommands.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "cli/Commands.h"
#include "images/Bmp.h"
#include "images/Picture.h"
#include "images/Png.h"
#include "maps/Pud.h"
#include "maps/PudPlayers.h"
#include "maps/PudView.h"
#include "cli/Options.h"

#include <nlohmann/json.hpp>

#include <map>
#include <ostream>

namespace quarvane::cli {

namespace {

// The %s receives the whole --set text as the user typed it.
constexpr const char* kBadSet =
    "--set takes P=RACE,CONTROLLER,AI with P 1..8 and names or numbers (empty fields stay), not '%s'";

// Owners that have a colour name are shown 1-based, so owner 0 reads as "player 1" followed by its
// colour; any other owner is shown as neutral with its raw number.
std::string ownerName(int owner)
{
    if (const char* colour = playerColourName(owner))
        return format("player %d (%s)", owner + 1, colour);
    return format("neutral (%d)", owner);
}

// A known item indexes names; a byte that maps to no item is shown with its raw value, such as
// "unknown (200)".
std::string itemName(std::optional<int> item, std::span<const char* const> names, std::uint8_t byte)
{
    if (item)
        return names[static_cast<std::size_t>(*item)];
    return format("unknown (%d)", byte);
}

struct PlayerNames {
    std::string race;
    std::string controller;
    std::string ai;
};

// Each of the three settings is one byte per player, found at its section's start plus the player
// index, so player must lie in 0..kPlayers-1.
PlayerNames playerNames(const PlayerBuffer& buffer, int player)
{
    const auto p = static_cast<std::size_t>(player);
    const std::uint8_t side = buffer[players::kSideStart + p];
    const std::uint8_t owner = buffer[players::kOwnerStart + p];
    const std::uint8_t ai = buffer[players::kAiStart + p];
    return {itemName(raceItem(side), raceNames(), side), itemName(controllerItem(owner), controllerNames(), owner),
        itemName(aiItem(ai), aiProgramNames(), ai)};
}

void printPlayers(std::ostream& out, const PlayerBuffer& buffer)
{
    for (int p = 0; p < players::kPlayers; ++p) {
        const PlayerNames names = playerNames(buffer, p);
        // The qualification is needed: unqualified, the name would find this file's two-argument
        // playerNames and stop there, never reaching the list of player labels.
        const char* player = quarvane::playerNames()[static_cast<std::size_t>(p)];
        // The fixed widths keep the four columns aligned across all players.
        out << format("  %-11s %-11s %-16s %s\n", player, names.race.c_str(), names.controller.c_str(),
            names.ai.c_str());
    }
}

// --- pud info ----------------------------------------------------------------------

void infoOptions(CLI::App& app, Args& args)
{
    flag(app, "--json", args.json, "Print a JSON object instead of the text");
}

std::string eraText(int era)
{
    return format("%d (%s)", era, pudEraName(era));
}

int info(Session& s)
{
    const auto bytes = readPudFile(s.args.input);
    const PudMap map = loadPud(bytes);
    // Counts by type, then by owner, in number order.
    std::map<int, std::map<int, int>> counts;
    for (const PudUnit& u : map.units)
        ++counts[u.type][u.owner];
    // Units whose type is kGraphicTypes or above have no sprite to draw; their count is reported
    // on its own.
    int undrawn = 0;
    for (const PudUnit& u : map.units)
        if (u.type >= pud::kGraphicTypes)
            ++undrawn;
    std::optional<PlayerBuffer> playerBytes;
    std::string playerError;
    // The settings are read from the bytes already loaded; an Error is kept as text so that the
    // rest of the report still prints.
    try {
        playerBytes = readPlayerSettings(std::span<const std::uint8_t>(bytes));
    } catch (const Error& e) {
        playerError = e.what();
    }

    if (s.args.json) {
        nlohmann::ordered_json j;
        j["size"] = format("%d x %d", map.width, map.height);
        j["width"] = map.width;
        j["height"] = map.height;
        // A missing era becomes JSON null rather than a number, so readers can tell absent from
        // zero.
        j["era"] = map.hasEra ? nlohmann::ordered_json(map.era) : nlohmann::ordered_json(nullptr);
        j["eraX"] = map.hasEraX ? nlohmann::ordered_json(map.eraX) : nlohmann::ordered_json(nullptr);
        j["eraName"] = pudEraName(map.eraX);
        j["unitData"] = {{"length", map.unitDataLength}, {"defaultData", map.defaultUnitData}};
        auto types = nlohmann::ordered_json::array();
        for (const auto& [type, owners] : counts) {
            auto byOwner = nlohmann::ordered_json::object();
            int total = 0;
            for (const auto& [owner, n] : owners) {
                // JSON object keys must be strings, so owner numbers become "0", "1" and so on.
                byOwner[std::to_string(owner)] = n;
                total += n;
            }
            // drawn repeats the kGraphicTypes test per type, matching the notDrawn total below.
            types.push_back({{"type", type}, {"name", unitTypeName(type)}, {"count", total},
                {"drawn", type < pud::kGraphicTypes}, {"byOwner", byOwner}});
        }
        j["units"] = {{"count", map.units.size()}, {"notDrawn", undrawn}, {"byType", types}};
        if (playerBytes) {
            auto list = nlohmann::ordered_json::array();
            for (int p = 0; p < players::kPlayers; ++p) {
                const PlayerNames names = playerNames(*playerBytes, p);
                const auto i = static_cast<std::size_t>(p);
                list.push_back({{"player", p + 1}, {"race", names.race},
                    {"raceByte", (*playerBytes)[players::kSideStart + i]}, {"controller", names.controller},
                    {"controllerByte", (*playerBytes)[players::kOwnerStart + i]}, {"ai", names.ai},
                    {"aiByte", (*playerBytes)[players::kAiStart + i]}});
            }
            j["players"] = list;
        } else {
            // With no settings, players is null and playersError carries the message caught above.
            j["players"] = nullptr;
            j["playersError"] = playerError;
        }
        // dump(2) indents the JSON by two spaces; the text output below is skipped by this return.
        s.out << j.dump(2) << '\n';
        return 0;
    }

    s.out << format("Size: %d x %d\n", map.width, map.height);
    if (map.hasEra)
        s.out << "Era: " << eraText(map.era) << '\n';
    if (map.hasEraX)
        s.out << "ERAX: " << eraText(map.eraX) << '\n';
    if (map.defaultUnitData)
        s.out << "Unit data: UDTA empty, the game's default unit data apply\n";
    else
        s.out << format("Unit data: UDTA of %u bytes\n", map.unitDataLength);
    s.out << format("Units: %zu", map.units.size());
    // The note appears only when some units are undrawn, for example " (3 of types from N, not
    // drawn)".
    if (undrawn > 0)
        s.out << format(" (%d of types from %d, not drawn)", undrawn, pud::kGraphicTypes);
    s.out << '\n';
    for (const auto& [type, owners] : counts) {
        int total = 0;
        std::string detail;
        for (const auto& [owner, n] : owners) {
            total += n;
            // The separator is left out while detail is still empty, so owners read "player 1 (…)
            // 4, neutral (15) 2".
            detail += format("%s%s %d", detail.empty() ? "" : ", ", ownerName(owner).c_str(), n);
        }
        s.out << format("  %-28s %5d  (%s)\n", unitTypeName(type).c_str(), total, detail.c_str());
    }
    s.out << "Players:\n";
    if (playerBytes)
        printPlayers(s.out, *playerBytes);
    else
        s.out << "  " << playerError << '\n';
    return 0;
}

// --- pud render ----------------------------------------------------------------------

void renderOptions(CLI::App& app, Args& args)
{
    // Without the archive there are no tilesets or sprites, so parsing rejects the command when it
    // is missing.
    option(app, "--archive", args.pud.archive, "The game's main archive: tilesets and unit sprites").required();
    flag(app, "--no-units", args.pud.noUnits, "Draw the terrain only");
    // Declared through addOutputOption so that the minimap may also be "-".
    addOutputOption(app, args, "--minimap", args.pud.minimap, "Also write the 132 x 132 minimap (.png or BMP)");
    flag(app, "--unit-blocks", args.pud.unitBlocks, "Show units on the minimap as blocks of their owner's colour");
}

// Any name that isPngPath rejects is written as BMP.
void writePicture(const PreparedPud& view, bool withUnits, const std::string& path)
{
    if (isPngPath(path))
        writeMapPng(view, withUnits, path);
    else
        writeMapBmp(view, withUnits, path);
}

int render(Session& s)
{
    const auto bytes = readPudFile(s.args.input);
    // Read through its working copy when it lies inside an MPQ archive,
    // which stays for the whole drawing.
    const ArchiveArgument archiveFile(s.args.pud.archive);
    WarArchive source;
    try {
        // A failure is rethrown through archiveFile.shown, so the message names the archive as
        // given rather than its working copy.
        source.open(archiveFile.path());
    } catch (const Error& e) {
        throw Error(archiveFile.shown(e.what()));
    }
    UnitDataChoice choice;
    PrepareOptions options;
    options.units = !s.args.pud.noUnits;
    // Notes go to the error stream, keeping them out of the data when the picture goes to standard
    // output.
    options.notify = [&](const std::string& notice) { s.err << "Note: " << notice << '\n'; };
    const PreparedPud view = preparePudView(bytes, source, choice, options);
    if (const std::string markers = markerNotice(view.units); !markers.empty())
        s.err << "Note: " << markers << '\n';
    // options.units is passed so that --no-units leaves units out of the picture as it did out of
    // the view.
    writePicture(view, options.units, s.args.output);
    s.out << format("Rendered %s to %s\n", previewTitle(-1, view.map).c_str(), inQuotes(s.args.output).c_str());
    // An empty minimap path means --minimap was not given.
    if (!s.args.pud.minimap.empty()) {
        // --no-units wins over --unit-blocks: with no units prepared the minimap shows none;
        // otherwise blocks or sprites as chosen.
        const MinimapUnits units = !options.units ? MinimapUnits::None
            : s.args.pud.unitBlocks                ? MinimapUnits::Blocks
                                                   : MinimapUnits::Sprites;
        const IndexedImage minimap = drawMinimap(view, units);
        if (isPngPath(s.args.pud.minimap))
            writePng(s.args.pud.minimap, minimap, view.palette);
        else
            SaveBmp(minimap, view.palette, s.args.pud.minimap);
        s.out << format("Minimap written to %s\n", inQuotes(s.args.pud.minimap).c_str());
    }
    return 0;
}

// --- pud players ----------------------------------------------------------------------

void playersOptions(CLI::App& app, Args& args)
{
    // A list option, so every --set given is collected in order.
    option(app, "--set", args.pud.sets,
        "P=RACE,CONTROLLER,AI: player 1..8; names or numbers, an empty field stays as it is");
}

// Example "3=,1,": player 3, fields "", "1" and "", so only the controller byte at kOwnerStart + 2
// changes.
void applySet(PlayerBuffer& buffer, const std::string& text)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw Error(format(kBadSet, text.c_str()));
    // Only the text before the first '=' is the player number; it must parse and lie in
    // 1..kPlayers.
    const auto player = parseInteger(std::string_view(text).substr(0, equals));
    if (!player || *player < 1 || *player > players::kPlayers)
        throw Error(format(kBadSet, text.c_str()));
    std::vector<std::string> fields;
    std::string rest = text.substr(equals + 1);
    std::size_t start = 0;
    // At least one field is always pushed, so "2=" yields a single empty field and changes
    // nothing.
    while (true) {
        const auto comma = rest.find(',', start);
        fields.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // More than three fields are rejected; fewer are padded with empty strings by the resize,
    // which leave their bytes as they are.
    if (fields.size() > 3)
        throw Error(format(kBadSet, text.c_str()));
    fields.resize(3);
    const auto p = static_cast<std::size_t>(*player - 1);
    using Parser = std::optional<std::uint8_t> (*)(std::string_view);
    // The three arrays line up by index: field i is parsed by parsers[i] and stored at starts[i] +
    // p.
    const std::array<Parser, 3> parsers = {parseRace, parseController, parseAiProgram};
    const std::array<std::size_t, 3> starts = {players::kSideStart, players::kOwnerStart, players::kAiStart};
    const std::array<const char*, 3> what = {"race", "controller", "AI program"};
    for (std::size_t i = 0; i < 3; ++i) {
        if (trim(fields[i]).empty())
            continue;
        const auto value = parsers[i](fields[i]);
        if (!value)
            throw Error(format("Unknown %s '%s' in --set %s", what[i], fields[i].c_str(), text.c_str()));
        // A field is stored as soon as it parses, but an error in a later field throws before
        // anything is written to the file.
        buffer[starts[i] + p] = *value;
    }
}

int playersCommand(Session& s)
{
    PlayerBuffer buffer;
    try {
        // The settings are read from the file path here, unlike info, which reads them from bytes
        // already loaded.
        buffer = readPlayerSettings(s.args.input);
    } catch (const Error& e) {
        throw Error(std::string(players::kLoadPrefix) + e.what());
    }
    if (!s.args.pud.sets.empty()) {
        // Sets apply in the order given, so a later --set for the same player overrides an earlier
        // one; any bad set throws before the file is written.
        for (const std::string& set : s.args.pud.sets)
            applySet(buffer, set);
        try {
            // The file named by the input is changed in place; there is no separate output.
            writePlayerSettings(s.args.input, buffer);
        } catch (const Error& e) {
            throw Error(std::string(players::kSavePrefix) + e.what());
        }
        s.out << format("Saved the player settings of %s\n", inQuotes(s.args.input).c_str());
    }
    // The table is printed whether or not anything changed, showing the settings as saved.
    printPlayers(s.out, buffer);
    return 0;
}

// Only render takes kOutputOption; all three read the input and belong to the "pud" group.
const Command kCommands[] = {
    {"info", "A PUD map's size, eras, unit data, units by type and owner, and players", kInput, infoOptions, info,
        "pud"},
    {"render", "Draw a PUD map at full size with its units (and its minimap)", kInput | kOutputOption, renderOptions, render, "pud"},
    {"players", "Show or change the race, controller and AI program of a PUD map's players (in place)", kInput,
        playersOptions, playersCommand, "pud"},
};

} // namespace

std::span<const Command> pudCommands()
{
    return kCommands;
}

} // namespace quarvane::cli
