#include "images/Png.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Picture.h"

#include <libdeflate.h>
#include <png.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

// Pictures are read through libpng, which reports failures by longjmp.
// Every function that sets a jump point here holds only plain values and
// pointers to buffers made before it, so the jump skips no destructor; the
// message travels out in a fixed buffer and becomes an Error once the
// function has returned. No C++ exception passes through libpng.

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

// The writer is our own: a palette picture needs only a few chunks, and the
// compression is where the time goes.
constexpr std::array<std::uint8_t, kSignatureSize> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kColorTypePalette = 3;
// Palette indices gain nothing from row filters: every row is unfiltered.
constexpr std::uint8_t kFilterNone = 0;
constexpr std::size_t kChunkHeaderSize = 8;   // length, type
constexpr std::size_t kIhdrSize = 13;
// The rows are compressed by ISA-L's level 1 (igzip), band by band as they
// come, so no picture is ever held whole. On drawn maps it is about twice
// as fast as libdeflate's fastest level for a stream some 10% larger: a
// 2048 x 2048 map picture takes 12 ms for 853 KB (libdeflate level 1: 21
// ms for 770 KB; zlib level 2: 46 ms for 806 KB), a 4096 x 4096 one 30 ms
// for 2.04 MB (libdeflate: 67 ms for 1.89 MB).
// What the encoder gathers before each call into the compressor, and the
// largest compressed piece (one IDAT chunk) it writes.
constexpr std::size_t kStreamBand = 256 << 10;
constexpr std::size_t kIdatSize = 256 << 10;

constexpr const char* kWriteFailed = "Error writing PNG: ";

// Where the encoder's bytes go.
using PngSink = std::function<void(std::span<const std::uint8_t>)>;

void storeU32be(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Writes one chunk: its length, type, data and the CRC of type and data.
void writeChunk(const PngSink& sink, const char (&type)[5], std::span<const std::uint8_t> data)
{
    std::array<std::uint8_t, kChunkHeaderSize> head{};
    storeU32be(head.data(), static_cast<std::uint32_t>(data.size()));
    std::memcpy(head.data() + 4, type, 4);
    std::uint32_t crc = libdeflate_crc32(0, head.data() + 4, 4);
    // (libdeflate takes a null buffer as asking for the initial value.)
    if (!data.empty())
        crc = libdeflate_crc32(crc, data.data(), data.size());
    std::array<std::uint8_t, 4> tail{};
    storeU32be(tail.data(), crc);
    sink(head);
    if (!data.empty())
        sink(data);
    sink(tail);
}

// An igzip stream at level 1 with a zlib wrapper; its level buffer is
// its own.
struct DeflateStream {
    isal_zstream z{};
    std::vector<std::uint8_t> levelBuffer;
    DeflateStream() : levelBuffer(ISAL_DEF_LVL1_DEFAULT)
    {
        isal_deflate_init(&z);
        z.level = 1;
        z.level_buf = levelBuffer.data();
        z.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
        z.gzip_flag = IGZIP_ZLIB;
        z.flush = NO_FLUSH;
    }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;
};

// An 8-bit indexed PNG written row by row into a sink: the header and the
// palette by the constructor, then rows (top first) by any number of
// writeRows calls, then finish().
class PngEncoder {
public:
    PngEncoder(PngSink sink, int width, int height, const Palette& palette,
        std::optional<std::uint8_t> transparentIndex)
        : mSink(std::move(sink)), mWidth(width), mHeight(height)
    {
        if (width <= 0 || height <= 0)
            throw Error(format("A PNG picture cannot be %d x %d pixels.", width, height));
        mStream = std::make_unique<DeflateStream>();
        mRows.reserve(kStreamBand + static_cast<std::size_t>(width) + 1);

        mSink(kSignature);
        std::array<std::uint8_t, kIhdrSize> header{};
        storeU32be(header.data(), static_cast<std::uint32_t>(width));
        storeU32be(header.data() + 4, static_cast<std::uint32_t>(height));
        header[8] = kBitDepth8;
        header[9] = kColorTypePalette;
        // compression, filter method, interlace: 0
        writeChunk(mSink, "IHDR", header);
        std::array<std::uint8_t, pal::kColors * 3> colors{};
        for (std::size_t k = 0; k < pal::kColors; ++k) {
            colors[3 * k] = palette.colors[k].r;
            colors[3 * k + 1] = palette.colors[k].g;
            colors[3 * k + 2] = palette.colors[k].b;
        }
        writeChunk(mSink, "PLTE", colors);
        if (transparentIndex) {
            // Entries past the last one given are opaque.
            std::vector<std::uint8_t> alpha(std::size_t{*transparentIndex} + 1, kOpaque);
            alpha.back() = 0;
            writeChunk(mSink, "tRNS", alpha);
        }
    }
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    void writeRows(const IndexedImage& rows)
    {
        if (rows.width != mWidth || rows.height > mHeight - mRowsGiven)
            throw Error(format("%sRows of %d x %d pixels do not fit a picture of %d x %d with %d rows written.",
                kWriteFailed, rows.width, rows.height, mWidth, mHeight, mRowsGiven));
        const auto width = static_cast<std::size_t>(mWidth);
        for (int y = 0; y < rows.height; ++y) {
            mRows.push_back(kFilterNone);
            mRows.insert(mRows.end(), rows.row(y), rows.row(y) + width);
            if (mRows.size() >= kStreamBand) {
                deflateRows(false);
                mRows.clear();
            }
        }
        mRowsGiven += rows.height;
    }

    void finish()
    {
        if (mRowsGiven != mHeight)
            throw Error(format("%sThe picture has %d rows; %d were written.", kWriteFailed, mHeight, mRowsGiven));
        deflateRows(true);
        mRows = {};
        writeChunk(mSink, "IEND", {});
    }

private:
    // Compresses the gathered rows, writing each full piece of output as an
    // IDAT chunk; last ends the stream.
    void deflateRows(bool last)
    {
        isal_zstream& z = mStream->z;
        z.next_in = mRows.data();
        z.avail_in = static_cast<std::uint32_t>(mRows.size());
        z.end_of_stream = last ? 1 : 0;
        mIdat.resize(kIdatSize);
        for (;;) {
            z.next_out = mIdat.data();
            z.avail_out = static_cast<std::uint32_t>(mIdat.size());
            if (isal_deflate(&z) != COMP_OK)
                throw Error(std::string(kWriteFailed) + "The picture could not be compressed.");
            const std::size_t produced = mIdat.size() - z.avail_out;
            if (produced > 0)
                writeChunk(mSink, "IDAT", std::span<const std::uint8_t>(mIdat.data(), produced));
            const bool done = last ? z.internal_state.state == ZSTATE_END : z.avail_in == 0;
            if (done && z.avail_out != 0)
                break;
        }
    }

    PngSink mSink;
    int mWidth;
    int mHeight;
    int mRowsGiven = 0;
    // The rows with their filter bytes not yet compressed.
    std::vector<std::uint8_t> mRows;
    std::unique_ptr<DeflateStream> mStream;   // on the heap: igzip's state is large
    std::vector<std::uint8_t> mIdat;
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
        const PngSink sink = [&](std::span<const std::uint8_t> data) {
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
    const PngSink sink = [&](std::span<const std::uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); };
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
