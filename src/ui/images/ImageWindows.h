// The picture windows: the palette grid, the picture window, the simple
// image converter, the palette chart, and the extract options' conversions
// (pictures, palettes and music, all through the one conversion table).
#pragma once

#include "images/Palette.h"

#include <QPointer>

#include <memory>

namespace quarvane::ui {

class CommandTable;
class TAskPalForm;
class Workspace;

// The palette question of one workspace's picture windows: "Use which
// palette ?" keeps its settings from one asking to the next for as long as
// this object lives, and no longer.
class PictureEntryPalette {
public:
    explicit PictureEntryPalette(Workspace& workspace);
    ~PictureEntryPalette();
    PictureEntryPalette(const PictureEntryPalette&) = delete;
    PictureEntryPalette& operator=(const PictureEntryPalette&) = delete;

    // The palette for showing or converting entry: its link, or the answer
    // to the question (asked through the workspace's services). Throws
    // Cancelled or Error.
    Palette choose(const TWarEntry& entry);

private:
    Workspace& mWorkspace;
    QPointer<TAskPalForm> mForm;   // made when first asked; a child of the workspace's window
};

// Registers the picture windows and the sprite windows, which share one
// palette question (the table's commands keep it alive).
void registerImageWindows(CommandTable& table, Workspace& workspace);

// The Debug menu's "Create palette - bmp": asks for a raw palette file and
// where to write its chart (BMP, or PNG by the name), writes it and says
// "done".
void createPaletteChart(Workspace& workspace);

} // namespace quarvane::ui
