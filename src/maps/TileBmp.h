// A whole tileset as one picture to repaint, and back.
//
// tilesToBmp writes every megatile into one 8-bit picture laid out as a grid
// (BMP, or an indexed PNG when the path ends in ".png"), and beside it the
// Layout Info file: a CR LF text that records where each megatile lies,
// which tile code draws which megatile, and the groups' extra bytes.
// bmpToTiles reads such a picture and Layout Info file back into a complete
// tileset in unpacked form.
//
// Layout Info file:
//   # Layout info file for terrain tileset bitmap "<picture path>"
//   # You need this file for reconverting the bitmap in the terrain editor.
//
//   [Layout]
//   XTiles=17  XSpace=1  YSpace=1  NumTiles=<codes in use>  Total=<megatiles>  Uniques=<groups>
//   [Megatiles]   $0000=(0,0) …          megatile = top-left corner in the picture
//   [Mapping]     $0010=$0011 …          tile code = megatile
//   [ExtraInfo]   $00=$00,…,$00,$0000    group = its 8 extra bytes and its word
// (one item a line, an empty line before each section).
#pragma once

#include "base/Status.h"
#include "maps/Tileset.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

namespace tilebmp {
constexpr int kDefaultUniques = tileset::kFullGroupCount;   // when [Layout] has no Uniques
// A sheet of more megatiles than this is refused before anything is made.
constexpr int kMaxSheetMegatiles = 65536;
// What the retrieval makes of a set pixel of a mask megatile.
constexpr std::uint8_t kMaskRetrievedColor = 239;

constexpr const char* kCreatingCaption = "Creating BMP";
constexpr const char* kRetrievingCaption = "Retrieving Tiles";

constexpr const char* kInvalid = "Invalid Layout Info file.";
constexpr const char* kMegatilesMissing = "Invalid Layout Info file - \"Megatiles\" section missing.";
constexpr const char* kMegatilesIncomplete = "Invalid Layout Info file - \"Megatiles\" section incomplete.";
constexpr const char* kMegatilesUnsorted =
    "Invalid Layout Info file - \"Megatiles\" section unsorted or incomplete.";
constexpr const char* kMappingMissing = "Invalid Layout Info file - \"Mapping\" section missing.";
constexpr const char* kMappingIncomplete = "Invalid Layout Info file - \"Mapping\" section incomplete.";
constexpr const char* kExtraMissing = "Invalid Layout Info file - \"ExtraInfo\" section missing.";
constexpr const char* kExtraIncomplete = "Invalid Layout Info file - \"ExtraInfo\" section incomplete.";
constexpr const char* kExtraUnsorted = "Invalid Layout Info file - \"ExtraInfo\" section unsorted or incomplete.";
constexpr const char* kPaletteDiffers = "BMP color palette differs from current palette. Keep current palette ?";
constexpr const char* kFromBmpPrefix = "Error converting from BMP: ";
} // namespace tilebmp

// Where the megatiles lie in the picture: XTiles a row (the square root of
// the count, rounded, at least 1), cells of 32 pixels plus the space.
struct SheetGeometry {
    int total = 0;    // megatiles
    int xTiles = 1;
    int rows = 0;
    int space = 0;    // 0 or 1 pixel between tiles
    int width = 0;
    int height = 0;

    int cell() const { return tileset::kMegatileSide + space; }
    int x(int megatile) const { return cell() * (megatile % xTiles); }
    int y(int megatile) const { return cell() * (megatile / xTiles); }
};
// 300 megatiles with space: 17 a row, 18 rows, 560 × 593.
SheetGeometry sheetGeometry(int total, bool space);

// The Layout Info file's text for the tileset drawn as geometry into the
// picture at picturePath (named in its first line).
std::string layoutInfoText(const Tileset& tileset, const SheetGeometry& geometry, std::string_view picturePath);

// Writes the picture (and the Layout Info file when layoutPath is given);
// each file is replaced only when complete. The progress runs over the
// megatiles; breathe() may cancel. Throws Error or Cancelled.
void tilesToBmp(const Tileset& tileset, const std::string& picturePath, const std::optional<std::string>& layoutPath,
    bool space, StatusSink& status = silentStatus());

// The answer to tilebmp::kPaletteDiffers: Yes keeps the current palette,
// No takes the picture's; a cancel throws Cancelled.
enum class PaletteChoice { KeepCurrent, TakePicture };
using PaletteDiffersQuestion = std::function<PaletteChoice()>;

struct BmpToTilesOptions {
    // The palette of the tileset being replaced (archive scale). When given
    // and the picture's differs, ask decides (no ask: keep the current one).
    std::optional<std::vector<std::uint8_t>> currentPalette;
    PaletteDiffersQuestion ask;
};

// Reads a picture and its Layout Info file into a tileset in unpacked form:
// megatile k ≥ 16 made of minitiles 16k..16k+15, a mask megatile's set
// pixels as 239. Throws Error (the Layout Info file's messages above, the
// picture readers' messages) or Cancelled; nothing is written.
Tileset bmpToTiles(const std::string& picturePath, const std::string& layoutPath,
    const BmpToTilesOptions& options = {}, StatusSink& status = silentStatus());

} // namespace quarvane
