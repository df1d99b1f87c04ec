#include "ui/maps/MapWindows.h"

#include "ui/common/EntryActions.h"
#include "ui/common/Workspace.h"
#include "ui/maps/PudPlayers.h"
#include "ui/maps/ViewTerrain.h"
#include "ui/maps/PudView.h"

namespace quarvane::ui {

void registerMapWindows(ActionTable& table, Workspace& workspace)
{
    table.setPudPlayersDialog([&ws = workspace](QWidget* parent) {
        TSetPUDPlayersForm form(ws.services(), parent);
        ws.services().exec(form);
    });
    registerTerrainWindows(table, workspace);
    registerPudView(table, workspace);
}

} // namespace quarvane::ui
