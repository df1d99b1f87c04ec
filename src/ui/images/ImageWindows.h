// The picture windows: the palette grid, the picture window, the simple
// image converter, the extract options and the palette chart.
#pragma once

namespace quarvane::ui {

class ActionTable;
class Workspace;

void registerImageWindows(ActionTable& table, Workspace& workspace);

} // namespace quarvane::ui
