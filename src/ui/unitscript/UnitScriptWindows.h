// The unit-script windows' place in the main window: the Tools menu's
// speed editor.
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerUnitScriptWindows(CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
