// The text windows: "Display/Edit Te&xts" on a text-table entry.
#pragma once

namespace quarvane::ui {

class ActionTable;
class Workspace;

void registerTextWindows(ActionTable& table, Workspace& workspace);

} // namespace quarvane::ui
