/*
 * Reads and writes uncompressed BMP files, both 8-bit indexed pictures with a colour table and
 * 1-bit masks. Writers build the complete header with headerBytes and then write the rows bottom
 * first, as the format stores them, most through a SaveFile that is committed only after the last
 * row. Readers go through readBmpHeader and rowLayout, which checks the size fields against the
 * file length before any row buffer is sized. The rectangle routines read or patch part of an
 * existing 8-bit file in place. Most public routines run inside withPrefix, so their Errors carry
 * the routine's own prefix.
 */
#include "images/Bmp.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <vector>

namespace quarvane {

namespace {

constexpr std::uint16_t kPlanes = 1;
constexpr std::uint16_t kBits8 = 8;
constexpr std::uint16_t kBits1 = 1;
// Every stored row is padded to a multiple of this many bytes.
constexpr std::uint32_t kRowAlign = 4;
constexpr int kMonoColors = 2;
// Each colour-table entry holds blue, green, red and a reserved byte.
constexpr std::size_t kColorEntrySize = 4;
// Offset of the colours-used field: the 14-byte file header plus 32 bytes into the info header.
constexpr std::size_t kColorsUsedField = 46;
constexpr std::uint32_t kCompressionNone = 0;
constexpr const char* kStreamEnds = "The picture data ends before its last row.";
constexpr const char* kNotMono = "This is not a 2 color bitmap.";
constexpr const char* kHeaderTooShort = "The BMP file's information header is too short (%u bytes).";
constexpr const char* kBadSize = "The BMP file's picture size (%d x %d) is out of range.";

// Runs action; any Error it throws comes out with prefix in front of its
// message, as each routine reports its failures under its own name.
template <typename Action>
auto withPrefix(const char* prefix, Action action) -> decltype(action())
{
    try {
        return action();
    } catch (const std::bad_alloc&) {
        throw Error(std::string(prefix) + bmp::kOutOfMemory);
    } catch (const Error& e) {
        throw Error(std::string(prefix) + e.what());
    }
}

File openOrFail(const std::string& path, FileMode mode)
{
    try {
        return File::open(path, mode);
    } catch (const SystemError& e) {
        // The path is quoted in front of the system message, so the user sees which file failed.
        throw Error(inQuotes(path) + " : " + e.what());
    }
}

void checkDimensions(int w, int h)
{
    // Zero is accepted here for writing, while rowLayout demands at least one pixel when reading.
    if (w < 0 || h < 0 || w > bmp::kMaxDimension || h > bmp::kMaxDimension)
        throw Error(format(kBadSize, w, h));
}

std::vector<std::uint8_t> headerBytes(int w, int h, std::uint16_t bits, std::uint32_t stride,
    std::span<const Rgb> colors)
{
    // 256 colours take 1024 bytes and the two mono colours take 8; the pixels start right after
    // the table.
    const auto tableSize = static_cast<std::uint32_t>(colors.size() * kColorEntrySize);
    const auto pixelOffset = static_cast<std::uint32_t>(bmp::kHeadersSize) + tableSize;
    // Example: width 30 gives stride 32, so 10 rows make 320 bytes.
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(h);
    ByteWriter out;
    out.u16le(bmp::kSignature);
    // Total file size: headers, colour table and padded rows.
    out.u32le(pixelOffset + imageSize);
    out.u32le(0);
    out.u32le(pixelOffset);
    out.u32le(static_cast<std::uint32_t>(bmp::kInfoHeaderSize));
    out.u32le(static_cast<std::uint32_t>(w));
    // The height is written positive, which marks the rows as stored bottom first.
    out.u32le(static_cast<std::uint32_t>(h));
    out.u16le(kPlanes);
    out.u16le(bits);
    out.u32le(kCompressionNone);
    out.u32le(imageSize);
    // Horizontal and vertical resolution, left at 0.
    out.u32le(0);
    out.u32le(0);
    // Both colours-used and colours-important are set to the table's length.
    out.u32le(static_cast<std::uint32_t>(colors.size()));
    out.u32le(static_cast<std::uint32_t>(colors.size()));
    for (const Rgb& c : colors) {
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        out.u8(0);
    }
    return out.take();
}

// The rows of a BMP as its header lays them out, checked against the file.
struct RowLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    std::uint32_t stride = 0;
    std::uint64_t pixelOffset = 0;

    // The file position of picture row y (0 = top).
    std::uint64_t rowPos(int y) const
    {
        // In a bottom-up file the top picture row is stored last. Example with height 10: y=0 maps
        // to stored row 9, at pixelOffset + 9 * stride.
        const auto stored = static_cast<std::uint64_t>(topDown ? y : height - 1 - y);
        return pixelOffset + stored * stride;
    }
};

// Checks the size fields and that every row lies inside the file, so no
// allocation is sized by a number the file's own length does not back.
RowLayout rowLayout(const BmpHeader& h, std::uint16_t bits)
{
    if (h.infoSize < bmp::kInfoHeaderSize)
        throw Error(format(kHeaderTooShort, h.infoSize));
    // Negated in 64 bits, so a height of INT32_MIN does not overflow and simply fails the range
    // check.
    const std::int64_t height = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
    if (h.width <= 0 || h.width > bmp::kMaxDimension || height == 0 || height > bmp::kMaxDimension)
        throw Error(format(kBadSize, h.width, h.height));
    RowLayout layout;
    layout.width = h.width;
    layout.height = static_cast<int>(height);
    layout.topDown = h.height < 0;
    layout.stride = bits == kBits1 ? monoBmpStride(h.width) : bmpStride(h.width);
    layout.pixelOffset = h.pixelOffset;
    // The pixels must start after both headers and no later than the end of the file, which also
    // keeps the subtraction below from wrapping.
    if (h.pixelOffset < bmp::kFileHeaderSize + h.infoSize || h.pixelOffset > h.fileSize)
        throw Error(bmp::kBadHeader);
    const std::uint64_t rowsSize = std::uint64_t{layout.stride} * static_cast<std::uint64_t>(layout.height);
    // The last row needs only its pixels, not its padding.
    const std::uint64_t lastRow = bits == kBits1 ? (static_cast<std::uint64_t>(layout.width) + 7) / 8
                                                : static_cast<std::uint64_t>(layout.width);
    // That is stride * (height - 1) + lastRow. Example: 8-bit, width 30, height 10 gives 320 - 32
    // + 30 = 318 bytes after pixelOffset.
    const std::uint64_t needed = rowsSize - layout.stride + lastRow;
    if (needed > h.fileSize - h.pixelOffset)
        throw Error(bmp::kTruncated);
    return layout;
}

void readExactly(File& file, std::uint64_t pos, std::span<std::uint8_t> buffer)
{
    // A short read means the file ends inside the requested bytes.
    if (file.readAt(pos, buffer) != buffer.size())
        throw Error(bmp::kTruncated);
}

// count colour-table entries (at most 256) at pos; entries the table does
// not hold, or the file does not reach, are black.
Palette colorTableAt(File& file, std::uint64_t pos, std::size_t count)
{
    Palette palette;
    std::array<std::uint8_t, bmp::kColorTableSize> table{};
    // The table buffer never takes more than 256 entries, whatever count asks for.
    const std::size_t wanted = std::min(count, std::size_t{pal::kColors}) * kColorEntrySize;
    // A read that stops mid-entry leaves that partial entry unused, because the byte count is
    // divided down to whole entries.
    const std::size_t got = file.readAt(pos, std::span(table).first(wanted)) / kColorEntrySize;
    for (std::size_t k = 0; k < got; ++k)
        palette.colors[k] = {table[k * kColorEntrySize + 2], table[k * kColorEntrySize + 1], table[k * kColorEntrySize]};
    return palette;
}

void readRows(File& file, const RowLayout& layout, IndexedImage& image)
{
    // Only width bytes are read per row; the row padding is skipped.
    const auto width = static_cast<std::size_t>(layout.width);
    for (int y = 0; y < layout.height; ++y)
        readExactly(file, layout.rowPos(y), std::span(image.row(y), width));
}

// The rectangle routines work on 8-bit uncompressed files only: writing
// 8-bit rows into any other kind would corrupt it.
void checkRectFile(const BmpHeader& h)
{
    if (!h.isBmp())
        throw Error(bmp::kNotBmp);
    if (h.bitCount != kBits8)
        throw Error(bmp::kNot256Colors);
    if (h.compression != kCompressionNone)
        throw Error(bmp::kCompressed);
}

void checkRect(const BmpHeader& h, const BmpRect& r, const char* outside)
{
    const std::int64_t height = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
    // right and bottom are exclusive, so a rectangle with right == left is empty and allowed.
    // Example: width 100 allows left 0 to right 100.
    if (r.left < 0 || r.top < 0 || r.right > h.width || r.bottom > height || r.right < r.left || r.bottom < r.top)
        throw Error(outside);
}

} // namespace

std::uint32_t bmpStride(int width)
{
    // Rounds up to a multiple of 4. Example: width 30 gives (30 + 3) / 4 * 4 = 32.
    return (static_cast<std::uint32_t>(width) + kRowAlign - 1) / kRowAlign * kRowAlign;
}

std::uint32_t monoBmpStride(int width)
{
    // Eight pixels per byte, then rounded to 4. Example: width 33 needs 5 bytes, so the stride is
    // 8.
    const std::uint32_t bytes = (static_cast<std::uint32_t>(width) + 7) / 8;
    return (bytes + kRowAlign - 1) / kRowAlign * kRowAlign;
}

BmpHeader readBmpHeader(File& file)
{
    std::array<std::uint8_t, bmp::kHeadersSize> bytes{};
    // A file shorter than both standard headers is rejected as not a BMP.
    if (file.readAt(0, bytes) != bytes.size())
        throw Error(bmp::kNotBmp);
    BmpHeader h;
    h.signature = loadU16le(bytes.data());
    h.pixelOffset = loadU32le(bytes.data() + bmp::kPixelOffsetField);
    h.infoSize = loadU32le(bytes.data() + bmp::kFileHeaderSize);
    h.width = static_cast<std::int32_t>(loadU32le(bytes.data() + bmp::kWidthField));
    // Read as signed: a negative height marks a top-down file.
    h.height = static_cast<std::int32_t>(loadU32le(bytes.data() + bmp::kHeightField));
    h.bitCount = loadU16le(bytes.data() + bmp::kBitCountField);
    h.compression = loadU32le(bytes.data() + bmp::kCompressionField);
    h.colorsUsed = loadU32le(bytes.data() + kColorsUsedField);
    // The file length is kept so rowLayout can check the offsets against it.
    h.fileSize = file.size();
    return h;
}

Palette readBmpColorTable(File& file)
{
    // Assumes the table follows headers of the standard size; LoadBmp and readBmpPicture instead
    // read it after the file's own info header.
    return colorTableAt(file, bmp::kHeadersSize, pal::kColors);
}

std::uint64_t WriteBmpHeader(int w, int h, File& out, const Palette& palette)
{
    return withPrefix(bmp::kWriteHeaderPrefix, [&] {
        checkDimensions(w, h);
        // The header is written from offset 0 over the start of out. The returned offset is where
        // the caller's pixel rows start.
        out.seek(0);
        out.write(headerBytes(w, h, kBits8, bmpStride(w), palette.colors));
        return std::uint64_t{bmp::kPixelOffset};
    });
}

std::uint64_t WriteMonoBmpHeader(int w, int h, File& out, const Palette& palette)
{
    return withPrefix(bmp::kWriteMonoHeaderPrefix, [&] {
        checkDimensions(w, h);
        out.seek(0);
        // Only the palette's first two colours go into the table.
        out.write(headerBytes(w, h, kBits1, monoBmpStride(w), std::span(palette.colors).first(kMonoColors)));
        return std::uint64_t{bmp::kMonoPixelOffset};
    });
}

void WriteBmpFromStream(int w, int h, File& in, const Palette& palette, File& out)
{
    // Called outside the withPrefix below, so header errors carry the header routine's prefix.
    WriteBmpHeader(w, h, out, palette);
    withPrefix(bmp::kFromStreamPrefix, [&] {
        // The stream holds the rows top first, the file bottom first: a
        // band of rows is read at once and written upside down in one piece
        // where it belongs.
        const std::uint32_t stride = bmpStride(w);
        const auto width = static_cast<std::size_t>(w);
        // As many rows as fit the writer's default buffer, but at least one when a single row is
        // wider than the buffer.
        const int bandRows = static_cast<int>(std::max<std::size_t>(1, BufferedWriter::kDefaultCapacity / stride));
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> band;
        for (int top = 0; top < h; top += bandRows) {
            const int rows = std::min(bandRows, h - top);
            pixels.resize(width * static_cast<std::size_t>(rows));
            // Refilled with zeros on each pass, so the padding bytes are always 0.
            band.assign(std::size_t{stride} * static_cast<std::size_t>(rows), 0);
            // The input stream holds exactly width bytes per row with no padding.
            if (in.read(pixels) != pixels.size())
                throw Error(kStreamEnds);
            for (int y = 0; y < rows; ++y)
                std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(y)), width,
                    band.begin() + static_cast<std::ptrdiff_t>(std::size_t{stride} * static_cast<std::size_t>(rows - 1 - y)));
            // A band of rows top..top+rows-1 is stored at rows h-top-rows onward. Example: h=10,
            // top=0, rows=4 puts it at stored row 6.
            out.seek(bmp::kPixelOffset + static_cast<std::uint64_t>(h - top - rows) * stride);
            out.write(band);
        }
    });
}

void SaveBmp(const IndexedImage& picture, const Palette& palette, const std::string& path, std::uint8_t padding)
{
    withPrefix(bmp::kSavePrefix, [&] {
        checkDimensions(picture.width, picture.height);
        try {
            SaveFile save(path);
            BufferedWriter out(save.file());
            out.write(headerBytes(picture.width, picture.height, kBits8, bmpStride(picture.width), palette.colors));
            const auto width = static_cast<std::size_t>(picture.width);
            // The row buffer is reused and only its first width bytes are overwritten, so the
            // padding byte stays in the tail of every row.
            std::vector<std::uint8_t> row(bmpStride(picture.width), padding);
            for (int y = picture.height - 1; y >= 0; --y) {
                std::copy_n(picture.row(y), width, row.begin());
                out.write(row);
            }
            // Flushed before commit, so the last buffered bytes reach the file before it is
            // committed.
            out.flush();
            save.commit();
        } catch (const SystemError& e) {
            throw Error(inQuotes(path) + " : " + e.what());
        }
    });
}

IndexedImage LoadBmp(const std::string& path, int w, int h, Palette* palette)
{
    return withPrefix(bmp::kLoadPrefix, [&] {
        File file = openOrFail(path, FileMode::Read);
        const BmpHeader header = readBmpHeader(file);
        if (!header.isBmp())
            throw Error(bmp::kNotBmp);
        // A top-down file stores its height negated; its size is the same.
        const int fileHeight = header.height < 0 && header.height != INT32_MIN ? -header.height : header.height;
        if (header.width != w || fileHeight != h)
            throw Error(format(bmp::kWrongSize, header.width, fileHeight, w, h));
        if (header.bitCount != kBits8)
            throw Error(bmp::kNot256Colors);
        if (header.compression != kCompressionNone)
            throw Error(bmp::kCompressed);
        // rowLayout runs only after the size and format checks, so its errors concern the file's
        // length alone.
        const RowLayout layout = rowLayout(header, kBits8);
        if (palette)
            *palette = colorTableAt(file, bmp::kFileHeaderSize + header.infoSize, pal::kColors);
        IndexedImage image(w, h);
        readRows(file, layout, image);
        return image;
    });
}

IndexedImage fGetBmpPixelArray(File& file, const BmpRect& rect)
{
    return withPrefix(bmp::kGetRectPrefix, [&] {
        const BmpHeader header = readBmpHeader(file);
        checkRectFile(header);
        checkRect(header, rect, bmp::kGetRectOutside);
        const RowLayout layout = rowLayout(header, kBits8);
        IndexedImage part(rect.right - rect.left, rect.bottom - rect.top);
        const auto width = static_cast<std::size_t>(part.width);
        for (int y = 0; y < part.height; ++y)
            readExactly(file, layout.rowPos(rect.top + y) + static_cast<std::uint64_t>(rect.left),
                std::span(part.row(y), width));
        return part;
    });
}

IndexedImage fGetBmpPixelArray(const std::string& path, const BmpRect& rect)
{
    // Opening runs under the prefix here; the File overload adds the same prefix to its own
    // errors.
    File file = withPrefix(bmp::kGetRectPrefix, [&] { return openOrFail(path, FileMode::Read); });
    return fGetBmpPixelArray(file, rect);
}

void fWriteBmpPixelArray(File& file, const BmpRect& rect, std::span<const std::uint8_t> pixels)
{
    withPrefix(bmp::kWriteRectPrefix, [&] {
        const BmpHeader header = readBmpHeader(file);
        checkRectFile(header);
        checkRect(header, rect, bmp::kWriteRectOutside);
        const RowLayout layout = rowLayout(header, kBits8);
        const auto width = static_cast<std::size_t>(rect.right - rect.left);
        const auto height = static_cast<std::size_t>(rect.bottom - rect.top);
        if (pixels.size() != width * height)
            throw Error(format("%zu pixels given for a rectangle of %zu x %zu.", pixels.size(), width, height));
        // A band of whole file rows at a time is read, patched and written
        // back in one piece: two system calls, not two per row.
        const std::size_t bandRows = std::max<std::size_t>(1, BufferedWriter::kDefaultCapacity / layout.stride);
        std::vector<std::uint8_t> span;
        for (std::size_t first = 0; first < height; first += bandRows) {
            const std::size_t rows = std::min(bandRows, height - first);
            const int top = rect.top + static_cast<int>(first);
            const int bottom = top + static_cast<int>(rows) - 1;
            // In a bottom-up file the band's bottom row is stored first, so the lower of the two
            // positions is taken.
            const std::uint64_t start = std::min(layout.rowPos(top), layout.rowPos(bottom));
            // The band ends at the rectangle's right edge in its last row:
            // the file's last row may lack its padding.
            const std::uint64_t last = std::max(layout.rowPos(top), layout.rowPos(bottom));
            // Covers everything from the start of the first stored row to the rectangle's right
            // edge in the last one. Example: stride 32, 3 rows, right 20 gives 64 + 20 = 84 bytes.
            span.resize(static_cast<std::size_t>(last - start) + static_cast<std::size_t>(rect.right));
            readExactly(file, start, span);
            for (std::size_t y = 0; y < rows; ++y) {
                // Offset of picture row top+y inside the band, plus the left edge.
                const std::uint64_t at = layout.rowPos(top + static_cast<int>(y)) - start + static_cast<std::uint64_t>(rect.left);
                std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>((first + y) * width), width,
                    span.begin() + static_cast<std::ptrdiff_t>(at));
            }
            // The whole band, bytes outside the rectangle included, is written back unchanged
            // apart from the patched pixels.
            file.seek(start);
            file.write(span);
        }
    });
}

void fWriteBmpPixelArray(const std::string& path, const BmpRect& rect, std::span<const std::uint8_t> pixels)
{
    // Opened for reading and writing, since each band is read before it is patched.
    File file = withPrefix(bmp::kWriteRectPrefix, [&] { return openOrFail(path, FileMode::ReadWrite); });
    fWriteBmpPixelArray(file, rect, pixels);
}

void FillBmpPixels(int w, int h, File& out, std::uint8_t fill)
{
    withPrefix(bmp::kWriteRectPrefix, [&] {
        checkDimensions(w, h);
        // Padding bytes are filled too. The writing starts at out's current position, so the
        // caller places it, for instance after WriteBmpHeader.
        std::uint64_t left = std::uint64_t{bmpStride(w)} * static_cast<std::uint64_t>(h);
        std::vector<std::uint8_t> piece(
            static_cast<std::size_t>(std::min<std::uint64_t>(left, BufferedWriter::kDefaultCapacity)), fill);
        while (left > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
            out.write(std::span(piece).first(n));
            left -= n;
        }
    });
}

void writeBmpInBands(const std::string& path, int w, int h, const Palette& palette, int bandRows, const DrawBand& draw,
    std::uint8_t padding)
{
    // Only the size check runs under withPrefix; file errors below get the prefix added by hand.
    withPrefix(bmp::kSavePrefix, [&] { checkDimensions(w, h); });
    try {
        SaveFile save(path);
        File& out = save.file();
        const std::uint32_t stride = bmpStride(w);
        out.write(headerBytes(w, h, kBits8, stride, palette.colors));
        const auto width = static_cast<std::size_t>(w);
        // A bandRows of 0 or less is treated as 1.
        const int step = std::max(1, bandRows);
        IndexedImage band;
        std::vector<std::uint8_t> stored;
        // The file holds the rows bottom-up, so the bands are drawn from the
        // bottom up too and the file is written straight through.
        for (int top = (h - 1) / step * step; h > 0 && top >= 0; top -= step) {
            const int rows = std::min(step, h - top);
            // The buffers are rebuilt only when the band height changes, which happens at most
            // after the first, shorter band.
            if (rows != band.height) {
                band = IndexedImage(w, rows);
                stored.assign(std::size_t{stride} * static_cast<std::size_t>(rows), padding);
            }
            // draw receives the band's top picture row and fills the band's rows in top-down
            // order.
            draw(top, band);
            for (int y = 0; y < rows; ++y) {
                // The band is flipped into file order, row y going to rows-1-y.
                const std::size_t at = std::size_t{stride} * static_cast<std::size_t>(rows - 1 - y);
                std::copy_n(band.row(y), width, stored.begin() + static_cast<std::ptrdiff_t>(at));
            }
            out.write(stored);
        }
        save.commit();
    } catch (const SystemError& e) {
        throw Error(std::string(bmp::kSavePrefix) + inQuotes(path) + " : " + e.what());
    }
}

BmpPicture readBmpPicture(const std::string& path)
{
    File file = openOrFail(path, FileMode::Read);
    const BmpHeader header = readBmpHeader(file);
    if (!header.isBmp())
        throw Error(bmp::kNotBmp);
    if (header.infoSize < bmp::kInfoHeaderSize)
        throw Error(format(kHeaderTooShort, header.infoSize));
    if (header.bitCount != kBits8)
        throw Error(bmp::kOnly256);
    if (header.compression != kCompressionNone)
        throw Error(bmp::kCompressed);
    const RowLayout layout = rowLayout(header, kBits8);
    // A colours-used of 0 or above 256 is read as a full table of 256.
    const std::size_t colors = header.colorsUsed == 0 || header.colorsUsed > pal::kColors
        ? std::size_t{pal::kColors} : header.colorsUsed;
    BmpPicture picture;
    // Read after the file's own info header; entries past colors stay at the palette's default.
    picture.palette = colorTableAt(file, bmp::kFileHeaderSize + header.infoSize, colors);
    picture.image = IndexedImage(layout.width, layout.height);
    readRows(file, layout, picture.image);
    return picture;
}

void saveMonoBmp(const IndexedImage& mask, const std::string& path)
{
    withPrefix(bmp::kSavePrefix, [&] {
        checkDimensions(mask.width, mask.height);
        Palette blackWhite;
        // Index 1 becomes white; index 0 keeps the palette's default.
        blackWhite.colors[1] = {255, 255, 255};
        try {
            SaveFile save(path);
            BufferedWriter out(save.file());
            const std::uint32_t stride = monoBmpStride(mask.width);
            out.write(headerBytes(mask.width, mask.height, kBits1, stride, std::span(blackWhite.colors).first(kMonoColors)));
            std::vector<std::uint8_t> row(stride);
            for (int y = mask.height - 1; y >= 0; --y) {
                // Cleared on every row, so only set pixels become 1 bits and the padding stays 0.
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < mask.width; ++x)
                    if (mask.at(x, y))
                        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
                out.write(row);
            }
            out.flush();
            save.commit();
        } catch (const SystemError& e) {
            throw Error(inQuotes(path) + " : " + e.what());
        }
    });
}

IndexedImage readMonoBmp(const std::string& path)
{
    File file = openOrFail(path, FileMode::Read);
    const BmpHeader header = readBmpHeader(file);
    if (!header.isBmp())
        throw Error(bmp::kNotBmp);
    if (header.bitCount != kBits1)
        throw Error(kNotMono);
    if (header.compression != kCompressionNone)
        throw Error(bmp::kCompressed);
    const RowLayout layout = rowLayout(header, kBits1);
    IndexedImage mask(layout.width, layout.height);
    // Only the pixel bytes are read per row, not the padding, matching the last-row rule in
    // rowLayout.
    std::vector<std::uint8_t> row((static_cast<std::size_t>(layout.width) + 7) / 8);
    for (int y = 0; y < layout.height; ++y) {
        readExactly(file, layout.rowPos(y), row);
        for (int x = 0; x < layout.width; ++x)
            mask.at(x, y) = (row[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1u;
    }
    return mask;
}

} // namespace quarvane
