// Small terrain tilesets built in code, for the tests of the maps core and
// of the tileset commands. Header only: each test program that needs one
// includes it.
#pragma once

#include "maps/Tileset.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <vector>

namespace quarvane::test {

// A minitile whose 64 pixels all differ, so no mirror image of it equals
// it; different seeds (below 256) give minitiles that are no mirror images
// of each other either. Pixel i of seed 0 is 3i + 1.
inline Bytes patternMinitile(int seed)
{
    Bytes pixels(tileset::kMinitileSize);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(seed * 67 + 3 * static_cast<int>(i) + 1);
    return pixels;
}

inline void putU16(Bytes& bytes, std::size_t pos, std::uint16_t v)
{
    bytes[pos] = static_cast<std::uint8_t>(v);
    bytes[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline Bytes samplePalette()
{
    Bytes palette(tileset::kPaletteSize);
    for (std::size_t c = 0; c < 256; ++c) {
        palette[3 * c] = static_cast<std::uint8_t>(c % 64);
        palette[3 * c + 1] = static_cast<std::uint8_t>((c / 4) % 64);
        palette[3 * c + 2] = static_cast<std::uint8_t>((255 - c) % 64);
    }
    return palette;
}

// A tileset in the packed form the game's archive holds:
// - mask megatile k (0..15): pixels set (value k + 1) left of a diagonal
//   that moves with k, the rest 0;
// - patterns minitiles of their own after the masks; megatile k ≥ 16 takes
//   for cell i pattern (7k + 3i) mod patterns with mirroring (k + i) mod 4;
// - groupCount groups: group 0 empty, group g variant v naming megatile
//   16 + (16g + v) mod (megatiles − 16), except every third variant (absent);
//   extra bytes g, g + 1 … g + 7 and the word 0x100 g + 1.
inline Tileset sampleTileset(int megatiles = 40, int groupCount = 12, int patterns = 24)
{
    using namespace tileset;
    Bytes miniMapping(static_cast<std::size_t>(megatiles) * kMegatileRecordSize, 0);
    Bytes minitiles(kMaskBytes, 0);
    for (int k = 0; k < kMaskMegatiles; ++k)
        for (int y = 0; y < kMegatileSide; ++y)
            for (int x = 0; x < kMegatileSide; ++x)
                if (x + y < 2 * k + 8)
                    minitiles[static_cast<std::size_t>(k) * kMegatilePixels + static_cast<std::size_t>(y * 32 + x)] =
                        static_cast<std::uint8_t>(k + 1);
    for (int p = 0; p < patterns; ++p) {
        const Bytes pixels = patternMinitile(p);
        minitiles.insert(minitiles.end(), pixels.begin(), pixels.end());
    }
    for (int k = 0; k < kMaskMegatiles; ++k)
        putU16(miniMapping, static_cast<std::size_t>(k) * kMegatileRecordSize, static_cast<std::uint16_t>(4 * k));
    for (int k = kMaskMegatiles; k < megatiles; ++k)
        for (int i = 0; i < kRefsPerMegatile; ++i) {
            const int minitile = kMaskMinitileSlots + (7 * k + 3 * i) % patterns;
            putU16(miniMapping, static_cast<std::size_t>(k) * kMegatileRecordSize + 2 * static_cast<std::size_t>(i),
                static_cast<std::uint16_t>((minitile << 2) | ((k + i) % 4)));
        }
    Bytes groups(static_cast<std::size_t>(groupCount) * kGroupSize, 0);
    for (int g = 0; g < groupCount; ++g) {
        const std::size_t base = static_cast<std::size_t>(g) * kGroupSize;
        for (int v = 0; v < kVariants && g > 0; ++v)
            if (v % 3 != 2)
                putU16(groups, base + 2 * static_cast<std::size_t>(v),
                    static_cast<std::uint16_t>(kMaskMegatiles + (16 * g + v) % (megatiles - kMaskMegatiles)));
        for (std::size_t i = 0; i < kGroupExtraSize; ++i)
            groups[base + kGroupExtraOffset + i] = static_cast<std::uint8_t>(g + static_cast<int>(i));
        putU16(groups, base + kGroupWordOffset, static_cast<std::uint16_t>(0x100 * g + 1));
    }
    return makeTileset(samplePalette(), std::move(miniMapping), std::move(minitiles), std::move(groups));
}

// The archive image of a tileset at the entries of era 0 (palette at 2,
// parts 1..3 at 3..5), entries 0 and 1 without data.
inline Bytes sampleTilesetArchive(const Tileset& t)
{
    return buildArchive({emptySlot(), emptySlot(), storedEntry(t.palette), storedEntry(t.miniMapping),
        compressedEntry(t.minitiles), storedEntry(t.groups)});
}

} // namespace quarvane::test
