// libFuzzer target: any bytes as a sprite graphics file in each of its four
// layouts, and as a conversion information file. Drawing every frame onto a
// sheet and onto a small map picture in player colours, and reading the
// layout, must end in a value or an Error, never in a crash.
#include "base/Error.h"
#include "images/ConversionInfo.h"
#include "images/Sprite.h"

#include <cstdint>
#include <string_view>

using namespace quarvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    for (const SpriteFormat format : {SpriteFormat{false, true}, SpriteFormat{false, false}, SpriteFormat{true, true},
             SpriteFormat{true, false}}) {
        try {
            const SpriteFile file(bytes, format);
            // A damaged header may ask for a sheet far larger than the file:
            // the sheet's own limit refuses it.
            const GfxSheet sheet = gfxToSheet(file, SheetLayout{4, 1, 1, 0, 255, true, 3}, true);
            IndexedImage map(64, 48, 7);
            BitMask mask(64, 48, true);
            for (int i = 0; i < file.frameCount(); ++i)
                MemIconToBMP(file, i, map, i % 7 * 9 - 20, i % 5 * 11 - 15, i % 8, i % 3 == 0, &mask);
            sheetToGfx(sheet.pixels, sheet.layout, format, 255, &*sheet.mask);
        } catch (const Error&) {
        }
    }
    try {
        const InfoFile info(std::string_view(reinterpret_cast<const char*>(data), size));
        readSpriteLayout(info, [] { return true; });
        readFontLayout(info);
    } catch (const Error&) {
    } catch (const Cancelled&) {
    }
    return 0;
}
