#include "ui/app/WindowRegistry.h"

#include "ui/archive/ArchiveWindows.h"
#include "ui/music/MusicWindows.h"
#include "ui/unitscript/UnitScriptWindows.h"

namespace quarvane::ui {

void registerWindows(ActionTable& table, Workspace& workspace)
{
    registerArchiveWindows(table, workspace);
    registerMusicWindows(table, workspace);
    registerUnitScriptWindows(table, workspace);
}

} // namespace quarvane::ui
