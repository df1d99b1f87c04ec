#include "images/Png.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>

// libpng reports failures by longjmp. Every function that sets a jump point
// here holds only plain values and pointers to buffers made before it, so
// the jump skips no destructor; the message travels out in a fixed buffer
// and becomes an Error once the function has returned. No C++ exception
// passes through libpng: what its callbacks throw is caught and kept.

namespace quarvane {

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kMessageSize = 256;
constexpr int kBitDepth8 = 8;
constexpr png_byte kOpaque = 255;
// Deflate expands at most about 1032 to 1; a picture whose pixels could not
// fit in the file at that ratio is refused before anything is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr png_uint_32 kMaxDimension = 0xFFFF;
constexpr int kCompressionLevel = 2;
// Compressed bytes gathered before each write (libpng's default is 8 KiB).
constexpr png_size_t kCompressionBuffer = 64 << 10;

struct Message {
    std::array<char, kMessageSize> text{};
};

void onError(png_structp png, png_const_charp message)
{
    auto* out = static_cast<Message*>(png_get_error_ptr(png));
    std::snprintf(out->text.data(), out->text.size(), "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// --- writing ---------------------------------------------------------------

// Where the encoder's bytes go. A failure of write is kept and passed on
// after libpng has unwound, so a full disk reads as the system's own error.
struct PngSink {
    std::function<void(std::span<const std::uint8_t>)> write;
    std::exception_ptr failure;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->write(std::span<const std::uint8_t>(data, length));
    } catch (...) {
        sink->failure = std::current_exception();
        png_error(png, "The output could not be written.");
    }
}

void flushBytes(png_structp) {}

bool startPng(png_structp png, png_infop info, PngSink* sink, png_uint_32 width, png_uint_32 height,
    const png_color* colors, const png_byte* alpha, int alphaCount)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, sink, writeBytes, flushBytes);
    png_set_IHDR(png, info, width, height, kBitDepth8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette indices gain nothing from row filters. zlib's level 2 finds
    // most of the matches the default level finds, in a fifth of the time:
    // a 2048 x 2048 map picture becomes 30% larger (808 KB, not 619 KB) and
    // compresses in 45 ms, not 200 ms. (Run-length matching alone is no
    // faster on drawn terrain and makes it three times the size.)
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kCompressionLevel);
    png_set_compression_buffer_size(png, kCompressionBuffer);
    png_set_PLTE(png, info, colors, pal::kColors);
    if (alphaCount > 0)
        png_set_tRNS(png, info, alpha, alphaCount, nullptr);
    png_write_info(png, info);
    return true;
}

bool writePngRows(png_structp png, const IndexedImage& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int y = 0; y < rows.height; ++y)
        png_write_row(png, rows.row(y));
    return true;
}

bool endPng(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_end(png, info);
    return true;
}

constexpr const char* kWriteFailed = "Error writing PNG: ";

// Owns libpng's write structures; their errors go into message.
struct WriteStructs {
    Message message;
    png_structp png = nullptr;
    png_infop info = nullptr;
    WriteStructs()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!png || !info) {
            png_destroy_write_struct(&png, &info);
            throw Error(std::string(kWriteFailed) + "Out of memory.");
        }
    }
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
    WriteStructs(const WriteStructs&) = delete;
    WriteStructs& operator=(const WriteStructs&) = delete;
};

// An 8-bit indexed PNG written row by row into a sink: the header and the
// palette by the constructor, then rows (top first) by any number of
// writeRows calls, then finish(). Owns libpng's write structures.
class PngEncoder {
public:
    PngEncoder(PngSink& sink, int width, int height, const Palette& palette,
        std::optional<std::uint8_t> transparentIndex)
        : mSink(sink)
    {
        if (width <= 0 || height <= 0)
            throw Error(format("A PNG picture cannot be %d x %d pixels.", width, height));
        std::array<png_color, pal::kColors> colors{};
        for (std::size_t k = 0; k < colors.size(); ++k)
            colors[k] = {palette.colors[k].r, palette.colors[k].g, palette.colors[k].b};
        std::array<png_byte, pal::kColors> alpha{};
        std::fill(alpha.begin(), alpha.end(), kOpaque);
        int alphaCount = 0;
        if (transparentIndex) {
            alpha[*transparentIndex] = 0;
            alphaCount = *transparentIndex + 1;
        }
        const auto w = static_cast<png_uint_32>(width);
        const auto h = static_cast<png_uint_32>(height);
        if (!startPng(mStructs.png, mStructs.info, &mSink, w, h, colors.data(), alpha.data(), alphaCount))
            fail();
    }
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    void writeRows(const IndexedImage& rows)
    {
        if (!writePngRows(mStructs.png, rows))
            fail();
    }
    void finish()
    {
        if (!endPng(mStructs.png, mStructs.info))
            fail();
    }

private:
    [[noreturn]] void fail()
    {
        if (mSink.failure)
            std::rethrow_exception(mSink.failure);
        throw Error(std::string(kWriteFailed) + mStructs.message.text.data());
    }

    PngSink& mSink;
    WriteStructs mStructs;
};

// Collects the encoder's small writes into pieces of this size for a file.
constexpr std::size_t kFileBufferSize = 1 << 16;

// Writes a PNG through a SaveFile at path; rows(encoder) writes every row.
// A failure leaves an existing file as it was.
void writePngFile(const std::string& path, int width, int height, const Palette& palette,
    std::optional<std::uint8_t> transparentIndex, const std::function<void(PngEncoder&)>& rows)
{
    try {
        SaveFile save(path);
        std::vector<std::uint8_t> buffer;
        buffer.reserve(kFileBufferSize);
        PngSink sink;
        sink.write = [&](std::span<const std::uint8_t> data) {
            if (buffer.size() + data.size() > kFileBufferSize) {
                save.file().write(buffer);
                buffer.clear();
            }
            if (data.size() >= kFileBufferSize)
                save.file().write(data);
            else
                buffer.insert(buffer.end(), data.begin(), data.end());
        };
        PngEncoder encoder(sink, width, height, palette, transparentIndex);
        rows(encoder);
        encoder.finish();
        save.file().write(buffer);
        save.commit();
    } catch (const SystemError& e) {
        throw Error("Error writing PNG file " + inQuotes(path) + " : " + e.what());
    }
}

// --- reading ---------------------------------------------------------------

struct ReadSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void readBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (length > src->size - src->pos)
        png_error(png, "The PNG file ends too early.");
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
}

struct PngHead {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
    int bitDepth = 0;
    int passes = 1;
};

bool readHead(png_structp png, png_infop info, ReadSource& src, PngHead& head)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &src, readBytes);
    png_set_user_limits(png, kMaxDimension, kMaxDimension);
    png_read_info(png, info);
    head.width = png_get_image_width(png, info);
    head.height = png_get_image_height(png, info);
    head.colorType = png_get_color_type(png, info);
    head.bitDepth = png_get_bit_depth(png, info);
    if (head.colorType == PNG_COLOR_TYPE_PALETTE) {
        if (head.bitDepth < kBitDepth8)
            png_set_packing(png);
        head.passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
    }
    return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows, png_colorp colors, int* colorCount,
    png_bytep alpha, int* alphaCount)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_colorp plte = nullptr;
    if (png_get_PLTE(png, info, &plte, colorCount) == 0)
        *colorCount = 0;
    *colorCount = std::min(*colorCount, pal::kColors);
    if (*colorCount > 0)
        std::memcpy(colors, plte, static_cast<std::size_t>(*colorCount) * sizeof(png_color));
    png_bytep trans = nullptr;
    if (png_get_tRNS(png, info, &trans, alphaCount, nullptr) == 0 || !trans)
        *alphaCount = 0;
    *alphaCount = std::min(*alphaCount, pal::kColors);
    if (*alphaCount > 0)
        std::memcpy(alpha, trans, static_cast<std::size_t>(*alphaCount));
    return true;
}

// Owns libpng's read structures.
struct ReadStructs {
    Message message;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadStructs()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!png || !info)
            throw Error("Out of memory.");
    }
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
    ReadStructs(const ReadStructs&) = delete;
    ReadStructs& operator=(const ReadStructs&) = delete;
    [[noreturn]] void fail() const { throw Error(std::string("Damaged PNG file: ") + message.text.data()); }
};

} // namespace

bool isPng(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= kSignatureSize && png_sig_cmp(bytes.data(), 0, kSignatureSize) == 0;
}

std::vector<std::uint8_t> encodePng(const IndexedImage& image, const Palette& palette,
    std::optional<std::uint8_t> transparentIndex)
{
    std::vector<std::uint8_t> bytes;
    PngSink sink;
    sink.write = [&](std::span<const std::uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); };
    PngEncoder encoder(sink, image.width, image.height, palette, transparentIndex);
    encoder.writeRows(image);
    encoder.finish();
    return bytes;
}

PngPicture decodePng(std::span<const std::uint8_t> bytes)
{
    if (!isPng(bytes))
        throw Error(png::kNotPng);
    ReadStructs structs;
    ReadSource src{bytes.data(), bytes.size(), 0};
    PngHead head;
    if (!readHead(structs.png, structs.info, src, head))
        structs.fail();
    if (head.colorType != PNG_COLOR_TYPE_PALETTE)
        throw Error(png::kNotIndexed);
    const std::uint64_t pixels = std::uint64_t{head.width} * head.height;
    if (pixels / kMaxInflateRatio > bytes.size())
        throw Error("Damaged PNG file: its picture size does not fit the file's length.");

    PngPicture picture;
    picture.image = IndexedImage(static_cast<int>(head.width), static_cast<int>(head.height));
    std::vector<png_bytep> rows(head.height);
    for (png_uint_32 y = 0; y < head.height; ++y)
        rows[y] = picture.image.row(static_cast<int>(y));
    std::array<png_color, pal::kColors> colors{};
    std::array<png_byte, pal::kColors> alpha{};
    int colorCount = 0;
    int alphaCount = 0;
    if (!readRows(structs.png, structs.info, rows.data(), colors.data(), &colorCount, alpha.data(), &alphaCount))
        structs.fail();
    for (std::size_t k = 0; k < static_cast<std::size_t>(colorCount); ++k)
        picture.palette.colors[k] = {colors[k].red, colors[k].green, colors[k].blue};
    for (int k = 0; k < alphaCount; ++k) {
        if (alpha[static_cast<std::size_t>(k)] == 0) {
            picture.transparentIndex = static_cast<std::uint8_t>(k);
            break;
        }
    }
    return picture;
}

void writePng(const std::string& path, const IndexedImage& image, const Palette& palette,
    std::optional<std::uint8_t> transparentIndex)
{
    writePngFile(path, image.width, image.height, palette, transparentIndex,
        [&](PngEncoder& encoder) { encoder.writeRows(image); });
}

void writePngInBands(const std::string& path, int width, int height, const Palette& palette, int bandRows,
    const DrawBand& draw, std::optional<std::uint8_t> transparentIndex)
{
    writePngFile(path, width, height, palette, transparentIndex, [&](PngEncoder& encoder) {
        const int step = std::max(1, bandRows);
        IndexedImage band;
        for (int top = 0; top < height; top += step) {
            const int rows = std::min(step, height - top);
            if (rows != band.height)
                band = IndexedImage(width, rows);
            draw(top, band);
            encoder.writeRows(band);
        }
    });
}

PngPicture readPng(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readWholeFile(path, kMaxPictureFileSize);
    } catch (const SystemError& e) {
        throw Error("Error opening input file " + inQuotes(path) + " : " + e.what());
    }
    return decodePng(bytes);
}

} // namespace quarvane
