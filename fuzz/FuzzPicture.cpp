// libFuzzer target: any bytes as a font, an indexed PNG, a raw image and a
// cursor, and a BMP file. Decoding, drawing the font's sheet and writing it
// back, and reading the BMP whole, as a mask and by a rectangle, must end in
// a value or an Error, never in a crash.
#include "base/Error.h"
#include "base/File.h"
#include "images/Bmp.h"
#include "images/Font.h"
#include "images/Png.h"
#include "images/RawImage.h"

#include <cstdint>
#include <string>
#include <unistd.h>

using namespace quarvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const Font font = decodeFont(bytes, 255);
        SheetOptions options;
        options.perRow = 16;
        const FontSheet sheet = fontSheetLayout(font, options);
        if (static_cast<std::int64_t>(sheet.width) * sheet.height <= (1 << 22)) {
            const IndexedImage image = drawFontSheet(font, sheet, 255);
            encodeFont(fontFromSheet(image, {sheet.count, sheet.maxWidth, sheet.maxHeight, sheet.firstCode, sheet.places},
                [] { return true; }));
        }
    } catch (const Error&) {
    }
    try {
        decodePng(bytes);
    } catch (const Error&) {
    }
    for (const bool cursor : {false, true}) {
        try {
            decodeImage(bytes, cursor, [](int, int) { return true; });
        } catch (const Error&) {
        }
    }

    static const std::string path = "/tmp/quarvane-fuzz-" + std::to_string(::getpid()) + "-picture.bmp";
    writeWholeFile(path, bytes);
    try {
        readBmpPicture(path);
    } catch (const Error&) {
    }
    try {
        readMonoBmp(path);
    } catch (const Error&) {
    }
    try {
        fGetBmpPixelArray(path, {1, 1, 9, 5});
    } catch (const Error&) {
    }
    return 0;
}
