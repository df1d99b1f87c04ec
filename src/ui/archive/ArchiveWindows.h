// The archive's own entry actions: extract, import, delete, the hex dump,
// and playing WAV and Smacker entries. The import dialog is made here once
// and kept for the whole run.
#pragma once

#include <functional>

class QString;

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerArchiveWindows(CommandTable& table, Workspace& workspace);

// Plays the WAV file at path, or says why it cannot.
void playWaveFile(Workspace& ws, const QString& path);
// Hands the Smacker film at path to the player set in Utility paths, or
// says why it did not start; with no player set, the program's own Smacker
// window plays it, titled title.
void playSmackerFile(Workspace& ws, const QString& path, const QString& title);

// The program's own Smacker window, set by the video windows when they
// register: opens the film at path (read whole at once, so the working file
// may be written again later), titled title.
using SmackerWindow = std::function<void(Workspace& ws, const QString& path, const QString& title)>;
void setSmackerWindow(SmackerWindow window);

// What the user sees when a sound or a Smacker animation cannot be played.
constexpr const char* kSoundNotPlayed = "The sound could not be played.";
constexpr const char* kSoundNotPlayedDetail =
    "Its data is not a WAVE sound this computer can play, or no sound device is available.";

} // namespace quarvane::ui
