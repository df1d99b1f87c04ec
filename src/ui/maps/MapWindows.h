// The map windows' place in the program: the PUD player settings, which the
// AI editor opens.
#pragma once

namespace quarvane::ui {

class ActionTable;
class Workspace;

void registerMapWindows(ActionTable& table, Workspace& workspace);

} // namespace quarvane::ui
