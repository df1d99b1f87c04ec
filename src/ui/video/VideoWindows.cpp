/*
 * Opens films in the program's own Smacker window and adds the Tools menu command for it.
 * openVideoWindow reads the whole file, builds a VideoReader on its bytes and shows a TVideoForm
 * owned by the workspace window. registerVideoWindows passes that function to setSmackerWindow and
 * adds a command that asks for a file through the workspace's file dialogs.
 */
#include "ui/video/VideoWindows.h"

#include "base/ReadFile.h"
#include "ui/archive/ArchiveWindows.h"
#include "ui/common/Commands.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/Text.h"
#include "ui/common/Workspace.h"
#include "ui/video/VideoWindow.h"
#include "video/VideoReader.h"

#include <QFileInfo>

namespace quarvane::ui {

namespace {
// A film larger than this is no game cinematic; reading it whole would only
// fill the memory.
constexpr std::uint64_t kMaxFilmBytes = 1ULL << 30;
} // namespace

void openVideoWindow(Workspace& ws, const QString& path, const QString& title)
{
    try {
        // Reading stops at the 1 GiB limit instead of loading a file of any size into memory.
        auto bytes = readFileOrFail(path.toStdString(), kMaxFilmBytes);
        auto reader = video::VideoReader::openBytes(std::move(bytes), QFileInfo(path).fileName().toStdString());
        auto* form = new TVideoForm(ws.services(), std::move(reader), title, ws.window());   // freed when closed
        form->show();
        // Raising and activating after show brings the window to the front even when another
        // window has focus.
        form->raise();
        form->activateWindow();
    } catch (const std::exception& e) {
        // Any failure while reading, opening the film or building the window ends here, as one
        // error box and no window.
        ws.showError(e);
    }
}

void registerVideoWindows(CommandTable& table, Workspace& workspace)
{
    setSmackerWindow(&openVideoWindow);
    // The command's lambda keeps this pointer, so the workspace must outlive the command table.
    Workspace* ws = &workspace;
    table.add({.id = kPlaySmackerFileCommand, .text = "Play &Smacker file...", .menu = CommandMenu::Tools,
        .order = 8, .run = [ws](QWidget*) {
            FileRequest request;
            request.title = QStringLiteral("Play Smacker file");
            request.filter = QString::fromLatin1(kSmackerFileFilter);
            const auto path = FileDialogs(ws->services(), &ws->settings().folders)
                                  .open(ws->window(), filekind::kVideo, request);
            // A cancelled dialog gives no path, and then nothing is played.
            if (path)
                playSmackerFile(*ws, *path, QFileInfo(*path).fileName());
        }});
}

} // namespace quarvane::ui
