// The campaign windows: Tools "&Campaign Builder", at most one open.
#pragma once

namespace quarvane::ui {

class ActionTable;
class Workspace;

void registerCampaignWindows(ActionTable& table, Workspace& workspace);

} // namespace quarvane::ui
