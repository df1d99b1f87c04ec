/*
 * Converts archive entries into ordinary files: raw palettes into JASC text or RIFF bytes, and
 * images, cursors, fonts and sprites into BMP or PNG pictures. kConverters lists, for each entry
 * kind, its group name, the allowed format bits, the default format, whether it takes the chosen
 * palette, and its convert function; converterFor and entryConverters look it up. kFormatNames
 * translates between formats, their names and their extensions. Output failures are rethrown with
 * the output-file wording.
 */
#include "images/EntryConvert.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Font.h"
#include "images/Bmp.h"
#include "images/Converter.h"
#include "images/Png.h"

#include <array>

namespace quarvane {

namespace {

constexpr int kFontSheetPerRow = 16;
constexpr int kFontSheetSpacing = 1;
constexpr std::uint8_t kFontSheetBackground = 255;
constexpr std::uint8_t kFontSheetFill = 0;

struct FormatName {
    ConvertFormat format;
    const char* name;
    const char* extension;
};

// JASC and RIFF share the same extension; only the file contents differ.
constexpr std::array<FormatName, 4> kFormatNames = {{
    {ConvertFormat::Bmp, "bmp", ".bmp"},
    {ConvertFormat::Png, "png", ".png"},
    {ConvertFormat::Jasc, "jasc", ".pal"},
    {ConvertFormat::Riff, "riff", ".pal"},
}};

const FormatName& formatName(ConvertFormat format)
{
    for (const auto& f : kFormatNames)
        if (f.format == format)
            return f;
    // A value not in the table falls back to the first entry, bmp.
    return kFormatNames[0];
}

void writeOutput(const std::string& path, std::span<const std::uint8_t> data)
{
    try {
        writeWholeFile(path, data);
    } catch (const SystemError& e) {
        // The path and the system reason are kept in the message for the caller to show.
        throw Error("Error opening output file " + inQuotes(path) + " : " + e.what());
    }
}

void writePictureAs(const EntryConversion& c, const IndexedImage& image, const Palette& palette)
{
    // The output name decides BMP or PNG; a name without the format's
    // extension still gets the format asked for.
    if (c.format == ConvertFormat::Png)
        writePng(c.outputPath, image, palette);
    else
        SaveBmp(image, palette, c.outputPath);
}

void convertRawPicture(const EntryConversion& c, bool cursor)
{
    // askDimensions may be asked for the picture's size; declining it stops before anything is
    // written.
    writePictureAs(c, decodeImage(c.content, cursor, c.askDimensions), c.palette);
}

// The kinds this library converts itself; the sprite kinds are added by
// the sprite codec's converter, one line each.
const EntryConverter kConverters[] = {
    {EntryType::Pal, "palettes", kPaletteFormats, ConvertFormat::Jasc, false, convertPaletteEntry},
    {EntryType::Img, "pictures", kPictureFormats, ConvertFormat::Bmp, true, convertImageEntry},
    {EntryType::Crs, "cursors", kPictureFormats, ConvertFormat::Bmp, true, convertCursorEntry},
    {EntryType::Fnt, "fonts", kPictureFormats, ConvertFormat::Bmp, false, convertFontEntry},
    {EntryType::Gfx, "sprites", kPictureFormats, ConvertFormat::Bmp, true, [](const EntryConversion& c) { convertSpriteEntry(c, {false, true}); }},
    {EntryType::Gfu, "sprites", kPictureFormats, ConvertFormat::Bmp, true, [](const EntryConversion& c) { convertSpriteEntry(c, {false, false}); }},
    {EntryType::Gfa, "sprites", kPictureFormats, ConvertFormat::Bmp, true, [](const EntryConversion& c) { convertSpriteEntry(c, {true, true}); }},
    {EntryType::Gua, "sprites", kPictureFormats, ConvertFormat::Bmp, true, [](const EntryConversion& c) { convertSpriteEntry(c, {true, false}); }},
};

} // namespace

std::optional<ConvertFormat> convertFormatFromName(std::string_view name)
{
    for (const auto& f : kFormatNames)
        if (iequals(name, f.name))
            return f.format;
    return std::nullopt;
}

const char* convertFormatName(ConvertFormat format)
{
    return formatName(format).name;
}

const char* convertFormatExtension(ConvertFormat format)
{
    return formatName(format).extension;
}

std::span<const EntryConverter> entryConverters()
{
    return kConverters;
}

const EntryConverter* converterFor(EntryType kind)
{
    // The first entry for the kind is returned. A kind missing from the table gives null, so its
    // entries are stored as they are.
    for (const EntryConverter& c : kConverters)
        if (c.kind == kind)
            return &c;
    return nullptr;
}

void convertPaletteEntry(const EntryConversion& c)
{
    // Every format other than RIFF gets JASC text.
    if (c.format == ConvertFormat::Riff) {
        writeOutput(c.outputPath, rawPaletteToRiffBytes(c.content));
        return;
    }
    const std::string text = rawPaletteToJascText(c.content);
    writeOutput(c.outputPath, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void convertImageEntry(const EntryConversion& c)
{
    convertRawPicture(c, false);
}

void convertCursorEntry(const EntryConversion& c)
{
    convertRawPicture(c, true);
}

SheetOptions fontExtractOptions()
{
    SheetOptions o;
    o.perRow = kFontSheetPerRow;
    o.xSpacing = kFontSheetSpacing;
    o.ySpacing = kFontSheetSpacing;
    o.background = kFontSheetBackground;
    o.fill = kFontSheetFill;
    o.useAdjust = true;
    return o;
}

void convertFontEntry(const EntryConversion& c)
{
    const SheetOptions options = fontExtractOptions();
    // The fill index is passed into decoding so that transparent glyph pixels take index 0.
    const Font font = decodeFont(c.content, options.fill);
    const FontSheet layout = fontSheetLayout(font, options);
    // Fonts always use the font palette, whatever palette the conversion carries.
    writePictureAs(c, drawFontSheet(font, layout, options.background), fontPalette());
}

} // namespace quarvane
