/*
 * Holds a tileset's four byte parts (palette, mini-mapping, minitiles, groups) and reads, checks,
 * draws and rewrites them. Tilesets loaded from four files or four archive entries pass
 * makeTileset's size checks. A tile code becomes a megatile number through its group's variant
 * word, and a megatile becomes pixels through its 16 mini-mapping references into minitiles. Mask
 * megatiles are instead read as raw 32 × 32 blocks. unpackTileset and writeTilesPicture are built
 * on composeMegatile and megatilePicture.
 */
#include "maps/Tileset.h"

#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/ReadFile.h"
#include "base/Text.h"
#include "images/Bmp.h"

#include <algorithm>
#include <cstring>

namespace quarvane {

namespace {

using namespace tileset;

// An era's name and the archive entry of the first of its four consecutive parts.
struct EraInfo {
    const char* name;
    int paletteEntry;
};

// In era order: summer, winter, wasteland, swamp.
constexpr EraInfo kEras[kEraCount] = {
    {"summer", 2},
    {"winter", 18},
    {"wasteland", 10},
    {"swamp", 438},
};
// The summer tileset is the forest one.
constexpr const char* kSummerAlias = "forest";

constexpr const char* kPaletteSizeMessage = "The %s has %zu bytes; it must have %zu.";
constexpr const char* kRecordsMessage = "The %s has %zu bytes; it must hold %zu bytes for each of at least %d %s.";
constexpr const char* kNoEntryMessage = "The archive has no entry #%d; it has %zu entries.";
constexpr const char* kEmptyEntryMessage = "Entry #%d of the archive holds no data.";

void checkRecords(const std::vector<std::uint8_t>& part, const char* name, std::size_t recordSize, int atLeast,
    const char* what)
{
    // The size must be a whole number of records, and at least atLeast of them.
    if (part.size() % recordSize != 0 || part.size() / recordSize < static_cast<std::size_t>(atLeast))
        throw Error(format(kRecordsMessage, name, part.size(), recordSize, atLeast, what));
}

// The cell (x0, y0) of minitile i, and where source pixel (k, j) of a
// minitile with mirroring m lands in the megatile.
void drawMinitile(std::span<const std::uint8_t> src, std::uint16_t mirroring, int i,
    std::span<std::uint8_t, kMegatilePixels> out)
{
    // The 16 minitiles fill the megatile row by row, four to a side.
    const int x0 = kMinitileSide * (i % kMinitilesPerSide);
    const int y0 = kMinitileSide * (i / kMinitilesPerSide);
    const bool flipRows = (mirroring & kMirrorUpsideDown) != 0;
    const bool flipColumns = (mirroring & kMirrorLeftRight) != 0;
    for (int j = 0; j < kMinitileSide; ++j) {
        // With upside-down mirroring, source row 0 lands on the cell's last row, y0 + 7.
        const int y = y0 + (flipRows ? kMinitileSide - 1 - j : j);
        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * kMegatileSide + x0;
        const std::uint8_t* from = src.data() + static_cast<std::size_t>(j) * kMinitileSide;
        if (flipColumns)
            std::reverse_copy(from, from + kMinitileSide, row);
        else
            std::copy_n(from, kMinitileSide, row);
    }
}

} // namespace

const char* eraName(int era)
{
    // era must lie in 0..kEraCount − 1; it is not checked.
    return kEras[era].name;
}

TilesetEntries eraTilesetEntries(int era)
{
    const int p = kEras[era].paletteEntry;
    // Entries are returned in the order palette, mini-mapping, minitiles, groups. For example, era
    // 1 gives 18, 19, 20, 21.
    return {p, p + 1, p + 2, p + 3};
}

std::optional<int> parseEra(std::string_view text)
{
    const auto t = trim(text);
    // A number is decided without trying names: "2" gives era 2, while "7" gives nullopt.
    if (const auto n = parseInt(t))
        return *n >= 0 && *n < kEraCount ? std::optional<int>(*n) : std::nullopt;
    // Names are matched case-insensitively after trimming, and "forest" is another name for era 0.
    if (iequals(t, kSummerAlias))
        return 0;
    for (int era = 0; era < kEraCount; ++era)
        if (iequals(t, kEras[era].name))
            return era;
    return std::nullopt;
}

std::uint16_t Tileset::ref(int megatile, int i) const
{
    // Word i of the megatile's record, little-endian, with no range check.
    return loadU16le(miniMapping.data() + static_cast<std::size_t>(megatile) * kMegatileRecordSize
        + static_cast<std::size_t>(i) * 2);
}

std::uint16_t Tileset::variantMegatile(int group, int variant) const
{
    // The variant's word in the group record is a megatile number. 0 also stands for an unused
    // variant.
    return loadU16le(groups.data() + static_cast<std::size_t>(group) * kGroupSize + static_cast<std::size_t>(variant) * 2);
}

Palette Tileset::displayPalette() const
{
    return Palette::fromArchive(palette);
}

Tileset makeTileset(std::vector<std::uint8_t> palette, std::vector<std::uint8_t> miniMapping,
    std::vector<std::uint8_t> minitiles, std::vector<std::uint8_t> groups)
{
    if (palette.size() != kPaletteSize)
        throw Error(format(kPaletteSizeMessage, kPaletteName, palette.size(), kPaletteSize));
    checkRecords(miniMapping, kMiniMappingName, kMegatileRecordSize, kMaskMegatiles, "megatiles");
    checkRecords(minitiles, kMinitilesName, kMinitileSize, kMaskMinitileSlots, "minitiles");
    checkRecords(groups, kGroupsName, kGroupSize, 1, "tile groups");
    Tileset t;
    t.palette = std::move(palette);
    t.miniMapping = std::move(miniMapping);
    t.minitiles = std::move(minitiles);
    t.groups = std::move(groups);
    return t;
}

Tileset loadTileset(const std::array<std::string, 4>& paths)
{
    auto palette = readFileOrFail(paths[0], war::kMaxUnpackedSize);
    auto miniMapping = readFileOrFail(paths[1], war::kMaxUnpackedSize);
    auto minitiles = readFileOrFail(paths[2], war::kMaxUnpackedSize);
    auto groups = readFileOrFail(paths[3], war::kMaxUnpackedSize);
    return makeTileset(std::move(palette), std::move(miniMapping), std::move(minitiles), std::move(groups));
}

Tileset loadTilesetFromArchive(const WarArchive& archive, const TilesetEntries& entries)
{
    const auto& list = archive.entries();
    const int numbers[4] = {entries.palette, entries.miniMapping, entries.minitiles, entries.groups};
    // All four entries are checked before the archive is opened, so a bad number fails without
    // reading anything.
    for (const int n : numbers) {
        if (n < 0 || static_cast<std::size_t>(n) >= list.size())
            throw Error(format(kNoEntryMessage, n, list.size()));
        if (!list[static_cast<std::size_t>(n)].hasData())
            throw Error(format(kEmptyEntryMessage, n));
    }
    File file = openArchiveFile(archive.path(), FileMode::Read);
    std::vector<std::uint8_t> parts[4];
    for (int i = 0; i < 4; ++i)
        parts[i] = readEntry(file, list[static_cast<std::size_t>(numbers[i])], true);
    return makeTileset(std::move(parts[0]), std::move(parts[1]), std::move(parts[2]), std::move(parts[3]));
}

std::optional<int> megatileOfCode(const Tileset& tileset, std::uint16_t code)
{
    // Group bits outside kGroupMask are dropped. A group beyond the tileset gives nullopt, but a
    // variant word of 0 still yields megatile 0.
    const int group = (code >> kGroupShift) & kGroupMask;
    if (group >= tileset.groupCount())
        return std::nullopt;
    return tileset.variantMegatile(group, code & kVariantMask);
}

void composeMegatile(const Tileset& tileset, int megatile, std::span<std::uint8_t, kMegatilePixels> out)
{
    // Clearing first means an unknown megatile, or a reference beyond the minitiles, leaves zeros.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    if (megatile < 0 || megatile >= tileset.megatileCount())
        return;
    for (int i = 0; i < kRefsPerMegatile; ++i) {
        const std::uint16_t r = tileset.ref(megatile, i);
        // The reference's number bits are scaled by kRefByteFactor to a byte offset. Its mirror
        // bits are passed separately.
        const std::size_t start = static_cast<std::size_t>(r & kRefNumberMask) * kRefByteFactor;
        // The test is written so that no unsigned subtraction can wrap when the minitiles part is
        // shorter than one minitile.
        if (kMinitileSize > tileset.minitiles.size() || start > tileset.minitiles.size() - kMinitileSize)
            continue;   // beyond part 2: the cell stays empty
        drawMinitile(std::span(tileset.minitiles).subspan(start, kMinitileSize), r & kMirrorMask, i, out);
    }
}

IndexedImage composeMegatile(const Tileset& tileset, int megatile)
{
    IndexedImage picture(kMegatileSide, kMegatileSide);
    composeMegatile(tileset, megatile, std::span<std::uint8_t, kMegatilePixels>(picture.pixels.data(), kMegatilePixels));
    return picture;
}

IndexedImage megatilePicture(const Tileset& tileset, int megatile)
{
    // Megatiles from kMaskMegatiles on, and negative numbers, are composed from references. Only
    // mask megatiles are read raw, with their set pixels shown as kMaskShownColor.
    if (megatile < 0 || megatile >= kMaskMegatiles)
        return composeMegatile(tileset, megatile);
    IndexedImage picture(kMegatileSide, kMegatileSide);
    const auto* mask = tileset.minitiles.data() + static_cast<std::size_t>(megatile) * kMegatilePixels;
    std::transform(mask, mask + kMegatilePixels, picture.pixels.begin(),
        [](std::uint8_t p) { return p != 0 ? kMaskShownColor : std::uint8_t{0}; });
    return picture;
}

void drawTile(const Tileset& tileset, std::uint16_t code, IndexedImage& target, int x, int y)
{
    std::array<std::uint8_t, kMegatilePixels> pixels{};
    // A code naming no group draws zeros.
    if (const auto megatile = megatileOfCode(tileset, code))
        composeMegatile(tileset, *megatile, pixels);
    // Only columns left..right−1 and rows inside the target are copied. For example, x = −10
    // starts at column 10.
    const int left = std::max(0, -x);
    const int right = std::min(kMegatileSide, target.width - x);
    if (left >= right)
        return;
    for (int row = std::max(0, -y); row < kMegatileSide && y + row < target.height; ++row)
        std::copy(pixels.begin() + row * kMegatileSide + left, pixels.begin() + row * kMegatileSide + right,
            target.row(y + row) + x + left);
}

std::vector<CodeEntry> codeTable(const Tileset& tileset)
{
    std::vector<CodeEntry> table;
    for (int g = 0; g < tileset.groupCount(); ++g)
        for (int v = 0; v < kVariants; ++v)
            if (const std::uint16_t w = tileset.variantMegatile(g, v); w != 0)
                table.push_back({static_cast<std::uint16_t>((g << kGroupShift) + v), w});
    return table;
}

Tileset unpackTileset(const Tileset& tileset)
{
    const int n = tileset.megatileCount();
    // The new minitiles part holds kMegatilePixels bytes per megatile, so n is capped.
    if (n > kMaxUnpackedMegatiles)
        throw Error(format("The tileset has %d megatiles; its unpacked form holds at most %d.", n, kMaxUnpackedMegatiles));
    Tileset out;
    out.palette = tileset.palette;
    out.groups = tileset.groups;
    out.miniMapping = tileset.miniMapping;
    out.minitiles.assign(static_cast<std::size_t>(n) * kMegatilePixels, 0);
    // The mask megatiles' raw bytes are copied as they are. Mini-mapping records below
    // kMaskMegatiles keep their original words.
    std::copy_n(tileset.minitiles.begin(), kMaskBytes, out.minitiles.begin());
    std::array<std::uint8_t, kMegatilePixels> pixels{};
    for (int k = kMaskMegatiles; k < n; ++k) {
        // Composing applies each reference's mirroring. The pixels are then split into the
        // megatile's own minitiles 16k..16k+15 with unmirrored references, so the picture stays
        // the same.
        composeMegatile(tileset, k, pixels);
        for (int i = 0; i < kRefsPerMegatile; ++i) {
            const int minitile = kRefsPerMegatile * k + i;
            const auto ref = static_cast<std::uint16_t>(minitile << kRefNumberShift);
            std::uint8_t* record = out.miniMapping.data() + static_cast<std::size_t>(k) * kMegatileRecordSize;
            record[2 * i] = static_cast<std::uint8_t>(ref);
            record[2 * i + 1] = static_cast<std::uint8_t>(ref >> 8);
            const int x0 = kMinitileSide * (i % kMinitilesPerSide);
            const int y0 = kMinitileSide * (i / kMinitilesPerSide);
            std::uint8_t* cell = out.minitiles.data() + static_cast<std::size_t>(minitile) * kMinitileSize;
            for (int j = 0; j < kMinitileSide; ++j)
                std::copy_n(pixels.begin() + (y0 + j) * kMegatileSide + x0, kMinitileSide, cell + j * kMinitileSide);
        }
    }
    return out;
}

void writeTilesPicture(const Tileset& tileset, const std::string& path)
{
    const int n = tileset.megatileCount();
    // A BMP's height is 16 bits: megatiles past that do not fit one column.
    if (n > bmp::kMaxDimension / kMegatileSide)
        throw Error(format("A tiles picture holds at most %d megatiles; the tileset has %d.",
            bmp::kMaxDimension / kMegatileSide, n));
    try {
        SaveFile save(path);
        WriteBmpHeader(kMegatileSide, kMegatileSide * n, save.file(), tileset.displayPalette());
        FillBmpPixels(kMegatileSide, kMegatileSide * n, save.file(), 0);
        for (int k = 0; k < n; ++k) {
            const IndexedImage picture = megatilePicture(tileset, k);
            fWriteBmpPixelArray(save.file(), {0, kMegatileSide * k, kMegatileSide, kMegatileSide * (k + 1)},
                picture.pixels);
        }
        // The file is committed only after every megatile has been written; a SystemError before
        // that stops the commit.
        save.commit();
    } catch (const SystemError& e) {
        throw Error(inQuotes(path) + " : " + e.what());
    }
}

} // namespace quarvane
