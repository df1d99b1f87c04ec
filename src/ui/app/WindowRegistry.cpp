#include "ui/app/WindowRegistry.h"

#include "ui/archive/ArchiveWindows.h"

namespace quarvane::ui {

void registerWindows(ActionTable& table, Workspace& workspace)
{
    registerArchiveWindows(table, workspace);
}

} // namespace quarvane::ui
