// Raw pictures (IMG entries: width, height, then the pixels) and cursors
// (CRS entries: hotspot x and y, width, height, then the pixels), both
// little-endian 16-bit fields and one palette index a pixel, rows top-down.
#pragma once

#include "base/File.h"
#include "images/IndexedImage.h"
#include "images/Palette.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quarvane {

namespace rawimage {
constexpr std::size_t kImageHeaderSize = 4;
constexpr std::size_t kCursorHeaderSize = 8;
constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 640;
constexpr int kMinHeight = 8;
constexpr int kMaxHeight = 480;
constexpr std::size_t kShortestImage = 7;   // entries of this length or less are no picture

constexpr const char* kDimensionQuestion =
    "If this is really an image or cursor file it has the dimensions %dx%d. Continue anyway ?";
constexpr const char* kFarTooShort = "This certainly is no image file (far too short)";
constexpr const char* kConvertPrefix = "Error converting BMP : ";
constexpr const char* kNotCursorType = "This file is not of type \"Cursor\".";
constexpr const char* kNotImageType = "This file is not of type \"Image\".";
} // namespace rawimage

struct ImageHeader {
    bool cursor = false;
    int hotX = 0;
    int hotY = 0;
    int width = 0;
    int height = 0;

    std::size_t headerSize() const { return cursor ? rawimage::kCursorHeaderSize : rawimage::kImageHeaderSize; }
};

// The question asked for a picture outside 8..640 × 8..480: true goes on.
// The caller answers it (a message box, --yes on the command line).
using DimensionQuestion = std::function<bool(int width, int height)>;

bool plausibleDimensions(int width, int height);
// kDimensionQuestion filled with width and height.
std::string dimensionQuestionText(int width, int height);

// Reads the header at the start of bytes. Throws Error when the bytes are
// too few for the header.
ImageHeader parseImageHeader(std::span<const std::uint8_t> bytes, bool cursor);

// The picture an entry holds. Asks the dimension question where the size is
// implausible (a null question declines) and throws Cancelled when it is
// declined; throws Error when the pixels run past the end of bytes.
IndexedImage decodeImage(std::span<const std::uint8_t> bytes, bool cursor, const DimensionQuestion& ask,
    ImageHeader* header = nullptr);
// The entry bytes of a picture: the image header, or with cursor the
// hotspot header, then the pixels.
std::vector<std::uint8_t> encodeImage(const IndexedImage& image, bool cursor, int hotX = 0, int hotY = 0);

// Converts the image or cursor in in (positioned at its first byte) into
// an 8-bit BMP in out with palette, row by row. Asks the dimension question
// as decodeImage does. Returns the header read.
ImageHeader ImageToBmp(File& in, bool cursor, const Palette& palette, File& out, const DimensionQuestion& ask);

// Converts an 8-bit BMP into an image (or with cursor a cursor with the
// hotspot given) at outPath, row by row; the BMP's palette is not kept.
// Throws Error: "Error opening input file \"…\" : …", "Error opening
// output file …", or "Error converting BMP : " + the reason.
void BmpToImage(const std::string& bmpPath, const std::string& outPath, bool cursor, int hotX, int hotY);

} // namespace quarvane
