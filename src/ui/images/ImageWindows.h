// The picture windows: the palette grid, the picture window, the simple
// image converter, the extract options with the picture and palette
// conversions, and the palette chart.
#pragma once

#include "images/Palette.h"

namespace quarvane::ui {

class CommandTable;
class Workspace;

void registerImageWindows(CommandTable& table, Workspace& workspace);

// The palette for showing or converting entry: its link, or the answer to
// "Use which palette ?" (asked through the workspace's services; the
// dialog keeps its settings while the program runs). Throws Cancelled or
// Error.
Palette choosePictureEntryPalette(Workspace& workspace, const TWarEntry& entry);

// The Debug menu's "Create palette - bmp": asks for a raw palette file and
// where to write its chart (BMP, or PNG by the name), writes it and says
// "done".
void createPaletteChart(Workspace& workspace);

} // namespace quarvane::ui
