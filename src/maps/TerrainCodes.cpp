/*
 * Maps terrain choices to tile group codes and back, and reads and writes megatile pictures in a
 * tileset. A choice is a solid terrain, a mixed pair with a boundary shape, or a wall item. Group
 * codes keep the pair in the high byte and the shape in steps of 0x10 below it; terrainGroupCode,
 * withBoundaryShape and terrainPairOf all rely on that layout. The mask megatiles at the start of
 * the minitiles give each boundary shape its 0/1 mask, and other megatiles are written through
 * their minitile references.
 */
#include "maps/TerrainCodes.h"

#include "base/Error.h"
#include "base/Text.h"

#include <algorithm>
#include <array>

namespace quarvane {

namespace {

using namespace terraincode;
using namespace tileset;

constexpr std::uint16_t kSolidStep = 0x10;
constexpr std::uint16_t kWallGroup = 0x90;
constexpr std::uint16_t kPairStep = 0x100;
constexpr std::uint16_t kCornerBase = 0x400;   // corner item 4 → 0x800, item 5 → 0x900
constexpr std::uint16_t kShapeStep = 0x10;
constexpr std::uint16_t kPairBits = 0xFF00;
constexpr int kPairShift = 8;
// The mask megatile of each boundary shape.
constexpr std::array<int, kBoundaryShapes> kShapeMegatile = {9, 7, 8, 3, 6, 14, 13, 1, 15, 4, 12, 2, 11, 10};

constexpr const char* kWrongPictureSize = "A tile's picture must be %d x %d pixels; this one is %d x %d.";
constexpr const char* kNoSuchMegatile = "The tileset has no megatile %d; it has %d.";

// Clamps item into its kind's range, so an out-of-range choice falls on the first or last item
// instead of yielding a code outside the kind.
int clampItem(TerrainKind kind, int item)
{
    const int count = kind == TerrainKind::Solid ? kSolidTerrains
        : kind == TerrainKind::Mixed             ? kTerrainPairs
                                                 : kWallItems;
    return std::clamp(item, 0, count - 1);
}

int clampShape(int shape)
{
    return std::clamp(shape, 0, kBoundaryShapes - 1);
}

} // namespace

bool hasBoundaryShape(TerrainKind kind, int item)
{
    return kind == TerrainKind::Mixed || (kind == TerrainKind::Walls && clampItem(kind, item) >= kFirstCornerItem);
}

// Solid item 2 gives 0x30, and mixed item 2 with shape 3 gives 0x300 + 0x30 = 0x330. A wall item
// below kFirstCornerItem ignores the shape and counts up from 0x90 in steps of 0x10.
std::uint16_t terrainGroupCode(TerrainKind kind, int item, int shape)
{
    item = clampItem(kind, item);
    const int shapePart = kShapeStep * clampShape(shape);
    switch (kind) {
    case TerrainKind::Solid:
        return static_cast<std::uint16_t>(kSolidStep * (item + 1));
    case TerrainKind::Mixed:
        return static_cast<std::uint16_t>(kPairStep * (item + 1) + shapePart);
    case TerrainKind::Walls:
        // Corner items take the mixed layout shifted by kCornerBase: item 4 with shape 1 gives
        // 0x400 + 0x400 + 0x10 = 0x810.
        if (item < kFirstCornerItem)
            return static_cast<std::uint16_t>(kWallGroup + kSolidStep * item);
        return static_cast<std::uint16_t>(kPairStep * item + kCornerBase + shapePart);
    }
    // Reached only for a value outside the three kinds.
    return 0;
}

// Keeps the group's high byte and replaces everything below it: group 0x0350 with shape 2 gives
// 0x0320.
std::uint16_t withBoundaryShape(std::uint16_t group, int shape)
{
    return static_cast<std::uint16_t>((group & kPairBits) + kShapeStep * clampShape(shape));
}

// For example, 0x0320 gives pair 3, while a high byte of 0 or above kTerrainPairs gives 0.
int terrainPairOf(std::uint16_t code)
{
    const int pair = code >> kPairShift;
    return pair >= 1 && pair <= kTerrainPairs ? pair : 0;
}

int boundaryShapeMegatile(int shape)
{
    return kShapeMegatile[static_cast<std::size_t>(clampShape(shape))];
}

IndexedImage boundaryShapePicture(const Tileset& tileset, int shape)
{
    IndexedImage picture(kMegatileSide, kMegatileSide);
    const std::size_t base = static_cast<std::size_t>(boundaryShapeMegatile(shape)) * kMegatilePixels;
    // Reading stops at the end of the minitiles, so a short tileset leaves the rest as the new
    // picture holds them; each nonzero pixel becomes 1.
    for (std::size_t i = 0; i < kMegatilePixels && base + i < tileset.minitiles.size(); ++i)
        picture.pixels[i] = tileset.minitiles[base + i] != 0 ? 1 : 0;
    return picture;
}

std::vector<CodeEntry> groupVariants(const Tileset& tileset, std::uint16_t group)
{
    std::vector<CodeEntry> variants;
    // Variants keep the code table's order and stop at kVariants even when more codes share the
    // group.
    for (const CodeEntry& entry : codeTable(tileset))
        if (groupCodeOf(entry.code) == group && variants.size() < static_cast<std::size_t>(kVariants))
            variants.push_back(entry);
    return variants;
}

void storeMegatilePicture(Tileset& tileset, int megatile, const IndexedImage& picture)
{
    if (picture.width != kMegatileSide || picture.height != kMegatileSide)
        throw Error(format(kWrongPictureSize, kMegatileSide, kMegatileSide, picture.width, picture.height));
    if (megatile < 0 || megatile >= tileset.megatileCount())
        throw Error(format(kNoSuchMegatile, megatile, tileset.megatileCount()));
    std::vector<std::uint8_t>& minitiles = tileset.minitiles;
    // Mask megatiles are written whole, or left unchanged when their range would run past the
    // minitiles.
    if (megatile < kMaskMegatiles) {
        // A mask megatile keeps its raw pixels at the start of the minitiles.
        const std::size_t base = static_cast<std::size_t>(megatile) * kMegatilePixels;
        if (base <= minitiles.size() && kMegatilePixels <= minitiles.size() - base)
            std::copy(picture.pixels.begin(), picture.pixels.end(), minitiles.begin() + static_cast<std::ptrdiff_t>(base));
        return;
    }
    for (int i = 0; i < kRefsPerMegatile; ++i) {
        // A reference's number times kRefByteFactor is its minitile's byte offset; references
        // whose minitile would end past the minitiles are skipped.
        const std::size_t start = static_cast<std::size_t>(tileset.ref(megatile, i) & kRefNumberMask) * kRefByteFactor;
        if (kMinitileSize > minitiles.size() || start > minitiles.size() - kMinitileSize)
            continue;
        // Reference i covers the cell at column i % kMinitilesPerSide and row i /
        // kMinitilesPerSide of the picture, kMinitileSide pixels a side.
        const int column = kMinitileSide * (i % kMinitilesPerSide);
        const int row = kMinitileSide * (i / kMinitilesPerSide);
        for (int y = 0; y < kMinitileSide; ++y)
            std::copy_n(picture.row(row + y) + column, kMinitileSide,
                minitiles.begin() + static_cast<std::ptrdiff_t>(start) + y * kMinitileSide);
    }
}

} // namespace quarvane
