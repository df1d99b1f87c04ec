#include "ui/music/MusicWindows.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Status.h"
#include "music/XmiToMidi.h"
#include "ui/common/EntryActions.h"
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

void registerMusicWindows(ActionTable& table, Workspace& workspace)
{
    auto player = std::make_shared<MidiPlayerControl>(workspace);
    table.add(EntryAction::PlayMidi, [player](const TWarEntry& e) { player->playEntry(e); });

    Workspace* ws = &workspace;
    table.add(Tool::MusicConverter, [ws] {
        // A fresh window each time; it is freed when closed.
        TMusicConvertForm form(ws->services(), ws->window(), &ws->settings().folders);
        ws->services().exec(form);
    });

    ExtractConversion midi;
    midi.label = kMidiExtractLabel;
    midi.filterPart = kMidiExtractFilter;
    midi.extension = kMidiExtractExtension;
    midi.convert = [ws](const TWarEntry& entry, const std::string& path) { extractAsMidi(*ws, entry, path); };
    table.add(EntryType::Xmi, std::move(midi));
}

} // namespace quarvane::ui
