// The graphics converter: a graphics file of any of the seven types
// (sprites, icon sheets, cursors, images, fonts) into one sheet that a paint
// program can edit, with a conversion information file, and the edited
// sheet back into a graphics file. The window and the command line run the
// same steps; the questions a step asks are callbacks the caller answers.
#pragma once

#include "base/Status.h"
#include "images/ConversionInfo.h"
#include "images/Font.h"
#include "images/Palette.h"
#include "images/RawImage.h"
#include "images/Sprite.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quarvane {

namespace cvt {
constexpr const char* kPerRowRange = "# of icons per row must be a value from 1 - %d.";
constexpr const char* kXSpacingNegative = "X Spacing must not be negative";
constexpr const char* kYSpacingNegative = "Y Spacing must not be negative";
constexpr const char* kBackgroundRange = "BG color must be a value from 0 - 255";
constexpr const char* kTransparentRange = "Transparent color must be a value from 0 - 255";
constexpr const char* kErrorReadingFile = "Error reading file ";
constexpr int kMaxColor = 255;
// "No colour is transparent", as the reconverter passes it.
constexpr int kNoTransparentColor = 65535;
// The transparent colour of a reconversion when neither the user nor the
// information file names one.
constexpr int kDefaultTransparentColor = 0;
} // namespace cvt

// What a graphics file holds, read as the given type: the information
// bar's numbers.
struct GfxFileSummary {
    GfxType type = GfxType::Standard;
    int count = 0;        // images or characters; 1 for cursors and images
    int maxWidth = 0;     // for cursors and images: their size
    int maxHeight = 0;
    int firstCode = 0;    // fonts
    int hotX = 0;         // cursors
    int hotY = 0;
};

// Reads the graphics file at path as type. Throws Error "Error reading file
// \"<path>\" : <reason>" (for example "This file is not of type \"Cursor\".").
GfxFileSummary inspectGfxFile(const std::string& path, GfxType type);
// The information bar's text: the type's prefix and the numbers.
std::string summaryText(const GfxFileSummary& summary);

// The size of the picture the file becomes with the given sheet settings
// (a cursor or an image: its own size, whatever the settings); nothing when
// a setting is missing (not a number) or out of range.
struct SheetDimensions {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
std::optional<SheetDimensions> sheetDimensions(const GfxFileSummary& summary, std::optional<int> perRow,
    std::optional<int> xSpacing, std::optional<int> ySpacing);

// What a type's conversion uses: a palette (not fonts: they have their
// own), a fill of its own for transparent pixels (not the plain types,
// cursors and images), a mask (only the encoded types).
bool takesPalette(GfxType type);
bool takesTransparentFill(GfxType type);
bool takesMask(GfxType type);

// The setting a validation message is about.
enum class SheetSetting { PerRow, XSpacing, YSpacing, Background, Transparent };
struct SettingProblem {
    SheetSetting setting;
    std::string message;
};
// Checks a sheet's settings in the window's order. ownTransparent: the
// fill is a colour of its own (else it is the background).
std::optional<SettingProblem> checkSheetSettings(int count, const SheetLayout& layout, bool ownTransparent);

// --- graphics file to sheet ---------------------------------------------------------

struct GfxToSheetRequest {
    GfxType type = GfxType::Standard;
    std::string sourcePath;
    std::string sheetPath;    // ".png": an indexed PNG, else an 8-bit BMP
    std::string maskPath;     // empty: no mask (only the encoded types make one)
    std::string infoPath;     // empty: no information file
    Palette palette = Palette::grayscale();   // fonts use the font palette
    SheetLayout layout;       // ignored for cursors and images
    DimensionQuestion askDimensions;          // cursors and images; null declines
    // Debug mode: given the frame count, the frames to draw (nothing: all).
    std::function<std::optional<FrameRange>(int count)> askRange;
};

struct GfxToSheetResult {
    int count = 0;
    ConversionInfo info;
    std::string infoText;   // what was (or would be) written to the information file
};

// Converts as the request says and writes the information file when one is
// named. Throws Error ("Error reading file …", the validation messages,
// "Error opening file …", "Error converting : …", "Error converting font:
// …") or Cancelled when a question is declined.
GfxToSheetResult convertGfxToSheet(const GfxToSheetRequest& request, StatusSink& status = silentStatus());

// A sprite graphics file as a sheet at bmpPath (PNG by the name) and, when
// maskPath is not empty, its 1-bit mask (white: opaque). Returns the
// frames' rectangles. Throws Error "Error opening file \"…\" : …" or
// "Error converting : " + the reason.
SpriteLayout GfxToBmp(const std::string& gfxPath, const std::string& bmpPath, const std::string& maskPath,
    SpriteFormat format, const SheetLayout& layout, const Palette& palette,
    std::optional<FrameRange> range = std::nullopt, StatusSink& status = silentStatus());

// --- sheet to graphics file ---------------------------------------------------------

struct SheetToGfxRequest {
    std::string sheetPath;    // 8-bit BMP or indexed PNG
    std::string infoPath;
    std::string outPath;
    std::string maskPath;     // empty: none; used by the encoded types
    // 256 or more: no colour is transparent; nothing: the colour the
    // information file records (reconversionTransparentColor).
    std::optional<int> transparentColor;
    OlderInfoQuestion askOlder;
    // The hotspot of a cursor whose information file names none.
    int hotX = 0;
    int hotY = 0;
};

// The transparent colour of a sprite reconversion: the one the user chose,
// else the fill colour the information file records, else
// kDefaultTransparentColor. Throws Error for a recorded value that is not
// a colour.
int reconversionTransparentColor(const InfoFile& info, std::optional<int> chosen);

// Converts by the information file's TYPE; returns that type. Throws Error
// ("Error reading info file …", "Unknown file type.", "Error converting : …"
// …) or Cancelled when the older-version question is declined.
GfxType convertSheetToGfx(const SheetToGfxRequest& request);

// Cuts layout's images out of the sheet at bmpPath and writes the graphics
// file at gfxPath (replaced whole). A pixel is transparent by
// transparentColor or, with maskPath, by a black mask pixel. Throws Error
// "Error opening file \"…\" : …" or "Error converting : " + the reason.
void BmpToGfx(const std::string& bmpPath, const std::string& gfxPath, const SpriteLayout& layout,
    SpriteFormat format, int transparentColor, const std::string& maskPath = {});

} // namespace quarvane
