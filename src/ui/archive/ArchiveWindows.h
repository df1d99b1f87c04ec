// The archive's own entry actions: extract, import, delete, the hex dump,
// and playing WAV and Smacker entries. The import dialog is made here once
// and kept for the whole run.
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerArchiveWindows(CommandTable& table, Workspace& workspace);

// What the user sees when a sound or a Smacker animation cannot be played.
constexpr const char* kSoundNotPlayed = "The sound could not be played.";
constexpr const char* kSoundNotPlayedDetail =
    "Its data is not a WAVE sound this computer can play, or no sound device is available.";

} // namespace quarvane::ui
