// The rebuild of the open archive with one entry replaced, inserted or
// deleted, followed by the save loop that asks where the rebuilt archive
// goes. Shared by the import dialog and every editor that writes an entry
// back into the archive.
#pragma once

#include "archive/Rebuild.h"
#include "ui/common/Environment.h"

#include <QString>

class QWidget;

namespace quarvane {
class StatusSink;
}

namespace quarvane::ui {

class UiServices;

struct RebuildOutcome {
    bool rebuilt = false;     // false when the rebuild failed (the error was shown) or was cancelled
    bool replaced = false;    // the open archive itself was written over
    QString confirmation;     // "Archive saved as …", empty when nothing was saved
    QString savedAs;          // where the rebuilt archive went; empty when nothing was saved
};

// Rebuilds archivePath with sourceFile (stored or compressed; ignored when
// deleting) into the working archive and runs the save loop under title,
// proposing savePreset (empty: archivePath itself).
RebuildOutcome rebuildAndSave(UiServices& services, QWidget* parent, const Environment& env, StatusSink& status,
    const QString& archivePath, RebuildMode mode, int entry, const QString& sourceFile, bool compress,
    const char* title, const QString& savePreset = {});

} // namespace quarvane::ui
