// The sub-commands of the command-line tool: what each one takes, and its
// action over the core calls.
#pragma once

#include "archive/WarArchive.h"
#include "cli/AiCommands.h"
#include "cli/ArchiveArgument.h"
#include "cli/Output.h"
#include "cli/PudCommands.h"
#include "cli/TextCommands.h"
#include "cli/TilesetCommands.h"
#include "cli/UnitScriptCommands.h"

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace quarvane::cli {

// Everything a command line can hold. Each sub-command binds the fields it
// uses; only one sub-command runs, so they can share one object.
struct Args {
    std::string archive;
    std::string entry;      // the entry number as typed: decimal or "$"-hex
    std::string input;      // FILE or IN
    std::string output;     // -o or OUT
    std::string knowledgeBase;
    std::string section;
    std::string hexToggles;
    std::string size;
    bool all = false;
    bool compress = false;
    bool detailed = false;
    bool json = false;
    bool raw = false;
    std::string sequence;   // xmi2mid, play: the XMI sequence, 1 = the first
    std::string ticks;      // mid2xmi: XMI ticks per second
    std::string render;     // play: the WAV file to render into
    std::string soundFont;  // play: the soundfont file
    UnitScriptArgs unitScript;
    // Pictures and palettes (ImagesCommands.cpp); the sprite commands share
    // palette and yes.
    std::string convertAs;  // extract --as bmp|png|jasc|riff
    std::string palette;    // --palette: an entry number or a raw palette file
    std::string hotspot;    // image from-bmp --cursor X,Y
    bool cursor = false;    // image to-bmp --cursor
    bool convert = false;   // extract --all --convert
    bool yes = false;       // --yes: go on with a picture of unusual dimensions
    bool quiet = false;     // unpack, pack: no progress on stderr
    std::string kitBase;    // pack --base: the source archive
    std::string mpqName;    // mpq extract: the file inside the MPQ archive
    std::string fps;        // smacker encode --fps: frames a second
    bool palettePerFrame = false;   // smacker encode --palette-per-frame
    bool packSound = false;         // smacker encode --pack-sound
    AiArgs ai;
    TextArgs text;
    TilesetArgs tileset;
    PudArgs pud;
    // The options of every command that name what it writes.
    std::vector<OutputOption> outputs;
};

// The common arguments a command takes. They are added to the command line
// and checked before the action runs, in this order on the command line.
enum Need : unsigned {
    kArchive = 1u << 0,          // ARCHIVE, opened and analysed before the action
    kEntry = 1u << 1,            // N, an existing entry of the archive
    kEntryOrEnd = 1u << 2,       // N, an existing entry or the count (appends)
    kEntryOrAll = 1u << 3,       // N, or --all for every entry
    kInput = 1u << 4,            // FILE (IN when the output is positional too)
    kOutputPositional = 1u << 5, // OUT
    kOutputOption = 1u << 6,     // -o FILE
    kCompressFlag = 1u << 7,     // --compress
    kWritesArchive = 1u << 8,    // writes into ARCHIVE in place (refused for an archive inside an MPQ)
};

// What an action works with: the arguments, the opened archive and the
// entry number, both checked.
struct Session {
    const Args& args;
    std::ostream& out;
    std::ostream& err;
    WarArchive archive;
    int entry = -1;   // -1 when the command takes none, or for --all
    // The archive as named: the file that archive reads, or its working copy
    // when it lies inside an MPQ archive. Empty for a command without one.
    std::optional<ArchiveArgument> source;

    const TWarEntry& selected() const { return archive.entries().at(static_cast<std::size_t>(entry)); }
    // The archive's name for messages, as typed.
    const std::string& archiveName() const { return source ? source->name() : archive.path(); }
};

struct Command {
    const char* name;
    const char* description;
    unsigned needs;                                 // Need bits
    void (*addOptions)(CLI::App& app, Args& args);  // options of its own; may be null
    int (*action)(Session& session);                // returns the exit status; throws Error
    // The group a command belongs to ("palette" for `palette jasc`), or
    // null for a command of its own. A group's description is the one of
    // its first command's entry in commandGroups().
    const char* group = nullptr;
};

// A group of commands under one word (`palette jasc`, `palette riff` …).
struct CommandGroup {
    const char* name;
    const char* description;
};

// The archive's own sub-commands, in the order --help lists them.
std::span<const Command> commands();

// The graphics converter's commands (`gfx to-bmp`, `gfx from-bmp`).
std::span<const Command> gfxCommands();

// Every table of sub-commands: the archive's first, then one per subsystem
// (each subsystem keeps its commands in a file of its own, <Sub>Commands.cpp).
std::vector<std::span<const Command>> commandTables();

// The mod kit's commands (KitCommands.cpp).
std::span<const Command> kitCommands();

// The music commands (MusicCommands.cpp).
std::span<const Command> musicCommands();

// The campaign commands (CampaignCommands.cpp).
std::span<const Command> campaignCommands();

// The MPQ archive commands (MpqCommands.cpp).
std::span<const Command> mpqCommands();

// The Smacker film commands (SmackerCommands.cpp).
std::span<const Command> smackerCommands();

// The groups that the subsystems' commands name, with their descriptions.
std::span<const CommandGroup> commandGroups();

// The word that stands for the knowledge base shipped with the program in
// --knw (a file of that name is still reachable as "./default").
constexpr const char* kShippedKnowledgeBaseWord = "default";

// The knowledge base a --knw option names: the shipped one (found beside
// the executable, else in the installed data folder) for
// kShippedKnowledgeBaseWord, else the path as given.
std::string knowledgeBasePath(const std::string& given);

// Parses a number in decimal or "$"-hex and checks it lies in min..max.
// Throws Error naming what the number is ("entry number", …) and the range.
std::int64_t parseNumber(const std::string& text, const char* what, std::int64_t min, std::int64_t max);

// The command line cannot ask the questions the windows ask (a picture of
// unusual dimensions, an information file of an older kind): --yes answers
// them Yes. Without it the question and kYesHint go to err and the answer
// is No, which stops the command.
inline constexpr const char* kYesHint = "Give --yes to convert it anyway.";
bool answerWithYes(std::ostream& err, bool yes, const std::string& question);

} // namespace quarvane::cli
