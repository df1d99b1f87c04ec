// Analysing an archive of 1000 entries of mixed kinds, as opening one does.
#include "archive/Codec.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/File.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace quarvane {
namespace {

// Writes a .war file of count entries to the temp folder and returns its path; the same file name
// is reused on every call. Each entry is a 4-byte little-endian size header followed by its bytes.
// Entry sizes run from 200 to 3199 bytes: for example, i = 1 gives 237.
std::string makeArchive(std::size_t count)
{
    const auto path = (std::filesystem::temp_directory_path() / "quarvane-bench-1000.war").string();
    std::vector<std::vector<std::uint8_t>> entries;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::uint8_t> content(200 + (i * 37) % 3000);
        for (std::size_t k = 0; k < content.size(); ++k)
            content[k] = static_cast<std::uint8_t>((k / 9 + i) % 11);
        std::vector<std::uint8_t> stored(4);
        // Every third entry (0, 3, 6, …) is stored compressed and carries kCompressedHeaderBit
        // over its unpacked size. The other entries are stored raw.
        if (i % 3 == 0) {
            storeU32le(stored.data(), static_cast<std::uint32_t>(content.size()) | war::kCompressedHeaderBit);
            const auto stream = codec::encode(content);
            stored.insert(stored.end(), stream.begin(), stream.end());
        } else {
            storeU32le(stored.data(), static_cast<std::uint32_t>(content.size()));
            stored.insert(stored.end(), content.begin(), content.end());
        }
        entries.push_back(std::move(stored));
    }
    // The image is an 8-byte header followed by one 4-byte offset per entry. Only bytes 4 and 5
    // are set, holding the count as a little-endian 16-bit value, so the count must stay below
    // 65536.
    std::vector<std::uint8_t> image(8 + 4 * count);
    image[4] = static_cast<std::uint8_t>(count);
    image[5] = static_cast<std::uint8_t>(count >> 8);
    for (std::size_t i = 0; i < count; ++i) {
        // Each offset is the image size before that entry is appended, so it points at the entry's
        // size header. With 1000 entries, the first offset is 8 + 4000 = 4008.
        storeU32le(image.data() + 8 + 4 * i, static_cast<std::uint32_t>(image.size()));
        image.insert(image.end(), entries[i].begin(), entries[i].end());
    }
    writeWholeFile(path, image);
    return path;
}

void BM_AnalyseArchive1000(benchmark::State& state)
{
    // The file is built once, outside the timed loop. Each iteration reopens the same file, so
    // only open's analysis is measured.
    const std::string path = makeArchive(1000);
    WarArchive archive;
    for (auto _ : state) {
        archive.open(path);
        benchmark::DoNotOptimize(archive.entries().data());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_AnalyseArchive1000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quarvane
