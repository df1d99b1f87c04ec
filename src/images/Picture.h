// Pictures by file name: an output name ending in ".png" is written as an
// indexed PNG, any other as an 8-bit BMP; an input is read as PNG or BMP by
// its first bytes. The command line and the windows read and write sheets
// through these, so both accept what a paint program saved.
#pragma once

#include "images/Bmp.h"
#include "images/IndexedImage.h"
#include "images/Palette.h"

#include <functional>
#include <optional>
#include <string>

namespace quarvane {

// The largest picture file read whole: a BMP of the largest picture the
// program handles, 65535 x 65535 pixels of a byte, with its headers, colour
// table and row padding (a PNG of it is smaller).
constexpr std::uint64_t kMaxPictureFileSize =
    bmp::kPixelOffset + std::uint64_t{bmp::kMaxDimension} * (bmp::kMaxDimension + 1);

struct Picture {
    IndexedImage image;
    Palette palette;
    std::optional<std::uint8_t> transparentIndex;   // PNG only
};

// Whether path names a PNG output (its name ends in ".png", any case).
bool isPngPath(const std::string& path);

// Whether the file at path begins with the PNG signature (false when it
// cannot be read: the reader that follows reports that).
bool isPngFile(const std::string& path);

// Reads an indexed PNG or an uncompressed 8-bit BMP. Throws Error with the
// format's message (bmp::kNotBmp, png::kNotIndexed …) or
// "Error opening input file \"<path>\" : <system text>".
Picture readPicture(const std::string& path);

// Writes picture at path as PNG or BMP by the name, replacing the file whole.
void writePicture(const std::string& path, const IndexedImage& image, const Palette& palette,
    std::optional<std::uint8_t> transparentIndex = std::nullopt);

// A BMP file turned into the PNG at pngPath.
void bmpFileToPng(const std::string& bmpPath, const std::string& pngPath,
    std::optional<std::uint8_t> transparentIndex = std::nullopt);

// Runs write(target) with target = path for a BMP output; for a PNG output
// it writes a BMP to a temporary file beside path first and converts that,
// removing the temporary file on every path.
void writeThroughBmp(const std::string& path, const std::function<void(const std::string& bmpPath)>& write,
    std::optional<std::uint8_t> transparentIndex = std::nullopt);

} // namespace quarvane
