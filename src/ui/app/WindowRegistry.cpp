/*
 * Calls each subsystem's register function once, in a fixed order, and gives all of them the same
 * command table and workspace.
 */
#include "ui/app/WindowRegistry.h"

#include "ui/ai/AiWindows.h"
#include "ui/archive/ArchiveWindows.h"
#include "ui/campaign/CampaignWindows.h"
#include "ui/maps/MapWindows.h"
#include "ui/images/ImageWindows.h"
#include "ui/music/MusicWindows.h"
#include "ui/texts/TextWindows.h"
#include "ui/unitscript/UnitScriptWindows.h"
#include "ui/video/VideoWindows.h"

namespace quarvane::ui {

void registerWindows(CommandTable& table, Workspace& workspace)
{
    registerArchiveWindows(table, workspace);
    registerMusicWindows(table, workspace);
    registerUnitScriptWindows(table, workspace);
    registerTextWindows(table, workspace);
    registerCampaignWindows(table, workspace);
    registerImageWindows(table, workspace);   // the sprite windows too
    registerAiWindows(table, workspace);
    registerMapWindows(table, workspace);
    // The video windows set the program's own Smacker window as they register; playSmackerFile
    // uses it when no external player is configured.
    registerVideoWindows(table, workspace);
}

} // namespace quarvane::ui
