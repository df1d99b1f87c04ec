// Converting archive entries into files of common formats: palettes to JASC
// or RIFF palette files, pictures, cursors, sprites and fonts to BMP or PNG
// sheets. One table names, per entry kind, the formats it converts to and
// the function that does it; extract and the windows go through it.
#pragma once

#include "archive/EntryType.h"
#include "images/Font.h"
#include "images/Palette.h"
#include "images/RawImage.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarvane {

enum class ConvertFormat : unsigned { Bmp = 1u << 0, Png = 1u << 1, Jasc = 1u << 2, Riff = 1u << 3 };
constexpr unsigned kPictureFormats = static_cast<unsigned>(ConvertFormat::Bmp) | static_cast<unsigned>(ConvertFormat::Png);
constexpr unsigned kPaletteFormats = static_cast<unsigned>(ConvertFormat::Jasc) | static_cast<unsigned>(ConvertFormat::Riff);

// "bmp", "png", "jasc", "riff" and back.
std::optional<ConvertFormat> convertFormatFromName(std::string_view name);
const char* convertFormatName(ConvertFormat format);
// The extension of a converted file: ".bmp", ".png", ".pal".
const char* convertFormatExtension(ConvertFormat format);

// One entry to convert: its decoded content and where the result goes.
struct EntryConversion {
    std::span<const std::uint8_t> content;
    ConvertFormat format = ConvertFormat::Bmp;
    Palette palette = Palette::grayscale();   // for the kinds that use one
    std::string outputPath;
    DimensionQuestion askDimensions;          // images and cursors; null declines
};

struct EntryConverter {
    EntryType kind;
    const char* group;          // what the kind is counted as: "palettes", "pictures" …
    unsigned formats;           // ConvertFormat bits
    ConvertFormat defaultFormat;
    bool usesPalette;           // takes the chosen palette (fonts and palettes do not)
    // Writes the converted file; throws Error, or Cancelled when a question
    // is declined.
    void (*convert)(const EntryConversion& conversion);

    bool converts(ConvertFormat format) const { return (formats & static_cast<unsigned>(format)) != 0; }
};

// Every kind that converts, in the order extract counts them.
std::span<const EntryConverter> entryConverters();
// The converter of a kind, or null when entries of the kind are stored as they are.
const EntryConverter* converterFor(EntryType kind);

// The converters the table names, for callers that convert one kind.
void convertPaletteEntry(const EntryConversion& conversion);
void convertImageEntry(const EntryConversion& conversion);
void convertCursorEntry(const EntryConversion& conversion);
void convertFontEntry(const EntryConversion& conversion);

// How extract lays out a font sheet: 16 characters a row, one pixel
// between cells, the adjustments applied, transparent pixels index 0, the
// background white.
SheetOptions fontExtractOptions();

} // namespace quarvane
