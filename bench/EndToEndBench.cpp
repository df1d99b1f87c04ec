// Speed of `extract --all --convert` on the whole demo archive, through the
// command line as a user runs it (with the shipped knowledge base's links).
// Target: under one second for the whole archive.
#include "DemoArchive.h"
#include "base/File.h"
#include "cli/Cli.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int runCli(std::vector<std::string> args)
{
    args.insert(args.begin(), "quarvane-cli");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    return quarvane::cli::run(static_cast<int>(args.size()), argv.data(), out, err);
}

void BM_ExtractAllConvertDemoArchive(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / "quarvane-bench-e2e";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string archive = (dir / "demo.war").string();
    quarvane::writeWholeFile(archive, quarvane::demo::makeDemoArchive());
    const std::string knw = std::string(QUARVANE_SOURCE_DIR) + "/data/Dav131.knw";
    int run = 0;
    for (auto _ : state) {
        const std::string out = (dir / ("out" + std::to_string(run++))).string();
        if (runCli({"extract", archive, "--all", "-o", out, "--convert", "--knw", knw}) != 0) {
            state.SkipWithError("extract failed");
            break;
        }
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ExtractAllConvertDemoArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
