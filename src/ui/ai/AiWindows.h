// The AI editor's place in the main window: the Tools menu's "&AI Editor".
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerAiWindows(CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
