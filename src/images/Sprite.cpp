/*
 * Reads and writes the game's graphics files: a header with the frame count and the largest frame
 * size, a table of frame entries, then each frame's pixels as raw rows or as run-length coded
 * rows. SpriteFile parses the header and table over the bytes it is given. drawFrameRecolored
 * checks a frame's bounds, then decodes each row through decodeRowInto, which writes clipped
 * pixels and marks a 1-bit mask via RowTarget. gfxToSheet lays every frame onto one sheet, sized
 * by sheetSize and placed by sheetLayoutOf. sheetToGfx cuts the frames back out and codes each row
 * with EncodeRow, deciding transparency from a colour and/or the mask.
 */
#include "images/Sprite.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/Text.h"
#include "images/Palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quarvane {

namespace {

constexpr const char* kRowEndsEarly = "The row's data ends early.";
// A sheet larger than this is refused before anything is allocated: no
// graphics file of the game comes near it, and a damaged header must not
// make us reserve gigabytes.
constexpr std::int64_t kMaxSheetPixels = std::int64_t{1} << 26;
// Each side of a sheet is capped at the largest 16-bit value.
constexpr int kMaxPictureSide = 0xFFFF;
// Frames may share their data, so a small file can describe a great many
// large frames; a sheet draws at most this many frame pixels in all.
constexpr std::uint64_t kMaxFramePixels = std::uint64_t{1} << 27;

// The multiplication is done in 64 bits, so 100 * done cannot overflow. total must be nonzero.
// Example: 3 of 7 gives 300 / 7 = 42.
int percentDone(int done, int total)
{
    constexpr std::int64_t kFull = 100;
    return static_cast<int>(kFull * done / total);
}

// Example: width 33 needs (33 + 31) / 32 = 2 words, so a stride of 8 bytes. Width 1 still takes 4
// bytes.
std::size_t maskStride(int width)
{
    // As a 1-bit BMP row: whole bytes, then padded to a multiple of 4.
    return ((static_cast<std::size_t>(width) + 31) / 32) * 4;
}

// Where a decoded row goes: pixel k of the row (lo <= k < hi) is written to
// dst[k - lo] through recolor (when given); its mask bit is bit k + maskShift
// of maskBits when that lies in 0..maskLimit - 1.
struct RowTarget {
    std::uint8_t* dst = nullptr;
    std::size_t lo = 0;
    std::size_t hi = 0;
    const std::uint8_t* recolor = nullptr;
    // Null means no mask is kept, and markMask returns at once.
    std::uint8_t* maskBits = nullptr;
    // This is the target column of frame column 0. It is negative when the frame starts left of
    // the target, and markMask then drops the bits below 0.
    std::ptrdiff_t maskShift = 0;
    std::ptrdiff_t maskLimit = 0;
    bool maskSet = true;
};

[[noreturn]] void badControl(std::uint8_t c)
{
    throw Error(format("Control byte $%.2X found.", static_cast<unsigned>(c)));
}

// The bit range is clipped by maskShift and maskLimit, not by lo..hi. Example: from 3 to 13 with
// shift 0 gives a = 3 and b = 13. Byte 0 gets head 0xFF >> 3 = 0x1F, covering bits 3..7. Byte 1
// gets tail (0xFF00 >> 5) & 0xFF = 0xF8, covering bits 8..12.
inline void markMask(const RowTarget& t, std::size_t from, std::size_t to)
{
    if (!t.maskBits)
        return;
    // The bits a..b - 1, bit 7 of a byte first: the partial bytes at either
    // end bit by bit, the whole bytes between at once.
    const std::ptrdiff_t a = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(from) + t.maskShift, 0);
    const std::ptrdiff_t b = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(to) + t.maskShift, t.maskLimit);
    if (a >= b)
        return;
    const auto put = [&t](std::size_t byte, unsigned bits) {
        if (t.maskSet)
            t.maskBits[byte] |= static_cast<std::uint8_t>(bits);
        else
            t.maskBits[byte] &= static_cast<std::uint8_t>(~bits);
    };
    const auto first = static_cast<std::size_t>(a) / 8;
    const auto last = static_cast<std::size_t>(b - 1) / 8;
    const unsigned head = 0xFFu >> (a % 8);
    const unsigned tail = (0xFF00u >> ((b - 1) % 8 + 1)) & 0xFFu;
    if (first == last) {
        put(first, head & tail);
        return;
    }
    put(first, head);
    if (last > first + 1)
        std::memset(t.maskBits + first + 1, t.maskSet ? 0xFF : 0x00, last - first - 1);
    put(last, tail);
}

// Writes only the columns inside [lo, hi), at dst offset a - lo. recolor is looked up once for the
// single fill value. The mask is still marked for the whole run.
inline void putFill(const RowTarget& t, std::size_t from, std::size_t to, std::uint8_t value)
{
    const std::size_t a = std::max(from, t.lo), b = std::min(to, t.hi);
    if (a < b)
        std::memset(t.dst + (a - t.lo), t.recolor ? t.recolor[value] : value, b - a);
    markMask(t, from, to);
}

// src points at the pixel for column from, so column k reads src[k - from] whether or not the
// run's start was clipped.
inline void putLiteral(const RowTarget& t, std::size_t from, std::size_t to, const std::uint8_t* src)
{
    const std::size_t a = std::max(from, t.lo), b = std::min(to, t.hi);
    if (a < b) {
        if (t.recolor) {
            for (std::size_t k = a; k < b; ++k)
                t.dst[k - t.lo] = t.recolor[src[k - from]];
        } else {
            std::memcpy(t.dst + (a - t.lo), src + (a - from), b - a);
        }
    }
    markMask(t, from, to);
}

// The row decoder behind DecodeRow and the frame drawing.
std::size_t decodeRowInto(std::size_t width, std::span<const std::uint8_t> enc, bool alpha, const RowTarget& t)
{
    // pos indexes the coded bytes and x the pixel column. The returned pos is the count of bytes
    // this row consumed.
    std::size_t pos = 0, x = 0;
    while (x < width) {
        if (pos == enc.size())
            throw Error(kRowEndsEarly);
        const std::uint8_t c = enc[pos++];
        // A skip advances x and writes neither a pixel nor a mask bit, so the target keeps its
        // fill or earlier content there.
        if (c & sprite::kSkipBase) {
            if (c == sprite::kSkipBase)
                badControl(c);
            x += c - sprite::kSkipBase;
        } else if (!alpha && c >= sprite::kFillBase) {
            if (c == sprite::kFillBase)
                badControl(c);
            if (pos == enc.size())
                throw Error(kRowEndsEarly);
            const std::size_t end = std::min(width, x + (c - sprite::kFillBase));
            putFill(t, x, end, enc[pos++]);
            x = end;
        } else {
            if (c == 0)
                badControl(c);
            // A literal cut at the row's end needs only the bytes it uses.
            const std::size_t take = std::min<std::size_t>(c, width - x);
            // Example: width 10, x = 8 and c = 5 give take = 2. Only 2 bytes need to exist, and
            // pos then moves past as many of the other 3 as the data holds.
            if (take > enc.size() - pos)
                throw Error(kRowEndsEarly);
            putLiteral(t, x, x + take, enc.data() + pos);
            pos += std::min<std::size_t>(c, enc.size() - pos);
            x += take;
        }
    }
    return pos;
}

// A pixel counts as transparent when it equals transparentColor (only if that lies in
// 0..kNoTransparentColor - 1) or when its mask bit is 0. Bits beyond the given mask bytes count as
// transparent. With an empty mask only the colour decides.
class Transparent {
public:
    Transparent(std::span<const std::uint8_t> pixels, const RowTransparency& t) : mPixels(pixels), mT(t) {}
    bool operator()(std::size_t i) const
    {
        if (mT.transparentColor >= 0 && mT.transparentColor < sprite::kNoTransparentColor
            && mPixels[i] == mT.transparentColor)
            return true;
        if (mT.maskBits.empty())
            return false;
        const std::size_t bit = mT.firstBit + i;
        if (bit / 8 >= mT.maskBits.size())
            return true;
        // Bit 7 of each byte is the leftmost column, the order markMask and BitMask::set use.
        return !((mT.maskBits[bit / 8] >> (7 - bit % 8)) & 1);
    }

private:
    std::span<const std::uint8_t> mPixels;
    const RowTransparency& mT;
};

// Greedy scan: at each pixel it measures how far the same transparency continues, and for an
// opaque pixel also the same colour, up to kMaxSkip or kMaxFill and the row end. Transparent runs
// always become one skip byte. Opaque runs of at least kMinFill become a fill byte plus the
// colour. Anything shorter goes into a literal.
void encodeStandard(std::span<const std::uint8_t> px, const Transparent& transparent, std::vector<std::uint8_t>& out)
{
    const std::size_t w = px.size();
    std::size_t literalStart = 0, literalLength = 0;
    auto flush = [&] {
        if (!literalLength)
            return;
        out.push_back(static_cast<std::uint8_t>(literalLength));
        out.insert(out.end(), px.begin() + static_cast<std::ptrdiff_t>(literalStart),
            px.begin() + static_cast<std::ptrdiff_t>(literalStart + literalLength));
        literalLength = 0;
    };
    std::size_t i = 0;
    while (i < w) {
        const bool clear = transparent(i);
        const std::size_t limit = std::min<std::size_t>(clear ? sprite::kMaxSkip : sprite::kMaxFill, w - i);
        std::size_t j = 1;
        while (j < limit) {
            const bool nextClear = transparent(i + j);
            if (clear ? !nextClear : (nextClear || px[i + j] != px[i]))
                break;
            ++j;
        }
        if (clear || j >= sprite::kMinFill) {
            flush();
            if (clear) {
                out.push_back(static_cast<std::uint8_t>(sprite::kSkipBase + j));
            } else {
                out.push_back(static_cast<std::uint8_t>(sprite::kFillBase + j));
                out.push_back(px[i]);
            }
            i += j;
        } else {
            // A short run adds only its first pixel to the literal. The next pixel is measured
            // afresh, so a shorter run can still follow it.
            if (!literalLength)
                literalStart = i;
            ++literalLength;
            ++i;
            // Flushing at kMaxLiteral keeps each literal's count within its single length byte.
            if (literalLength == sprite::kMaxLiteral || i == w)
                flush();
        }
    }
    flush();
}

// Runs are split only where transparency changes, never by colour, and both kinds stop at
// kAlphaMaxLiteral. A transparent run becomes kSkipBase + n; an opaque run becomes n followed by
// its n pixels.
void encodeAlpha(std::span<const std::uint8_t> px, const Transparent& transparent, std::vector<std::uint8_t>& out)
{
    const std::size_t w = px.size();
    std::size_t i = 0;
    while (i < w) {
        const bool clear = transparent(i);
        std::size_t n = 1;
        while (n < static_cast<std::size_t>(sprite::kAlphaMaxLiteral) && i + n < w && transparent(i + n) == clear)
            ++n;
        if (clear) {
            out.push_back(static_cast<std::uint8_t>(sprite::kSkipBase + n));
        } else {
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), px.begin() + static_cast<std::ptrdiff_t>(i),
                px.begin() + static_cast<std::ptrdiff_t>(i + n));
        }
        i += n;
    }
}

} // namespace

// Every index maps to itself except the kPlayerRampLength entries from kPlayerRampFirst, which map
// to the player's ramp starting at kPlayerRampBase[player]. An out-of-range player throws before
// any table is built.
std::array<std::uint8_t, 256> playerColorTable(int player)
{
    if (player < 0 || player >= pal::kPlayers)
        throw Error(format("Player %d does not exist; players are 0 - %d.", player, pal::kPlayers - 1));
    std::array<std::uint8_t, pal::kColors> table{};
    for (int i = 0; i < pal::kColors; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const int base = pal::kPlayerRampBase[static_cast<std::size_t>(player)];
    for (int k = 0; k < pal::kPlayerRampLength; ++k)
        table[static_cast<std::size_t>(pal::kPlayerRampFirst + k)] = static_cast<std::uint8_t>(base + k);
    return table;
}

// Entry types other than these four have no sprite format.
std::optional<SpriteFormat> spriteFormatOf(EntryType type)
{
    switch (type) {
    case EntryType::Gfx: return SpriteFormat{false, true};
    case EntryType::Gfu: return SpriteFormat{false, false};
    case EntryType::Gfa: return SpriteFormat{true, true};
    case EntryType::Gua: return SpriteFormat{true, false};
    default: return std::nullopt;
    }
}

// value fills every byte, padding bits included.
BitMask::BitMask(int w, int h, bool value)
    : width(w), height(h), stride(maskStride(w)),
      bits(stride * static_cast<std::size_t>(h), value ? 0xFF : 0x00)
{
}

// Changes one bit, bit 7 of each byte being the leftmost column of the eight it covers.
void BitMask::set(int x, int y, bool value)
{
    std::uint8_t& b = bits[index(y) + static_cast<std::size_t>(x) / 8];
    const auto m = static_cast<std::uint8_t>(0x80u >> (x % 8));
    b = value ? static_cast<std::uint8_t>(b | m) : static_cast<std::uint8_t>(b & ~m);
}

// Decodes into out from column 0 with no recolouring. Mask bits start at mask->firstBit and are
// clipped at the end of mask->bits.
std::size_t DecodeRow(std::size_t width, std::span<const std::uint8_t> encoded, std::span<std::uint8_t> out,
    bool alpha, const MaskRow* mask)
{
    if (out.size() < width)
        throw Error(format("The output row holds %zu pixels, %zu are needed.", out.size(), width));
    RowTarget t;
    t.dst = out.data();
    t.hi = width;
    if (mask) {
        t.maskBits = mask->bits.data();
        t.maskShift = static_cast<std::ptrdiff_t>(mask->firstBit);
        t.maskLimit = static_cast<std::ptrdiff_t>(mask->bits.size() * 8);
        t.maskSet = mask->set;
    }
    return decodeRowInto(width, encoded, alpha, t);
}

// Appends to out and returns only the number of bytes this row added.
std::size_t EncodeRow(std::span<const std::uint8_t> pixels, bool alpha, const RowTransparency& transparency,
    std::vector<std::uint8_t>& out)
{
    const std::size_t before = out.size();
    const Transparent transparent(pixels, transparency);
    if (alpha)
        encodeAlpha(pixels, transparent, out);
    else
        encodeStandard(pixels, transparent, out);
    return out.size() - before;
}

// --- graphics files ------------------------------------------------------------

SpriteFile::SpriteFile(std::span<const std::uint8_t> bytes, SpriteFormat kind) : mBytes(bytes), mFormat(kind)
{
    // The alpha header stores the largest width and height as single bytes, the standard one as
    // 16-bit fields.
    const std::size_t headerSize = kind.alpha ? sprite::kAlphaHeaderSize : sprite::kHeaderSize;
    if (bytes.size() < headerSize)
        throw Error(format("The graphics file is too short for its header: %zu bytes.", bytes.size()));
    ByteReader r(bytes);
    const int count = r.u16le();
    mMaxWidth = kind.alpha ? r.u8() : r.u16le();
    mMaxHeight = kind.alpha ? r.u8() : r.u16le();
    // The table must fit before anything is reserved, so a damaged count cannot allocate more than
    // the file can describe.
    if (static_cast<std::size_t>(count) * sprite::kFrameEntrySize > r.remaining())
        throw Error(format("The graphics file's table of %d frames does not fit in its %zu bytes.", count,
            bytes.size()));
    mFrames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        SpriteFrame f;
        f.xAdjust = r.u8();
        f.yAdjust = r.u8();
        f.width = r.u8();
        f.height = r.u8();
        // Bits outside kOffsetMask are dropped; sheetToGfx never writes an offset above that mask.
        f.offset = r.u32le() & sprite::kOffsetMask;
        mFrames.push_back(f);
    }
}

void SpriteFile::drawFrame(int index, IndexedImage& target, int x, int y, std::optional<std::uint8_t> fill,
    BitMask* mask) const
{
    drawFrameRecolored(index, target, x, y, fill, nullptr, mask, true);
}

void SpriteFile::drawFrameRecolored(int index, IndexedImage& target, int x, int y, std::optional<std::uint8_t> fill,
    const std::uint8_t* recolor, BitMask* mask, bool maskValue) const
{
    if (index < 0 || index >= frameCount())
        throw Error(format("Frame #%d does not exist; the file has %d frames.", index, frameCount()));
    const SpriteFrame& f = frame(index);
    const std::size_t size = mBytes.size();
    const auto w = static_cast<std::size_t>(f.width);
    if (mFormat.encoded) {
        // An encoded frame needs its 2-byte-per-row offset table inside the file. A raw frame
        // needs width * height bytes. Both checks subtract from size instead of adding to offset,
        // so they cannot wrap.
        if (2 * static_cast<std::size_t>(f.height) > size || f.offset > size - 2 * static_cast<std::size_t>(f.height))
            throw Error(format("Frame #%d: its row table (%d rows at offset %u) lies outside the file.", index,
                f.height, f.offset));
    } else if (f.offset > size || w * static_cast<std::size_t>(f.height) > size - f.offset) {
        throw Error(format("Frame #%d: its pixels (%d x %d at offset %u) lie outside the file.", index, f.width,
            f.height, f.offset));
    }

    if (mask && (mask->width != target.width || mask->height != target.height))
        throw Error(format("The mask (%d x %d) and the picture (%d x %d) differ in size.", mask->width, mask->height,
            target.width, target.height));

    // The frame's columns that land inside the target.
    const std::int64_t lo64 = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t hi64 = std::min<std::int64_t>(f.width, std::int64_t{target.width} - x);
    // Example: a 20-wide frame at x = -5 on a 100-wide target gives lo = 5 and hi = 20, so frame
    // columns 5..19 land at target columns 0..14. At x = 90, hi = 10.
    if (lo64 >= hi64)
        return;
    RowTarget t;
    t.lo = static_cast<std::size_t>(lo64);
    t.hi = static_cast<std::size_t>(hi64);
    t.recolor = recolor;
    t.maskSet = maskValue;
    // Frame column k maps to mask bit x + k. maskLimit then drops bits past the target's right
    // edge.
    t.maskShift = x;
    if (mask)
        t.maskLimit = target.width;   // the mask has the target's size

    for (int k = 0; k < f.height; ++k) {
        const std::int64_t ty = std::int64_t{y} + k;
        if (ty < 0 || ty >= target.height)
            continue;
        // dst points at target column x + lo, the first visible column, which matches putFill's
        // and putLiteral's dst[k - lo].
        t.dst = target.row(static_cast<int>(ty)) + (x + static_cast<std::ptrdiff_t>(t.lo));
        if (mask)
            t.maskBits = mask->row(static_cast<int>(ty));
        if (fill)   // the fill is no pixel of the frame: it keeps its colour
            std::memset(t.dst, *fill, t.hi - t.lo);
        if (!mFormat.encoded) {
            putLiteral(t, 0, w, mBytes.data() + f.offset + static_cast<std::size_t>(k) * w);
            continue;
        }
        // Each table entry is relative to the frame's offset, not to the file start.
        const std::size_t rowOffset = loadU16le(mBytes.data() + f.offset + 2 * static_cast<std::size_t>(k));
        const std::size_t start = f.offset + rowOffset;
        // This check makes subspan valid. Reads beyond it are bounded by decodeRowInto's own
        // end-of-data checks.
        if (start >= size)
            throw Error(format("Frame #%d, row %d: its data (offset %zu) lies outside the file.", index, k, start));
        try {
            decodeRowInto(w, mBytes.subspan(start), mFormat.alpha, t);
        } catch (const Error& e) {
            // Only the early-end error, recognised by its message text, is reworded with the frame
            // and row. A bad control byte passes through unchanged.
            if (std::strcmp(e.what(), kRowEndsEarly) != 0)
                throw;
            throw Error(format("Frame #%d, row %d: its data runs past the end of the file.", index, k));
        }
    }
}

// --- sheets -----------------------------------------------------------------------

SheetSize sheetSize(int count, int maxWidth, int maxHeight, const SheetLayout& layout)
{
    // Example: 10 frames, 4 per row, 32 x 24 frames and spacing 2 give 3 rows, w = 4 * 34 = 136
    // and h = 3 * 26 = 78. A count of 0 gives height 0.
    if (layout.perRow < 1 || layout.xSpacing < 0 || layout.ySpacing < 0 || count < 0)
        throw Error("The sheet's layout is invalid.");
    const std::int64_t rows = (std::int64_t{count} + layout.perRow - 1) / layout.perRow;
    const std::int64_t w = std::int64_t{layout.perRow} * (std::int64_t{maxWidth} + layout.xSpacing);
    const std::int64_t h = rows * (std::int64_t{maxHeight} + layout.ySpacing);
    // All three products are 64-bit, so they are compared before any can overflow int.
    if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxSheetPixels)
        throw Error(format("The sheet would be %lld x %lld pixels, more than a picture can hold.",
            static_cast<long long>(w), static_cast<long long>(h)));
    return {static_cast<int>(w), static_cast<int>(h)};
}

SpriteLayout sheetLayoutOf(const SpriteFile& file, const SheetLayout& layout)
{
    // The sum is taken over every frame, including any outside a later FrameRange.
    std::uint64_t pixels = 0;
    for (int i = 0; i < file.frameCount(); ++i)
        pixels += static_cast<std::uint64_t>(file.frame(i).width) * static_cast<std::uint64_t>(file.frame(i).height);
    if (pixels > kMaxFramePixels)
        throw Error(format("The graphics file's %d frames hold %llu pixels, more than a sheet can show.",
            file.frameCount(), static_cast<unsigned long long>(pixels)));
    SpriteLayout result;
    result.maxWidth = file.maxWidth();
    result.maxHeight = file.maxHeight();
    const int cellW = file.maxWidth() + layout.xSpacing, cellH = file.maxHeight() + layout.ySpacing;
    for (int i = 0; i < file.frameCount(); ++i) {
        const SpriteFrame& f = file.frame(i);
        SheetImage img;
        img.width = f.width;
        img.height = f.height;
        img.xAdjust = f.xAdjust;
        img.yAdjust = f.yAdjust;
        // Each frame sits in its cell by index; useAdjust shifts it by the frame's own adjustments
        // within that cell.
        img.left = (i % layout.perRow) * cellW + (layout.useAdjust ? f.xAdjust : 0);
        img.top = (i / layout.perRow) * cellH + (layout.useAdjust ? f.yAdjust : 0);
        result.images.push_back(img);
    }
    return result;
}

GfxSheet gfxToSheet(const SpriteFile& file, const SheetLayout& layout, bool withMask, std::optional<FrameRange> range,
    StatusSink& status)
{
    const SheetSize size = sheetSize(file.frameCount(), file.maxWidth(), file.maxHeight(), layout);
    GfxSheet sheet;
    sheet.pixels = IndexedImage(size.width, size.height, static_cast<std::uint8_t>(layout.background));
    if (withMask)
        sheet.mask = BitMask(size.width, size.height, false);
    sheet.layout = sheetLayoutOf(file, layout);
    const auto colors = playerColorTable(layout.player);
    const int first = range ? std::max(0, range->first) : 0;
    // The range is clamped to existing frames; when first ends up past last, nothing is drawn.
    const int last = range ? std::min(file.frameCount() - 1, range->last) : file.frameCount() - 1;
    const ProgressScope progress(status, sprite::kDrawingSheetCaption);
    for (int i = first; i <= last; ++i) {
        status.breathe();
        const SheetImage& img = sheet.layout.images[static_cast<std::size_t>(i)];
        // Player 0 draws without a recolor table.
        file.drawFrameRecolored(i, sheet.pixels, img.left, img.top, static_cast<std::uint8_t>(layout.fill),
            layout.player ? colors.data() : nullptr, sheet.mask ? &*sheet.mask : nullptr, true);
        status.setProgress(percentDone(i - first + 1, last - first + 1));
    }
    return sheet;
}

std::vector<std::uint8_t> sheetToGfx(const IndexedImage& sheet, const SpriteLayout& layout, SpriteFormat kind,
    int transparentColor, const BitMask* mask)
{
    const int count = static_cast<int>(layout.images.size());
    if (layout.images.size() > static_cast<std::size_t>(sprite::kMaxFrames))
        throw Error(format("A graphics file holds at most %d images, not %zu.", sprite::kMaxFrames,
            layout.images.size()));
    // Alpha files store MAXW and MAXH in single bytes, so their limit differs from the standard
    // form's.
    const int maxSide = kind.alpha ? sprite::kMaxFrameSide : sprite::kMaxCellSide;
    if (layout.maxWidth < 0 || layout.maxWidth > maxSide || layout.maxHeight < 0 || layout.maxHeight > maxSide)
        throw Error(format("MAXW and MAXH must be values from 0 - %d, not %d and %d.", maxSide, layout.maxWidth,
            layout.maxHeight));
    if (mask && (mask->width != sheet.width || mask->height != sheet.height))
        throw Error(mask->width != sheet.width ? sprite::kMaskWidth : sprite::kMaskHeight);

    const std::size_t headerSize = kind.alpha ? sprite::kAlphaHeaderSize : sprite::kHeaderSize;
    std::vector<std::uint8_t> out(headerSize + sprite::kFrameEntrySize * static_cast<std::size_t>(count), 0);
    out[0] = static_cast<std::uint8_t>(count);
    out[1] = static_cast<std::uint8_t>(count >> 8);
    if (kind.alpha) {
        out[2] = static_cast<std::uint8_t>(layout.maxWidth);
        out[3] = static_cast<std::uint8_t>(layout.maxHeight);
    } else {
        out[2] = static_cast<std::uint8_t>(layout.maxWidth);
        out[3] = static_cast<std::uint8_t>(layout.maxWidth >> 8);
        out[4] = static_cast<std::uint8_t>(layout.maxHeight);
        out[5] = static_cast<std::uint8_t>(layout.maxHeight >> 8);
    }

    for (int i = 0; i < count; ++i) {
        const SheetImage& img = layout.images[static_cast<std::size_t>(i)];
        for (int v : {img.width, img.height, img.xAdjust, img.yAdjust})
            if (v < 0 || v > sprite::kMaxFrameSide)
                throw Error(format("Image #%d: width, height and adjustments must be values from 0 - %d.", i,
                    sprite::kMaxFrameSide));
        // Written as subtractions from the sheet size so that large values cannot overflow.
        if (img.left < 0 || img.top < 0 || img.left > sheet.width - img.width || img.top > sheet.height - img.height)
            throw Error(format("Image #%d (%d x %d at %d,%d) lies outside the %d x %d BMP.", i, img.width,
                img.height, img.left, img.top, sheet.width, sheet.height));
        const std::size_t offset = out.size();
        // The offset must survive the reader's kOffsetMask.
        if (offset > sprite::kOffsetMask)
            throw Error(format("Image #%d: the graphics file grows past 2 GB.", i));
        std::uint8_t* entry = out.data() + headerSize + sprite::kFrameEntrySize * static_cast<std::size_t>(i);
        entry[0] = static_cast<std::uint8_t>(img.xAdjust);
        entry[1] = static_cast<std::uint8_t>(img.yAdjust);
        entry[2] = static_cast<std::uint8_t>(img.width);
        entry[3] = static_cast<std::uint8_t>(img.height);
        storeU32le(entry + 4, static_cast<std::uint32_t>(offset));

        const auto w = static_cast<std::size_t>(img.width);
        if (!kind.encoded) {
            for (int r = 0; r < img.height; ++r) {
                const std::uint8_t* row = sheet.row(img.top + r) + img.left;
                out.insert(out.end(), row, row + w);
            }
            continue;
        }
        const std::size_t table = offset;
        // The row table is reserved as zeros first; each entry is filled in once that row's data
        // begins. Example: height 10 puts row 0's data at offset 20.
        out.resize(out.size() + 2 * static_cast<std::size_t>(img.height), 0);
        for (int r = 0; r < img.height; ++r) {
            const std::size_t rowOffset = out.size() - offset;
            if (rowOffset > sprite::kMaxRowTable)
                throw Error(format("Image #%d is too large: its rows do not fit the 16-bit row offsets.", i));
            out[table + 2 * static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(rowOffset);
            out[table + 2 * static_cast<std::size_t>(r) + 1] = static_cast<std::uint8_t>(rowOffset >> 8);
            RowTransparency t;
            t.transparentColor = transparentColor;
            if (mask) {
                // The whole mask row is passed with firstBit = img.left, so Transparent reads the
                // bit of the sheet column, not the frame column.
                t.maskBits = std::span<const std::uint8_t>(mask->row(img.top + r), mask->stride);
                t.firstBit = static_cast<std::size_t>(img.left);
            }
            EncodeRow(std::span<const std::uint8_t>(sheet.row(img.top + r) + img.left, w), kind.alpha, t, out);
        }
    }
    return out;
}

void MemIconToBMP(const SpriteFile& file, int frameIndex, IndexedImage& target, int x, int y, int player,
    bool playerVariants, BitMask* mask)
{
    try {
        // Called for its check alone, so a bad player fails before anything is drawn.
        playerColorTable(player);   // checks the player
        // An invalid frameIndex yields width 0 here, and drawFrameRecolored then throws its own
        // error.
        const int width = frameIndex >= 0 && frameIndex < file.frameCount() ? file.frame(frameIndex).width : 0;
        const int first = playerVariants ? 0 : player;
        const int last = playerVariants ? pal::kPlayers - 1 : player;
        for (int p = first; p <= last; ++p) {
            const auto table = playerColorTable(p);
            // With playerVariants, one copy per player is drawn side by side, each one frame width
            // further right.
            const int px = playerVariants ? x + p * width : x;
            // maskValue false clears mask bits wherever frame pixels are drawn.
            file.drawFrameRecolored(frameIndex, target, px, y, std::nullopt, table.data(), mask, false);
        }
    } catch (const Error& e) {
        // Every Error from the player check or the drawing gets the same prefix.
        throw Error(sprite::kErrorConvertingUnitGfx + std::string(e.what()));
    }
}

} // namespace quarvane
