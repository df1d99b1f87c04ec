// Any bytes as a font entry: decoding, drawing its sheet, reading the sheet
// back into a font and encoding that end in a value or an Error, and an
// encoded font decodes to the same glyphs. Colour 0 is transparent: the code
// may give it by a skip or explicitly (a skip longer than its field holds),
// so the two count as the same.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "images/Font.h"

#include <algorithm>

using namespace quarvane;

namespace {
constexpr std::uint8_t kFill = 255;
// A damaged header may ask for a sheet far larger than the entry.
constexpr std::int64_t kMaxSheetPixels = 1 << 22;

Font transparentAsFill(Font font)
{
    for (auto& glyph : font.glyphs)
        if (glyph)
            std::replace(glyph->pixels.begin(), glyph->pixels.end(), std::uint8_t{0}, kFill);
    return font;
}
} // namespace

QUARVANE_FUZZ_TARGET(font)
{
    Font font;
    try {
        font = decodeFont(bytes, kFill);
    } catch (const Error&) {
        return;
    }
    fuzz::require(transparentAsFill(decodeFont(encodeFont(font), kFill)) == transparentAsFill(font),
        "an encoded font decodes to the same glyphs");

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
