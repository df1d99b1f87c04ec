/*
 * Registers the "show-texts" command for text-table entries and runs it. The entry is extracted to
 * a temporary file and edited in TEdTextForm. When the editor wrote the entry to the archive's
 * working file, the archive is rebuilt with that file replacing the selected entry.
 */
#include "ui/texts/TextWindows.h"

#include "archive/Rebuild.h"
#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "ui/common/Commands.h"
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
    // An empty path means nothing was extracted, so no editor is opened.
    const QString temp = ws.extractToTemp(entry, entry.isCompressed());
    if (temp.isEmpty())
        return;
    const QString forArchive = ws.environment().workFile(workfile::kViewer[kEditorViewerFile]);
    TEdTextForm form(ws.services(), QString::fromStdString(ws.settings().helpFile), forArchive, ws.window());
    if (!form.load(temp, entry.number))
        return;
    ws.services().exec(form);
    // A target that is a separate file needs no rebuild; only a target for the archive goes on.
    if (!form.target() || !form.forArchive())
        return;
    // The edited entry replaces the selected one, stored uncompressed.
    const RebuildOutcome outcome = rebuildAndSave(ws.services(), ws.window(), ws.environment(), ws.status(),
        QString::fromStdString(ws.archive().path()), RebuildMode::Replace, entry.number, forArchive, false,
        kImportSavedTitle);
    if (!outcome.rebuilt)
        return;
    // The session takes the saved name before the archive is reopened on the changed entry.
    ws.session().savedAs(outcome.savedAs);
    ws.reopenAfterChange(outcome.replaced);
    if (!outcome.confirmation.isEmpty())
        ws.confirm(outcome.confirmation);
}

} // namespace

void registerTextWindows(CommandTable& table, Workspace& workspace)
{
    table.add({.id = "show-texts", .text = "Display/Edit Te&xts", .icon = IconId::Strings, .tip = "Display/Edit texts",
        .menu = CommandMenu::Show, .order = 6, .toolbarSlot = 5, .serves = kinds({EntryType::Str}),
        .opens = kinds({EntryType::Str}), .rank = 1,
        .runEntry = [ws = &workspace](const TWarEntry& e) { editTexts(*ws, e); }});
}

} // namespace quarvane::ui
