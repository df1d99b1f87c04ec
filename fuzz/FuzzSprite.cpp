// Any bytes as a sprite entry in each of its four layouts, as a raw picture
// or cursor entry, and as a conversion information file: drawing every frame
// onto a sheet and onto a small map picture in player colours, writing the
// sheet back, decoding the picture and reading the layout end in a value or
// an Error.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "images/ConversionInfo.h"
#include "images/RawImage.h"
#include "images/Sprite.h"

#include <string_view>

using namespace quarvane;

namespace {
constexpr std::int64_t kMaxDrawnSheetPixels = 1 << 22;
} // namespace

QUARVANE_FUZZ_TARGET(sprite)
{
    for (const SpriteFormat format : {SpriteFormat{false, true}, SpriteFormat{false, false}, SpriteFormat{true, true},
             SpriteFormat{true, false}}) {
        try {
            const SpriteFile file(bytes, format);
            // A header's largest frame size gives every cell its size, so a
            // few bytes can ask for a sheet of up to the program's limit
            // (which sheetSize checks, and refuses beyond): drawing such a
            // sheet is sound but costs seconds a run.
            const SheetLayout layout{4, 1, 1, 0, 255, true, 3};
            const SheetSize size = sheetSize(file.frameCount(), file.maxWidth(), file.maxHeight(), layout);
            if (static_cast<std::int64_t>(size.width) * size.height > kMaxDrawnSheetPixels)
                continue;
            const GfxSheet sheet = gfxToSheet(file, layout, true);
            IndexedImage map(64, 48, 7);
            BitMask mask(64, 48, true);
            for (int i = 0; i < file.frameCount(); ++i)
                MemIconToBMP(file, i, map, i % 7 * 9 - 20, i % 5 * 11 - 15, i % 8, i % 3 == 0, &mask);
            sheetToGfx(sheet.pixels, sheet.layout, format, 255, &*sheet.mask);
        } catch (const Error&) {
        }
    }
    for (const bool cursor : {false, true}) {
        try {
            decodeImage(bytes, cursor, [](int, int) { return true; });
        } catch (const Error&) {
        }
    }
    try {
        const InfoFile info(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        readSpriteLayout(info, [] { return true; });
        readFontLayout(info);
    } catch (const Error&) {
    } catch (const Cancelled&) {
    }
}
