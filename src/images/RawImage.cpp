/*
 * Converts IMG and CRS entries between their raw bytes and indexed pictures, and between those
 * entries and BMP files. parseImageHeader reads the leading 16-bit fields. decodeImage and
 * ImageToBmp both pass that header through askAboutDimensions before touching any pixel, so an
 * implausible size is confirmed or cancelled first. encodeImage writes the same layout back.
 * BmpToImage reads a BMP with readPicture, encodes it and writes it with writeWholeFile,
 * rewrapping failures in its own messages.
 */
#include "images/RawImage.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Picture.h"

#include <array>

namespace quarvane {

namespace {

// A plausible size returns at once. Otherwise a null question counts as a refusal, and a refusal
// throws Cancelled rather than Error.
void askAboutDimensions(const ImageHeader& header, const DimensionQuestion& ask)
{
    if (plausibleDimensions(header.width, header.height))
        return;
    if (!ask || !ask(header.width, header.height))
        throw Cancelled();
}

} // namespace

// All four bounds are inclusive: 640 x 480 passes without a question, while 641 x 480 or 8 x 7
// asks.
bool plausibleDimensions(int width, int height)
{
    return width >= rawimage::kMinWidth && width <= rawimage::kMaxWidth && height >= rawimage::kMinHeight
        && height <= rawimage::kMaxHeight;
}

std::string dimensionQuestionText(int width, int height)
{
    return format(rawimage::kDimensionQuestion, width, height);
}

ImageHeader parseImageHeader(std::span<const std::uint8_t> bytes, bool cursor)
{
    ByteReader in(bytes);
    ImageHeader header;
    header.cursor = cursor;
    // In a cursor the hotspot comes first, so width and height sit in bytes 4..7 instead of 0..3.
    if (cursor) {
        header.hotX = in.u16le();
        header.hotY = in.u16le();
    }
    header.width = in.u16le();
    header.height = in.u16le();
    return header;
}

IndexedImage decodeImage(std::span<const std::uint8_t> bytes, bool cursor, const DimensionQuestion& ask,
    ImageHeader* headerOut)
{
    const ImageHeader header = parseImageHeader(bytes, cursor);
    askAboutDimensions(header, ask);
    // The product is taken in size_t because two 16-bit sides can reach 65535 x 65535, which would
    // overflow int.
    const std::size_t pixels = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height);
    // The subtraction cannot wrap, because parseImageHeader has already read headerSize() bytes.
    // Example: a 10 x 10 picture with the 4-byte header needs 104 bytes. Bytes after the pixels
    // are ignored.
    if (pixels > bytes.size() - header.headerSize())
        throw Error(format("The picture of %d x %d pixels needs %zu bytes after its header, the file holds %zu.",
            header.width, header.height, pixels, bytes.size() - header.headerSize()));
    IndexedImage image(header.width, header.height);
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(header.headerSize());
    std::copy(start, start + static_cast<std::ptrdiff_t>(pixels), image.pixels.begin());
    if (headerOut)
        *headerOut = header;
    return image;
}

std::vector<std::uint8_t> encodeImage(const IndexedImage& image, bool cursor, int hotX, int hotY)
{
    // Negative values are refused rather than wrapped, so a hotspot of -1 does not become 65535.
    const auto fits16 = [](int v) { return v >= 0 && v <= 0xFFFF; };
    if (!fits16(image.width) || !fits16(image.height) || !fits16(hotX) || !fits16(hotY))
        throw Error(format("A picture of %d x %d with its hotspot at (%d,%d) does not fit the 16-bit fields of the file.",
            image.width, image.height, hotX, hotY));
    ByteWriter out;
    if (cursor) {
        out.u16le(static_cast<std::uint16_t>(hotX));
        out.u16le(static_cast<std::uint16_t>(hotY));
    }
    out.u16le(static_cast<std::uint16_t>(image.width));
    out.u16le(static_cast<std::uint16_t>(image.height));
    out.bytes(image.pixels);
    return out.take();
}

ImageHeader ImageToBmp(File& in, bool cursor, const Palette& palette, File& out, const DimensionQuestion& ask)
{
    // The buffer is sized for the longer cursor header; a plain image uses only its first
    // kImageHeaderSize bytes.
    std::array<std::uint8_t, rawimage::kCursorHeaderSize> head{};
    const std::size_t headerSize = cursor ? rawimage::kCursorHeaderSize : rawimage::kImageHeaderSize;
    if (in.read(std::span(head).first(headerSize)) != headerSize)
        throw Error(rawimage::kFarTooShort);
    const ImageHeader header = parseImageHeader(std::span(head).first(headerSize), cursor);
    askAboutDimensions(header, ask);
    // in has just been read past the header, so the pixels are taken from the current position.
    WriteBmpFromStream(header.width, header.height, in, palette, out);
    return header;
}

void BmpToImage(const std::string& bmpPath, const std::string& outPath, bool cursor, int hotX, int hotY)
{
    // Opening is reported as such; everything the format check finds is a
    // conversion error.
    { File probe = openFileOrFail(bmpPath, FileMode::Read, "Error opening input file"); }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodeImage(readPicture(bmpPath).image, cursor, hotX, hotY);
    } catch (const Error& e) {
        throw Error(rawimage::kConvertPrefix + std::string(e.what()));
    }
    try {
        // Only a SystemError from writing is reworded as an output-file error; the conversion step
        // above has already prefixed its own failures.
        writeWholeFile(outPath, bytes);
    } catch (const SystemError& e) {
        throw Error("Error opening output file " + inQuotes(outPath) + " : " + e.what());
    }
}

} // namespace quarvane
