// The map windows' place in the program: the PUD player settings, which the
// AI editor opens.
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerMapWindows(CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
