/*
 * Turns a tileset into one grid picture plus a Layout Info text, and turns such a pair back into a
 * tileset. tilesToBmp places megatiles through sheetGeometry, draws each with megatilePicture, and
 * writes them either as rectangles into a BMP or into an in-memory sheet that is encoded as PNG at
 * the end; only after that does it write the text from layoutInfoText. bmpToTiles splits the text
 * into sections and checks the [Layout] counts before it opens the picture through SheetSource. It
 * then fills zeroed mini-mapping, minitile and group buffers from [Megatiles], [Mapping] and
 * [ExtraInfo], in that order, and hands them to makeTileset. File-layer SystemErrors are rethrown
 * as Error naming the path.
 */
#include "maps/TileBmp.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Ini.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Picture.h"
#include "images/Png.h"

#include <algorithm>
#include <cmath>

namespace quarvane {

namespace {

using namespace tileset;
using namespace tilebmp;

constexpr const char* kEol = "\r\n";
// Each [ExtraInfo] value must hold at least this many comma-separated numbers: kGroupExtraSize
// bytes, then one 16-bit word. Numbers after those are ignored.
constexpr std::size_t kExtraNumbers = kGroupExtraSize + 1;   // eight bytes and the word
// One more than the largest group number a tile code can carry. A Uniques above it would make
// groups that no code can reach.
constexpr std::int64_t kMaxGroups = std::int64_t{kGroupMask} + 1;   // what a tile code can name
constexpr const char* kCannotWrite = "Cannot write file %s : %s";
constexpr const char* kTooManyMegatiles = "The tileset has %d megatiles; a tileset picture holds at most %d.";
constexpr const char* kTotalOutOfRange = "Invalid Layout Info file - Total=%lld lies outside %d to %d.";
constexpr const char* kUniquesOutOfRange = "Invalid Layout Info file - Uniques=%lld lies outside 1 to %lld.";
constexpr const char* kCodeBeyondGroups =
    "Invalid Layout Info file - tile code $%.4X lies beyond the %d tile groups.";
constexpr const char* kMegatileBeyondTotal =
    "Invalid Layout Info file - tile code $%.4X names megatile %lld; there are %d.";

// Multiplies in 64 bits so done × 100 cannot overflow int. With total 0 it reports 100, so an
// empty run shows as finished. For example, 150 of 300 gives 50.
int percentOf(int done, int total)
{
    return total > 0 ? static_cast<int>(std::int64_t{done} * 100 / total) : 100;
}

// A path in the first line of the Layout Info file: a line break in it
// would split the line and make the rest of it read as items.
std::string oneLine(std::string_view text)
{
    std::string out(text);
    // Every CR or LF becomes '?'; all other characters stay as they are.
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
    return out;
}

// --- the Layout Info file's sections -------------------------------------

struct Section {
    std::string name;
    std::vector<std::string> lines;
};

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A section starts at a line "[Name]" and runs until the next line that
// begins with "["; lines before the first section belong to none.
std::vector<Section> readSections(std::string_view text)
{
    std::vector<Section> sections;
    bool inSection = false;
    for (const std::string& raw : splitLines(text)) {
        const std::string_view line = trimRight(raw);
        if (!line.empty() && line.front() == '[') {
            // Any line starting with "[" ends the current section. If the line does not close with
            // "]", the lines after it belong to no section until the next proper header. Names are
            // taken between the brackets without trimming.
            inSection = line.size() >= 2 && line.back() == ']';
            if (inSection)
                sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        if (inSection)
            sections.back().lines.emplace_back(line);
    }
    return sections;
}

const Section* findSection(const std::vector<Section>& sections, std::string_view name)
{
    // Names are compared case-insensitively, and the first match wins.
    for (const Section& s : sections)
        if (iequals(s.name, name))
            return &s;
    return nullptr;
}

// The value on the first line of section that begins with key and "=".
std::optional<std::string> keyedValue(const Section& section, std::string_view key)
{
    for (const std::string& line : section.lines)
        if (line.size() > key.size() && line[key.size()] == '=' && iequals(std::string_view(line).substr(0, key.size()), key))
            return line.substr(key.size() + 1);
    return std::nullopt;
}

struct Item {
    std::string key;
    std::string value;
};

// The items of a list section in order: no empty lines, no comments, no
// lines without "=".
std::vector<Item> itemsOf(const Section& section)
{
    std::vector<Item> items;
    for (const std::string& line : section.lines) {
        // Keys and values are passed on untrimmed. position and parseInteger deal with whatever
        // text they get.
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        items.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    return items;
}

std::int64_t number(std::string_view text, std::int64_t min, std::int64_t max, const char* message = kInvalid)
{
    // Both ends of the range are inclusive. Text that fails to parse throws the same message as a
    // number out of range.
    const auto value = parseInteger(text);
    if (!value || *value < min || *value > max)
        throw Error(message);
    return *value;
}

// "(x,y)" with blanks allowed around the whole and the numbers.
std::pair<int, int> position(std::string_view text)
{
    const auto t = trim(text);
    if (t.size() < 2 || t.front() != '(' || t.back() != ')')
        throw Error(kInvalid);
    // The text between the parentheses is split at its first comma. Any later comma stays in the
    // second number's text, which parsing then has to accept or refuse.
    const auto inner = t.substr(1, t.size() - 2);
    const auto comma = inner.find(',');
    if (comma == std::string_view::npos)
        throw Error(kInvalid);
    // A corner the 16-bit picture dimensions cannot reach is refused here,
    // so adding the tile size cannot wrap.
    return {static_cast<int>(number(inner.substr(0, comma), 0, bmp::kMaxDimension)),
        static_cast<int>(number(inner.substr(comma + 1), 0, bmp::kMaxDimension))};
}

std::vector<std::string> splitCommas(std::string_view text)
{
    // Always returns at least one part. "a,,b" gives three parts with an empty middle, and a
    // trailing comma adds an empty last part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        parts.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

// --- the picture being read ------------------------------------------------

// The megatiles' source: a BMP read a rectangle at a time, or a PNG read
// whole.
class SheetSource {
public:
    explicit SheetSource(const std::string& path)
    {
        // The file stays open for BMPs, because tile() reads each rectangle from it later.
        mFile = openFileOrFail(path, FileMode::Read, kOpenInputPrefix);
        std::array<std::uint8_t, 8> start{};
        // A file shorter than 8 bytes yields fewer bytes; isPng sees only those.
        const auto n = mFile.readAt(0, start);
        if (isPng(std::span(start).first(n))) {
            // A PNG is decoded whole and carries its own palette, so the open handle is no longer
            // needed.
            mFile.close();
            mPng = readPng(path);
            palette = mPng->palette;
            return;
        }
        const BmpHeader header = readBmpHeader(mFile);
        if (!header.isBmp())
            throw Error(bmp::kNotBmp);
        // Only 8-bit BMPs are taken, because pixels must be palette indices to become tileset
        // bytes.
        if (header.bitCount != 8)
            throw Error(bmp::kOnly256);
        palette = readBmpColorTable(mFile);
    }

    IndexedImage tile(int x, int y)
    {
        const BmpRect rect{x, y, x + kMegatileSide, y + kMegatileSide};
        // For a BMP, bounds come from fGetBmpPixelArray. For a PNG, only the right and bottom
        // edges need a check, because position() already refuses negative corners.
        if (!mPng)
            return fGetBmpPixelArray(mFile, rect);
        const IndexedImage& image = mPng->image;
        if (rect.right > image.width || rect.bottom > image.height)
            throw Error(std::string(bmp::kGetRectPrefix) + bmp::kGetRectOutside);
        IndexedImage part(kMegatileSide, kMegatileSide);
        for (int row = 0; row < kMegatileSide; ++row)
            std::copy_n(image.row(y + row) + x, kMegatileSide, part.row(row));
        return part;
    }

    Palette palette;

private:
    File mFile;
    std::optional<PngPicture> mPng;
};

// Writes v little-endian; the caller keeps pos + 1 inside bytes.
void storeU16(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint16_t v)
{
    bytes[pos] = static_cast<std::uint8_t>(v);
    bytes[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

SheetGeometry sheetGeometry(int total, bool space)
{
    SheetGeometry g;
    g.total = total;
    g.space = space ? 1 : 0;
    // The row length is the rounded square root of the count, at least 1. total 0 gives xTiles 1
    // and rows 0.
    g.xTiles = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(total)))));
    g.rows = (total + g.xTiles - 1) / g.xTiles;
    // Subtracting one space leaves no gap after the last column or row. With total 0 this gives
    // width 32 and height 0, since the max clamps −space to 0.
    g.width = g.xTiles * g.cell() - g.space;
    g.height = std::max(0, g.rows * g.cell() - g.space);
    return g;
}

std::string layoutInfoText(const Tileset& tileset, const SheetGeometry& geometry, std::string_view picturePath)
{
    // codeTable leaves out variants whose word is 0. The reader zero-fills its group buffer, so
    // those variants come back as 0 anyway.
    const auto codes = codeTable(tileset);
    std::string text;
    const auto line = [&](const std::string& s) { text += s + kEol; };
    line("# Layout info file for terrain tileset bitmap \"" + oneLine(picturePath) + "\"");
    line("# You need this file for reconverting the bitmap in the terrain editor.");
    line("");
    line("[Layout]");
    line(format("XTiles=%d", geometry.xTiles));
    line(format("XSpace=%d", geometry.space));
    line(format("YSpace=%d", geometry.space));
    // NumTiles tells readMapping how many [Mapping] items to take.
    line(format("NumTiles=%zu", codes.size()));
    line(format("Total=%d", geometry.total));
    line(format("Uniques=%d", tileset.groupCount()));
    line("");
    line("[Megatiles]");
    // Keys are the megatile numbers in order, which readMegatiles requires.
    for (int m = 0; m < geometry.total; ++m)
        line(format("$%.4X=(%d,%d)", m, geometry.x(m), geometry.y(m)));
    line("");
    line("[Mapping]");
    for (const CodeEntry& e : codes)
        line(format("$%.4X=$%.4X", e.code, e.megatile));
    line("");
    line("[ExtraInfo]");
    for (int g = 0; g < tileset.groupCount(); ++g) {
        // Each group record is kGroupSize bytes. Its extra bytes start at kGroupExtraOffset, and
        // its word is at kGroupWordOffset.
        const std::uint8_t* group = tileset.groups.data() + static_cast<std::size_t>(g) * kGroupSize;
        std::string item = format("$%.2X=", g);
        for (std::size_t i = 0; i < kGroupExtraSize; ++i)
            item += format("$%.2X,", group[kGroupExtraOffset + i]);
        item += format("$%.4X", loadU16le(group + kGroupWordOffset));
        line(item);
    }
    return text;
}

void tilesToBmp(const Tileset& tileset, const std::string& picturePath, const std::optional<std::string>& layoutPath,
    bool space, StatusSink& status)
{
    const int total = tileset.megatileCount();
    // The count is checked before any file is touched.
    if (total > kMaxSheetMegatiles)
        throw Error(format(kTooManyMegatiles, total, kMaxSheetMegatiles));
    const SheetGeometry geometry = sheetGeometry(total, space);
    const Palette palette = tileset.displayPalette();
    ProgressScope progress(status, kCreatingCaption);

    // Each megatile goes into its cell as it is drawn: a BMP through the
    // rectangle writer, a PNG into the sheet it encodes at the end.
    const bool png = isPngPath(picturePath);
    std::optional<IndexedImage> sheet;
    std::optional<SaveFile> save;
    try {
        if (png) {
            // The PNG sheet starts all index 0, so the gaps between cells stay 0.
            sheet.emplace(geometry.width, geometry.height, 0);
        } else {
            save.emplace(picturePath);
            // The BMP header and a zero-filled pixel area are written first, so
            // fWriteBmpPixelArray can then place each cell at its rectangle.
            WriteBmpHeader(geometry.width, geometry.height, save->file(), palette);
            FillBmpPixels(geometry.width, geometry.height, save->file(), 0);
        }
        for (int m = 0; m < total; ++m) {
            const IndexedImage tile = megatilePicture(tileset, m);
            const int x = geometry.x(m);
            const int y = geometry.y(m);
            if (sheet) {
                for (int row = 0; row < kMegatileSide; ++row)
                    std::copy_n(tile.row(row), kMegatileSide, sheet->row(y + row) + x);
            } else {
                fWriteBmpPixelArray(save->file(), {x, y, x + kMegatileSide, y + kMegatileSide}, tile.pixels);
            }
            // breathe() may throw Cancelled. The save is then never committed.
            status.setProgress(percentOf(m + 1, total));
            status.breathe();
        }
        if (sheet)
            writePng(picturePath, *sheet, palette);
        else
            save->commit();
    } catch (const SystemError& e) {
        throw Error(format(kCannotWrite, inQuotes(picturePath).c_str(), e.what()));
    }
    // The Layout Info file is written only after the picture has been fully written. Its first
    // line names the picture's absolute path.
    if (layoutPath) {
        const std::string text = layoutInfoText(tileset, geometry, absolutePath(picturePath));
        try {
            writeWholeFile(*layoutPath, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        } catch (const SystemError& e) {
            throw Error(format(kCannotWrite, inQuotes(*layoutPath).c_str(), e.what()));
        }
    }
}

namespace {

// The counts the Layout Info file's [Layout] section gives.
struct LayoutCounts {
    std::int64_t numTiles = 0;   // entries of [Mapping]
    int total = 0;               // megatiles
    int uniques = kDefaultUniques;   // tile groups
};

// [Layout] must exist and hold NumTiles and Total. Uniques is optional and defaults to
// kDefaultUniques.
LayoutCounts readLayoutCounts(const std::vector<Section>& sections)
{
    const Section* layout = findSection(sections, "Layout");
    if (!layout)
        throw Error(kInvalid);
    const auto numTilesText = keyedValue(*layout, "NumTiles");
    const auto totalText = keyedValue(*layout, "Total");
    if (!numTilesText || !totalText)
        throw Error(kInvalid);
    LayoutCounts counts;
    counts.numTiles = number(*numTilesText, 0, INT32_MAX);
    const auto totalValue = parseInteger(*totalText);
    if (!totalValue)
        throw Error(kInvalid);
    // Total must at least cover the mask megatiles, which storeMegatile stores as raw blocks and
    // makeTileset demands. It may not exceed the unpacked form's limit.
    if (*totalValue < kMaskMegatiles || *totalValue > kMaxUnpackedMegatiles)
        throw Error(format(kTotalOutOfRange, static_cast<long long>(*totalValue), kMaskMegatiles, kMaxUnpackedMegatiles));
    counts.total = static_cast<int>(*totalValue);
    if (const auto text = keyedValue(*layout, "Uniques")) {
        const auto value = parseInteger(*text);
        if (!value)
            throw Error(kInvalid);
        if (*value < 1 || *value > kMaxGroups)
            throw Error(format(kUniquesOutOfRange, static_cast<long long>(*value), static_cast<long long>(kMaxGroups)));
        counts.uniques = static_cast<int>(*value);
    }
    return counts;
}

// The picture's palette (archive scale), or the current one when the two
// differ and the question (or its absence) keeps it.
std::vector<std::uint8_t> tilesetPalette(const Palette& picture, const BmpToTilesOptions& options)
{
    const auto fromPicture = picture.toArchive();
    std::vector<std::uint8_t> palette(fromPicture.begin(), fromPicture.end());
    // The current palette is used only when it was given, differs from the picture's, and the
    // answer (or the missing question) is KeepCurrent. ask may throw Cancelled.
    if (options.currentPalette && *options.currentPalette != palette) {
        const PaletteChoice choice = options.ask ? options.ask() : PaletteChoice::KeepCurrent;
        if (choice == PaletteChoice::KeepCurrent)
            palette = *options.currentPalette;
    }
    return palette;
}

// Megatile k's picture into the tileset's parts: a mask megatile as one
// 32 × 32 block of set (239) and clear pixels, any other as 16 minitiles of
// its own.
void storeMegatile(const IndexedImage& tile, int k, std::vector<std::uint8_t>& miniMapping,
    std::vector<std::uint8_t>& minitiles)
{
    std::uint8_t* record = miniMapping.data() + static_cast<std::size_t>(k) * kMegatileRecordSize;
    if (k < kMaskMegatiles) {
        // All 32 × 32 pixels go contiguously at k × kMegatilePixels. Any non-zero index becomes
        // 239, and zero stays 0.
        std::transform(tile.pixels.begin(), tile.pixels.end(),
            minitiles.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(k) * kMegatilePixels),
            [](std::uint8_t p) { return p != 0 ? kMaskRetrievedColor : std::uint8_t{0}; });
        // Only the record's first word is set, to k shifted by kRefNumberShift. The rest keep the
        // buffer's zeros.
        storeU16(miniMapping, static_cast<std::size_t>(k) * kMegatileRecordSize,
            static_cast<std::uint16_t>(k << kRefNumberShift));
        return;
    }
    // Reference i points at minitile 16k + i with no mirror bits. For k = 20 and i = 5, that is
    // minitile 325, cut from the cell at (8, 8), with 8-pixel minitiles four to a side. Minitile
    // 16k + i starts at byte k × kMegatilePixels + i × kMinitileSize, so the buffer sized total ×
    // kMegatilePixels always holds it.
    for (int i = 0; i < kRefsPerMegatile; ++i) {
        const int minitile = kRefsPerMegatile * k + i;
        const auto ref = static_cast<std::uint16_t>(minitile << kRefNumberShift);
        record[2 * i] = static_cast<std::uint8_t>(ref);
        record[2 * i + 1] = static_cast<std::uint8_t>(ref >> 8);
        const int x0 = kMinitileSide * (i % kMinitilesPerSide);
        const int y0 = kMinitileSide * (i / kMinitilesPerSide);
        std::uint8_t* cell = minitiles.data() + static_cast<std::size_t>(minitile) * kMinitileSize;
        for (int j = 0; j < kMinitileSide; ++j)
            std::copy_n(tile.row(y0 + j) + x0, kMinitileSide, cell + j * kMinitileSide);
    }
}

// Cuts every megatile [Megatiles] places out of the picture, in order.
void readMegatiles(const std::vector<Section>& sections, SheetSource& source, int total,
    std::vector<std::uint8_t>& miniMapping, std::vector<std::uint8_t>& minitiles, StatusSink& status)
{
    const Section* megatiles = findSection(sections, "Megatiles");
    if (!megatiles)
        throw Error(kMegatilesMissing);
    const auto megatileItems = itemsOf(*megatiles);
    // Items past total are ignored. Too few items throw kMegatilesIncomplete.
    for (int k = 0; k < total; ++k) {
        if (static_cast<std::size_t>(k) >= megatileItems.size())
            throw Error(kMegatilesIncomplete);
        const Item& item = megatileItems[static_cast<std::size_t>(k)];
        const auto [x, y] = position(item.value);
        const auto key = parseInteger(item.key);
        // Each item's key must equal its index, which catches both gaps and reordering.
        if (!key || *key != k)
            throw Error(kMegatilesUnsorted);
        // A corner whose cell leaves the picture throws from source.tile.
        storeMegatile(source.tile(x, y), k, miniMapping, minitiles);
        status.setProgress(percentOf(k + 1, total));
        status.breathe();
    }
}

// The tile groups' megatile words from [Mapping]: code → megatile.
void readMapping(const std::vector<Section>& sections, const LayoutCounts& counts, std::vector<std::uint8_t>& groups)
{
    const Section* mapping = findSection(sections, "Mapping");
    if (!mapping)
        throw Error(kMappingMissing);
    const auto mappingItems = itemsOf(*mapping);
    // Only the first NumTiles items are used; any further ones are ignored.
    if (static_cast<std::size_t>(counts.numTiles) > mappingItems.size())
        throw Error(kMappingIncomplete);
    for (std::size_t n = 0; n < static_cast<std::size_t>(counts.numTiles); ++n) {
        const auto code = static_cast<std::uint16_t>(number(mappingItems[n].key, 0, 0xFFFF));
        const auto megatile = number(mappingItems[n].value, 0, 0xFFFF);
        // The low bits are the variant and the rest the group. For example, $0123 is group 18,
        // variant 3, stored at byte 18 × kGroupSize + 6. A repeated code overwrites the earlier
        // entry.
        const int group = code >> kGroupShift;
        // These two checks keep the write inside the groups buffer and make every named megatile
        // one that was read.
        if (group >= counts.uniques)
            throw Error(format(kCodeBeyondGroups, code, counts.uniques));
        if (megatile >= counts.total)
            throw Error(format(kMegatileBeyondTotal, code, static_cast<long long>(megatile), counts.total));
        storeU16(groups, static_cast<std::size_t>(group) * kGroupSize + 2 * static_cast<std::size_t>(code & kVariantMask),
            static_cast<std::uint16_t>(megatile));
    }
}

// Each tile group's extra bytes and word from [ExtraInfo], in group order.
void readExtraInfo(const std::vector<Section>& sections, int uniques, std::vector<std::uint8_t>& groups)
{
    const Section* extra = findSection(sections, "ExtraInfo");
    if (!extra)
        throw Error(kExtraMissing);
    const auto extraItems = itemsOf(*extra);
    // Like [Megatiles], keys must run 0, 1, 2 … with no gaps, and items past uniques are ignored.
    for (int g = 0; g < uniques; ++g) {
        if (static_cast<std::size_t>(g) >= extraItems.size())
            throw Error(kExtraIncomplete);
        const Item& item = extraItems[static_cast<std::size_t>(g)];
        const auto key = parseInteger(item.key);
        if (!key || *key != g)
            throw Error(kExtraUnsorted);
        const auto values = splitCommas(item.value);
        if (values.size() < kExtraNumbers)
            throw Error(kInvalid);
        std::uint8_t* group = groups.data() + static_cast<std::size_t>(g) * kGroupSize;
        for (std::size_t i = 0; i < kGroupExtraSize; ++i)
            group[kGroupExtraOffset + i] = static_cast<std::uint8_t>(number(values[i], 0, 0xFF));
        storeU16(groups, static_cast<std::size_t>(g) * kGroupSize + kGroupWordOffset,
            static_cast<std::uint16_t>(number(values[kGroupExtraSize], 0, 0xFFFF)));
    }
}

} // namespace

Tileset bmpToTiles(const std::string& picturePath, const std::string& layoutPath, const BmpToTilesOptions& options,
    StatusSink& status)
{
    std::vector<std::uint8_t> layoutBytes;
    try {
        // The read is capped at kMaxIniFileSize.
        layoutBytes = readWholeFile(layoutPath, kMaxIniFileSize);
    } catch (const SystemError& e) {
        throw Error(std::string(kOpenInputPrefix) + " " + inQuotes(layoutPath) + " : " + e.what());
    }
    // The text is fully checked for [Layout] before the picture is opened. A bad layout therefore
    // fails without reading the picture.
    const auto sections = readSections(
        std::string_view(reinterpret_cast<const char*>(layoutBytes.data()), layoutBytes.size()));
    const LayoutCounts counts = readLayoutCounts(sections);

    SheetSource source(picturePath);
    std::vector<std::uint8_t> palette = tilesetPalette(source.palette, options);

    std::vector<std::uint8_t> miniMapping(static_cast<std::size_t>(counts.total) * kMegatileRecordSize, 0);
    std::vector<std::uint8_t> minitiles(static_cast<std::size_t>(counts.total) * kMegatilePixels, 0);
    // All three buffers start zeroed. Variants that no [Mapping] item names keep word 0.
    std::vector<std::uint8_t> groups(static_cast<std::size_t>(counts.uniques) * kGroupSize, 0);
    ProgressScope progress(status, kRetrievingCaption);
    readMegatiles(sections, source, counts.total, miniMapping, minitiles, status);
    readMapping(sections, counts, groups);
    readExtraInfo(sections, counts.uniques, groups);
    // makeTileset checks the parts' sizes once more, and its messages pass through.
    return makeTileset(std::move(palette), std::move(miniMapping), std::move(minitiles), std::move(groups));
}

} // namespace quarvane
