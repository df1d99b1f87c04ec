// Sprite graphics: the game's units, buildings, missiles and icon sheets.
//
// A graphics file is a header (frame count, largest frame width and height),
// a table of 8-byte frame entries (x and y adjustment inside the frame's
// cell, width, height, data offset) and the frames' data. A frame is either
// plain rows of pixels (the "symbols" layout of icon sheets) or a table of
// 16-bit row offsets followed by run-length encoded rows (the "standard"
// layout of units and buildings). The alpha variant has a 4-byte header
// (width and height one byte each) and a row code without fill runs.
//
// Standard row code: 0x01..0x3F a literal of that many pixels, 0x41..0x7F a
// fill of (byte - 0x40) pixels of one value, 0x81..0xFF a skip of
// (byte - 0x80) transparent pixels. Alpha row code: 0x01..0x7F literal,
// 0x81..0xFF skip.
#pragma once

#include "archive/EntryType.h"
#include "base/Status.h"
#include "images/IndexedImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvane {

struct Palette;

namespace sprite {
constexpr std::size_t kHeaderSize = 6;        // frames, MAXW, MAXH: 16 bits each
constexpr std::size_t kAlphaHeaderSize = 4;   // frames 16 bits, MAXW and MAXH 8 bits
constexpr std::size_t kFrameEntrySize = 8;
constexpr std::uint32_t kOffsetMask = 0x7FFFFFFF;   // the top bit of a frame offset is not part of it
constexpr int kMaxFrames = 0xFFFF;
constexpr int kMaxFrameSide = 0xFF;           // frame width, height and adjustments are bytes
constexpr int kMaxCellSide = 0xFFFF;          // MAXW and MAXH of the normal header
constexpr std::size_t kMaxRowTable = 0xFFFF;  // row offsets are 16 bits

// The row code's control bytes.
constexpr std::uint8_t kFillBase = 0x40;
constexpr std::uint8_t kSkipBase = 0x80;
constexpr int kMaxLiteral = 0x3F;
constexpr int kMaxFill = 0x3F;
constexpr int kMaxSkip = 0x7F;
constexpr int kAlphaMaxLiteral = 0x7F;
constexpr int kMinFill = 3;   // two equal pixels are cheaper as a literal

// A transparent colour of 256 or more: no colour is transparent.
constexpr int kNoTransparentColor = 256;

// The graphics converter's messages.
constexpr const char* kErrorConverting = "Error converting : ";
constexpr const char* kErrorConvertingUnitGfx = "Error converting unit gfx: ";
constexpr const char* kErrorOpeningFile = "Error opening file ";
// The progress window's caption while frames are drawn onto a sheet.
constexpr const char* kDrawingSheetCaption = "Converting graphics...";
// A sheet that is not an uncompressed 256-colour BMP gets the BMP routines'
// own messages (bmp::kNotBmp, bmp::kOnly256, bmp::kCompressed).
constexpr const char* kMaskNotBmp = "Maskfile is not a Windows BMP file.";
constexpr const char* kMaskNot2Colors = "Maskfile must be a 2 color BMP.";
constexpr const char* kMaskCompressed =
    "Maskfile is compressed. Compressed BMPs are not yet supported.\rPlease use a paint program to "
    "save the BMP uncompressed (or RGB encoded; NOT RLE encoded)";
constexpr const char* kMaskWidth = "Maskfile has a different width.";
constexpr const char* kMaskHeight = "Maskfile has a different height.";
} // namespace sprite

// The two switches a graphics file is read and written with.
struct SpriteFormat {
    bool alpha = false;     // 4-byte header, row code without fills
    bool encoded = true;    // run-length encoded rows (units), else plain rows (icons)

    bool operator==(const SpriteFormat&) const = default;
};

// The switches of the archive's four sprite entry types: GFX standard, GFU
// symbols, GFA alpha standard, GUA alpha symbols. Nothing for other types.
std::optional<SpriteFormat> spriteFormatOf(EntryType type);

// The colour table that draws player's variant (0..7): the ramp 208..211
// moves to the player's ramp, every other index stays. Throws Error for a
// player outside 0..7.
std::array<std::uint8_t, 256> playerColorTable(int player);

// A 1-bit picture, as transparency masks are: rows top-down of stride bytes
// (a multiple of 4, as in a 1-bit BMP), the leftmost pixel in bit 7.
struct BitMask {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bits;

    BitMask() = default;
    BitMask(int w, int h, bool value = false);

    bool get(int x, int y) const { return (bits[index(y) + static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1; }
    void set(int x, int y, bool value);
    std::uint8_t* row(int y) { return bits.data() + index(y); }
    const std::uint8_t* row(int y) const { return bits.data() + index(y); }
    bool operator==(const BitMask&) const = default;

private:
    std::size_t index(int y) const { return static_cast<std::size_t>(y) * stride; }
};

// --- the row codec -----------------------------------------------------------

// Where a row decoder marks the opaque pixels it writes: bit firstBit + x of
// bits (bit 7 of byte 0 first) for pixel x. set: opaque pixels get 1
// (GfxToBmp's masks); clear: they get 0 (MemIconToBMP's masks). Bits past
// the end of the span are not touched.
struct MaskRow {
    std::span<std::uint8_t> bits;
    std::size_t firstBit = 0;
    bool set = true;
};

// Decodes one encoded row of width pixels into out (at least width bytes,
// prefilled by the caller: skipped pixels keep their value). A run that
// passes the row's end is cut there. Returns the number of encoded bytes
// used. Throws Error "Control byte $00 found." (also $40 in the standard
// variant, $80) and Error "The row's data ends early." when encoded runs
// out before width pixels.
std::size_t DecodeRow(std::size_t width, std::span<const std::uint8_t> encoded, std::span<std::uint8_t> out,
    bool alpha, const MaskRow* mask = nullptr);

// Which pixels of a row the encoder leaves out: those of transparentColor
// (256 or more: none), and with a mask those whose mask bit is 0 (pixel x's
// bit is firstBit + x of maskBits, bit 7 of byte 0 first).
struct RowTransparency {
    int transparentColor = sprite::kNoTransparentColor;
    std::span<const std::uint8_t> maskBits;   // empty: no mask
    std::size_t firstBit = 0;
};

// Encodes one row of pixels, appending the code to out. Returns the number
// of bytes appended.
std::size_t EncodeRow(std::span<const std::uint8_t> pixels, bool alpha, const RowTransparency& transparency,
    std::vector<std::uint8_t>& out);

// --- graphics files ------------------------------------------------------------

struct SpriteFrame {
    int xAdjust = 0;
    int yAdjust = 0;
    int width = 0;
    int height = 0;
    std::uint32_t offset = 0;   // the top bit already masked off
};

// A graphics file read from bytes it does not own (the bytes must outlive
// it). The constructor checks the header and the frame table; each frame's
// data is checked when it is drawn, with a message that names the frame.
class SpriteFile {
public:
    // Throws Error when the file is too short for its header or its frame
    // table.
    SpriteFile(std::span<const std::uint8_t> bytes, SpriteFormat kind);

    SpriteFormat spriteFormat() const { return mFormat; }
    int frameCount() const { return static_cast<int>(mFrames.size()); }
    int maxWidth() const { return mMaxWidth; }
    int maxHeight() const { return mMaxHeight; }
    const SpriteFrame& frame(int index) const { return mFrames.at(static_cast<std::size_t>(index)); }

    // Decodes frame index into target with its top-left pixel at (x, y).
    // Opaque pixels are written; transparent ones get fill, or keep the
    // target's pixel when fill is nullopt. Pixels outside target are left
    // out (rows outside it are not even decoded). With a mask (of target's
    // size), opaque pixels set their bit. Throws Error naming the frame when
    // it does not exist or its data lies outside the file, or with the row
    // code's message.
    void drawFrame(int index, IndexedImage& target, int x, int y, std::optional<std::uint8_t> fill,
        BitMask* mask = nullptr) const;

    // drawFrame with every pixel of the frame passed through recolor (256
    // entries; null: none) and the mask bits of opaque pixels set to
    // maskValue. The fill is not recoloured.
    void drawFrameRecolored(int index, IndexedImage& target, int x, int y, std::optional<std::uint8_t> fill,
        const std::uint8_t* recolor, BitMask* mask, bool maskValue) const;

private:
    std::span<const std::uint8_t> mBytes;
    SpriteFormat mFormat;
    int mMaxWidth = 0;
    int mMaxHeight = 0;
    std::vector<SpriteFrame> mFrames;
};

// --- sheets -----------------------------------------------------------------------

// How frames are laid out on a sheet: cells of MAXW + xSpacing by
// MAXH + ySpacing, perRow cells to a row, frame i in cell i.
struct SheetLayout {
    int perRow = 1;
    int xSpacing = 0;
    int ySpacing = 0;
    int background = 255;      // pixels outside every frame
    int fill = 255;            // transparent pixels inside a frame
    bool useAdjust = true;     // place each frame at its adjustment inside its cell
    int player = 0;            // the player whose colours the ramp 208..211 shows (0..7)

    bool operator==(const SheetLayout&) const = default;
};

// The size of a sheet of count cells of maxWidth × maxHeight; throws Error
// when it is larger than a picture can be.
struct SheetSize {
    int width = 0;
    int height = 0;
};
SheetSize sheetSize(int count, int maxWidth, int maxHeight, const SheetLayout& layout);

// A rectangle of a sheet, and where its frame sits inside its cell.
struct SheetImage {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int xAdjust = 0;
    int yAdjust = 0;

    bool operator==(const SheetImage&) const = default;
};

// What a graphics file's frames are cut from: the cell size and one
// rectangle per frame.
struct SpriteLayout {
    int maxWidth = 0;
    int maxHeight = 0;
    std::vector<SheetImage> images;

    bool operator==(const SpriteLayout&) const = default;
};

// The rectangles of file's frames on the sheet that layout makes. Throws
// Error when the frames hold more pixels than a sheet shows (frames that
// share their data can claim billions).
SpriteLayout sheetLayoutOf(const SpriteFile& file, const SheetLayout& layout);

// A graphics file as a sheet, with the mask of its opaque pixels (1 =
// opaque) when asked for.
struct GfxSheet {
    IndexedImage pixels;
    std::optional<BitMask> mask;
    SpriteLayout layout;
};

// Frames first..last (inclusive) of a graphics file drawn on a sheet.
struct FrameRange {
    int first = 0;
    int last = 0;
};

// Draws every frame of file (or those of range) onto one sheet. status
// shows a progress window, breathes between frames and may cancel (throws
// Cancelled). Throws Error naming the frame whose data is faulty.
GfxSheet gfxToSheet(const SpriteFile& file, const SheetLayout& layout, bool withMask,
    std::optional<FrameRange> range = std::nullopt, StatusSink& status = silentStatus());

// Cuts the frames that layout names out of sheet and encodes them as a
// graphics file. A pixel is transparent by transparentColor (256 or more:
// none) or, with a mask of the sheet's size, by a 0 bit. Throws Error when
// an image lies outside the sheet or does not fit the file's fields.
std::vector<std::uint8_t> sheetToGfx(const IndexedImage& sheet, const SpriteLayout& layout, SpriteFormat kind,
    int transparentColor, const BitMask* mask = nullptr);

// Draws frame frameIndex of a graphics file held in memory onto target with
// its top-left pixel at (x, y); its transparent pixels keep what target
// holds, pixels outside target are left out. The player ramp 208..211 is
// drawn in player's colours (0..7). With playerVariants the frame is drawn
// eight times side by side, at x + p × width for players p = 0..7. A mask
// of target's size gets 0 for every opaque pixel drawn. Throws Error
// ("Error converting unit gfx: " + reason).
void MemIconToBMP(const SpriteFile& file, int frameIndex, IndexedImage& target, int x, int y, int player = 0,
    bool playerVariants = false, BitMask* mask = nullptr);

} // namespace quarvane
