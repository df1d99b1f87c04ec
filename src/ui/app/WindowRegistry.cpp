#include "ui/app/WindowRegistry.h"

#include "ui/ai/AiWindows.h"
#include "ui/archive/ArchiveWindows.h"
#include "ui/campaign/CampaignWindows.h"
#include "ui/maps/MapWindows.h"
#include "ui/images/ImageWindows.h"
#include "ui/images/SpriteWindows.h"
#include "ui/music/MusicWindows.h"
#include "ui/texts/TextWindows.h"
#include "ui/unitscript/UnitScriptWindows.h"

#include <utility>

namespace quarvane::ui {

void registerWindows(ActionTable& table, Workspace& workspace)
{
    registerArchiveWindows(table, workspace);
    registerMusicWindows(table, workspace);
    registerUnitScriptWindows(table, workspace);
    registerTextWindows(table, workspace);
    registerCampaignWindows(table, workspace);
    auto palettes = registerImageWindows(table, workspace);
    registerSpriteWindows(table, workspace, std::move(palettes));
    registerAiWindows(table, workspace);
    registerMapWindows(table, workspace);
}

} // namespace quarvane::ui
