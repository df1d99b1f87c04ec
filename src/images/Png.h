// Indexed (palette) PNG files, read through libpng and written by our own
// writer (ISA-L's igzip, band by band): the editable form of
// a sheet beside BMP, as paint programs that keep indices (GIMP, Aseprite)
// save it.
#pragma once

#include "images/IndexedImage.h"
#include "images/Palette.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvane {

namespace png {
constexpr const char* kNotIndexed =
    "This PNG file is not an indexed-colour picture. Save it in indexed (palette) mode with at most 256 colours.";
constexpr const char* kNotPng = "This is not a PNG file.";
} // namespace png

struct PngPicture {
    IndexedImage image;
    Palette palette;
    // The first index the file marks fully transparent, if any.
    std::optional<std::uint8_t> transparentIndex;
};

// Whether bytes begin with the PNG signature.
bool isPng(std::span<const std::uint8_t> bytes);

// An 8-bit indexed PNG with all 256 palette entries; transparentIndex (when
// given) is stored as the only fully transparent entry. Throws Error.
std::vector<std::uint8_t> encodePng(const IndexedImage& image, const Palette& palette,
    std::optional<std::uint8_t> transparentIndex = std::nullopt);
// Reads an indexed PNG of any bit depth (1, 2, 4 or 8) into one index per
// pixel; palette entries the file lacks are black. Throws Error:
// png::kNotPng, png::kNotIndexed, or libpng's reason for a damaged file.
PngPicture decodePng(std::span<const std::uint8_t> bytes);

// The file forms: writePng replaces path whole (temporary file, rename),
// only once every byte is written. Throws Error.
void writePng(const std::string& path, const IndexedImage& image, const Palette& palette,
    std::optional<std::uint8_t> transparentIndex = std::nullopt);
// The same for a picture of width × height that is never held whole: draw
// fills bandRows rows at a time (the last band may be shorter), each
// encoded before the next is drawn. What draw throws leaves the file at
// path as it was.
void writePngInBands(const std::string& path, int width, int height, const Palette& palette, int bandRows,
    const DrawBand& draw, std::optional<std::uint8_t> transparentIndex = std::nullopt);
PngPicture readPng(const std::string& path);

} // namespace quarvane
