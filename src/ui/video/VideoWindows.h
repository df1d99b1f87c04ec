// The video windows: the program's own Smacker player, opened by "Play
// Smacker animation" (when no outside player is set in Utility paths), by
// the MPQ browser's Play, and by "Play Smacker file..." in the Tools menu.
#pragma once

class QString;

namespace quarvane::ui {

class CommandTable;
class Workspace;

constexpr const char* kPlaySmackerFileCommand = "tool-play-smacker";
constexpr const char* kSmackerFileFilter = "Smacker animations (*.smk)|*.smk|All files (*.*)|*.*";

void registerVideoWindows(CommandTable& table, Workspace& workspace);

// Reads the film at path whole and opens the Smacker window on it, titled
// title; an unreadable film is said in an error box (FFmpeg's reason).
void openVideoWindow(Workspace& ws, const QString& path, const QString& title);

} // namespace quarvane::ui
