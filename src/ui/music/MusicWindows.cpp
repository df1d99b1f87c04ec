/*
 * Registers five commands: one that plays the selected XMI entry, three toolbar player buttons,
 * and a Tools menu entry that opens the music converter. The four player commands share one
 * MidiPlayerControl through a shared pointer copied into each lambda, so the player lives as long
 * as the command table keeps any of them.
 */
#include "ui/music/MusicWindows.h"

#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"
#include "ui/music/MidiPlayerControl.h"
#include "ui/music/MusicConvert.h"

#include <memory>

namespace quarvane::ui {

void registerMusicWindows(CommandTable& table, Workspace& workspace)
{
    auto player = std::make_shared<MidiPlayerControl>(workspace);
    table.add({.id = "play-midi", .text = "Play &Midi file", .icon = IconId::PlayMidi, .tip = "Play Midi File",
        .menu = CommandMenu::Show, .order = 5, .toolbarSlot = 9, .serves = kinds({EntryType::Xmi}),
        .opens = kinds({EntryType::Xmi}), .rank = 1,
        .runEntry = [player](const TWarEntry& e) { player->playEntry(e); }});
    // The player's buttons at the right end of the toolbar.
    table.add({.id = kMidiPlayCommand, .text = "Play", .icon = IconId::Play, .tip = "Play",
        .toolbarSlot = kToolbarRightSlots, .available = [player] { return player->canPlay(); },
        .run = [player](QWidget*) { player->play(); }});
    // Checkable, so the player can keep the button pressed while paused. Pause and stop are
    // offered only while playing or paused; play is offered only once a player exists and is
    // stopped.
    table.add({.id = kMidiPauseCommand, .text = "Pause", .icon = IconId::Pause, .tip = "Pause",
        .toolbarSlot = kToolbarRightSlots + 1, .checkable = true, .available = [player] { return player->running(); },
        .run = [player](QWidget*) { player->pause(); }});
    table.add({.id = kMidiStopCommand, .text = "Stop", .icon = IconId::Stop, .tip = "Stop",
        .toolbarSlot = kToolbarRightSlots + 2, .available = [player] { return player->running(); },
        .run = [player](QWidget*) { player->stop(); }});

    // The lambda captures a pointer to the workspace, which must outlive every use of this
    // command.
    Workspace* ws = &workspace;
    table.add({.id = "tool-music-converter", .text = "&Music Converter", .menu = CommandMenu::Tools, .order = 3,
        .run = [ws](QWidget*) {
            // A fresh window each time; it is freed when closed.
            TMusicConvertForm form(ws->services(), ws->window(), &ws->settings().folders);
            ws->services().exec(form);
        }});
}

} // namespace quarvane::ui
