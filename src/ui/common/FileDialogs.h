// The file dialogs of the windows that open and save files of several
// kinds: a dialog starts in the folder last used for its kind of file, else
// in the folder last used by any of them, else in the home folder. The
// folders are kept in the program's settings, so they outlast a restart.
#pragma once

#include "ui/common/Services.h"

#include <map>
#include <optional>
#include <string>

class QWidget;

namespace quarvane::ui {

// The kinds of file whose folder is remembered, as the settings name them.
namespace filekind {
constexpr const char* kGraphics = "Graphics";       // graphics files of the game's formats
constexpr const char* kPalette = "Palette";         // palette files
constexpr const char* kSheet = "Sheet";             // sheets a paint program edits (BMP, PNG)
constexpr const char* kConversionInfo = "ConversionInfo";
constexpr const char* kMask = "Mask";               // transparency masks of sheets
constexpr const char* kPicture = "Picture";         // the pixel editor's bitmaps
constexpr const char* kMidi = "Midi";
constexpr const char* kXmi = "Xmi";
constexpr const char* kMpq = "MPQ";                 // MPQ archives and the files taken out of them
constexpr const char* kVideo = "Video";             // Smacker films and the videos made from them
} // namespace filekind

// The remembered folders: kind → folder (settingkey::kLastFolder: any kind).
using FolderMemory = std::map<std::string, std::string>;

class FileDialogs {
public:
    // folders: where the folders are remembered, normally the settings'
    // list (it must outlive this object); null: a list of this object's own,
    // forgotten when it goes.
    FileDialogs(UiServices& services, FolderMemory* folders);
    FileDialogs(const FileDialogs&) = delete;
    FileDialogs& operator=(const FileDialogs&) = delete;

    // The open and save dialogs for a file of kind. request.preset is empty,
    // a file name (then the dialog starts with it in the start folder) or a
    // whole path (used as it is). A chosen file's folder becomes kind's and
    // the last one used. nullopt when the user cancelled.
    std::optional<QString> open(QWidget* parent, const char* kind, FileRequest request);
    std::optional<QString> save(QWidget* parent, const char* kind, FileRequest request);

    // Where a dialog for kind starts now (a folder that exists).
    QString startFolder(const char* kind) const;

private:
    std::optional<QString> ask(QWidget* parent, const char* kind, FileRequest request, bool save);
    void prepare(const char* kind, FileRequest& request) const;
    void remember(const char* kind, const QString& path);

    UiServices& mServices;
    FolderMemory mOwn;
    FolderMemory* mFolders;
};

} // namespace quarvane::ui
