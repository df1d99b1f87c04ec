// The unit-script windows' place in the main window: the Tools menu's
// speed editor.
#pragma once

namespace quarvane::ui {

class ActionTable;
class Workspace;

void registerUnitScriptWindows(ActionTable& table, Workspace& workspace);

} // namespace quarvane::ui
