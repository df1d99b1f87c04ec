#include "ui/maps/MapWindows.h"

#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"
#include "ui/maps/PudPlayers.h"
#include "ui/maps/ViewTerrain.h"
#include "ui/maps/PudView.h"

namespace quarvane::ui {

void registerMapWindows(CommandTable& table, Workspace& workspace)
{
    // The AI editor opens the PUD player settings over its own window.
    table.add({.id = kPudPlayersCommand, .text = "PUD players", .run = [&ws = workspace](QWidget* parent) {
        TSetPUDPlayersForm form(ws.services(), parent ? parent : ws.window());
        ws.services().exec(form);
    }});
    registerTerrainWindows(table, workspace);
    registerPudView(table, workspace);
}

} // namespace quarvane::ui
