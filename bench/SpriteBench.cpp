// Speed of the sprite codec on a unit sheet the size of the game's largest:
// 256 frames of 72 × 72, each a figure with runs of equal colours, shading,
// player colours and a transparent surround.
#include "images/Sprite.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace quarvane;

constexpr int kFrames = 256;
constexpr int kCell = 72;
constexpr int kPerRow = 16;
constexpr std::uint8_t kClear = 0;

struct Unit {
    IndexedImage sheet;
    SpriteLayout layout;
};

// Frame i: an upright ellipse that sways with i, banded colours, a player
// sash and a little noise.
const Unit& unitSheet()
{
    static const Unit unit = [] {
        Unit u;
        u.sheet = IndexedImage(kPerRow * kCell, kFrames / kPerRow * kCell, kClear);
        u.layout.maxWidth = kCell;
        u.layout.maxHeight = kCell;
        std::mt19937 rng(7);
        for (int i = 0; i < kFrames; ++i) {
            const int left = i % kPerRow * kCell, top = i / kPerRow * kCell;
            const double cx = 36 + (i % 8) - 4, rx = 18 + i % 5, ry = 30;
            for (int y = 0; y < kCell; ++y)
                for (int x = 0; x < kCell; ++x) {
                    const double dx = (x - cx) / rx, dy = (y - 36) / ry;
                    if (dx * dx + dy * dy > 1)
                        continue;
                    auto v = static_cast<std::uint8_t>(32 + (y / 6) * 3 + (x > cx ? 1 : 0));
                    if (y > 30 && y < 36)
                        v = static_cast<std::uint8_t>(208 + (x % 4));
                    if (rng() % 16 == 0)
                        v = static_cast<std::uint8_t>(v + 1);
                    u.sheet.at(left + x, top + y) = v;
                }
            u.layout.images.push_back(SheetImage{kCell, kCell, left, top, 0, 0});
        }
        return u;
    }();
    return unit;
}

void BM_EncodeUnitSheet(benchmark::State& state)
{
    const Unit& u = unitSheet();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto gfx = sheetToGfx(u.sheet, u.layout, {false, true}, kClear);
        bytes = gfx.size();
        benchmark::DoNotOptimize(gfx.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeUnitSheet)->Unit(benchmark::kMillisecond);

void BM_DecodeUnitSheet(benchmark::State& state)
{
    const auto gfx = sheetToGfx(unitSheet().sheet, unitSheet().layout, {false, true}, kClear);
    const SpriteFile file(gfx, {false, true});
    const SheetLayout layout{kPerRow, 0, 0, 255, 255, true};
    for (auto _ : state) {
        const GfxSheet sheet = gfxToSheet(file, layout, true);
        benchmark::DoNotOptimize(sheet.pixels.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_DecodeUnitSheet)->Unit(benchmark::kMillisecond);

// The map renderer's path: every frame drawn in all eight player variants
// onto a picture that already holds the terrain.
void BM_MemIconToBMPPlayerVariants(benchmark::State& state)
{
    const auto gfx = sheetToGfx(unitSheet().sheet, unitSheet().layout, {false, true}, kClear);
    const SpriteFile file(gfx, {false, true});
    IndexedImage target(kCell * 8, kCell, 100);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i)
            MemIconToBMP(file, i, target, 0, 0, 0, true);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 8);
}
BENCHMARK(BM_MemIconToBMPPlayerVariants)->Unit(benchmark::kMillisecond);

} // namespace
