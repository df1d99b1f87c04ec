// The File menu's mod kit: "Unpack to folder…" writes the open archive into
// a folder of ordinary files with its manifest, "Pack folder…" makes an
// archive of such a folder again and opens it. Both run with the progress
// window (its Cancel or closing it stops them, and nothing is left
// written); a bad file stops a pack with the core's message naming it.
#pragma once

#include <QString>

#include <functional>

namespace quarvane::ui {

class CommandTable;
class Workspace;

constexpr const char* kUnpackCommand = "unpack";
constexpr const char* kPackCommand = "pack";

constexpr const char* kUnpackFolderTitle = "Unpack archive into folder";
constexpr const char* kPackFolderTitle = "Select the folder to pack";
constexpr const char* kPackSaveTitle = "Save packed archive as";
// The settings' name for the folder the mod kit's dialogs used last.
constexpr const char* kModKitFolderKind = "ModKit";

// Registers "unpack" and "pack" (on no menu of the table: the main window
// puts them on its File menu). open opens a packed archive in the main
// window.
void registerModKitCommands(CommandTable& table, Workspace& workspace, std::function<void(const QString&)> open);

// What unpacking says when it is done: how many files, and where.
QString unpackedText(int files, const QString& folder);
// What packing says when it has notes: how many entries, and where.
QString packedText(int entries, const QString& archive);
// Said when the chosen folder holds no manifest.
QString noManifestText(const QString& folder);

} // namespace quarvane::ui
