// Drawing whole maps at 32 pixels a tile into a BMP, band by band: a
// 128 × 128 map with 500 units, and a 256 × 256 map with 2,000 units (the
// largest map the game knows; its peak memory is reported). And a generated
// 600 × 600 map (a 19200 × 19200 picture, 352 MiB of pixels) into a PNG and
// a BMP, with how far each raises the peak memory of the process that draws
// it.
#include "maps/PudView.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace quarvane {
namespace {

// A tileset of one group whose 16 variants are megatiles 16..31, each made
// of minitiles of its own colour.
Tileset benchTileset()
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
            const std::size_t pos = (16 + static_cast<std::size_t>(k)) * tileset::kMegatileRecordSize + 2 * static_cast<std::size_t>(i);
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

// A unit picture of w × h with a transparent border.
UnitPicture benchUnit(int w, int h)
{
    UnitPicture p;
    p.width = w;
    p.height = h;
    p.dx = 16 - w / 2;
    p.dy = 16 - h / 2;
    p.variants = IndexedImage(w * 8, h, 0);
    p.opaque.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            p.opaque[static_cast<std::size_t>(y * w + x)] = 1;
            for (int pl = 0; pl < 8; ++pl)
                p.variants.at(pl * w + x, y) = static_cast<std::uint8_t>(208 + pl);
        }
    return p;
}

PreparedPud benchMap(int side, int unitCount)
{
    PreparedPud view;
    view.map.width = view.map.height = static_cast<std::uint16_t>(side);
    view.map.tiles.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (std::size_t i = 0; i < view.map.tiles.size(); ++i)
        view.map.tiles[i] = static_cast<std::uint16_t>((i * 7 + i / 13) % 16);
    for (int u = 0; u < unitCount; ++u)
        view.map.units.push_back(PudUnit{static_cast<std::uint16_t>((u * 37) % side),
            static_cast<std::uint16_t>((u * 91) % side), static_cast<std::uint8_t>(u % 4),
            static_cast<std::uint8_t>(u % 9), 0});
    view.tileset = benchTileset();
    view.palette = view.tileset.displayPalette();
    view.tiles = MapTiles::build(view.map, view.tileset);
    view.units.set(0, benchUnit(32, 32));
    view.units.set(1, benchUnit(48, 40));
    view.units.set(2, benchUnit(72, 72));
    view.units.set(3, benchUnit(128, 128));
    return view;
}

void renderToBmp(benchmark::State& state, int side, int units)
{
    const PreparedPud view = benchMap(side, units);
    const auto path = (std::filesystem::temp_directory_path() / "quarvane-bench-map.bmp").string();
    for (auto _ : state)
        writeMapBmp(view, true, path);
    std::remove(path.c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["picture_MiB"] = static_cast<double>(side) * 32 * side * 32 / (1024.0 * 1024.0);
}

// Target: under 150 ms.
void BM_RenderMap128With500Units(benchmark::State& state)
{
    renderToBmp(state, 128, 500);
}
BENCHMARK(BM_RenderMap128With500Units)->Unit(benchmark::kMillisecond);

// The 64 MiB picture is never held whole: peak memory stays far below it.
void BM_RenderMap256With2000Units(benchmark::State& state)
{
    renderToBmp(state, 256, 2000);
}
BENCHMARK(BM_RenderMap256With2000Units)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr double kKiBPerMiB = 1024.0;

// The resident memory of this process now, in MiB.
double residentMiB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (kKiBPerMiB * kKiBPerMiB);
}

// Runs work in a child process and returns how far the child's peak
// resident memory rose above what it started with, in MiB, measured by the
// child itself (it has a peak of its own, untouched by the benchmarks
// before); the message of what the work threw instead, if it threw.
struct Growth {
    double mib = 0;
    std::string error;
};
Growth peakGrowth(const std::function<void()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {0, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string report;
        try {
            const double start = residentMiB();
            work();
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            // ru_maxrss is in KiB.
            report = std::to_string(static_cast<double>(usage.ru_maxrss) / kKiBPerMiB - start);
        } catch (const std::exception& e) {
            report = std::string("!") + e.what();
        }
        const bool written = ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || report.empty())
        return {0, "the child process failed"};
    if (report[0] == '!')
        return {0, report.substr(1)};
    return {std::stod(report), {}};
}

// Target: the peak grows by at most 96 MiB in either format.
void renderLargeMap(benchmark::State& state, const char* name, bool png)
{
    constexpr int kSide = 600;
    const PreparedPud view = benchMap(kSide, 3000);
    const auto path = (std::filesystem::temp_directory_path() / name).string();
    Growth growth;
    for (auto _ : state)
        growth = peakGrowth([&] { png ? writeMapPng(view, true, path) : writeMapBmp(view, true, path); });
    if (!growth.error.empty())
        state.SkipWithError(growth.error.c_str());
    std::error_code ignored;
    const auto fileSize = static_cast<double>(std::filesystem::file_size(path, ignored));
    state.counters["file_MiB"] = fileSize / (kKiBPerMiB * kKiBPerMiB);
    std::remove(path.c_str());
    state.counters["peak_growth_MiB"] = growth.mib;
    state.counters["picture_MiB"] = static_cast<double>(kSide) * 32 * kSide * 32 / (kKiBPerMiB * kKiBPerMiB);
}

void BM_RenderMap600ToPng(benchmark::State& state)
{
    renderLargeMap(state, "quarvane-bench-map600.png", true);
}
BENCHMARK(BM_RenderMap600ToPng)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RenderMap600ToBmp(benchmark::State& state)
{
    renderLargeMap(state, "quarvane-bench-map600.bmp", false);
}
BENCHMARK(BM_RenderMap600ToBmp)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace quarvane
