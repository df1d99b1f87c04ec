// The main window's entry actions: which fit the selected entry (the
// enabling table), which one a double-click (or Enter, or Space) starts, and
// the table of what each one runs, into which the windows of every
// subsystem register. The tools of the Tools menu register the same way.
#pragma once

#include "archive/EntryType.h"

#include <array>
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

enum class EntryAction {
    Extract,
    Import,
    Delete,
    ShowDump,
    ShowImage,      // also the "view as image" button
    ShowPalette,
    PlayWav,
    PlayMidi,
    ShowTexts,
    PlayAnim,
    ShowPud,
    ShowGfx,
    ShowTerrain,
};

constexpr std::array<EntryAction, 13> kEntryActions = {
    EntryAction::Extract, EntryAction::Import, EntryAction::Delete, EntryAction::ShowDump,
    EntryAction::ShowImage, EntryAction::ShowPalette, EntryAction::PlayWav, EntryAction::PlayMidi,
    EntryAction::ShowTexts, EntryAction::PlayAnim, EntryAction::ShowPud, EntryAction::ShowGfx,
    EntryAction::ShowTerrain,
};

struct ActionContext {
    bool selected = false;        // an entry is selected
    EntryType kind = EntryType::Unknown;
    bool allViewers = false;      // debug mode with "Enable all viewers" checked
    bool smackPlaySet = false;    // a Smacker player program is configured
};

// Whether the action fits the selected entry.
bool actionAllowed(EntryAction action, const ActionContext& context);

// The action a double-click starts for an entry of kind; the hex dump for
// kinds without a viewer of their own.
EntryAction defaultAction(EntryType kind);

// What an entry action runs for the selected entry.
using EntryHandler = std::function<void(const TWarEntry& entry)>;

// The tools of the Tools menu, in the menu's order.
enum class Tool {
    ImageConverter,
    GraphicsConverter,
    MusicConverter,
    SpeedEditor,
    ExternalPud,
    CampaignBuilder,
    AiEditor,
};
constexpr std::array<Tool, 7> kTools = {Tool::ImageConverter, Tool::GraphicsConverter, Tool::MusicConverter,
    Tool::SpeedEditor, Tool::ExternalPud, Tool::CampaignBuilder, Tool::AiEditor};
// The menu caption of a tool ("&Graphics Converter" …).
const char* toolCaption(Tool tool);

// What a tool runs.
using ToolHandler = std::function<void()>;

// A conversion that extracting an entry of some kind offers beside saving
// it as it is (XMI music to a MIDI file …): the extract options list it,
// and once chosen the save dialog offers its filter and proposes its
// extension. Without an extract chooser, the save dialog lists the first
// conversion's filter first, and a chosen name ending in its extension is
// converted.
struct ExtractConversion {
    const char* label = "";        // what it makes: "MID (Windows Midi format)"
    const char* filterPart = "";   // the save dialog's filter for it, ending in "|"
    const char* extension = "";    // ".mid"
    // Writes the entry, converted, to path (replaced only when complete).
    // Throws Error.
    std::function<void(const TWarEntry& entry, const std::string& path)> convert;
};

// How the extract options chose to extract an entry: with a conversion, or
// (conversion null) as it is, decoded or as stored.
struct ExtractChoice {
    const ExtractConversion* conversion = nullptr;
    bool decode = false;
};
// Asks how to extract an entry whose kind has conversions (the extract
// options dialog); nullopt when the user cancelled.
using ExtractChooser = std::function<std::optional<ExtractChoice>(
    const TWarEntry& entry, const std::vector<const ExtractConversion*>& conversions)>;

// The entry actions and tools that have windows in this program. The kinds
// an action serves are the enabling table's (actionAllowed); an action or
// tool nobody registered stays disabled, and a double-click on an entry
// whose viewer is not registered shows its hex dump.
class ActionTable {
public:
    // Registers what action runs. Each action has one handler; registering
    // a second is a programming error (std::logic_error).
    void add(EntryAction action, EntryHandler handler);
    void add(Tool tool, ToolHandler handler);
    // Registers a conversion extracting an entry of kind offers; a kind's
    // conversions are offered in the order they were registered.
    void add(EntryType kind, ExtractConversion conversion);
    // The conversions for kind, in order; empty when it has none.
    std::vector<const ExtractConversion*> conversions(EntryType kind) const;
    // The first conversion for kind; null when it has none.
    const ExtractConversion* conversion(EntryType kind) const;
    // Registers the extract options question (one; a second is a
    // programming error).
    void setExtractChooser(ExtractChooser chooser);
    const ExtractChooser& extractChooser() const { return mChooser; }

    bool has(EntryAction action) const { return mEntries.count(action) != 0; }
    bool has(Tool tool) const { return mTools.count(tool) != 0; }
    // Runs a registered action; does nothing for one that is not.
    void run(EntryAction action, const TWarEntry& entry) const;
    void run(Tool tool) const;

    // The PUD player settings dialog, which the AI editor opens modally
    // over its own window (it is no tool of the menu). Registering a
    // second is a programming error.
    void setPudPlayersDialog(std::function<void(QWidget* parent)> open);
    bool hasPudPlayersDialog() const { return static_cast<bool>(mPudPlayers); }
    // Opens it; does nothing when nobody registered it.
    void openPudPlayersDialog(QWidget* parent) const;

private:
    std::map<EntryAction, EntryHandler> mEntries;
    std::map<Tool, ToolHandler> mTools;
    // A deque keeps the conversions where they are while more are added.
    std::map<EntryType, std::deque<ExtractConversion>> mConversions;
    ExtractChooser mChooser;
    std::function<void(QWidget*)> mPudPlayers;
};

} // namespace quarvane::ui
