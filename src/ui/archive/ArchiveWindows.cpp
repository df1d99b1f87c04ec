/*
 * Implements the archive's entry commands and adds them to the command table.
 * registerArchiveWindows makes one shared ArchiveWindows object, which holds the workspace, the
 * table and an import dialog built once. Every command's lambda captures that shared pointer, so
 * the object lives as long as the table keeps those commands. Extraction and playback go through a
 * file the user picks or a temporary file. Import and delete both run through the shared import
 * dialog and then reopen the archive. Smacker playback uses the configured external player or,
 * when none is set, a callback another subsystem installs.
 */
#include "ui/archive/ArchiveWindows.h"

#include "archive/ExtractFormats.h"
#include "archive/Stats.h"
#include "base/Error.h"
#include "ui/archive/Dump.h"
#include "ui/archive/ExtractAs.h"
#include "ui/archive/Import.h"
#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"
#include "ui/common/Text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace quarvane::ui {

namespace {

// These questions go to askDecompress; the answer decides whether the entry is decoded before it
// is saved or dumped.
constexpr const char* kDecompressBeforeSaving = "File is compressed. Decompress before saving ?";
constexpr const char* kDecompressBeforeDump = "File is compressed. Decompress before showing dump ?";
constexpr const char* kSaveFileTitle = "Save File as";
constexpr const char* kReallyDelete = "Really delete selected file ?";

// Why an external program did not start, in the words the program has
// always used for the system's start failures.
QString startFailureText(const QString& program)
{
    if (!program.contains(QLatin1Char('/'))) {
        // A bare name is looked up on the search path.
        if (QStandardPaths::findExecutable(program).isEmpty())
            return QStringLiteral("File not found");
        return QStringLiteral("Unknown error");
    }
    // The checks go from the outside in: the folder, then the file, then whether it is an
    // executable regular file. For example, /opt/x/player with no /opt/x gives "Path not found".
    const QFileInfo info(program);
    if (!info.absoluteDir().exists())
        return QStringLiteral("Path not found");
    if (!info.exists())
        return QStringLiteral("File not found");
    if (!info.isFile() || !info.isExecutable())
        return QStringLiteral("Invalid exe format");
    return QStringLiteral("Unknown error");
}

class ArchiveWindows {
public:
    // The dialog is built once here, and every import and delete reuses it; the property tags it
    // with its help topic.
    ArchiveWindows(Workspace& w, const CommandTable& t) : ws(w), table(t)
    {
        import = new TImportForm(ws.services(), ws.environment(), ws.status(), ws.window());
        import->setProperty(kHelpTopicProperty, TImportForm::kHelpTopic);
    }

    // The extract options: how to save an entry whose kind has conversions;
    // false when the user cancelled.
    bool chooseExtraction(const TWarEntry& entry, const std::vector<const ExtractConversion*>& conversions,
        const ExtractConversion*& conversion, bool& decode)
    {
        QStringList labels;
        for (const ExtractConversion* c : conversions)
            labels << QString::fromLatin1(c->label);
        TExtractAsForm form(entry.kind, entry.isCompressed(), labels, ws.window());
        if (ws.services().exec(form) != QDialog::Accepted)
            return false;
        // Tag 0 means a plain extraction, and tags 1 to n pick conversions[tag-1]. With two
        // conversions, tag 2 picks the second; a tag out of range falls back to a plain
        // extraction.
        const int tag = form.tag();
        conversion = tag > 0 && tag <= static_cast<int>(conversions.size())
            ? conversions[static_cast<std::size_t>(tag - 1)] : nullptr;
        // Decoding is requested only for a compressed entry, whatever the dialog's checkbox says.
        decode = form.decompress() && entry.isCompressed();
        return true;
    }

    void extract(const TWarEntry& entry)
    {
        // A kind with conversions asks first how to save it (the extract
        // options); any other kind asks whether to decode it.
        const ExtractConversion* conversion = nullptr;
        bool decode = false;
        // These are the conversions registered in the table for this entry's kind; an empty list
        // means the kind has none.
        const auto conversions = table.conversions(entry.kind);
        if (!conversions.empty()) {
            if (!chooseExtraction(entry, conversions, conversion, decode))
                return;
        } else {
            decode = ws.askDecompress(entry, kDecompressBeforeSaving);
        }
        FileRequest request;
        request.title = QString::fromLatin1(kSaveFileTitle);
        request.filter = qs(extract::filter(entry.kind));
        // The suggested name carries the number, the knowledge base's name
        // and the extension of the chosen form.
        QString defaultName = qs(extract::suggestedFileName(entry));
        // A chosen conversion replaces the kind's filter with its own filter followed by the
        // all-files filter, and it swaps the extension of the suggested name.
        if (conversion) {
            request.filter = QString::fromLatin1(conversion->filterPart)
                + QString::fromLatin1(extract::kAllFilesFilter);
            defaultName = qs(extract::suggestedFileName(entry, conversion->extension));
        }
        // The default name goes into the folder the last extraction went to,
        // or the home folder before the first.
        const std::string& last = ws.settings().saveFile;
        const QString folder = last.empty() ? QDir::homePath() : QFileInfo(qs(last)).absolutePath();
        request.preset = QDir(folder).filePath(defaultName);
        request.confirmOverwrite = true;
        const auto chosen = ws.services().saveFileName(ws.window(), request);
        // Cancelling the dialog, or a refusal from mayReplace, stops before anything is written or
        // remembered.
        if (!chosen || !ws.mayReplace(*chosen))
            return;
        // The path is remembered before writing, so it sets the next default folder even when the
        // save then fails or is cancelled.
        ws.settings().saveFile = chosen->toStdString();
        try {
            // A conversion writes its own format; otherwise the entry's bytes are written, decoded
            // or not, with progress going to the status sink.
            if (conversion)
                conversion->convert(entry, chosen->toStdString());
            else
                extractEntry(ws.archive(), entry, decode, chosen->toStdString(), ws.status());
        } catch (const Cancelled&) {
            // Cancelled is the user's own stop, so no error and no confirmation are shown.
            return;
        } catch (const std::exception& e) {
            ws.showError(e);
            return;
        }
        ws.confirm(QStringLiteral("Entry #%1 saved as %2").arg(entry.number).arg(*chosen));
    }

    // The import dialog on the open archive; an archive inside an MPQ
    // archive is saved as a new plain archive, proposed in the home folder
    // under the inner file's name.
    void prepareImport(const TWarEntry& entry)
    {
        import->prepare(qs(ws.archive().path()), entry.number, archiveCount());
        // A read-only session cannot write the archive in place, so the dialog gets the refusal
        // text and a new path in the home folder. A name already ending in .war, in any case, is
        // kept; "data.bin" becomes "data.bin.war".
        if (ws.session().readOnly()) {
            QString name = QFileInfo(qs(ws.archive().path())).fileName();
            if (!name.endsWith(QStringLiteral(".war"), Qt::CaseInsensitive))
                name += QStringLiteral(".war");
            import->setReadOnly(ws.session().readOnlyRefusal(), QDir(QDir::homePath()).filePath(name));
        }
    }

    void importEntry(const TWarEntry& entry)
    {
        // The dialog is shared, so it is prepared again before each use with the current archive
        // path, entry number and entry count.
        prepareImport(entry);
        import->setEntryKind(entry.kind);
        // The dialog's result is not checked; afterImport reads the dialog's own state to learn
        // what was saved or replaced.
        ws.services().exec(*import);
        afterImport();
    }

    void deleteEntry(const TWarEntry& entry)
    {
        if (ws.services().question(ws.window(), QString::fromLatin1(kReallyDelete), Buttons::YesNo,
                TImportForm::deleteWarning(entry.number, archiveCount()))
            != Answer::Yes)
            return;
        // Deleting reuses the import preparation, including the read-only redirect, and then runs
        // the deletion through the dialog.
        prepareImport(entry);
        import->runDelete();
        afterImport();
    }

    void showDump(const TWarEntry& entry)
    {
        const bool decode = ws.askDecompress(entry, kDecompressBeforeDump);
        // An empty path stops here without a message of its own.
        const QString temp = ws.extractToTemp(entry, decode);
        if (temp.isEmpty())
            return;
        // The window stays in the unique_ptr until open succeeds, so a failed open deletes it
        // before it is ever shown.
        auto dump = std::make_unique<TDumpForm>(ws.window());
        try {
            dump->open(temp.toStdString(), entry.number);
        } catch (const std::exception& e) {
            ws.showError(e);
            return;
        }
        TDumpForm* shown = dump.release();   // the window owns it now, and frees it when closed
        shown->show();
        shown->raise();
    }

    void playWav(const TWarEntry& entry)
    {
        // The decode flag is the entry's compression itself, so no question is asked before
        // playing.
        const QString temp = ws.extractToTemp(entry, entry.isCompressed());
        if (!temp.isEmpty())
            playWaveFile(ws, temp);
    }

    void playAnim(const TWarEntry& entry)
    {
        const QString temp = ws.extractToTemp(entry, entry.isCompressed());
        if (!temp.isEmpty())
            playSmackerFile(ws, temp, QStringLiteral("Smacker animation #%1").arg(entry.number));
    }

    // The archive's statistics written to a text file; the entry being
    // counted shows in the main window's caption.
    void writeStats()
    {
        // Does nothing when no archive is open; both statistics commands are also offered only
        // while one is open.
        if (!ws.archive().isOpen())
            return;
        FileRequest request;
        request.title = QStringLiteral("Create archive stats file");
        request.filter = QString::fromLatin1(extract::kAllFilesFilter);
        request.confirmOverwrite = true;
        const auto target = ws.services().saveFileName(ws.window(), request);
        if (!target || !ws.mayReplace(*target))
            return;
        // The detail question comes only after a target file was chosen and accepted.
        const bool detailed
            = ws.services().question(ws.window(), QStringLiteral("Detailed?"), Buttons::YesNo) == Answer::Yes;
        QWidget* window = ws.window();
        // The caption is saved so that it can be restored on both the error path and the success
        // path.
        const QString caption = window->windowTitle();
        try {
            writeArchiveStats(ws.archive(), detailed, target->toStdString(),
                [window](int number) {
                    window->setWindowTitle(QString::number(number));
                    // Events are processed so the new caption repaints, but user input is
                    // excluded, so clicks and keys are not handled while the file is being
                    // written.
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                },
                ws.status());
        } catch (const std::exception& e) {
            window->setWindowTitle(caption);
            ws.showError(e);
            return;
        }
        window->setWindowTitle(caption);
        ws.services().message(window, MessageKind::Information, QStringLiteral("done"));
    }

private:
    // The entry count is narrowed to int for the dialog and for the delete warning.
    int archiveCount() const { return static_cast<int>(ws.archive().entries().size()); }

    void afterImport()
    {
        // The session learns any save-as path before the archive is reopened. The reopen is told
        // whether the dialog replaced the archive file, and a confirmation is shown only when the
        // dialog left one.
        ws.session().savedAs(import->savedAs());
        ws.reopenAfterChange(import->archiveReplaced());
        if (!import->confirmation().isEmpty())
            ws.confirm(import->confirmation());
    }

    Workspace& ws;
    const CommandTable& table;
    TImportForm* import;
};

} // namespace

void playWaveFile(Workspace& ws, const QString& path)
{
    // The error names no cause of its own; the fixed detail text gives both likely reasons.
    if (!ws.services().playWave(path))
        ws.services().message(ws.window(), MessageKind::Error, QString::fromLatin1(kSoundNotPlayed),
            QString::fromLatin1(kSoundNotPlayedDetail));
}

namespace {
// A function-local static, empty until setSmackerWindow is first called.
SmackerWindow& smackerWindow()
{
    static SmackerWindow window;
    return window;
}
} // namespace

void setSmackerWindow(SmackerWindow window)
{
    smackerWindow() = std::move(window);
}

void playSmackerFile(Workspace& ws, const QString& path, const QString& title)
{
    const Settings& settings = ws.settings();
    // With no player path, the built-in window plays the film. If no built-in window was
    // registered either, nothing happens and no message is shown.
    if (settings.smkPlay.empty()) {
        if (smackerWindow())
            smackerWindow()(ws, path, title);
        return;
    }
    // The player gets the file and its options as separate arguments; no
    // shell ever reads them.
    const QString program = qs(settings.smkPlay);
    // The file comes first, then the options split like a command line, so "-loop -x 2" gives
    // path, "-loop", "-x", "2".
    QStringList arguments{path};
    arguments << QProcess::splitCommand(qs(settings.smkPlayOpts));
    // The main text is the guessed cause from startFailureText, and the detail points to where the
    // player is set.
    if (!ws.services().startDetached(program, arguments))
        ws.services().message(ws.window(), MessageKind::Error, startFailureText(program),
            QStringLiteral("The Smacker player \"%1\" did not start. Set the player in Options > Utility paths.")
                .arg(program));
}

void registerArchiveWindows(CommandTable& table, Workspace& workspace)
{
    // Each lambda below holds a copy of this shared pointer, which keeps the object alive for as
    // long as the table keeps the commands.
    auto windows = std::make_shared<ArchiveWindows>(workspace, table);
    // A raw pointer, so the workspace must outlive the table's commands that capture it.
    Workspace* ws = &workspace;
    // Each command names its menu, its order within that menu and, where it has one, a toolbar
    // slot; runEntry is handed the entry to act on.
    table.add({.id = "extract", .text = "&Extract file...", .icon = IconId::Extract, .tip = "Extract selected file",
        .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E), .menu = CommandMenu::Edit, .order = 1, .toolbarSlot = 1,
        .runEntry = [windows](const TWarEntry& e) { windows->extract(e); }});
    table.add({.id = "import", .text = "Im&port file...", .icon = IconId::Import, .tip = "Import a file",
        .shortcut = QKeySequence(Qt::CTRL | Qt::Key_I), .menu = CommandMenu::Edit, .order = 2, .toolbarSlot = 6,
        .runEntry = [windows](const TWarEntry& e) { windows->importEntry(e); }});
    table.add({.id = "delete", .text = "&Delete file", .icon = IconId::Delete, .tip = "Delete selected file",
        .shortcut = QKeySequence(QKeySequence::Delete), .menu = CommandMenu::Edit, .order = 3, .toolbarSlot = 7,
        .runEntry = [windows](const TWarEntry& e) { windows->deleteEntry(e); }});
    // The hex dump shows any entry; a double-click falls back to it.
    table.add({.id = "show-dump", .text = "Show as &hex dump", .icon = IconId::Dump,
        .tip = "Show hex dump of selected file", .menu = CommandMenu::Show, .order = 1, .toolbarSlot = 3,
        .opens = anyEntry(), .rank = 0,
        .runEntry = [windows](const TWarEntry& e) { windows->showDump(e); }});
    // Rank 1 is above the dump's rank 0, so opening a WAV entry goes to this command rather than
    // to the dump fallback.
    table.add({.id = "play-wav", .text = "Play &WAV file", .icon = IconId::Sound, .tip = "Play WAV file",
        .menu = CommandMenu::Show, .order = 4, .toolbarSlot = 4, .serves = kinds({EntryType::Wav}),
        .opens = kinds({EntryType::Wav}), .rank = 1,
        .runEntry = [windows](const TWarEntry& e) { windows->playWav(e); }});
    // The player set in Options > Utility paths when there is one, else the
    // program's own Smacker window.
    table.add({.id = "play-anim", .text = "Play Smacker &animation", .icon = IconId::Anim,
        .tip = "Play Smacker animation", .menu = CommandMenu::Show, .order = 7, .toolbarSlot = 8,
        .serves = kinds({EntryType::Smk}), .opens = kinds({EntryType::Smk}), .rank = 1,
        .runEntry = [windows](const TWarEntry& e) { windows->playAnim(e); }});
    // The statistics, in the Tools menu and in debug mode's Special menu.
    const auto open = [ws] { return ws->archive().isOpen(); };
    // Both statistics commands run the same writeStats and share the same open-archive
    // availability check.
    table.add({.id = "archive-stats", .text = "Archive &statistics...", .menu = CommandMenu::Tools, .order = 101,
        .available = open, .run = [windows](QWidget*) { windows->writeStats(); }});
    table.add({.id = "archive-stats-debug", .text = "Create archive stats file", .menu = CommandMenu::Debug,
        .order = 1, .available = open, .run = [windows](QWidget*) { windows->writeStats(); }});
}

} // namespace quarvane::ui
