/*
 * Converts the game's FONT files to and from glyph sheets. decodeFont walks the offset table and
 * hands each glyph's code to decodeGlyph. encodeFont writes the header and a table of zero
 * offsets, then patches each entry to where that glyph's encodeGlyph output begins.
 * fontSheetLayout places glyphs in a grid of cells, and drawFontRows paints any band of sheet rows
 * from that layout; drawFontSheet uses it for a whole sheet and FontToBmp to stream a sheet to a
 * BMP or PNG writer. fontFromSheet and BmpToFont go the other way, cutting each glyph out of a
 * sheet at the places a layout gives.
 */
#include "images/Font.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Picture.h"
#include "images/Png.h"
#include "images/Sprite.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quarvane {

namespace {

// Byte positions of the header fields that follow the four magic bytes; the 32-bit offset table
// starts right after them at font::kHeaderSize.
constexpr std::array<std::uint8_t, 4> kMagic = {'F', 'O', 'N', 'T'};
constexpr std::size_t kFirstCodeField = 4;
constexpr std::size_t kLastCodeField = 5;
constexpr std::size_t kMaxWidthField = 6;
constexpr std::size_t kMaxHeightField = 7;
// A code byte with the largest skip and colour 0: it passes over 31 pixels and then places one
// explicit colour 0, so it covers 32 pixels.
constexpr std::uint8_t kSkipOnlyMax = font::kMaxSkip << font::kColorBits;   // 0xF8

// True for 0 to 255, the range of every one-byte field in the file.
bool fitsByte(int v)
{
    return v >= 0 && v <= font::kMaxByte;
}

// Values above 7 do not fit the 3 colour bits, so they become transparent 0; for example a sheet
// background of 255 reads back as 0.
std::uint8_t glyphColor(std::uint8_t pixel)
{
    return pixel > font::kMaxColor ? 0 : pixel;
}

// Rows needed for count cells, rounded up: 33 glyphs at 16 per row take 3 rows, and 0 glyphs take
// 0 rows.
int cellCount(int count, int perRow)
{
    return (count + perRow - 1) / perRow;
}

void checkSheetOptions(const SheetOptions& o)
{
    // A perRow of at least 1 also keeps the later division and modulo by perRow from dividing by
    // zero.
    if (o.perRow < 1)
        throw Error("The number of characters per row must be 1 or more.");
    if (o.xSpacing < 0)
        throw Error("X Spacing must not be negative");
    if (o.ySpacing < 0)
        throw Error("Y Spacing must not be negative");
}

} // namespace

// Each opaque pixel becomes one byte that holds the transparent run before it in the high 5 bits
// and its colour in the low 3. Pixels 0, 0, 5 give run 2 and byte 2 × 8 + 5 = 21. Forty
// transparent pixels give 0xF8 at the 32nd pixel, then a trailing byte with skip 8.
std::vector<std::uint8_t> encodeGlyph(std::span<const std::uint8_t> pixels)
{
    std::vector<std::uint8_t> code;
    int run = 0;
    for (const std::uint8_t pixel : pixels) {
        const std::uint8_t color = glyphColor(pixel);
        if (color != 0) {
            // run is at most 31 here, so the shift stays within the byte.
            code.push_back(static_cast<std::uint8_t>((run << font::kColorBits) | color));
            run = 0;
        } else if (run == font::kMaxSkip) {
            // The run cannot grow: this pixel is written as an explicit colour 0.
            code.push_back(kSkipOnlyMax);
            run = 0;
        } else {
            ++run;
        }
    }
    // A trailing run is written as a skip with colour 0. decodeGlyph moves past it to exactly the
    // pixel total and places nothing.
    if (run > 0)
        code.push_back(static_cast<std::uint8_t>(run << font::kColorBits));
    return code;
}

// pixels must hold at least width × height values; nothing here checks that. Example: byte 21 adds
// skip 2 to pos, writes colour 5 there, and pos then moves one past it.
std::size_t decodeGlyph(std::span<const std::uint8_t> code, int width, int height, std::uint8_t fill,
    std::span<std::uint8_t> pixels)
{
    const std::size_t total = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Prefilling gives every skipped pixel the fill value, while a colour 0 written explicitly (as
    // by 0xF8) stays 0.
    std::fill(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(total), fill);
    std::size_t pos = 0;
    std::size_t used = 0;
    while (pos < total && used < code.size()) {
        const std::uint8_t b = code[used++];
        pos += b >> font::kColorBits;
        // A skip that reaches or passes the end places no pixel, and the loop then stops.
        if (pos < total)
            pixels[pos++] = b & font::kColorMask;
    }
    // The count of bytes consumed, which can be less than code.size() when the pixels fill up
    // first.
    return used;
}

Font decodeFont(std::span<const std::uint8_t> bytes, std::uint8_t fill)
{
    // The magic is checked before the length, so a short file that is not a font gets
    // font::kNotFont rather than a header error.
    if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        throw Error(font::kNotFont);
    if (bytes.size() < font::kHeaderSize)
        throw Error(format("The font file of %zu bytes ends inside its header.", bytes.size()));
    Font result;
    result.firstCode = bytes[kFirstCodeField];
    const int lastCode = bytes[kLastCodeField];
    result.maxWidth = bytes[kMaxWidthField];
    result.maxHeight = bytes[kMaxHeightField];
    // Equal codes are allowed and give one character, so count is from 1 to 256.
    if (lastCode < result.firstCode)
        throw Error(format("The font's last character code %d is below its first, %d.", lastCode, result.firstCode));
    const auto count = static_cast<std::size_t>(lastCode - result.firstCode + 1);
    // bytes.size() is at least the header size here, so the subtraction cannot wrap.
    if (count * font::kOffsetSize > bytes.size() - font::kHeaderSize)
        throw Error(format("The font's table of %zu characters runs past the end of the file of %zu bytes.", count,
            bytes.size()));

    result.glyphs.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t offset = loadU32le(bytes.data() + font::kHeaderSize + i * font::kOffsetSize);
        // Offset 0 marks a code without a glyph; its entry stays nullopt.
        if (offset == 0)
            continue;
        const int code = result.firstCode + static_cast<int>(i);
        // The offset is compared with the size first, so bytes.size() − offset cannot wrap when
        // the four-byte glyph header is checked.
        if (offset > bytes.size() || font::kGlyphHeaderSize > bytes.size() - offset)
            throw Error(format("Character #%zu (code %d): its glyph at offset %u lies outside the file of %zu bytes.",
                i, code, offset, bytes.size()));
        Glyph glyph;
        glyph.width = bytes[offset];
        glyph.height = bytes[offset + 1];
        glyph.xAdjust = bytes[offset + 2];
        glyph.yAdjust = bytes[offset + 3];
        // Sized before decoding, so decodeGlyph's span holds exactly width × height pixels; a
        // glyph 0 wide or 0 high decodes to no pixels.
        glyph.pixels.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
        // The code's length is not stored: it is read up to one byte a pixel,
        // or to the end of the file; a code cut short leaves the rest
        // transparent.
        const std::size_t codeStart = offset + font::kGlyphHeaderSize;
        const std::size_t codeLength = std::min(glyph.pixels.size(), bytes.size() - codeStart);
        decodeGlyph(bytes.subspan(codeStart, codeLength), glyph.width, glyph.height, fill, glyph.pixels);
        result.glyphs[i] = std::move(glyph);
    }
    return result;
}

std::vector<std::uint8_t> encodeFont(const Font& font)
{
    const auto count = static_cast<int>(font.glyphs.size());
    if (count < 1)
        throw Error("A font needs at least one character.");
    // Checking both ends covers every code between them: first code 32 with 240 glyphs gives last
    // code 271 and is refused.
    if (!fitsByte(font.firstCode) || !fitsByte(font.firstCode + count - 1))
        throw Error(format("Characters %d to %d do not fit the font's codes 0 to 255.", font.firstCode,
            font.firstCode + count - 1));
    if (!fitsByte(font.maxWidth) || !fitsByte(font.maxHeight))
        throw Error(format("A largest glyph of %d x %d does not fit the font's byte fields (at most 255).",
            font.maxWidth, font.maxHeight));

    ByteWriter out;
    out.bytes(kMagic);
    out.u8(static_cast<std::uint8_t>(font.firstCode));
    out.u8(static_cast<std::uint8_t>(font.firstCode + count - 1));
    out.u8(static_cast<std::uint8_t>(font.maxWidth));
    out.u8(static_cast<std::uint8_t>(font.maxHeight));
    // Placeholders: a code without a glyph keeps offset 0, and the others are patched as their
    // glyphs are written.
    for (int i = 0; i < count; ++i)
        out.u32le(0);
    for (int i = 0; i < count; ++i) {
        const auto& glyph = font.glyphs[static_cast<std::size_t>(i)];
        if (!glyph)
            continue;
        if (!fitsByte(glyph->width) || !fitsByte(glyph->height) || !fitsByte(glyph->xAdjust)
            || !fitsByte(glyph->yAdjust))
            throw Error(format("Character #%d (code %d): its glyph of %d x %d adjusted by %d,%d does not fit the "
                               "font's byte fields (0 to 255).",
                i, font.firstCode + i, glyph->width, glyph->height, glyph->xAdjust, glyph->yAdjust));
        // encodeGlyph encodes whatever pixels it is given, so the count must match the header it
        // follows for decodeFont to read the same grid back.
        if (glyph->pixels.size() != static_cast<std::size_t>(glyph->width) * static_cast<std::size_t>(glyph->height))
            throw Error(format("Character #%d (code %d): its glyph holds %zu pixels instead of %d x %d.", i,
                font.firstCode + i, glyph->pixels.size(), glyph->width, glyph->height));
        // The glyph's offset is the current output size. That is at least 8 + 4 × count, so it is
        // never the 0 that means no glyph.
        out.patchU32le(font::kHeaderSize + static_cast<std::size_t>(i) * font::kOffsetSize,
            static_cast<std::uint32_t>(out.size()));
        out.u8(static_cast<std::uint8_t>(glyph->width));
        out.u8(static_cast<std::uint8_t>(glyph->height));
        out.u8(static_cast<std::uint8_t>(glyph->xAdjust));
        out.u8(static_cast<std::uint8_t>(glyph->yAdjust));
        out.bytes(encodeGlyph(glyph->pixels));
    }
    return out.take();
}

// Cells are maxWidth + xSpacing wide and maxHeight + ySpacing high, perRow to a row, and the sheet
// is perRow cells wide even when the font has fewer characters. With maxWidth 10, xSpacing 2 and
// perRow 16 the sheet is 192 wide; 100 characters take 7 rows.
FontSheet fontSheetLayout(const Font& font, const SheetOptions& options)
{
    checkSheetOptions(options);
    FontSheet sheet;
    sheet.count = static_cast<int>(font.glyphs.size());
    sheet.firstCode = font.firstCode;
    sheet.maxWidth = font.maxWidth;
    sheet.maxHeight = font.maxHeight;
    // 64-bit products, so a huge spacing is caught by the size check instead of overflowing int.
    const std::int64_t cellWidth = font.maxWidth + std::int64_t{options.xSpacing};
    const std::int64_t cellHeight = font.maxHeight + std::int64_t{options.ySpacing};
    const std::int64_t width = options.perRow * cellWidth;
    const std::int64_t height = cellCount(sheet.count, options.perRow) * cellHeight;
    if (width > bmp::kMaxDimension || height > bmp::kMaxDimension)
        throw Error(format("A sheet of %lld x %lld pixels is larger than a BMP file can hold (65535 x 65535).",
            static_cast<long long>(width), static_cast<long long>(height)));
    sheet.width = static_cast<int>(width);
    sheet.height = static_cast<int>(height);
    // One place per character; codes without a glyph keep nullopt.
    sheet.places.resize(font.glyphs.size());
    for (int i = 0; i < sheet.count; ++i) {
        const auto& glyph = font.glyphs[static_cast<std::size_t>(i)];
        if (!glyph)
            continue;
        GlyphPlace place;
        place.width = glyph->width;
        place.height = glyph->height;
        place.xAdjust = glyph->xAdjust;
        place.yAdjust = glyph->yAdjust;
        // With useAdjust the glyph is shifted from the cell's top-left by its adjustment, which
        // can take it past its cell; drawFontRows clips it to the sheet.
        place.left = static_cast<int>((i % options.perRow) * cellWidth) + (options.useAdjust ? glyph->xAdjust : 0);
        place.top = static_cast<int>((i / options.perRow) * cellHeight) + (options.useAdjust ? glyph->yAdjust : 0);
        sheet.places[static_cast<std::size_t>(i)] = place;
    }
    return sheet;
}

// The sheet is laid out with no spacing and no adjustment, so cell i starts at column (i % 16) ×
// maxWidth and row (i / 16) × maxHeight, with the glyph at that corner.
std::vector<std::uint8_t> fontAsGraphics(const Font& font)
{
    // Every glyph at the top left of its own cell, the adjustment kept in
    // its frame; a code without a glyph gets a 1 x 1 frame of nothing.
    SheetOptions options;
    options.perRow = 16;
    options.background = 0;
    options.fill = 0;
    options.useAdjust = false;
    const FontSheet layout = fontSheetLayout(font, options);
    // Background 0, so the space around glyphs is colour 0, the colour the frames treat as
    // transparent.
    const IndexedImage sheet = drawFontSheet(font, layout, 0);
    SpriteLayout frames;
    // At least 1, matching the 1 × 1 frame given to codes without a glyph.
    frames.maxWidth = std::max(font.maxWidth, 1);
    frames.maxHeight = std::max(font.maxHeight, 1);
    for (int i = 0; i < layout.count; ++i) {
        const auto& place = layout.places[static_cast<std::size_t>(i)];
        SheetImage image;
        // These equal the place's left and top, since spacing and adjustment are off.
        image.left = (i % options.perRow) * font.maxWidth;
        image.top = (i / options.perRow) * font.maxHeight;
        image.width = 1;
        image.height = 1;
        if (place && place->width > 0 && place->height > 0) {
            // A glyph larger than the cell would overlap its neighbours on the sheet, and its
            // frame would then take in their pixels.
            if (place->width > font.maxWidth || place->height > font.maxHeight)
                throw Error(format("The glyph of code %d (%d x %d) is larger than the font's %d x %d.",
                    font.firstCode + i, place->width, place->height, font.maxWidth, font.maxHeight));
            image.width = place->width;
            image.height = place->height;
            image.xAdjust = place->xAdjust;
            image.yAdjust = place->yAdjust;
        }
        frames.images.push_back(image);
    }
    return sheetToGfx(sheet, frames, SpriteFormat{}, 0);
}

namespace {

// The part of a glyph's place that lies on the sheet: adjustments can push
// a glyph past its cell and, in the last row or column, past the sheet.
struct Clip {
    int x0, y0, x1, y1;   // glyph coordinates, x1 and y1 exclusive
};

// Sheet rows drawn at a time when a sheet is written.
constexpr int kSheetBandRows = 256;

// Example: left −2 and width 5 on a 100-wide sheet give x0 2 and x1 5, dropping the two columns
// left of the sheet. A glyph wholly off the sheet gives x0 ≥ x1 and draws nothing.
Clip clipToSheet(const GlyphPlace& p, int sheetWidth, int sheetHeight)
{
    return {std::max(0, -p.left), std::max(0, -p.top), std::min(p.width, sheetWidth - p.left),
        std::min(p.height, sheetHeight - p.top)};
}

// Sheet rows top .. top + band.height − 1 into band: the background, and
// the rows of every glyph that fall among them.
void drawFontRows(const Font& font, const FontSheet& layout, std::uint8_t background, int top, IndexedImage& band)
{
    // Every band pixel starts as background. Glyphs drawn later overwrite earlier ones where
    // adjustments make them overlap.
    std::fill(band.pixels.begin(), band.pixels.end(), background);
    for (std::size_t i = 0; i < layout.places.size(); ++i) {
        if (!layout.places[i])
            continue;
        const GlyphPlace& p = *layout.places[i];
        const Clip c = clipToSheet(p, layout.width, layout.height);
        // Only the glyph's rows that fall in the band.
        const int y0 = std::max(c.y0, top - p.top);
        const int y1 = std::min(c.y1, top + band.height - p.top);
        // The layout must come from this font: places[i] is set only where glyphs[i] holds a
        // glyph, and p.width is used as that glyph's row length.
        const std::vector<std::uint8_t>& pixels = font.glyphs[i]->pixels;
        for (int y = y0; y < y1; ++y)
            for (int x = c.x0; x < c.x1; ++x)
                band.at(p.left + x, p.top + y - top) = pixels[static_cast<std::size_t>(y * p.width + x)];
    }
}

} // namespace

IndexedImage drawFontSheet(const Font& font, const FontSheet& layout, std::uint8_t background)
{
    // The whole sheet is one band starting at row 0.
    IndexedImage sheet(layout.width, layout.height);
    drawFontRows(font, layout, background, 0, sheet);
    return sheet;
}

FontSheet FontToBmp(const std::string& fontPath, const std::string& bmpPath, const Palette& palette,
    const SheetOptions& options)
{
    // The input is read in its own scope, so the file is closed before the output is written.
    std::vector<std::uint8_t> bytes;
    {
        // Errors from opening the font file are not given the conversion prefix.
        File in = openFileOrFail(fontPath, FileMode::Read, "Error opening file");
        try {
            bytes.resize(in.size());
            // A short read means the size taken above no longer holds.
            if (in.read(bytes) != bytes.size())
                throw Error("The file changed while it was read.");
        } catch (const Error& e) {
            throw Error(font::kErrorConvertingFont + std::string(e.what()));
        }
    }
    try {
        const Font font = decodeFont(bytes, options.fill);
        const FontSheet layout = fontSheetLayout(font, options);
        // Spacings can make a sheet far larger than its glyphs: it is drawn
        // and written a band of rows at a time.
        const DrawBand draw = [&](int top, IndexedImage& band) {
            drawFontRows(font, layout, options.background, top, band);
        };
        // The output format follows bmpPath's name. Both writers are given draw and kSheetBandRows
        // instead of a finished image.
        if (isPngPath(bmpPath))
            writePngInBands(bmpPath, layout.width, layout.height, palette, kSheetBandRows, draw);
        else
            writeBmpInBands(bmpPath, layout.width, layout.height, palette, kSheetBandRows, draw, options.background);
        return layout;
    } catch (const SystemError& e) {
        throw Error(font::kErrorConvertingFont + std::string(e.what()));
    } catch (const Error& e) {
        const std::string message = e.what();
        // Messages that already begin with Error are passed on as they are, so no second prefix is
        // added.
        if (startsWith(message, "Error"))
            throw;
        throw Error(font::kErrorConvertingFont + message);
    }
}

Font fontFromSheet(const IndexedImage& sheet, const FontLayout& layout, const OlderInfoQuestion& ask)
{
    if (layout.numIcons < 1)
        throw Error("A font needs at least one character.");
    // The layout counts as older when MAXW, MAXH or LOCHAR is missing. The largest glyph size is
    // then raised from the glyphs, starting from 0 for a missing value.
    bool older = !layout.maxWidth || !layout.maxHeight || !layout.firstCode;
    bool raising = older;
    Font font;
    font.firstCode = layout.firstCode.value_or(0);
    font.maxWidth = layout.maxWidth.value_or(0);
    font.maxHeight = layout.maxHeight.value_or(0);
    font.glyphs.resize(static_cast<std::size_t>(layout.numIcons));
    for (int i = 0; i < layout.numIcons; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (index >= layout.places.size() || !layout.places[index])
            continue;
        const GlyphPlace& p = *layout.places[index];
        // A line without adjustments also marks the layout older and turns on raising from this
        // glyph on; once on, raising stays on.
        if (!p.hasAdjust)
            older = raising = true;
        if (raising) {
            font.maxWidth = std::max(font.maxWidth, p.width);
            font.maxHeight = std::max(font.maxHeight, p.height);
        }
        // Written as subtractions so that left + width cannot overflow. A glyph ending on the last
        // column (left + width = sheet.width) passes.
        if (p.width < 0 || p.height < 0 || p.left < 0 || p.top < 0 || p.width > sheet.width - p.left
            || p.height > sheet.height - p.top)
            throw Error(format("Character #%d (code %d): its glyph (%d,%d) - (%d,%d) lies outside the %d x %d sheet.",
                i, font.firstCode + i, p.left, p.top, p.left + p.width - 1, p.top + p.height - 1, sheet.width,
                sheet.height));
        Glyph glyph;
        glyph.width = p.width;
        glyph.height = p.height;
        glyph.xAdjust = p.hasAdjust ? p.xAdjust : 0;
        glyph.yAdjust = p.hasAdjust ? p.yAdjust : 0;
        glyph.pixels.reserve(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                glyph.pixels.push_back(glyphColor(sheet.at(p.left + x, p.top + y)));
        font.glyphs[index] = std::move(glyph);
    }
    // The question comes only after every glyph is read, so a glyph outside the sheet is reported
    // first. With no question to ask, an older layout is cancelled.
    if (older && !(ask && ask()))
        throw Cancelled();
    return font;
}

void BmpToFont(const std::string& bmpPath, const std::string& outPath, const FontLayout& layout,
    const OlderInfoQuestion& ask)
{
    std::vector<std::uint8_t> bytes;
    {
        File in = openFileOrFail(bmpPath, FileMode::Read, "Error opening file");
        try {
            std::array<std::uint8_t, 8> head{};
            // readAt returns how many of the 8 bytes it read, so a shorter file passes a shorter
            // span to isPng. Anything that is not a PNG must be an uncompressed 8-bit BMP.
            if (!isPng(std::span(head).first(in.readAt(0, head)))) {
                const BmpHeader header = readBmpHeader(in);
                if (!header.isBmp())
                    throw Error(bmp::kNotBmp);
                if (header.bitCount != 8)
                    throw Error(font::kOnly256);
                if (header.compression != 0)
                    throw Error(bmp::kCompressed);
            }
            // fontFromSheet and encodeFont run inside the try, so their errors also get the
            // conversion prefix.
            bytes = encodeFont(fontFromSheet(readPicture(bmpPath).image, layout, ask));
        } catch (const Error& e) {
            throw Error(font::kErrorConverting + std::string(e.what()));
        }
    }
    try {
        // The output is written only after the whole font is encoded, so a failed conversion
        // writes nothing to outPath.
        writeWholeFile(outPath, bytes);
    } catch (const SystemError& e) {
        throw Error(std::string(font::kErrorOpeningFile) + inQuotes(outPath) + " : " + e.what());
    }
}

} // namespace quarvane
