// The PUD preview's repaint while scrolling: a 256 × 256 map with 2,000
// units, an 800 × 600 view drawn from the tile and unit pictures built
// once, at 1×, ½× and ¼× (the view then covers 2 or 4 times the map pixels
// each way). Target: well under a frame (16 ms) at 1×.
#include "maps/PudView.h"

#include <benchmark/benchmark.h>

namespace quarvane {
namespace {

constexpr int kSide = 256;
constexpr int kUnits = 2000;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

// A tileset of one group whose 16 variants are megatiles 16..31, each of
// minitiles of its own colours.
Tileset scrollTileset()
{
    constexpr int kMegatiles = 32;
    std::vector<std::uint8_t> palette(tileset::kPaletteSize);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i % 64);
    std::vector<std::uint8_t> miniMapping(kMegatiles * tileset::kMegatileRecordSize, 0);
    std::vector<std::uint8_t> minitiles(tileset::kMaskBytes + 16 * tileset::kMinitileSize, 0);
    for (int k = 0; k < 16; ++k) {
        for (int i = 0; i < tileset::kRefsPerMegatile; ++i) {
            const auto ref = static_cast<std::uint16_t>(((256 + k) << 2) | (i % 4));
            const std::size_t pos =
                (16 + static_cast<std::size_t>(k)) * tileset::kMegatileRecordSize + 2 * static_cast<std::size_t>(i);
            miniMapping[pos] = static_cast<std::uint8_t>(ref);
            miniMapping[pos + 1] = static_cast<std::uint8_t>(ref >> 8);
        }
        for (std::size_t p = 0; p < tileset::kMinitileSize; ++p)
            minitiles[tileset::kMaskBytes + static_cast<std::size_t>(k) * tileset::kMinitileSize + p] =
                static_cast<std::uint8_t>(16 * k + p % 16);
    }
    std::vector<std::uint8_t> groups(tileset::kGroupSize, 0);
    for (int v = 0; v < tileset::kVariants; ++v)
        groups[2 * static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(16 + v);
    return makeTileset(std::move(palette), std::move(miniMapping), std::move(minitiles), std::move(groups));
}

UnitPicture scrollUnit(int side)
{
    UnitPicture p;
    p.width = p.height = side;
    p.dx = p.dy = 16 - side / 2;
    p.variants = IndexedImage(side * 8, side, 0);
    p.opaque.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    for (int y = 2; y < side - 2; ++y)
        for (int x = 2; x < side - 2; ++x) {
            p.opaque[static_cast<std::size_t>(y * side + x)] = 1;
            for (int pl = 0; pl < 8; ++pl)
                p.variants.at(pl * side + x, y) = static_cast<std::uint8_t>(208 + pl);
        }
    return p;
}

PreparedPud scrollMap()
{
    PreparedPud view;
    view.map.width = view.map.height = kSide;
    view.map.tiles.resize(static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t i = 0; i < view.map.tiles.size(); ++i)
        view.map.tiles[i] = static_cast<std::uint16_t>((i * 7 + i / 13) % 16);
    for (int u = 0; u < kUnits; ++u)
        view.map.units.push_back(PudUnit{static_cast<std::uint16_t>((u * 37) % kSide),
            static_cast<std::uint16_t>((u * 91) % kSide), static_cast<std::uint8_t>(u % 4),
            static_cast<std::uint8_t>(u % 9), 0});
    view.tileset = scrollTileset();
    view.palette = view.tileset.displayPalette();
    view.tiles = MapTiles::build(view.map, view.tileset);
    for (int type = 0; type < 4; ++type)
        view.units.set(type, scrollUnit(32 << (type / 2)));
    return view;
}

// Each iteration is one repaint after a scroll step of a tile and a half
// diagonally, wrapping at the map's end.
void scrollRepaint(benchmark::State& state)
{
    static const PreparedPud view = scrollMap();
    const int zoom = static_cast<int>(state.range(0));
    IndexedImage target(kViewWidth * zoom, kViewHeight * zoom);
    const int maxX = kSide * pudview::kTileSide - target.width;
    const int maxY = kSide * pudview::kTileSide - target.height;
    int x = 0;
    int y = 0;
    for (auto _ : state) {
        drawMapRect(view.map, view.tiles, &view.units, target, x, y);
        benchmark::DoNotOptimize(target.pixels.data());
        x = (x + 48) % maxX;
        y = (y + 40) % maxY;
    }
    state.counters["view_Mpixels"] = static_cast<double>(target.width) * target.height / 1e6;
}
BENCHMARK(scrollRepaint)->Name("BM_PudPreviewScrollRepaint256With2000Units")->Arg(1)->Arg(2)->Arg(4)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quarvane
