// The AI editor's place in the main window: the Tools menu's "&AI Editor".
#pragma once

namespace quarvane::ui {

class ActionTable;
class Workspace;

void registerAiWindows(ActionTable& table, Workspace& workspace);

} // namespace quarvane::ui
