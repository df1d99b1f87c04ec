// Windows BMP files as the program writes and reads them: 8 bits per pixel
// with a 256-entry colour table, and the 1-bit variant for transparency
// masks. Rows are stored bottom-up, each padded to a multiple of 4 bytes
// (the stride), with zero bytes unless the writer is told otherwise.
//
// A picture larger than memory comfortably holds is written a band of rows
// at a time (writeBmpInBands); the routines that patch a file work on an
// open File. Every routine throws Error with its own prefix ("Error writing
// BMP header : " …) followed by the reason.
#pragma once

#include "base/File.h"
#include "images/IndexedImage.h"
#include "images/Palette.h"

#include <cstdint>
#include <span>
#include <string>

namespace quarvane {

namespace bmp {
constexpr std::uint16_t kSignature = 0x4D42;           // "BM"
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;   // 54
constexpr std::size_t kColorTableSize = 4 * pal::kColors;                 // 1024
constexpr std::size_t kMonoColorTableSize = 8;
constexpr std::uint32_t kPixelOffset = kHeadersSize + kColorTableSize;    // 1078
constexpr std::uint32_t kMonoPixelOffset = kHeadersSize + kMonoColorTableSize;   // 62
constexpr int kMaxDimension = 0xFFFF;     // widths and heights are 16-bit

// Offsets inside the two headers.
constexpr std::size_t kPixelOffsetField = 10;
constexpr std::size_t kWidthField = 18;
constexpr std::size_t kHeightField = 22;
constexpr std::size_t kBitCountField = 28;
constexpr std::size_t kCompressionField = 30;

// The routines' prefixes.
constexpr const char* kWriteHeaderPrefix = "Error writing BMP header : ";
constexpr const char* kWriteMonoHeaderPrefix = "Error writing monochrome BMP header : ";
constexpr const char* kFromStreamPrefix = "Error writing temporary file: ";
constexpr const char* kSavePrefix = "Error writing BMP file: ";
constexpr const char* kLoadPrefix = "Error reading BMP file: ";
constexpr const char* kGetRectPrefix = "Error reading from BMP file: ";
constexpr const char* kWriteRectPrefix = "Error writing to BMP file: ";

// The reasons.
constexpr const char* kWrongSize = "Bitmap has wrong size (%d x %d instead of %d x %d).";
constexpr const char* kNot256Colors = "This is not a 256 color bitmap.";
constexpr const char* kOutOfMemory = "Out of memory.";
constexpr const char* kGetRectOutside = "fGetBmpPixelArray: Rectangle overlaps bitmap boundaries.";
constexpr const char* kWriteRectOutside = "fWriteBmpPixelArray: Rectangle overlaps bitmap boundaries.";
constexpr const char* kNotBmp = "This is not a Windows BMP file.";
constexpr const char* kOnly256 = "Only 256 color BMPs supported.";
constexpr const char* kCompressed =
    "Compressed BMPs not yet implemented.\rPlease use a paint program to save the BMP uncompressed "
    "(or RGB encoded; NOT RLE encoded)";
constexpr const char* kTruncated = "The BMP file ends inside its pixel rows.";
constexpr const char* kBadHeader = "The BMP file's header is damaged.";
} // namespace bmp

// Row strides: 8-bit rows padded to 4 bytes; 1-bit rows hold 8 pixels a
// byte, the leftmost in the highest bit, padded to 4 bytes.
std::uint32_t bmpStride(int width);
std::uint32_t monoBmpStride(int width);

// The fields of the two headers the readers look at, as stored.
struct BmpHeader {
    std::uint16_t signature = 0;
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;   // negative: rows stored top-down
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint64_t fileSize = 0;   // the file's real length, not the header's claim

    bool isBmp() const { return signature == bmp::kSignature; }
};

// Reads the 14 + 40 header bytes at the start of file. Throws Error(bmp::kNotBmp)
// when the file is shorter than that; checks nothing else.
BmpHeader readBmpHeader(File& file);
// The 256-entry colour table after a 40-byte information header, as a
// display-scale Palette (entries past the end of the file are black).
Palette readBmpColorTable(File& file);

// Rectangles: left, top inclusive; right, bottom exclusive.
struct BmpRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Writes the 1078 header bytes of an 8-bit BMP of w × h with palette at the
// start of out. Returns the position after the header.
std::uint64_t WriteBmpHeader(int w, int h, File& out, const Palette& palette);
// Writes the 62 header bytes of a 1-bit BMP; its two colours are palette's
// first two entries. Returns the position after the header.
std::uint64_t WriteMonoBmpHeader(int w, int h, File& out, const Palette& palette);
// Writes a whole 8-bit BMP: the header, then h rows of w bytes read from in
// (top row first, starting at in's current position) placed bottom-up.
void WriteBmpFromStream(int w, int h, File& in, const Palette& palette, File& out);
// Writes picture as an 8-bit BMP at path (through a temporary file renamed
// into place, so an existing longer file is replaced whole). padding is
// the byte that pads each row to the stride: the converter's sheets are
// padded with their background.
void SaveBmp(const IndexedImage& picture, const Palette& palette, const std::string& path, std::uint8_t padding = 0);
// Reads an 8-bit BMP that must be exactly w × h; its colour table goes to
// *palette when palette is not null.
IndexedImage LoadBmp(const std::string& path, int w, int h, Palette* palette = nullptr);
// Reads the rectangle's pixels of an 8-bit BMP, rows top-down.
IndexedImage fGetBmpPixelArray(File& file, const BmpRect& rect);
IndexedImage fGetBmpPixelArray(const std::string& path, const BmpRect& rect);
// Overwrites the rectangle's pixels of an existing 8-bit BMP with pixels
// ((right − left) × (bottom − top) bytes, rows top-down). Nothing outside
// the rectangle changes.
void fWriteBmpPixelArray(File& file, const BmpRect& rect, std::span<const std::uint8_t> pixels);
void fWriteBmpPixelArray(const std::string& path, const BmpRect& rect, std::span<const std::uint8_t> pixels);
// Writes the pixel area of a fresh 8-bit BMP of w × h: stride × h bytes of fill.
void FillBmpPixels(int w, int h, File& out, std::uint8_t fill);
// Writes an 8-bit BMP of w × h at path as SaveBmp does, drawing it bandRows
// rows at a time so that only one band is held. The bands start at the
// multiples of bandRows (the last may be shorter) and are drawn from the
// bottom up, the order of the file. The file is replaced only when every
// row is written; what draw throws passes through and leaves it as it was.
// Throws Error with bmp::kSavePrefix.
void writeBmpInBands(const std::string& path, int w, int h, const Palette& palette, int bandRows, const DrawBand& draw,
    std::uint8_t padding = 0);

// --- whole pictures of any size, for sheets and masks -------------------

struct BmpPicture {
    IndexedImage image;
    Palette palette;
};

// Reads any uncompressed 8-bit BMP: rows bottom-up or top-down, an
// information header of 40 bytes or longer, a colour table of up to 256
// entries (the rest grayscale). Throws Error without a prefix:
// bmp::kNotBmp, bmp::kOnly256, bmp::kCompressed, or a damaged-file reason.
BmpPicture readBmpPicture(const std::string& path);

// A 1-bit mask: one byte per pixel, 1 for a set bit (white: opaque), 0 for
// a clear one.
void saveMonoBmp(const IndexedImage& mask, const std::string& path);
// Reads a 1-bit BMP into one byte per pixel (0 or 1). The caller checks
// the header (readBmpHeader) for its own messages first; this throws
// bmp::kNotBmp or a damaged-file reason.
IndexedImage readMonoBmp(const std::string& path);

} // namespace quarvane
