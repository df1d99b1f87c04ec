// What the picture windows show of an archive entry, as plain functions and
// texts: a raw image, cursor or BMP entry turned into the BMP the picture
// window opens, the window's caption, and the palette grid's geometry and
// read-out. The windows call these; they hold no format logic.
#pragma once

#include "archive/WarArchive.h"
#include "base/Status.h"
#include "images/Palette.h"
#include "images/RawImage.h"

#include <string>

namespace quarvane {

namespace imageview {
constexpr const char* kConvertingStatus = "Converting image";
constexpr const char* kShowingCursorStatus = "Showing Cursor";
constexpr const char* kShowingImageStatus = "Showing image";
constexpr const char* kConvertingPaletteStatus = "Converting palette";
constexpr const char* kInitialCaption = "Image data";
constexpr const char* kCursorCaption = "Cursor image of file #%d ($%x): %d x %d, Hotspot: (%d,%d)";
constexpr const char* kImageCaption = "Image data of file #%d ($%x): %d x %d";
constexpr const char* kPaletteQuestionCaption = "Use which palette ?";
constexpr const char* kPaletteCaption = "Palette of entry #%d ($%x)";
constexpr const char* kColorInfo = "Color #%d - R:%d G:%d B:%d";

// The palette grid: 16 × 16 cells of 16 pixels, each filled inside a
// one-pixel black border.
constexpr int kGridCells = 16;
constexpr int kCellSize = 16;
constexpr int kGridSize = kGridCells * kCellSize;
} // namespace imageview

// What a picture entry turned out to be.
struct ImageEntryResult {
    ImageHeader header;     // the picture's header (cursor hotspot included)
    bool storedAsBmp = false;   // a BMP entry, written out unchanged
};

// Writes the picture of entry (an IMG or CRS entry, converted with palette;
// a BMP entry, written out as it is) to targetPath as an 8-bit BMP, the
// step the picture window and the extract conversion share. Throws
// Error(rawimage::kFarTooShort) for an entry of 7 stored bytes or less, the
// errors of reading the entry, and Cancelled when the dimension question is
// declined.
ImageEntryResult imageEntryToBmp(const WarArchive& archive, const TWarEntry& entry, const Palette& palette,
    const std::string& targetPath, const DimensionQuestion& ask, StatusSink& status = silentStatus());

// The picture window's caption for entry number of the picture written.
std::string imageCaption(int entryNumber, const ImageEntryResult& result);
// The palette window's caption and its information bar.
std::string paletteCaption(int entryNumber);
std::string colorInfoText(int index, const Rgb& color);
// The colour index under a click at (x, y) in the grid, or -1 outside it.
int paletteGridIndex(int x, int y);

} // namespace quarvane
