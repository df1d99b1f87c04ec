// Any bytes as a font entry: decoding, drawing its sheet, reading the sheet
// back into a font and encoding that end in a value or an Error, and an
// encoded font decodes to the same glyphs (colour 0 is transparent, so a
// pixel the code gave colour 0 explicitly comes back as a skipped one).
#include "FuzzTarget.h"
#include "base/Error.h"
#include "images/Font.h"

#include <algorithm>

using namespace quarvane;

namespace {
constexpr std::uint8_t kFill = 255;
// A damaged header may ask for a sheet far larger than the entry.
constexpr std::int64_t kMaxSheetPixels = 1 << 22;
} // namespace

QUARVANE_FUZZ_TARGET(font)
{
    Font font;
    try {
        font = decodeFont(bytes, kFill);
    } catch (const Error&) {
        return;
    }
    Font expected = font;
    for (auto& glyph : expected.glyphs)
        if (glyph)
            std::replace(glyph->pixels.begin(), glyph->pixels.end(), std::uint8_t{0}, kFill);
    fuzz::require(decodeFont(encodeFont(font), kFill) == expected, "an encoded font decodes to the same glyphs");

    SheetOptions options;
    options.perRow = 16;
    options.xSpacing = 1;
    try {
        const FontSheet sheet = fontSheetLayout(font, options);
        if (static_cast<std::int64_t>(sheet.width) * sheet.height > kMaxSheetPixels)
            return;
        const IndexedImage image = drawFontSheet(font, sheet, options.background);
        encodeFont(fontFromSheet(image, {sheet.count, sheet.maxWidth, sheet.maxHeight, sheet.firstCode, sheet.places},
            [] { return true; }));
    } catch (const Error&) {
    }
}
