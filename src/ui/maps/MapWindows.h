// The map windows' place in the program: the terrain viewer, the PUD
// preview (whose state between showings the registration owns) and the PUD
// player settings, which the AI editor opens.
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerMapWindows(CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
