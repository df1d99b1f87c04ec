// Drawing a PUD map: its tiles from the era's tileset and its units' first
// frames in their players' colours, at 32 pixels a tile; the whole map into
// a BMP band by band or into an indexed PNG; the 132 × 132 minimap; and the
// text a clicked unit shows.
//
// Preparation builds two caches once per map: the picture of every tile
// code the map uses (MapTiles) and the picture of every unit type that
// occurs (UnitGfxCache). Everything else draws from them, a rectangle of
// map pixels at a time (drawMapRect), so a window draws only what it shows.
#pragma once

#include "archive/WarArchive.h"
#include "base/Status.h"
#include "images/IndexedImage.h"
#include "images/Palette.h"
#include "maps/Pud.h"
#include "maps/Tileset.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvane {

namespace pudview {
constexpr int kTileSide = 32;
constexpr int kHalfTile = 16;
constexpr int kMinimapSide = 132;
constexpr int kBlockTiles = 32;           // the minimap draws the map in blocks of 32 × 32 tiles
constexpr int kDefaultDataEntry = 0;
constexpr int kExpansionDataEntry = 472;  // used once an archive has more entries than this
constexpr int kFallbackEra = 2;           // wasteland: in every archive
constexpr int kBandRows = 256;            // map pixel rows drawn at a time into a picture file
// The widest and highest map a BMP can show (its sides are 16-bit).
constexpr int kMaxDrawnTiles = 0xFFFF / kTileSide;

// Notices of the preparation (shown to the user, then it goes on).
constexpr const char* kUnknownEraNotice = "PUD uses an unknown era (%d). Using compatibility tileset instead.";
constexpr const char* kUnsupportedEraNotice =
    "PUD uses an era (%d) your MAINDAT.WAR doesn't support. Using compatibility tileset instead.";
// Failures.
constexpr const char* kMissingReference = "PUD file misses reference for unit gfx (%d)";
constexpr const char* kMissingSprite =
    "The unit graphics of %s (type %d) are entry #%d, which the archive does not hold.";
constexpr const char* kBadSprite = "The unit graphics of %s (type %d) in entry #%d: %s";
constexpr const char* kNoFrames = "the file has no frames";
// Said once for a map whose units of some types are drawn as markers.
constexpr const char* kMarkerNotice = "Drawn as markers, their graphics missing or unreadable in the archive: %s";
constexpr const char* kMarkedType = "%s (type %d)";
constexpr const char* kTileNotFound = "Internal error: Map-Tile $%.8x requested but not found.";
constexpr const char* kTooLarge = "The map is too large to draw (%d x %d tiles; at most %d a side).";
constexpr const char* kErrorShowing = "Error showing PUD : ";
constexpr const char* kErrorSavingMinimap = "Error saving minimap picture: ";
constexpr const char* kMaindatMissing =
    "File \"%s\" doesn't exist.\rMake sure you have entered a valid path in menu Options/Utility paths.";
// The status texts of the preparation, in their order.
constexpr const char* kStatusPalette = "Extracting color palette";
constexpr const char* kStatusMiniMapping = "Extraction mapping info 1";
constexpr const char* kStatusMinitiles = "Extracting tile graphics";
constexpr const char* kStatusGroups = "Extracting mapping info 2";
constexpr const char* kStatusReading = "Reading data files";
constexpr const char* kStatusUnits = "Building unit graphics";
constexpr const char* kStatusTiles = "Building map tiles";
constexpr const char* kStatusShowing = "Showing PUD";
constexpr const char* kUnitProgressCaption = "Preparing gfx";
// The windows' texts.
constexpr const char* kPreviewCaption = "PUD Preview";
constexpr const char* kMiniCaption = "Mini";
constexpr const char* kArchiveTitle = "PUD file #%d ($%x) - %d x %d, %s";
constexpr const char* kExternalTitle = "External PUD file - %d x %d, %s";
// The clicked unit's text, after its name.
constexpr const char* kActive = ", Active";
constexpr const char* kPassive = ", Passive";
constexpr const char* kGold = ", %d Gold";
constexpr const char* kOil = ", %d Oil";
constexpr const char* kPlayer = ", Player %d (%s)";
} // namespace pudview

// The picture of each tile code a map uses, built once (in the order the
// codes first occur, row by row).
class MapTiles {
public:
    // Composes every code of map from tileset. A code whose group lies
    // beyond the tileset gets an empty tile (index 0).
    static MapTiles build(const PudMap& map, const Tileset& tileset);

    int count() const { return static_cast<int>(mCodes.size()); }
    // The code's index among the pictures, or nullopt when the map does
    // not use it.
    std::optional<int> indexOf(std::uint16_t code) const;
    // The pixel row of the code's tile in picture(); throws Error
    // (pudview::kTileNotFound) for a code the map does not use.
    int row(std::uint16_t code) const;
    // The tile's 32 × 32 pixels, rows top-down; the code must be one the
    // map uses.
    const std::uint8_t* pixels(std::uint16_t code) const;
    // All tiles as one picture 32 pixels wide, tile k at rows 32k..32k+31.
    IndexedImage picture() const;

private:
    std::vector<std::uint16_t> mCodes;
    std::vector<std::int32_t> mIndex;     // per code: index + 1, 0 = not used
    std::vector<std::uint8_t> mPixels;    // 1024 bytes per tile
};

// A unit type's first frame, in all eight players' colours, or the
// marker that stands in for it.
struct UnitPicture {
    int width = 0;
    int height = 0;
    int dx = 0;     // of the frame's top-left corner from the unit's tile
    int dy = 0;
    int spriteEntry = 0;
    IndexedImage variants;              // 8 × width wide: player p's version from column p × width
    std::vector<std::uint8_t> opaque;   // width × height, 1 where the frame is drawn
    bool marker = false;                // drawn as a marker: spriteEntry is meaningless
};

// A unit type drawn as a marker, and why its graphics could not be used.
struct MarkedType {
    int type = 0;
    std::string reason;
};

// The pictures of the unit types that occur on a map (types 0..126).
class UnitGfxCache {
public:
    const UnitPicture* find(int type) const
    {
        return type >= 0 && type < pud::kGraphicTypes && mPictures[static_cast<std::size_t>(type)]
            ? &*mPictures[static_cast<std::size_t>(type)] : nullptr;
    }
    void set(int type, UnitPicture picture) { mPictures.at(static_cast<std::size_t>(type)) = std::move(picture); }
    int builtCount() const;
    // The types drawn as markers, in the order they were met.
    const std::vector<MarkedType>& marked() const { return mMarked; }
    void mark(MarkedType marked) { mMarked.push_back(std::move(marked)); }

private:
    std::array<std::optional<UnitPicture>, pud::kGraphicTypes> mPictures;
    std::vector<MarkedType> mMarked;
};

// The marker of a unit type without usable graphics: a box of the unit's
// size (width × height tiles, at least one) in each player's colours with
// the type's number in it.
UnitPicture unitMarker(int type, UnitSize size);

// The one line that names the types drawn as markers (pudview::kMarkerNotice),
// or "" when every type has its picture.
std::string markerNotice(const UnitGfxCache& units);

// Builds the picture of every unit type that occurs on map (in UNIT order,
// once per type; types 127 and above are left out) from the sprite entries
// of archive (an open handle of source's file). alpha reads the sprites in
// the alpha layout. status shows the progress once per unit and may cancel
// (Cancelled). A type without usable graphics is drawn as its marker and
// listed in marked() with the reason: pudview::kMissingReference for a type
// without a reference, pudview::kMissingSprite for an entry the archive
// lacks, pudview::kBadSprite for a sprite that does not decode.
UnitGfxCache buildUnitGfx(const PudMap& map, const WarArchive& source, File& archive, bool alpha,
    StatusSink& status = silentStatus());

// The default unit data entry an archive uses; the choice sticks once an
// archive of more than 472 entries has been seen, for as long as the
// caller keeps it.
struct UnitDataChoice {
    int entry = pudview::kDefaultDataEntry;
};

// A map made ready to draw: completed unit data, the era it is drawn in,
// the tileset, and the two caches.
struct PreparedPud {
    PudMap map;
    Tileset tileset;
    Palette palette;                    // the tileset's, display scale
    MapTiles tiles;
    UnitGfxCache units;
    std::vector<std::string> notices;   // era fallbacks, for the user to read
};

struct PrepareOptions {
    bool units = true;   // build the unit pictures (false: terrain only)
    // Told each notice as it arises, before the preparation goes on (and
    // perhaps fails); may be empty.
    std::function<void(const std::string&)> notify;
};

// Loads the map from pud (the file's bytes), picks its era's tileset in
// source (falling back as the notices say), completes its unit data from
// the default unit data entry and builds the caches. status gets the steps'
// texts. Throws Error (a map, tileset or sprite fault) or Cancelled.
PreparedPud preparePudView(std::span<const std::uint8_t> pud, const WarArchive& source, UnitDataChoice& choice,
    const PrepareOptions& options = {}, StatusSink& status = silentStatus());

// The era fallbacks alone: the era the map is drawn in for an archive of
// entryCount entries, and the notices that explain a change.
struct EraChoice {
    int era = 0;
    std::vector<std::string> notices;
};
EraChoice chooseEra(const PudMap& map, std::size_t entryCount);

// Where a unit is drawn, in map pixels; nullopt for a unit without picture.
struct UnitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
std::optional<UnitRect> unitRect(const PudUnit& unit, const UnitGfxCache& units);

// Draws the map's pixels (x .. x + target.width, y .. y + target.height)
// into target: the tiles, then (when units is not null) every unit in UNIT
// order. Pixels outside the map become 0.
void drawMapRect(const PudMap& map, const MapTiles& tiles, const UnitGfxCache* units, IndexedImage& target, int x,
    int y);

// Writes the whole map (32 pixels a tile) as an 8-bit BMP, band by band,
// through a temporary file renamed over path at the end. Throws Error
// (pudview::kTooLarge for a map wider or higher than a BMP can be).
void writeMapBmp(const PreparedPud& view, bool withUnits, const std::string& path);
// The same as an indexed PNG, band by band as well.
void writeMapPng(const PreparedPud& view, bool withUnits, const std::string& path);

// The minimap's geometry: the map in blocks of 32 × 32 tiles (a map side
// shorter than 32 tiles is one block of its own length), each drawn into
// a cell of the 132 × 132 picture.
struct MinimapLayout {
    int blockTilesX = 0;
    int blockTilesY = 0;
    int blocksX = 0;
    int blocksY = 0;
    int cellWidth = 0;
    int cellHeight = 0;
};
MinimapLayout minimapLayout(const PudMap& map);

enum class MinimapUnits { None, Blocks, Sprites };

// The 132 × 132 minimap and its palette: blocks are drawn in the owners'
// minimap colours, taken as the palette's nearest colours.
IndexedImage drawMinimap(const PreparedPud& view, MinimapUnits units);
// The palette entry closest to colour.
std::uint8_t nearestColour(const Palette& palette, MinimapColour colour);

// The minimap pixel of a map pixel, and the map pixel under a minimap pixel.
struct Point {
    int x = 0;
    int y = 0;
};
Point mapToMinimap(const PudMap& map, int mapX, int mapY);
Point minimapToMap(const PudMap& map, int miniX, int miniY);

// The first unit in UNIT order whose picture contains map pixel (x, y).
std::optional<std::size_t> unitAt(const PudMap& map, const UnitGfxCache& units, int x, int y);
// What a clicked unit tells: its name, its state or resources, its owner.
std::string unitDescription(const PudUnit& unit);

// The preview window's title; entryNumber −1 for a map from a file.
std::string previewTitle(int entryNumber, const PudMap& map);

} // namespace quarvane
