// Community maps drawn whole against the demo archive: each map of the
// shared PUD folder, and a generated 128 × 128 map with 2,000 units of
// every type a map can place, read, prepared (tiles and unit pictures) and
// written to an indexed PNG. Target: under 60 ms CPU per 128 × 128 map,
// peak memory (peak_rss_MiB, the whole process: run one benchmark alone
// with --benchmark_filter for its own figure) under 64 MB.
#include "DemoArchive.h"
#include "DemoMaps.h"
#include "DemoUnits.h"

#include "archive/WarArchive.h"
#include "base/File.h"
#include "maps/PudView.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quarvane {
namespace {

const std::string& demoArchivePath()
{
    static const std::string path = [] {
        const auto p = (std::filesystem::temp_directory_path() / "quarvane-bench-realmaps.war").string();
        writeWholeFile(p, demo::makeDemoArchive());
        return p;
    }();
    return path;
}

// A 128 × 128 summer map of one tile code with 2,000 units cycling through
// every placeable type and all eight players, in the map's own unit data.
std::vector<std::uint8_t> generatedMap()
{
    constexpr int kSide = 128;
    constexpr int kUnits = 2000;
    const std::vector<int> types = demo::placeableUnitTypes();
    std::vector<std::uint8_t> units;
    for (int i = 0; i < kUnits; ++i) {
        const int x = (i * 37) % kSide, y = (i * 91 + i / kSide) % kSide;
        const int type = types[static_cast<std::size_t>(i) % types.size()];
        units.insert(units.end(), {static_cast<std::uint8_t>(x), 0, static_cast<std::uint8_t>(y), 0,
                                      static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(i % 8), 1, 0});
    }
    const auto chunk = [](const char* id, const std::vector<std::uint8_t>& data) { return demo::pudChunk(id, data); };
    std::vector<std::uint8_t> tiles(kSide * kSide * 2, 0);
    for (std::size_t i = 0; i < tiles.size(); i += 2)
        tiles[i] = 0x50;   // light ground
    std::vector<std::uint8_t> pud;
    for (const auto& c : {chunk("DIM ", {kSide, 0, kSide, 0}), chunk("ERA ", {0, 0}), chunk("MTXM", tiles),
             chunk("UDTA", demo::unitDataChunk(0)), chunk("UNIT", units)})
        pud.insert(pud.end(), c.begin(), c.end());
    return pud;
}

void drawToPng(benchmark::State& state, const std::vector<std::uint8_t>& pud)
{
    WarArchive archive;
    archive.open(demoArchivePath());
    const auto out = (std::filesystem::temp_directory_path() / "quarvane-bench-realmap.png").string();
    std::size_t units = 0;
    for (auto _ : state) {
        UnitDataChoice choice;
        const PreparedPud view = preparePudView(pud, archive, choice);
        writeMapPng(view, true, out);
        units = view.map.units.size();
    }
    std::remove(out.c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["units"] = static_cast<double>(units);
}

void BM_DrawGeneratedMap128With2000Units(benchmark::State& state)
{
    drawToPng(state, generatedMap());
}
BENCHMARK(BM_DrawGeneratedMap128With2000Units)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One benchmark per map of the shared folder, named after its file.
const bool kSharedMapsRegistered = [] {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QUARVANE_SHARED_DATA) / "pud", ec)) {
        if (e.path().extension() != ".pud")
            continue;
        const std::string path = e.path().string();
        benchmark::RegisterBenchmark(("BM_DrawSharedMap/" + e.path().stem().string()).c_str(),
            [path](benchmark::State& state) { drawToPng(state, readWholeFile(path, 1u << 26)); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }
    return true;
}();

} // namespace
} // namespace quarvane
