// The music windows: "Play Midi file" and the toolbar's MIDI player, and
// the "Music Converter" tool.
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerMusicWindows(CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
