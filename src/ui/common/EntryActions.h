// Which actions of the main window fit the selected entry, and which one a
// double-click (or Enter, or Space) starts. Plain rules, without Qt, so the
// table can be read and tested on its own.
#pragma once

#include "archive/EntryType.h"

#include <array>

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

} // namespace quarvane::ui
