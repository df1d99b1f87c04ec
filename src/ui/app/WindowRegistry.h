// Where the windows of every subsystem join the main window: each
// subsystem's folder has one register function, called here in turn.
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

// Registers the entry actions and tools of every subsystem's windows.
void registerWindows(CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
