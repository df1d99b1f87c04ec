// Pictures: an 8192 × 8192 BMP written band by band, as a whole map
// rendered at full size is, with the process's peak memory beside it; PNG
// encoding of a picture drawn in tiles as maps are; and extract --all
// --convert of the demo archive.
#include "DemoArchive.h"
#include "base/File.h"
#include "cli/Cli.h"
#include "images/Bmp.h"
#include "images/Png.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace quarvane {
namespace {

constexpr int kBigSide = 8192;
constexpr int kTile = 256;
constexpr double kBytesPerKiB = 1024.0;

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / kBytesPerKiB;   // ru_maxrss is in KiB
}

std::filesystem::path scratch(const char* name)
{
    return std::filesystem::temp_directory_path() / (std::string("quarvane-bench-") + std::to_string(::getpid()) + "-" + name);
}

// The picture is 64 MiB; the writer holds one band (2 MiB) at a time, so
// the peak grows by far less than the picture.
void BM_WriteBigBmpInBands(benchmark::State& state)
{
    const std::string path = scratch("big.bmp").string();
    const double before = peakMiB();
    for (auto _ : state) {
        writeBmpInBands(path, kBigSide, kBigSide, Palette::grayscale(), kTile, [](int top, IndexedImage& band) {
            for (int y = 0; y < band.height; ++y)
                for (int left = 0; left < kBigSide; left += kTile)
                    std::fill_n(band.row(y) + left, kTile, static_cast<std::uint8_t>((left ^ top) / kTile));
        });
    }
    state.counters["picture_MiB"] = static_cast<double>(kBigSide) * kBigSide / (kBytesPerKiB * kBytesPerKiB);
    state.counters["peak_MiB"] = peakMiB();
    state.counters["peak_growth_MiB"] = peakMiB() - before;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBigSide * kBigSide);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteBigBmpInBands)->Unit(benchmark::kMillisecond)->Iterations(3);

// A side × side picture of 32 × 32 tiles, eight kinds of tile with a few
// specks each, as drawn terrain looks to the compressor. 2048 is the demo
// map's picture, compressed in one piece; 4200 is past the size the PNG
// writer compresses whole, so it is streamed band by band.
void BM_EncodeTiledPng(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    constexpr int kTileSide = 32;
    IndexedImage image(side, side);
    std::uint32_t noise = 1;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int kind = ((x / kTileSide) * 7 + (y / kTileSide) * 3) % 8;
            const int speck = (noise >> 28) == 0 ? 5 : 0;
            image.at(x, y) = static_cast<std::uint8_t>(kind * 16 + (x + y) % kTileSide / 4 + speck);
        }
    }
    std::size_t size = 0;
    for (auto _ : state) {
        size = encodePng(image, Palette::grayscale()).size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["PNG_KB"] = static_cast<double>(size) / 1000.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * side * side);
}
BENCHMARK(BM_EncodeTiledPng)->Arg(2048)->Arg(4200)->Unit(benchmark::kMillisecond);

void BM_ExtractAllConvertDemo(benchmark::State& state)
{
    const std::string archive = scratch("demo.war").string();
    const std::string folder = scratch("demo-extract").string();
    writeWholeFile(archive, demo::makeDemoArchive());
    for (auto _ : state) {
        std::vector<std::string> args{"quarvane-cli", "extract", archive, "--all", "-o", folder, "--convert", "--yes"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        std::ostringstream out;
        std::ostringstream err;
        if (cli::run(static_cast<int>(argv.size()), argv.data(), out, err) != 0)
            state.SkipWithError(err.str().c_str());
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(archive);
}
BENCHMARK(BM_ExtractAllConvertDemo)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quarvane
