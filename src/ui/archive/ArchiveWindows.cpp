#include "ui/archive/ArchiveWindows.h"

#include "archive/ExtractFormats.h"
#include "base/Error.h"
#include "ui/archive/Dump.h"
#include "ui/archive/Import.h"
#include "ui/common/EntryActions.h"
#include "ui/common/Workspace.h"
#include "ui/common/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace quarvane::ui {

namespace {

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
    ArchiveWindows(Workspace& w, const ActionTable& t) : ws(w), table(t)
    {
        import = new TImportForm(ws.services(), ws.environment(), ws.status(), ws.window());
        import->setProperty(kHelpTopicProperty, TImportForm::kHelpTopic);
    }

    void extract(const TWarEntry& entry)
    {
        // A kind with conversions asks first how to save it (the extract
        // options); any other kind asks whether to decode it.
        const ExtractConversion* conversion = nullptr;
        bool decode = false;
        bool byName = false;   // no chooser: the chosen name picks the conversion
        const auto conversions = table.conversions(entry.kind);
        if (!conversions.empty() && table.extractChooser()) {
            const auto choice = table.extractChooser()(entry, conversions);
            if (!choice)
                return;
            conversion = choice->conversion;
            decode = choice->decode && entry.isCompressed();
        } else if (!conversions.empty()) {
            conversion = conversions.front();
            byName = true;
        } else {
            decode = ws.askDecompress(entry, kDecompressBeforeSaving);
        }
        FileRequest request;
        request.title = QString::fromLatin1(kSaveFileTitle);
        request.filter = qs(extract::filter(entry.kind));
        QString defaultName = qs(extract::defaultFileName(entry));
        if (conversion) {
            request.filter = QString::fromLatin1(conversion->filterPart)
                + (byName ? request.filter : QString::fromLatin1(extract::kAllFilesFilter));
            defaultName = QString::number(entry.number) + QString::fromLatin1(conversion->extension);
        }
        // The default name goes into the folder the last extraction went to,
        // or the home folder before the first.
        const std::string& last = ws.settings().saveFile;
        const QString folder = last.empty() ? QDir::homePath() : QFileInfo(qs(last)).absolutePath();
        request.preset = QDir(folder).filePath(defaultName);
        request.confirmOverwrite = true;
        const auto chosen = ws.services().saveFileName(ws.window(), request);
        if (!chosen)
            return;
        ws.settings().saveFile = chosen->toStdString();
        if (byName && !chosen->endsWith(QString::fromLatin1(conversion->extension), Qt::CaseInsensitive)) {
            conversion = nullptr;
            decode = ws.askDecompress(entry, kDecompressBeforeSaving);
        }
        try {
            if (conversion)
                conversion->convert(entry, chosen->toStdString());
            else
                extractEntry(ws.archive(), entry, decode, chosen->toStdString(), ws.status());
        } catch (const Cancelled&) {
            return;
        } catch (const std::exception& e) {
            ws.showError(e);
            return;
        }
        ws.confirm(QStringLiteral("Entry #%1 saved as %2").arg(entry.number).arg(*chosen));
    }

    void importEntry(const TWarEntry& entry)
    {
        import->prepare(qs(ws.archive().path()), entry.number, archiveCount());
        ws.services().exec(*import);
        afterImport();
    }

    void deleteEntry(const TWarEntry& entry)
    {
        if (ws.services().question(ws.window(), QString::fromLatin1(kReallyDelete), Buttons::YesNo,
                TImportForm::deleteWarning(entry.number, archiveCount()))
            != Answer::Yes)
            return;
        import->prepare(qs(ws.archive().path()), entry.number, archiveCount());
        import->runDelete();
        afterImport();
    }

    void showDump(const TWarEntry& entry)
    {
        const bool decode = ws.askDecompress(entry, kDecompressBeforeDump);
        const QString temp = ws.extractToTemp(entry, decode);
        if (temp.isEmpty())
            return;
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
        const QString temp = ws.extractToTemp(entry, entry.isCompressed());
        if (temp.isEmpty())
            return;
        if (!ws.services().playWave(temp))
            ws.services().message(ws.window(), MessageKind::Error, QString::fromLatin1(kSoundNotPlayed),
                QString::fromLatin1(kSoundNotPlayedDetail));
    }

    void playAnim(const TWarEntry& entry)
    {
        const Settings& settings = ws.settings();
        if (settings.smkPlay.empty())
            return;
        const QString temp = ws.extractToTemp(entry, entry.isCompressed());
        if (temp.isEmpty())
            return;
        // The player gets the file and its options as separate arguments; no
        // shell ever reads them.
        const QString program = qs(settings.smkPlay);
        QStringList arguments{temp};
        arguments << QProcess::splitCommand(qs(settings.smkPlayOpts));
        if (!ws.services().startDetached(program, arguments))
            ws.services().message(ws.window(), MessageKind::Error, startFailureText(program),
                QStringLiteral("The Smacker player \"%1\" did not start. Set the player in Options > Utility paths.")
                    .arg(program));
    }

private:
    int archiveCount() const { return static_cast<int>(ws.archive().entries().size()); }

    void afterImport()
    {
        ws.reopenAfterChange(import->archiveReplaced());
        if (!import->confirmation().isEmpty())
            ws.confirm(import->confirmation());
    }

    Workspace& ws;
    const ActionTable& table;
    TImportForm* import;
};

} // namespace

void registerArchiveWindows(ActionTable& table, Workspace& workspace)
{
    auto windows = std::make_shared<ArchiveWindows>(workspace, table);
    table.add(EntryAction::Extract, [windows](const TWarEntry& e) { windows->extract(e); });
    table.add(EntryAction::Import, [windows](const TWarEntry& e) { windows->importEntry(e); });
    table.add(EntryAction::Delete, [windows](const TWarEntry& e) { windows->deleteEntry(e); });
    table.add(EntryAction::ShowDump, [windows](const TWarEntry& e) { windows->showDump(e); });
    table.add(EntryAction::PlayWav, [windows](const TWarEntry& e) { windows->playWav(e); });
    table.add(EntryAction::PlayAnim, [windows](const TWarEntry& e) { windows->playAnim(e); });
}

} // namespace quarvane::ui
