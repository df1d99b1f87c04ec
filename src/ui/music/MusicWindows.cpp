#include "ui/music/MusicWindows.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Status.h"
#include "music/XmiToMidi.h"
#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"
#include "ui/music/MidiPlayerControl.h"
#include "ui/music/MusicConvert.h"

#include <memory>

namespace quarvane::ui {

namespace {

// The entry's content converted straight into a MIDI file; nothing plays.
void extractAsMidi(Workspace& ws, const TWarEntry& entry, const std::string& path)
{
    const StatusScope converting(ws.status(), kConvertingMidi);
    std::vector<std::uint8_t> xmi;
    {
        File archive = openFileOrFail(ws.archive().path(), FileMode::Read, kOpenInputPrefix);
        xmi = readEntry(archive, entry, entry.isCompressed(), ws.status());
    }
    std::vector<std::uint8_t> midi;
    try {
        midi = music::convertXmiEntryToMidi(xmi);
    } catch (const Error& e) {
        throw Error(std::string(music::kXmiConvertFailed) + e.what());
    }
    writeWholeFile(path, midi);
}

} // namespace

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
    table.add({.id = kMidiPauseCommand, .text = "Pause", .icon = IconId::Pause, .tip = "Pause",
        .toolbarSlot = kToolbarRightSlots + 1, .checkable = true, .available = [player] { return player->running(); },
        .run = [player](QWidget*) { player->pause(); }});
    table.add({.id = kMidiStopCommand, .text = "Stop", .icon = IconId::Stop, .tip = "Stop",
        .toolbarSlot = kToolbarRightSlots + 2, .available = [player] { return player->running(); },
        .run = [player](QWidget*) { player->stop(); }});

    Workspace* ws = &workspace;
    table.add({.id = "tool-music-converter", .text = "&Music Converter", .menu = CommandMenu::Tools, .order = 3,
        .run = [ws](QWidget*) {
            // A fresh window each time; it is freed when closed.
            TMusicConvertForm form(ws->services(), ws->window(), &ws->settings().folders);
            ws->services().exec(form);
        }});

    ExtractConversion midi;
    midi.label = kMidiExtractLabel;
    midi.filterPart = kMidiExtractFilter;
    midi.extension = kMidiExtractExtension;
    midi.convert = [ws](const TWarEntry& entry, const std::string& path) { extractAsMidi(*ws, entry, path); };
    table.add(EntryType::Xmi, std::move(midi));
}

} // namespace quarvane::ui
