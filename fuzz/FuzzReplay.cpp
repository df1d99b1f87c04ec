// The corpus replay: runs every file of fuzz/corpus/<name>/ through the fuzz
// target of that name, built without libFuzzer, and prints how many files
// each target replayed. Fails when a target has no corpus files, when a
// corpus folder has no target, or when a target throws anything but its
// parser's Error. With --verbose it names each file before running it, so
// that a crash can be traced to its input.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "base/File.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <string>

using namespace quarvane;
namespace fs = std::filesystem;

namespace {

// The inputs are small cases the fuzzer kept, never near this size.
constexpr std::uint64_t kMaxCorpusFileSize = 64u << 20;

std::vector<fs::path> corpusFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec))
        if (item.is_regular_file())
            files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    const bool verbose = argc > 1 && std::strcmp(argv[1], "--verbose") == 0;
    const fs::path corpus = QUARVANE_FUZZ_CORPUS;
    auto targets = fuzz::registeredTargets();
    std::sort(targets.begin(), targets.end(),
        [](const fuzz::Target& a, const fuzz::Target& b) { return std::strcmp(a.name, b.name) < 0; });

    int failures = 0;
    std::set<std::string> names;
    for (const fuzz::Target& target : targets) {
        names.insert(target.name);
        const auto files = corpusFiles(corpus / target.name);
        for (const fs::path& file : files) {
            if (verbose)
                std::printf("  %s\n", file.c_str());
            std::fflush(stdout);
            try {
                const auto bytes = readWholeFile(file.string(), kMaxCorpusFileSize);
                target.run(bytes);
            } catch (const std::exception& e) {
                std::printf("FAILED %s: %s\n", file.c_str(), e.what());
                ++failures;
            }
        }
        std::printf("%-14s %3zu files\n", target.name, files.size());
        if (files.empty()) {
            std::printf("FAILED %s: no corpus files in %s\n", target.name, (corpus / target.name).c_str());
            ++failures;
        }
    }
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(corpus, ec)) {
        if (item.is_directory() && !names.count(item.path().filename().string())) {
            std::printf("FAILED %s: a corpus folder without a fuzz target\n", item.path().c_str());
            ++failures;
        }
    }
    fuzz::removeScratchFiles();
    std::printf("%zu targets, %d failures\n", targets.size(), failures);
    return failures == 0 ? 0 : 1;
}
