// Any bytes as a tileset's four parts: four 16-bit little-endian lengths,
// then the parts one after the other (a part the bytes cannot fill is as
// long as what is left). Checking the sizes, composing every megatile,
// drawing every code in use and unpacking end in a value or an Error, and
// the unpacked tileset composes the same pixels from megatile 16 up.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "images/IndexedImage.h"
#include "maps/Tileset.h"

#include <algorithm>
#include <array>

using namespace quarvane;

namespace {
constexpr std::size_t kParts = 4;
constexpr std::size_t kHeaderSize = 2 * kParts;
// Composing is linear in the megatiles; a cap keeps one case quick.
constexpr int kMaxMegatilesComposed = 512;
constexpr int kMaxCodesDrawn = 256;
} // namespace

QUARVANE_FUZZ_TARGET(tileset)
{
    if (bytes.size() < kHeaderSize)
        return;
    std::array<std::vector<std::uint8_t>, kParts> parts;
    std::size_t at = kHeaderSize;
    for (std::size_t i = 0; i < kParts; ++i) {
        const std::size_t wanted = bytes[2 * i] | (static_cast<std::size_t>(bytes[2 * i + 1]) << 8);
        const std::size_t length = std::min(wanted, bytes.size() - at);
        parts[i].assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    Tileset tileset;
    try {
        tileset = makeTileset(parts[0], parts[1], parts[2], parts[3]);
    } catch (const Error&) {
        return;
    }
    (void)tileset.displayPalette();
    const int composed = std::min(tileset.megatileCount(), kMaxMegatilesComposed);
    for (int m = 0; m < composed; ++m)
        (void)megatilePicture(tileset, m);
    IndexedImage target(40, 40);
    int drawn = 0;
    for (const CodeEntry& entry : codeTable(tileset)) {
        if (drawn++ >= kMaxCodesDrawn)
            break;
        fuzz::require(megatileOfCode(tileset, entry.code) == entry.megatile, "a code in use draws its megatile");
        drawTile(tileset, entry.code, target, drawn % 17 - 8, drawn % 13 - 8);
    }
    drawTile(tileset, 0xFFFF, target, 0, 0);
    Tileset unpacked;
    try {
        unpacked = unpackTileset(tileset);
    } catch (const Error&) {
        return;
    }
    // Megatiles below 16 keep their records in the unpacked form, so only
    // the others are sure to compose the same (one below 16 that refers
    // past the mask minitiles draws other pixels after unpacking).
    for (int m = tileset::kMaskMegatiles; m < composed; ++m)
        fuzz::require(composeMegatile(unpacked, m).pixels == composeMegatile(tileset, m).pixels,
            "the unpacked tileset composes the same pixels");
}
