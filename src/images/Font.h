// The game's text fonts (FONT entries): a range of character codes, each
// with a small glyph of up to eight colours, and their conversion to and
// from one BMP sheet drawn with the fixed font palette.
//
// File: "FONT", first code, last code, largest glyph width and height (one
// byte each), then one 32-bit glyph offset per code (0: no glyph). A glyph
// is its width, height, x and y adjustment (a byte each) and its code: each
// byte is skip × 8 + colour, passing over skip transparent pixels and then
// placing one pixel of the colour.
#pragma once

#include "images/IndexedImage.h"
#include "images/Palette.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvane {

namespace font {
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kOffsetSize = 4;
constexpr std::size_t kGlyphHeaderSize = 4;
constexpr int kColorBits = 3;
constexpr std::uint8_t kColorMask = 0x07;
constexpr int kMaxSkip = 31;
constexpr int kMaxColor = 7;
constexpr int kMaxByte = 0xFF;

constexpr const char* kNotFont = "This is not a FONT file.";
constexpr const char* kNotFontType = "This file is not of type \"Font\".";
constexpr const char* kOnly256 = "Only 256 color BMPs supported (though only 8 colors are used).";
constexpr const char* kErrorConvertingFont = "Error converting font: ";
constexpr const char* kErrorConverting = "Error converting : ";
constexpr const char* kErrorOpeningFile = "Error opening file ";
constexpr const char* kOlderInfoQuestion =
    "The info file was created with an older version of Spritex and lacks some important info. Continue anyway ?";
} // namespace font

struct Glyph {
    int width = 0;
    int height = 0;
    int xAdjust = 0;
    int yAdjust = 0;
    // width × height, rows top-down; colours 0..7, or the fill value the
    // decoder was given where the code skipped.
    std::vector<std::uint8_t> pixels;

    bool operator==(const Glyph&) const = default;
};

struct Font {
    int firstCode = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    std::vector<std::optional<Glyph>> glyphs;   // one per code from firstCode on

    bool operator==(const Font&) const = default;
};

// A glyph's code from its pixels: colour 0 and every value above 7 are
// transparent.
std::vector<std::uint8_t> encodeGlyph(std::span<const std::uint8_t> pixels);
// Decodes code into width × height pixels prefilled with fill, until every
// pixel is placed or the code ends. Returns the number of code bytes used.
std::size_t decodeGlyph(std::span<const std::uint8_t> code, int width, int height, std::uint8_t fill,
    std::span<std::uint8_t> pixels);

// Reads a FONT file; skipped pixels take fill. Throws Error(font::kNotFont),
// or an Error naming the character whose glyph offset or header lies
// outside the file.
Font decodeFont(std::span<const std::uint8_t> bytes, std::uint8_t fill);
// Writes a FONT file. Throws Error naming what does not fit its byte fields.
std::vector<std::uint8_t> encodeFont(const Font& font);

// Where a character's glyph lies on a sheet.
struct GlyphPlace {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int xAdjust = 0;
    int yAdjust = 0;
    bool hasAdjust = true;   // false for a layout line of the older kind
};

// A sheet's geometry and the places of the glyphs drawn on it, for the
// conversion information file.
struct FontSheet {
    int count = 0;        // characters K
    int firstCode = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    int width = 0;        // the sheet's size
    int height = 0;
    std::vector<std::optional<GlyphPlace>> places;   // nullopt: no glyph
};

struct SheetOptions {
    int perRow = 1;
    int xSpacing = 0;
    int ySpacing = 0;
    std::uint8_t background = 255;
    std::uint8_t fill = 255;
    bool useAdjust = true;
};

// Draws font on a sheet (cells of MAXW + X spacing by MAXH + Y spacing,
// perRow to a row, background everywhere else).
FontSheet fontSheetLayout(const Font& font, const SheetOptions& options);
IndexedImage drawFontSheet(const Font& font, const FontSheet& layout, std::uint8_t background);

// A font as a graphics file (the standard kind: run-length rows, 4-byte
// header), for showing it where graphics are shown: glyph i is frame i with
// its adjustment, a code without a glyph an empty frame, colour 0
// transparent. Throws Error when a glyph is larger than the font says its
// glyphs are.
std::vector<std::uint8_t> fontAsGraphics(const Font& font);

// Converts the FONT file at fontPath into an 8-bit BMP (or PNG by the
// name) at bmpPath with palette. Throws Error: "Error opening file
// \"…\" : …" or "Error converting font: " + the reason.
FontSheet FontToBmp(const std::string& fontPath, const std::string& bmpPath, const Palette& palette,
    const SheetOptions& options);

// The layout a conversion information file gives for a font sheet.
struct FontLayout {
    int numIcons = 0;
    std::optional<int> maxWidth;
    std::optional<int> maxHeight;
    std::optional<int> firstCode;
    std::vector<std::optional<GlyphPlace>> places;   // per character; nullopt: no glyph
};

// Asked when the layout is of the older kind; true goes on.
using OlderInfoQuestion = std::function<bool()>;

// The font a sheet and its layout describe. Asks the older-version question
// (after all lines are read) when the layout lacks MAXW, MAXH or LOCHAR or
// a line lacks its adjustments; a declined (or null) question throws
// Cancelled. Throws Error naming a glyph outside the sheet or a value that
// does not fit the file.
Font fontFromSheet(const IndexedImage& sheet, const FontLayout& layout, const OlderInfoQuestion& ask);

// Reads the sheet at bmpPath (8-bit BMP or indexed PNG) and writes the FONT
// file at outPath. Throws Error: "Error opening file \"…\" : …" or
// "Error converting : " + the reason; Cancelled as fontFromSheet.
void BmpToFont(const std::string& bmpPath, const std::string& outPath, const FontLayout& layout,
    const OlderInfoQuestion& ask);

} // namespace quarvane
