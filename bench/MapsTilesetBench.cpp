// Terrain packing at each factor, on an unpacked tileset the size of the
// game's: 300 megatiles drawn from 700 different minitiles, each shown
// under one of the four mirrorings, with a full set of 158 tile groups of
// which a few megatiles are left unused.
#include "maps/Pack.h"
#include "maps/Tileset.h"

#include <benchmark/benchmark.h>

#include <random>

namespace quarvane {
namespace {

constexpr int kMegatiles = 300;
constexpr int kPatterns = 700;
// Group building skips each multiple of 25, so some megatiles in the middle are named by no group.
constexpr int kUnusedEvery = 25;   // every 25th megatile no group names

// Stores v little-endian at pos and pos + 1.
void put16(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint16_t v)
{
    bytes[pos] = static_cast<std::uint8_t>(v);
    bytes[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}

Tileset unpackedSample()
{
    using namespace tileset;
    std::mt19937 random(1234);
    // 700 random minitile patterns, drawn from a fixed seed so the sample is the same on every
    // run.
    std::vector<std::vector<std::uint8_t>> patterns(kPatterns, std::vector<std::uint8_t>(kMinitileSize));
    for (auto& p : patterns)
        for (auto& pixel : p)
            pixel = static_cast<std::uint8_t>(random() % 256);

    std::vector<std::uint8_t> mapping(static_cast<std::size_t>(kMegatiles) * kMegatileRecordSize, 0);
    std::vector<std::uint8_t> minitiles(static_cast<std::size_t>(kMegatiles) * kMegatilePixels, 0);
    // Megatiles below kMaskMegatiles stay zero. Each other megatile k gets its own minitile
    // numbers, k * kRefsPerMegatile + i, but their pixels are drawn from the shared patterns, so
    // packing has repeats to find.
    for (int k = kMaskMegatiles; k < kMegatiles; ++k)
        for (int i = 0; i < kRefsPerMegatile; ++i) {
            const int minitile = kRefsPerMegatile * k + i;
            put16(mapping, static_cast<std::size_t>(k) * kMegatileRecordSize + 2 * static_cast<std::size_t>(i),
                static_cast<std::uint16_t>(minitile << kRefNumberShift));
            const auto& p = patterns[random() % kPatterns];
            const unsigned mirroring = random() % 4;
            std::uint8_t* cell = minitiles.data() + static_cast<std::size_t>(minitile) * kMinitileSize;
            for (int y = 0; y < kMinitileSide; ++y)
                for (int x = 0; x < kMinitileSide; ++x) {
                    // Mirroring bit 0 flips rows and bit 1 flips columns; a value of 3 does both.
                    const int sy = (mirroring & 1) ? kMinitileSide - 1 - y : y;
                    const int sx = (mirroring & 2) ? kMinitileSide - 1 - x : x;
                    cell[y * kMinitileSide + x] = p[static_cast<std::size_t>(sy * kMinitileSide + sx)];
                }
        }
    // Group 0 stays zero. Each later group names two consecutive megatiles, starting at
    // kMaskMegatiles, in its first two variant slots.
    std::vector<std::uint8_t> groups(static_cast<std::size_t>(kFullGroupCount) * kGroupSize, 0);
    int next = kMaskMegatiles;
    for (int g = 1; g < kFullGroupCount && next < kMegatiles; ++g)
        for (int v = 0; v < 2 && next < kMegatiles; ++v, ++next) {
            // Skipping a multiple of kUnusedEvery leaves that megatile unnamed. The std::min below
            // keeps the last name within range.
            if (next % kUnusedEvery == 0)
                ++next;
            put16(groups, static_cast<std::size_t>(g) * kGroupSize + 2 * static_cast<std::size_t>(v),
                static_cast<std::uint16_t>(std::min(next, kMegatiles - 1)));
        }
    std::vector<std::uint8_t> palette(kPaletteSize, 0);
    return makeTileset(std::move(palette), std::move(mapping), std::move(minitiles), std::move(groups));
}

// Always answers true to goOnTooLarge, so packing never halts on that question.
class GoOn : public PackMonitor {
public:
    bool goOnTooLarge() override { return true; }
};

void BM_PackTileset(benchmark::State& state)
{
    // Static, so the sample is built once for all five factors.
    static const Tileset tiles = unpackedSample();
    // DenseRange(0, 4) runs factors 0 to 4, and the same index selects the label from
    // kFactorNames.
    const auto factor = static_cast<PackFactor>(state.range(0));
    GoOn monitor;
    std::size_t size = 0;
    for (auto _ : state) {
        const PackedTileset out = PackTileset(tiles, {true, factor}, monitor);
        // Only the last pack's minitile byte count is kept and reported as minitileBytes.
        size = out.minitiles.size();
        benchmark::DoNotOptimize(out.minitiles.data());
    }
    state.SetLabel(pack::kFactorNames[state.range(0)]);
    state.counters["minitileBytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PackTileset)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quarvane
