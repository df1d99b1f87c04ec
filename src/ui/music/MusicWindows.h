// The music windows: "Play Midi file" and the toolbar's MIDI player, the
// "Music Converter" tool, and the MIDI file that extracting an XMI entry
// offers.
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerMusicWindows(CommandTable& table, Workspace& workspace);

// What extracting an XMI entry offers beside saving it as it is.
constexpr const char* kMidiExtractLabel = "MID (Windows Midi format)";
constexpr const char* kMidiExtractFilter = "Window Midi files (*.mid)|*.mid|";
constexpr const char* kMidiExtractExtension = ".mid";

} // namespace quarvane::ui
