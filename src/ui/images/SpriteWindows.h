// The sprite windows: "Show G&raphics" (the sprite viewer on a graphics
// entry) and the "&Graphics Converter" tool.
#pragma once

namespace quarvane {
struct TWarEntry;
}

namespace quarvane::ui {

class CommandTable;
class TViewGfxForm;
class Workspace;

void registerSpriteWindows(CommandTable& table, Workspace& workspace);

constexpr const char* kConvertingGraphics = "Converting graphics";
constexpr const char* kShowingGraphics = "Showing graphics";

// Shows the frames of a sprite graphics entry in a new viewer, in the
// palette the entry's link or the user chooses. Returns the viewer (it
// frees itself when closed), or null when the user cancelled or a failure
// was shown.
TViewGfxForm* ShowGraphicsEntry(Workspace& workspace, const TWarEntry& entry);

} // namespace quarvane::ui
