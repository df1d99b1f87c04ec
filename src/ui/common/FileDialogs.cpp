/*
 * Decides where file dialogs start and records where they ended. startFolder tries the folder
 * remembered for the kind, then the one last used by any kind, then the home folder. prepare turns
 * the request's preset into a path under that folder. ask runs the open or save dialog through the
 * services; when a file is chosen, it stores that file's folder under the kind and under the
 * last-folder key.
 */
#include "ui/common/FileDialogs.h"

#include "archive/Settings.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace quarvane::ui {

namespace {

// The folder remembered under key, when it still exists.
std::optional<QString> existingFolder(const FolderMemory& folders, const char* key)
{
    // A missing key, an empty value, or a path that is no longer a folder all give nullopt, so
    // startFolder falls through to its next choice.
    const auto it = folders.find(key);
    if (it == folders.end() || it->second.empty())
        return std::nullopt;
    const QString folder = QString::fromStdString(it->second);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

} // namespace

FileDialogs::FileDialogs(UiServices& services, FolderMemory* folders)
    : mServices(services), mFolders(folders ? folders : &mOwn)
{
}

QString FileDialogs::startFolder(const char* kind) const
{
    if (auto folder = existingFolder(*mFolders, kind))
        return *folder;
    if (auto folder = existingFolder(*mFolders, settingkey::kLastFolder))
        return *folder;
    return QDir::homePath();
}

void FileDialogs::prepare(const char* kind, FileRequest& request) const
{
    // An empty preset becomes the start folder with a trailing slash, so the dialog opens inside
    // it with no file name. A relative name such as "x.bin" becomes startFolder/x.bin. An absolute
    // path is left as it is.
    if (request.preset.isEmpty())
        request.preset = startFolder(kind) + QLatin1Char('/');
    else if (QFileInfo(request.preset).isRelative())
        request.preset = QDir(startFolder(kind)).filePath(request.preset);
}

void FileDialogs::remember(const char* kind, const QString& path)
{
    // The same folder is stored under both keys, so a dialog of another kind that has no folder of
    // its own also starts here next time.
    const std::string folder = QFileInfo(path).absolutePath().toStdString();
    (*mFolders)[kind] = folder;
    (*mFolders)[settingkey::kLastFolder] = folder;
}

std::optional<QString> FileDialogs::ask(QWidget* parent, const char* kind, FileRequest request, bool save)
{
    prepare(kind, request);
    auto path = save ? mServices.saveFileName(parent, request) : mServices.openFileName(parent, request);
    if (path)
        remember(kind, *path);
    return path;
}

std::optional<QString> FileDialogs::open(QWidget* parent, const char* kind, FileRequest request)
{
    return ask(parent, kind, std::move(request), false);
}

std::optional<QString> FileDialogs::save(QWidget* parent, const char* kind, FileRequest request)
{
    return ask(parent, kind, std::move(request), true);
}

} // namespace quarvane::ui
