// The program's commands, each described where it lives: the windows of
// every subsystem register theirs (an entry viewer, a tool, a player
// button) into one table with an id, a caption, an icon, a tip, a shortcut,
// the entry kinds it serves, its rank for the double-click, its place in a
// menu and on the toolbar, and what it runs. The main window builds its
// menus and toolbar from the table and enables what fits the selected
// entry; a window that needs another's command runs it by id. Tests find
// the actions by id.
//
// The extract conversions live here too: what extracting an entry of a kind
// offers beside saving it as it is.
#pragma once

#include "archive/EntryType.h"
#include "ui/common/Icons.h"

#include <QKeySequence>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quarvane {
struct TWarEntry;
}

namespace quarvane::ui {

// The menus a command can sit in. The main window's own File, Options and
// Help menus hold its own commands only.
enum class CommandMenu {
    None,    // on no menu (the toolbar only, or run by id)
    Edit,    // Edit: what changes the archive, then finding
    Show,    // Edit > Show entry: the viewers
    Tools,   // Tools
    Debug,   // Debug > Special, visible in debug mode
};

// Toolbar slots at or above this go to the right end, after a gap.
constexpr int kToolbarRightSlots = 100;

// What the enabling of an entry command looks at.
struct CommandState {
    bool selected = false;      // an entry is selected
    EntryType kind = EntryType::Unknown;
    bool allViewers = false;    // debug mode with "Enable all viewers" checked
    int number = -1;            // the selected entry's number
};

// Which selected entries a command serves or opens.
using EntryTest = std::function<bool(const CommandState&)>;

struct Command {
    std::string id{};           // "show-gfx", "tool-ai-editor", "midi-play"
    std::string text{};          // the menu caption, with its & mark
    std::optional<IconId> icon{};
    std::string tip{};           // tooltip (and status tip)
    QKeySequence shortcut{};
    CommandMenu menu = CommandMenu::None;
    // Place in its menu, smallest first; a separator goes where the
    // hundreds change (110 follows 30 after a separator).
    int order = 0;
    // Place on the toolbar, smallest first; -1: not on the toolbar.
    int toolbarSlot = -1;
    bool checkable = false;

    // Entry commands (runEntry set) work on the selected entry. serves:
    // the kinds it is enabled for (empty: every kind); in the all-viewers
    // mode it is enabled for every kind. opens: the kinds a double-click
    // (or Enter) starts it for; of the enabled commands that open a kind
    // the one of highest rank runs.
    EntryTest serves{};
    EntryTest opens{};
    int rank = 0;
    // A further condition (a Smacker player is set); empty: none.
    std::function<bool()> available{};
    std::function<void(const TWarEntry& entry)> runEntry{};

    // Commands without an entry (tools, player buttons, commands that
    // other windows run): parent is the window it was started from.
    std::function<void(QWidget* parent)> run{};
};

// Whether command is enabled in state.
bool commandEnabled(const Command& command, const CommandState& state);

// Commands one subsystem's windows run and another's register.
// The PUD player settings, which the AI editor opens over its own window.
constexpr const char* kPudPlayersCommand = "pud-players";

// The entries of the kinds listed.
EntryTest kinds(std::vector<EntryType> list);
// Every entry but those of the kinds listed.
EntryTest allKindsBut(std::vector<EntryType> list);
// The entry of one number (the AI programs are #277 whatever kind the
// knowledge base gives them).
EntryTest entryNumber(int number);
// Every entry.
EntryTest anyEntry();
// The entries both tests accept.
EntryTest both(EntryTest a, EntryTest b);

// A conversion that extracting an entry of some kind offers beside saving
// it as it is (XMI music to a MIDI file …): the extract options list it,
// and once chosen the save dialog offers its filter and proposes its
// extension.
struct ExtractConversion {
    const char* label = "";        // what it makes: "MID (Windows Midi format)"
    const char* filterPart = "";   // the save dialog's filter for it, ending in "|"
    const char* extension = "";    // ".mid"
    // Writes the entry, converted, to path (replaced only when complete).
    // Throws Error.
    std::function<void(const TWarEntry& entry, const std::string& path)> convert;
};

class CommandTable {
public:
    // Registers a command. Ids are unique; a second command with an id
    // already taken, or one with both or neither of run and runEntry, is a
    // programming error (std::logic_error).
    void add(Command command);
    // The command with id; null when nobody registered it.
    const Command* find(const std::string& id) const;
    bool has(const std::string& id) const { return find(id) != nullptr; }
    // Every command, in the order registered.
    const std::deque<Command>& commands() const { return mCommands; }
    // Runs a command without an entry; does nothing for an unknown id.
    void run(const std::string& id, QWidget* parent) const;
    // The entry command a double-click starts for an entry of kind in
    // state; null when none is enabled.
    const Command* opener(const CommandState& state) const;

    // Registers a conversion extracting an entry of kind offers; a kind's
    // conversions are offered in the order they were registered.
    void add(EntryType kind, ExtractConversion conversion);
    // The conversions for kind, in order; empty when it has none.
    std::vector<const ExtractConversion*> conversions(EntryType kind) const;

private:
    // Deques keep what they hold where it is while more is added.
    std::deque<Command> mCommands;
    std::map<EntryType, std::deque<ExtractConversion>> mConversions;
};

} // namespace quarvane::ui
