// The archive's own entry actions: extract, import, delete, the hex dump,
// and playing WAV and Smacker entries. The import dialog is made here once
// and kept for the whole run.
#pragma once

class QString;

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerArchiveWindows(CommandTable& table, Workspace& workspace);

// Plays the WAV file at path, or says why it cannot.
void playWaveFile(Workspace& ws, const QString& path);
// Hands the Smacker film at path to the player set in Utility paths (none
// set: nothing happens), or says why it did not start.
void playSmackerFile(Workspace& ws, const QString& path);

// What the user sees when a sound or a Smacker animation cannot be played.
constexpr const char* kSoundNotPlayed = "The sound could not be played.";
constexpr const char* kSoundNotPlayedDetail =
    "Its data is not a WAVE sound this computer can play, or no sound device is available.";

} // namespace quarvane::ui
