#include "ui/texts/TextWindows.h"

#include "archive/Rebuild.h"
#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "ui/common/EntryActions.h"
#include "ui/common/RebuildSave.h"
#include "ui/common/Workspace.h"
#include "ui/texts/EdText.h"

#include <cstddef>

namespace quarvane::ui {

namespace {

// The working file the editor writes the entry to for the archive.
constexpr std::size_t kEditorViewerFile = 0;

void editTexts(Workspace& ws, const TWarEntry& entry)
{
    const QString temp = ws.extractToTemp(entry, entry.isCompressed());
    if (temp.isEmpty())
        return;
    const QString forArchive = ws.environment().workFile(workfile::kViewer[kEditorViewerFile]);
    TEdTextForm form(ws.services(), QString::fromStdString(ws.settings().helpFile), forArchive, ws.window());
    if (!form.load(temp, entry.number))
        return;
    ws.services().exec(form);
    if (!form.target() || !form.forArchive())
        return;
    // The edited entry replaces the selected one, stored uncompressed.
    const RebuildOutcome outcome = rebuildAndSave(ws.services(), ws.window(), ws.environment(), ws.status(),
        QString::fromStdString(ws.archive().path()), RebuildMode::Replace, entry.number, forArchive, false,
        kImportSavedTitle);
    if (!outcome.rebuilt)
        return;
    ws.reopenAfterChange(outcome.replaced);
    if (!outcome.confirmation.isEmpty())
        ws.confirm(outcome.confirmation);
}

} // namespace

void registerTextWindows(ActionTable& table, Workspace& workspace)
{
    table.add(EntryAction::ShowTexts, [ws = &workspace](const TWarEntry& e) { editTexts(*ws, e); });
}

} // namespace quarvane::ui
