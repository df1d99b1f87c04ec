/*
 * Rebuilds an archive into a working file by replacing, adding or deleting one entry, then asks
 * where to save the result. rebuildAndSave runs the rebuild, reports failures and a cancel by
 * returning an outcome with rebuilt left false, and warns about entries that were written empty.
 * saveLoop then keeps offering the save dialog until the archive is placed or the user declines.
 */
#include "ui/common/RebuildSave.h"

#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Error.h"
#include "ui/common/Services.h"

#include <QStringList>

namespace quarvane::ui {

namespace {

QString errorText(const std::exception& e)
{
    return QString::fromStdString(e.what());
}

void saveLoop(UiServices& services, QWidget* parent, const std::string& working, const QString& archivePath,
    const char* title, const QString& preset, RebuildOutcome& outcome)
{
    FileRequest request;
    request.title = QString::fromLatin1(title);
    request.filter = QString::fromLatin1(war::kFileFilter);
    // With no preset, the dialog opens on the archive being rebuilt.
    request.preset = preset.isEmpty() ? archivePath : preset;
    request.confirmOverwrite = true;
    for (;;) {
        const auto chosen = services.saveFileName(parent, request);
        if (!chosen)
            return;   // the rebuilt archive stays in the working file
        try {
            outcome.replaced = placeRebuiltArchive(working, chosen->toStdString(), archivePath.toStdString());
            outcome.confirmation = QStringLiteral("Archive saved as %1").arg(*chosen);
            outcome.savedAs = *chosen;
            return;
        } catch (const std::exception& e) {
            services.message(parent, MessageKind::Error, errorText(e));
            // After a failed save, the dialog reopens on the name just chosen, so the user can
            // change it.
            request.preset = *chosen;
        }
    }
}

} // namespace

RebuildOutcome rebuildAndSave(UiServices& services, QWidget* parent, const Environment& env, StatusSink& status,
    const QString& archivePath, RebuildMode mode, int entry, const QString& sourceFile, bool compress,
    const char* title, const QString& savePreset)
{
    RebuildOutcome outcome;
    const std::string working = env.workFile(workfile::kRebuild).toStdString();
    RebuildReport report;
    try {
        NewEntry newEntry;
        // A delete adds no entry, so the default NewEntry is passed.
        if (mode != RebuildMode::Delete)
            newEntry = makeNewEntryFromFile(sourceFile.toStdString(), compress, status);
        report = rebuildArchiveToFile(archivePath.toStdString(), mode, entry, newEntry, working, status);
    } catch (const Cancelled&) {
        return outcome;
    } catch (const std::exception& e) {
        services.message(parent, MessageKind::Error, errorText(e));
        return outcome;
    }
    outcome.rebuilt = true;
    if (!report.emptiedEntries.empty()) {
        QStringList numbers;
        // For example, entries 3 and 7 are listed as "3, 7".
        for (int n : report.emptiedEntries)
            numbers << QString::number(n);
        services.message(parent, MessageKind::Warning,
            QStringLiteral("These entries point outside the archive's data and were written empty: %1")
                .arg(numbers.join(QStringLiteral(", "))));
    }
    // The rebuilt flag is already set, so declining the save still reports a rebuild whose result
    // stays in the working file.
    saveLoop(services, parent, working, archivePath, title, savePreset, outcome);
    return outcome;
}

} // namespace quarvane::ui
