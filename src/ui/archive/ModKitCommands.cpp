/*
 * Adds the "Unpack to folder" and "Pack folder" commands. Both commands share one ModKitCommands
 * object, which holds the workspace and a callback that opens an archive. Unpack writes the open
 * archive's entries into a chosen folder through kit::unpackArchive, passing along the naming
 * knowledge base and section. Pack turns a folder that holds the kit manifest into an archive
 * through kit::packFolder, records its section for the new file, and opens it through the
 * callback. Both remember the chosen folder in the settings as the start for the next folder
 * dialog.
 */
#include "ui/archive/ModKitCommands.h"

#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "kit/ModKit.h"
#include "ui/common/Commands.h"
#include "ui/common/Text.h"
#include "ui/common/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace quarvane::ui {

namespace {

// One note per line; no notes gives an empty string.
QString joinedNotes(const std::vector<std::string>& notes)
{
    QStringList lines;
    for (const std::string& note : notes)
        lines << qs(note);
    return lines.join(QLatin1Char('\n'));
}

class ModKitCommands {
public:
    ModKitCommands(Workspace& workspace, std::function<void(const QString&)> open)
        : ws(workspace), mOpen(std::move(open))
    {
    }

    void unpack()
    {
        // Without an open archive there is nothing to unpack.
        if (!ws.archive().isOpen())
            return;
        const QString archivePath = qs(ws.archive().path());
        // An archive read from an MPQ archive lies in a working folder: start at home.
        const QString beside = ws.session().readOnly() ? QDir::homePath() : QFileInfo(archivePath).absolutePath();
        const auto folder = ws.services().folderName(
            ws.window(), QString::fromLatin1(kUnpackFolderTitle), startFolder(beside));
        // A cancelled folder dialog does nothing, and the folder is not remembered.
        if (!folder)
            return;
        // The folder is remembered before unpacking, so it is kept even when unpacking fails.
        remember(*folder);

        // The entries are typed and named as the window shows them: by the
        // knowledge base and section that named them, if one did.
        kit::UnpackOptions options;
        if (ws.session().readOnly())
            options.sourceName = ws.session().displayName();   // pack finds it in the MPQ again
        // A knowledge base is passed only when the session names its entries from a section.
        if (!ws.session().namingSection().empty()) {
            options.knowledgeBase = ws.settings().knwFile;
            options.section = ws.session().namingSection();
        }
        kit::UnpackReport report;
        try {
            report = kit::unpackArchive(archivePath.toStdString(), folder->toStdString(), options, ws.status());
        } catch (const Cancelled&) {
            return;
        } catch (const std::exception& e) {
            ws.showError(e);
            return;
        }
        // The same summary goes to the message box, with the notes as details, and to the status
        // confirmation.
        ws.services().message(
            ws.window(), MessageKind::Information, unpackedText(report.files, *folder), joinedNotes(report.notes));
        ws.confirm(unpackedText(report.files, *folder));
    }

    void pack()
    {
        const auto folder = ws.services().folderName(
            ws.window(), QString::fromLatin1(kPackFolderTitle), startFolder(QDir::homePath()));
        if (!folder)
            return;
        remember(*folder);
        // The manifest is checked before the save dialog, so no archive name is asked for an
        // unusable folder.
        if (!QFileInfo(QDir(*folder).filePath(QString::fromLatin1(kit::kManifestName))).isFile()) {
            ws.services().message(ws.window(), MessageKind::Error, noManifestText(*folder));
            return;
        }

        // The archive is proposed beside the folder, named after it.
        const QDir dir(*folder);
        FileRequest request;
        request.title = QString::fromLatin1(kPackSaveTitle);
        request.filter = qs(war::kFileFilter);
        // Example: the folder /home/u/mods/orcs proposes /home/u/mods/orcs.war.
        request.preset = QFileInfo(dir.absolutePath()).dir().filePath(dir.dirName() + QStringLiteral(".war"));
        request.confirmOverwrite = true;
        request.defaultSuffix = QStringLiteral("war");
        const auto archive = ws.services().saveFileName(ws.window(), request);
        // Both a cancelled dialog and a refusal from the workspace's mayReplace stop the pack.
        if (!archive || !ws.mayReplace(*archive))
            return;

        kit::PackReport report;
        try {
            report = kit::packFolder(folder->toStdString(), archive->toStdString(), {}, ws.status());
        } catch (const Cancelled&) {
            return;
        } catch (const std::exception& e) {
            ws.showError(e);
            return;
        }
        // A message box appears only when packing left notes; otherwise the status confirmation
        // alone reports it.
        if (!report.notes.empty())
            ws.services().message(
                ws.window(), MessageKind::Information, packedText(report.entries, *archive), joinedNotes(report.notes));
        // The packed archive keeps the section that named the folder's
        // files, as a rebuilt archive saved under a name of its own does.
        if (!report.section.empty())
            rememberArchiveSection(ws.settings(), absolutePath(archive->toStdString()), report.section);
        // The new archive is opened before the confirmation is shown.
        mOpen(*archive);
        ws.confirm(packedText(report.entries, *archive));
    }

private:
    // Where the folder dialogs start: the folder used last, else fallback.
    QString startFolder(const QString& fallback)
    {
        const auto& folders = ws.settings().folders;
        const auto it = folders.find(kModKitFolderKind);
        // The remembered folder is used only while it still exists.
        return it != folders.end() && QDir(qs(it->second)).exists() ? qs(it->second) : fallback;
    }

    void remember(const QString& folder) { ws.settings().folders[kModKitFolderKind] = folder.toStdString(); }

    Workspace& ws;
    std::function<void(const QString&)> mOpen;
};

} // namespace

QString unpackedText(int files, const QString& folder)
{
    // The singular is used only for exactly 1; 0 reads "0 files".
    return (files == 1 ? QStringLiteral("%1 file written to %2") : QStringLiteral("%1 files written to %2"))
        .arg(QString::number(files), QDir::toNativeSeparators(folder));
}

QString packedText(int entries, const QString& archive)
{
    return (entries == 1 ? QStringLiteral("%1 entry packed into %2") : QStringLiteral("%1 entries packed into %2"))
        .arg(QString::number(entries), QDir::toNativeSeparators(archive));
}

QString noManifestText(const QString& folder)
{
    return QStringLiteral("The folder %1 holds no %2: choose a folder that \"Unpack to folder\" wrote.")
        .arg(QDir::toNativeSeparators(folder), QString::fromLatin1(kit::kManifestName));
}

void registerModKitCommands(CommandTable& table, Workspace& workspace, std::function<void(const QString&)> open)
{
    // The shared pointer keeps one object alive for as long as the table holds either run lambda.
    auto kit = std::make_shared<ModKitCommands>(workspace, std::move(open));
    // The available check captures a plain pointer, so the workspace must outlive the table.
    Workspace* ws = &workspace;
    table.add({.id = kUnpackCommand, .text = "&Unpack to folder...",
        .tip = "Write every entry of the archive as an ordinary file into a folder",
        .available = [ws] { return ws->archive().isOpen(); }, .run = [kit](QWidget*) { kit->unpack(); }});
    // Pack has no availability check of its own because it needs no open archive.
    table.add({.id = kPackCommand, .text = "&Pack folder...",
        .tip = "Make an archive of a folder that \"Unpack to folder\" wrote, and open it",
        .run = [kit](QWidget*) { kit->pack(); }});
}

} // namespace quarvane::ui
