// The campaign windows: Tools "&Campaign Builder", at most one open.
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerCampaignWindows(CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
