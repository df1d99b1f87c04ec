// The text windows: "Display/Edit Te&xts" on a text-table entry.
#pragma once

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerTextWindows(CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
