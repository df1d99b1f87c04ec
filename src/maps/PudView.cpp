/*
 * Prepares a PUD map for viewing and draws it. preparePudView loads the map, picks an era the
 * archive can draw, completes the unit data from the archive's default data entry, loads that
 * era's tileset and palette, builds one picture per unit type (its sprite or, failing that, a
 * numbered marker) and composes each distinct tile code once into MapTiles. drawMapRect copies
 * tiles and unit pictures into any rectangle of map pixels; writeMapBmp and writeMapPng draw the
 * whole map a band at a time, and drawMinimap draws the map block by block and scales each block
 * down. The rest converts between map and minimap coordinates and describes units and maps in
 * text.
 */
#include "maps/PudView.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Png.h"
#include "images/Sprite.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace quarvane {

namespace {

// One index slot for every 16-bit tile code, so mIndex[code] is always in range.
constexpr int kCodeSpace = 0x10000;
constexpr int kProgressFull = 100;

// Rounds toward minus infinity for a negative a and a positive b: floorDiv(-1, 32) = -((1 + 31) /
// 32) = -1, where -1 / 32 gives 0. A rectangle starting left of or above the map then gets column
// or row -1, which the callers clamp.
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Runs before any picture of width × kTileSide pixels is made.
void checkDrawable(const PudMap& map)
{
    if (map.width > pudview::kMaxDrawnTiles || map.height > pudview::kMaxDrawnTiles)
        throw Error(format(pudview::kTooLarge, map.width, map.height, pudview::kMaxDrawnTiles));
}

// Builds the picture of the type's first sprite frame: its offset from the unit's tile, an opaque
// flag per pixel, and eight recoloured copies of the frame side by side, one per player.
UnitPicture buildUnitPicture(int type, std::uint16_t reference, const PudMap& map, const WarArchive& source,
    File& archive, bool alpha)
{
    const std::string name = unitTypeName(type);
    const int entryNumber = spriteEntryOf(reference);
    const auto& entries = source.entries();
    // The entry must exist, have data and a positive size; this Error is thrown outside the try
    // below, so it does not get the kBadSprite wrapping.
    if (static_cast<std::size_t>(entryNumber) >= entries.size()
        || !entries[static_cast<std::size_t>(entryNumber)].hasData()
        || entries[static_cast<std::size_t>(entryNumber)].dataSize <= 0)
        throw Error(format(pudview::kMissingSprite, name.c_str(), type, entryNumber));
    const TWarEntry& entry = entries[static_cast<std::size_t>(entryNumber)];
    try {
        const auto bytes = readEntry(archive, entry, entry.isCompressed());
        const SpriteFile sprite(bytes, SpriteFormat{alpha, true});
        if (sprite.frameCount() == 0)
            throw Error(pudview::kNoFrames);
        const SpriteFrame& frame = sprite.frame(0);
        const UnitSize size = map.sizeOf(type);
        UnitPicture picture;
        picture.width = frame.width;
        picture.height = frame.height;
        picture.spriteEntry = entryNumber;
        // Centres the sprite's largest frame box on the footprint's centre, then shifts by this
        // frame's own adjustment.
        picture.dx = size.width * pudview::kHalfTile + frame.xAdjust - sprite.maxWidth() / 2;
        picture.dy = size.height * pudview::kHalfTile + frame.yAdjust - sprite.maxHeight() / 2;
        // The frame is decoded once onto colour 0, which its transparent
        // pixels keep; each player's version is that with its opaque pixels
        // through the player's colour table, as MemIconToBMP draws the eight
        // side by side.
        IndexedImage plain(frame.width, frame.height, 0);
        // The mask starts all set; a set bit is read below as a transparent pixel.
        BitMask mask(frame.width, frame.height, true);
        try {
            sprite.drawFrameRecolored(0, plain, 0, 0, std::nullopt, nullptr, &mask, false);
        } catch (const Error& e) {
            // A decode failure gets the sprite prefix here and the unit's name, type and entry
            // from the outer catch.
            throw Error(sprite::kErrorConvertingUnitGfx + std::string(e.what()));
        }
        std::array<std::array<std::uint8_t, pal::kColors>, pal::kPlayers> tables{};
        std::array<bool, pal::kColors> recoloured{};
        // recoloured[v] is true when any player's table changes colour index v; pixels of other
        // colours look the same for every player.
        for (int p = 0; p < pal::kPlayers; ++p) {
            tables[static_cast<std::size_t>(p)] = playerColorTable(p);
            for (std::size_t v = 0; v < pal::kColors; ++v)
                recoloured[v] = recoloured[v] || tables[static_cast<std::size_t>(p)][v] != v;
        }
        // Where the players' versions differ from the plain frame: its
        // opaque player-colour pixels.
        const auto width = static_cast<std::size_t>(frame.width);
        picture.opaque.resize(width * static_cast<std::size_t>(frame.height));
        // Collected once, so each of the eight copies rewrites only these pixels instead of
        // looking up every pixel again.
        std::vector<std::pair<int, int>> playerPixels;   // (y, x)
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t* from = plain.row(y);
            std::uint8_t* opaque = picture.opaque.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < frame.width; ++x) {
                const auto k = static_cast<std::size_t>(x);
                opaque[k] = mask.get(x, y) ? 0 : 1;
                if (opaque[k] && recoloured[from[k]])
                    playerPixels.emplace_back(y, x);
            }
        }
        // Player p's copy fills columns p × width up to (p + 1) × width; drawUnit picks its column
        // the same way.
        picture.variants = IndexedImage(frame.width * pal::kPlayers, frame.height, 0);
        for (int p = 0; p < pal::kPlayers; ++p) {
            const std::size_t left = static_cast<std::size_t>(p) * width;
            for (int y = 0; y < frame.height; ++y)
                std::memcpy(picture.variants.row(y) + left, plain.row(y), width);
            const auto& table = tables[static_cast<std::size_t>(p)];
            for (const auto& [y, x] : playerPixels)
                picture.variants.row(y)[left + static_cast<std::size_t>(x)] = table[plain.row(y)[x]];
        }
        return picture;
    } catch (const Error& e) {
        throw Error(format(pudview::kBadSprite, name.c_str(), type, entryNumber, e.what()));
    }
}

// The digits 0–9 in a 3 × 5 pixel font, a row of three bits per line.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};
constexpr int kDigitWidth = 3;
constexpr int kDigitHeight = 5;
constexpr int kMaxDigitScale = 4;

// Writes number into picture at (x, y) in colour, each font pixel a
// scale × scale square.
void drawNumber(IndexedImage& picture, int number, int x, int y, int scale, std::uint8_t colour)
{
    // Each glyph row holds three bits with value 4 as the leftmost column, hence 4 >> gx. Each
    // digit advances by (3 + 1) × scale pixels, leaving one blank font column between digits;
    // pixels are written through at, so the caller keeps the text inside the picture, as
    // unitMarker does.
    const std::string digits = std::to_string(number);
    for (const char d : digits) {
        const auto& glyph = kDigits[static_cast<std::size_t>(d - '0')];
        for (int gy = 0; gy < kDigitHeight; ++gy)
            for (int gx = 0; gx < kDigitWidth; ++gx)
                if (glyph[static_cast<std::size_t>(gy)] & (4 >> gx))
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                            picture.at(x + gx * scale + sx, y + gy * scale + sy) = colour;
        x += (kDigitWidth + 1) * scale;
    }
}

// Copies the unit's frame (its owner's colours; neutral units show the
// first player's) into target, whose top-left pixel is map pixel (x, y).
void drawUnit(const PudUnit& unit, const UnitPicture& picture, IndexedImage& target, int x, int y)
{
    // The unit's top-left corner in target pixels: its tile times kTileSide, plus the picture's
    // offset, minus the target's origin in the map. The bounds below clip it to the target, and a
    // unit wholly outside returns at once.
    const int left = unit.x * pudview::kTileSide + picture.dx - x;
    const int top = unit.y * pudview::kTileSide + picture.dy - y;
    const int x0 = std::max(0, left);
    const int y0 = std::max(0, top);
    const int x1 = std::min(target.width, left + picture.width);
    const int y1 = std::min(target.height, top + picture.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    // Owners 8 and above read column 0, the first player's copy.
    const int column = unit.owner < pud::kPlayers ? unit.owner * picture.width : 0;
    for (int ty = y0; ty < y1; ++ty) {
        const int sy = ty - top;
        const std::uint8_t* src = picture.variants.row(sy) + column;
        const std::uint8_t* opaque = picture.opaque.data() + static_cast<std::size_t>(sy) * picture.width;
        std::uint8_t* dst = target.row(ty);
        for (int tx = x0; tx < x1; ++tx) {
            const int sx = tx - left;
            // Only opaque pixels overwrite, so the ground shows through the rest.
            if (opaque[sx])
                dst[tx] = src[sx];
        }
    }
}

// Fills the part of the rectangle inside target; std::max(x0, x1) keeps the range empty rather
// than reversed when the rectangle lies wholly left or right of it.
void fillRect(IndexedImage& target, int left, int top, int width, int height, std::uint8_t colour)
{
    const int x0 = std::max(0, left);
    const int y0 = std::max(0, top);
    const int x1 = std::min(target.width, left + width);
    const int y1 = std::min(target.height, top + height);
    for (int y = y0; y < y1; ++y)
        std::fill(target.row(y) + x0, target.row(y) + std::max(x0, x1), colour);
}

} // namespace

// --- tiles ------------------------------------------------------------------

MapTiles MapTiles::build(const PudMap& map, const Tileset& tileset)
{
    // mIndex[code] holds 1 + the code's place in mCodes, 0 meaning not yet seen, so codes are
    // numbered in order of first appearance. Example: tiles 5, 9, 5 give mCodes {5, 9}, mIndex[5]
    // = 1 and mIndex[9] = 2.
    MapTiles tiles;
    tiles.mIndex.assign(kCodeSpace, 0);
    for (const std::uint16_t code : map.tiles) {
        if (tiles.mIndex[code] == 0) {
            tiles.mCodes.push_back(code);
            tiles.mIndex[code] = static_cast<std::int32_t>(tiles.mCodes.size());
        }
    }
    // Zero-filled, so a code without a megatile stays a tile of colour 0.
    tiles.mPixels.assign(tiles.mCodes.size() * tileset::kMegatilePixels, 0);
    for (std::size_t i = 0; i < tiles.mCodes.size(); ++i) {
        const auto megatile = megatileOfCode(tileset, tiles.mCodes[i]);
        if (!megatile)
            continue;   // a group beyond the tileset: an empty tile
        composeMegatile(tileset, *megatile,
            std::span<std::uint8_t, tileset::kMegatilePixels>(tiles.mPixels.data() + i * tileset::kMegatilePixels,
                tileset::kMegatilePixels));
    }
    return tiles;
}

std::optional<int> MapTiles::indexOf(std::uint16_t code) const
{
    // mIndex is empty only for a MapTiles that build never filled; the result is 0-based.
    if (mIndex.empty() || mIndex[code] == 0)
        return std::nullopt;
    return mIndex[code] - 1;
}

// The tile's top row in the strip that picture() returns, where tile i starts at i × kTileSide.
int MapTiles::row(std::uint16_t code) const
{
    const auto index = indexOf(code);
    if (!index)
        throw Error(format(pudview::kTileNotFound, static_cast<unsigned>(code)));
    return *index * pudview::kTileSide;
}

// Unchecked: the code must occur in the map the tiles were built from, which holds for every code
// drawMapRect passes.
const std::uint8_t* MapTiles::pixels(std::uint16_t code) const
{
    return mPixels.data() + static_cast<std::size_t>(mIndex[code] - 1) * tileset::kMegatilePixels;
}

IndexedImage MapTiles::picture() const
{
    // mPixels is copied unchanged, so the strip holds the tiles top to bottom in mCodes order.
    IndexedImage image(pudview::kTileSide, pudview::kTileSide * count());
    std::copy(mPixels.begin(), mPixels.end(), image.pixels.begin());
    return image;
}

// --- units --------------------------------------------------------------------

int UnitGfxCache::builtCount() const
{
    // Counts every type with a picture, markers included.
    return static_cast<int>(std::count_if(mPictures.begin(), mPictures.end(), [](const auto& p) { return p.has_value(); }));
}

// A marker is the footprint less two pixels in each direction, with offset 1. The digit scale is
// the largest that fits the number with two pixels of margin on each side, clamped to 1..4: for a
// type of 2 digits in a W × H marker it is min((W - 4) / 8, (H - 4) / 5).
UnitPicture unitMarker(int type, UnitSize size)
{
    const int width = std::max(1, static_cast<int>(size.width)) * pudview::kTileSide - 2;
    const int height = std::max(1, static_cast<int>(size.height)) * pudview::kTileSide - 2;
    UnitPicture picture;
    picture.width = width;
    picture.height = height;
    picture.dx = 1;   // a pixel of the ground between neighbouring markers
    picture.dy = 1;
    picture.marker = true;
    picture.variants = IndexedImage(width * pal::kPlayers, height);
    picture.opaque.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 1);
    const int digits = static_cast<int>(std::to_string(type).size());
    const int scale = std::clamp(std::min((width - 4) / ((kDigitWidth + 1) * digits), (height - 4) / kDigitHeight), 1,
        kMaxDigitScale);
    const int textWidth = ((kDigitWidth + 1) * digits - 1) * scale;
    for (int p = 0; p < pal::kPlayers; ++p) {
        // The player's ramp runs from light to deep: a deep rim, a darker
        // face, a light inner line and light digits.
        const int ramp = pal::kPlayerRampBase[static_cast<std::size_t>(p)];
        // The outer ring keeps ramp + 3, the next ring gets ramp, the inside ramp + 2, and the
        // digits ramp.
        IndexedImage face(width, height, static_cast<std::uint8_t>(ramp + 3));
        for (int y = 1; y < height - 1; ++y)
            for (int x = 1; x < width - 1; ++x)
                face.at(x, y) = static_cast<std::uint8_t>(x == 1 || y == 1 || x == width - 2 || y == height - 2
                        ? ramp : ramp + 2);
        drawNumber(face, type, (width - textWidth) / 2, (height - kDigitHeight * scale) / 2, scale,
            static_cast<std::uint8_t>(ramp));
        for (int y = 0; y < height; ++y)
            std::copy(face.row(y), face.row(y) + width, picture.variants.row(y) + p * width);
    }
    return picture;
}

// Empty when every type got its sprite; otherwise one notice naming each marked type with its
// number.
std::string markerNotice(const UnitGfxCache& units)
{
    if (units.marked().empty())
        return {};
    std::string list;
    for (const MarkedType& m : units.marked()) {
        if (!list.empty())
            list += ", ";
        list += format(pudview::kMarkedType, unitTypeName(m.type).c_str(), m.type);
    }
    return format(pudview::kMarkerNotice, list.c_str());
}

// Builds each type's picture at the first unit of that type, so a map of many units of few types
// reads few sprites. Progress moves once per unit; the loop body runs only when count is at least
// 1, so the division never has 0 as divisor.
UnitGfxCache buildUnitGfx(const PudMap& map, const WarArchive& source, File& archive, bool alpha, StatusSink& status)
{
    UnitGfxCache cache;
    ProgressScope progress(status, pudview::kUnitProgressCaption);
    const std::size_t count = map.units.size();
    for (std::size_t u = 0; u < count; ++u) {
        const int type = map.units[u].type;
        // Types from 127 have no graphics reference; they are not drawn.
        if (type < pud::kGraphicTypes && !cache.find(type)) {
            const std::uint16_t reference = map.unitGfxRefs[static_cast<std::size_t>(type)];
            // A type the archive cannot draw stands as a marker; the map
            // is still shown whole.
            try {
                // A reference left at kNoReference, even after completion from the default data,
                // goes the marker path like a sprite that fails.
                if (reference == pud::kNoReference)
                    throw Error(format(pudview::kMissingReference, type));
                cache.set(type, buildUnitPicture(type, reference, map, source, archive, alpha));
            } catch (const Error& e) {
                // The reason is kept for markerNotice; the marker is stored so that later units of
                // this type find it in the cache and are not retried.
                cache.mark({type, e.what()});
                cache.set(type, unitMarker(type, map.sizeOf(type)));
            }
        }
        // Example: with 3 units the progress goes 33, 66, 100.
        status.setProgress(static_cast<int>((u + 1) * kProgressFull / count));
        status.breathe();
    }
    return cache;
}

// --- preparation ------------------------------------------------------------------

EraChoice chooseEra(const PudMap& map, std::size_t entryCount)
{
    // Tries activeEra, then the map's "ERA " word, then kFallbackEra, adding a notice for each
    // step. Example: activeEra 5 with era 2, and an archive too short for era 2's palette: the
    // first check gives era 2, the second finds map.era equal to it and takes kFallbackEra, with
    // both notices.
    EraChoice choice;
    int era = map.activeEra;
    if (era >= kEraCount) {
        choice.notices.push_back(format(pudview::kUnknownEraNotice, era));
        era = map.era;
        if (era >= kEraCount)
            era = pudview::kFallbackEra;
    }
    // An era counts as supported here only when the archive holds its palette entry.
    if (static_cast<std::size_t>(eraTilesetEntries(era).palette) >= entryCount) {
        choice.notices.push_back(format(pudview::kUnsupportedEraNotice, era));
        era = map.era == era ? pudview::kFallbackEra : map.era;
        // The "ERA " word of a map may itself be no era at all.
        if (era >= kEraCount)
            era = pudview::kFallbackEra;
    }
    choice.era = era;
    return choice;
}

// Order matters: the map's size is checked before anything costly, the era must be fixed before
// the tileset is loaded, and the unit data must be completed before unit pictures read its
// references and sizes. choice is read and written: an archive with more than kExpansionDataEntry
// entries forces that entry. A default data entry that is absent or empty leaves defaultData
// empty, and completeUnitData then fills nothing.
PreparedPud preparePudView(std::span<const std::uint8_t> pud, const WarArchive& source, UnitDataChoice& choice,
    const PrepareOptions& options, StatusSink& status)
{
    PreparedPud view;
    view.map = loadPud(pud);
    checkDrawable(view.map);
    const std::size_t entryCount = source.entries().size();
    EraChoice era = chooseEra(view.map, entryCount);
    view.map.activeEra = static_cast<std::uint16_t>(era.era);
    view.notices = std::move(era.notices);
    if (options.notify)
        for (const std::string& notice : view.notices)
            options.notify(notice);

    StatusScope scope(status, pudview::kStatusReading);
    if (entryCount > static_cast<std::size_t>(pudview::kExpansionDataEntry))
        choice.entry = pudview::kExpansionDataEntry;
    File archive = openArchiveFile(source.path(), FileMode::Read);
    std::vector<std::uint8_t> defaultData;
    if (static_cast<std::size_t>(choice.entry) < entryCount) {
        const TWarEntry& entry = source.entries()[static_cast<std::size_t>(choice.entry)];
        if (entry.hasData() && entry.dataSize > 0)
            defaultData = readEntry(archive, entry, entry.isCompressed());
    }
    completeUnitData(view.map, defaultData);

    // The tileset is loaded in one call, so these status steps are shown in a row before it.
    for (const char* text : {pudview::kStatusPalette, pudview::kStatusMiniMapping, pudview::kStatusMinitiles,
             pudview::kStatusGroups})
        status.setStatus(text);
    view.tileset = loadTilesetFromArchive(source, eraTilesetEntries(era.era));
    view.palette = view.tileset.displayPalette();
    if (options.units) {
        status.setStatus(pudview::kStatusUnits);
        // Whether the map's unit data was of length 0 is what goes to the sprite format's first
        // field.
        view.units = buildUnitGfx(view.map, source, archive, view.map.defaultUnitData, status);
    }
    status.setStatus(pudview::kStatusTiles);
    // The tiles are composed last, from the tileset just loaded.
    view.tiles = MapTiles::build(view.map, view.tileset);
    return view;
}

// --- drawing ------------------------------------------------------------------------

std::optional<UnitRect> unitRect(const PudUnit& unit, const UnitGfxCache& units)
{
    // nullopt for a type without a picture: types from 127, or every type when units were not
    // built.
    const UnitPicture* picture = units.find(unit.type);
    if (!picture)
        return std::nullopt;
    return UnitRect{unit.x * pudview::kTileSide + picture->dx, unit.y * pudview::kTileSide + picture->dy,
        picture->width, picture->height};
}

// (x, y) is the map pixel at the target's top-left and may lie outside the map. Tiles are clipped
// per tile and copied a row at a time, then units are drawn over them in map.units order, a later
// unit over an earlier one. Example with 32-pixel tiles and x = -10: floorDiv gives column -1,
// clamped to 0, and column 0 lands at target x 10 after 10 pixels of colour 0.
void drawMapRect(const PudMap& map, const MapTiles& tiles, const UnitGfxCache* units, IndexedImage& target, int x,
    int y)
{
    constexpr int side = pudview::kTileSide;
    // Only a rectangle reaching past the map has pixels no tile covers.
    if (x < 0 || y < 0 || std::int64_t{x} + target.width > std::int64_t{map.width} * side
        || std::int64_t{y} + target.height > std::int64_t{map.height} * side)
        std::fill(target.pixels.begin(), target.pixels.end(), std::uint8_t{0});
    const int firstRow = std::max(0, floorDiv(y, side));
    const int lastRow = std::min(static_cast<int>(map.height) - 1, floorDiv(y + target.height - 1, side));
    const int firstColumn = std::max(0, floorDiv(x, side));
    const int lastColumn = std::min(static_cast<int>(map.width) - 1, floorDiv(x + target.width - 1, side));
    for (int row = firstRow; row <= lastRow; ++row) {
        const int top = row * side - y;
        const int y0 = std::max(0, top);
        const int y1 = std::min(target.height, top + side);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int left = column * side - x;
            const int x0 = std::max(0, left);
            const int x1 = std::min(target.width, left + side);
            if (x0 >= x1 || y0 >= y1)
                continue;
            const std::uint8_t* tile = tiles.pixels(map.tile(column, row));
            for (int ty = y0; ty < y1; ++ty)
                std::memcpy(target.row(ty) + x0, tile + (ty - top) * side + (x0 - left),
                    static_cast<std::size_t>(x1 - x0));
        }
    }
    if (!units)
        return;
    for (const PudUnit& unit : map.units)
        if (const UnitPicture* picture = units->find(unit.type))
            drawUnit(unit, *picture, target, x, y);
}

namespace {

// The whole map (32 pixels a tile) drawn and written a band of rows at a
// time, so that a large map never needs its whole picture in memory.
void writeMapPicture(const PreparedPud& view, bool withUnits, const std::string& path, bool png)
{
    checkDrawable(view.map);
    const int width = view.map.width * pudview::kTileSide;
    const int height = view.map.height * pudview::kTileSide;
    // Each band starts at map column 0 and at map row top, so its width is the map's width.
    const DrawBand draw = [&](int top, IndexedImage& band) {
        drawMapRect(view.map, view.tiles, withUnits ? &view.units : nullptr, band, 0, top);
    };
    if (png)
        writePngInBands(path, width, height, view.palette, pudview::kBandRows, draw);
    else
        writeBmpInBands(path, width, height, view.palette, pudview::kBandRows, draw);
}

} // namespace

void writeMapBmp(const PreparedPud& view, bool withUnits, const std::string& path)
{
    writeMapPicture(view, withUnits, path, false);
}

void writeMapPng(const PreparedPud& view, bool withUnits, const std::string& path)
{
    writeMapPicture(view, withUnits, path, true);
}

// --- the minimap ------------------------------------------------------------------------

MinimapLayout minimapLayout(const PudMap& map)
{
    // Blocks of up to kBlockTiles tiles each way; a smaller map is a single block, and a map with
    // 0 tiles gives all zeros. Integer division can leave the minimap's last rows and columns at
    // colour 0.
    MinimapLayout layout;
    layout.blockTilesX = std::min<int>(map.width, pudview::kBlockTiles);
    layout.blockTilesY = std::min<int>(map.height, pudview::kBlockTiles);
    layout.blocksX = layout.blockTilesX > 0 ? map.width / layout.blockTilesX : 0;
    layout.blocksY = layout.blockTilesY > 0 ? map.height / layout.blockTilesY : 0;
    layout.cellWidth = layout.blocksX > 0 ? pudview::kMinimapSide / layout.blocksX : 0;
    layout.cellHeight = layout.blocksY > 0 ? pudview::kMinimapSide / layout.blocksY : 0;
    return layout;
}

std::uint8_t nearestColour(const Palette& palette, MinimapColour colour)
{
    // Squared RGB distance; on a tie the lowest index wins.
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (int i = 0; i < pal::kColors; ++i) {
        const Rgb& c = palette.colors[static_cast<std::size_t>(i)];
        const long dr = c.r - colour.r;
        const long dg = c.g - colour.g;
        const long db = c.b - colour.b;
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

IndexedImage drawMinimap(const PreparedPud& view, MinimapUnits units)
{
    const PudMap& map = view.map;
    const MinimapLayout layout = minimapLayout(map);
    IndexedImage minimap(pudview::kMinimapSide, pudview::kMinimapSide, 0);
    if (layout.cellWidth == 0 || layout.cellHeight == 0)
        return minimap;
    // Owners 0..7 get their own colour and index 8 the one shared by every neutral owner, hence
    // the std::min below.
    std::array<std::uint8_t, pud::kPlayers + 1> colours{};
    for (int owner = 0; owner <= pud::kPlayers; ++owner)
        colours[static_cast<std::size_t>(owner)] = nearestColour(view.palette, minimapColour(owner));

    // One block at full size, drawn and then scaled into its cell before the next block is drawn.
    IndexedImage work(layout.blockTilesX * pudview::kTileSide, layout.blockTilesY * pudview::kTileSide);
    for (int i = 0; i < layout.blocksY; ++i) {
        for (int j = 0; j < layout.blocksX; ++j) {
            const int x = j * work.width;
            const int y = i * work.height;
            drawMapRect(map, view.tiles, units == MinimapUnits::Sprites ? &view.units : nullptr, work, x, y);
            // Each unit becomes its owner's colour over its whole footprint, drawn over the tiles;
            // types from 127 are skipped as in sprite drawing.
            if (units == MinimapUnits::Blocks) {
                for (const PudUnit& unit : map.units) {
                    if (unit.type >= pud::kGraphicTypes)
                        continue;
                    const UnitSize size = map.sizeOf(unit.type);
                    fillRect(work, unit.x * pudview::kTileSide - x, unit.y * pudview::kTileSide - y,
                        size.width * pudview::kTileSide, size.height * pudview::kTileSide,
                        colours[static_cast<std::size_t>(std::min<int>(unit.owner, pud::kPlayers))]);
                }
            }
            // Nearest-neighbour scaling: cell pixel (cx, cy) takes work pixel (cx × width /
            // cellWidth, cy × height / cellHeight).
            for (int cy = 0; cy < layout.cellHeight; ++cy) {
                const std::uint8_t* src = work.row(cy * work.height / layout.cellHeight);
                std::uint8_t* dst = minimap.row(i * layout.cellHeight + cy) + j * layout.cellWidth;
                for (int cx = 0; cx < layout.cellWidth; ++cx)
                    dst[cx] = src[cx * work.width / layout.cellWidth];
            }
        }
    }
    return minimap;
}

Point mapToMinimap(const PudMap& map, int mapX, int mapY)
{
    // The floor of 1 keeps a map of 0 tiles from dividing by zero; long long keeps the products
    // from overflowing int.
    const long long w = std::max<long long>(1, static_cast<long long>(map.width) * pudview::kTileSide);
    const long long h = std::max<long long>(1, static_cast<long long>(map.height) * pudview::kTileSide);
    return {static_cast<int>(mapX * static_cast<long long>(pudview::kMinimapSide) / w),
        static_cast<int>(mapY * static_cast<long long>(pudview::kMinimapSide) / h)};
}

Point minimapToMap(const PudMap& map, int miniX, int miniY)
{
    // Rounds down, so a point converted there and back may land a few pixels left of or above
    // where it started.
    return {static_cast<int>(static_cast<long long>(map.width) * pudview::kTileSide * miniX / pudview::kMinimapSide),
        static_cast<int>(static_cast<long long>(map.height) * pudview::kTileSide * miniY / pudview::kMinimapSide)};
}

// --- what the windows tell ----------------------------------------------------------------

std::optional<std::size_t> unitAt(const PudMap& map, const UnitGfxCache& units, int x, int y)
{
    // Returns the first unit in list order whose picture holds the point; where pictures overlap,
    // that may be a unit drawn under a later one.
    for (std::size_t i = 0; i < map.units.size(); ++i) {
        const auto rect = unitRect(map.units[i], units);
        if (rect && x >= rect->x && x < rect->x + rect->width && y >= rect->y && y < rect->y + rect->height)
            return i;
    }
    return std::nullopt;
}

// Units below kFirstBuildingType add Active for value 0 and Passive for 1; a mine or oil patch
// shows value × 2500, so value 4 reads 10000. Owners 8 and above get no player part; players are
// shown counting from 1.
std::string unitDescription(const PudUnit& unit)
{
    std::string text = unitTypeName(unit.type);
    if (unit.type < pud::kFirstBuildingType) {
        if (unit.value == 0)
            text += pudview::kActive;
        else if (unit.value == 1)
            text += pudview::kPassive;
    } else if (unit.type == pud::kGoldMineType) {
        text += format(pudview::kGold, unit.value * pud::kResourceUnit);
    } else if (unit.type == pud::kOilPatchType) {
        text += format(pudview::kOil, unit.value * pud::kResourceUnit);
    }
    if (const char* colour = playerColourName(unit.owner))
        text += format(pudview::kPlayer, unit.owner + 1, colour);
    return text;
}

// A negative entry number marks a map read from a file instead of the archive; the era shown is
// the one drawn, fallback included.
std::string previewTitle(int entryNumber, const PudMap& map)
{
    const char* era = pudEraName(map.activeEra);
    if (entryNumber < 0)
        return format(pudview::kExternalTitle, map.width, map.height, era);
    return format(pudview::kArchiveTitle, entryNumber, static_cast<unsigned>(entryNumber), map.width, map.height, era);
}

} // namespace quarvane
