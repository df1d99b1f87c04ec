// Speed of the entry compression codec on content like an archive's:
// sprite and tile pixels, text, silence in sounds, and noise.
#include "archive/Codec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 8 << 20 is 8,388,608 bytes, or 8 MiB per corpus.
constexpr std::size_t kCorpusSize = 8 << 20;
constexpr std::size_t kRowWidth = 128;

// Rows of an image: blocks of a few palette colours, shading that runs
// along the row, a little noise, and rows that repeat the one above.
void appendPixels(Bytes& b, std::size_t size, std::mt19937& rng)
{
    // The row copy indexes from start, so it only reads bytes that this call appended.
    const std::size_t start = b.size();
    const auto base = static_cast<std::uint8_t>(rng());
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t x = i % kRowWidth, y = i / kRowWidth;
        // Once past the first row, rng() is drawn at every pixel because x == 0 is tested last.
        // About one row start in four then copies the row above.
        if (y > 0 && rng() % 4 == 0 && x == 0) {
            // Copy the previous row whole.
            for (std::size_t k = 0; k < kRowWidth && i < size; ++k, ++i)
                b.push_back(b[start + i - kRowWidth]);
            // The copy loop leaves i one past the last copied byte. Stepping back cancels the
            // outer ++i, and the loop also stops early when size ends mid-row.
            --i;
            continue;
        }
        // One of five shades, eight apart, chosen by blocks 6 pixels wide and 5 rows tall, plus a
        // ripple of x % 3. For example, x = 12 and y = 0 gives base + 16.
        std::uint8_t v = static_cast<std::uint8_t>(base + ((x / 6 + y / 5) % 5) * 8 + x % 3);
        // About one pixel in ten is nudged by 0 to 3.
        if (rng() % 10 == 0)
            v = static_cast<std::uint8_t>(v + rng() % 4);
        b.push_back(v);
    }
}

void appendText(Bytes& b, std::size_t size, std::mt19937& rng)
{
    static const char* const words[] = {"the ", "peasants ", "gold ", "lumber ", "of ", "Azeroth ", "and ",
                                        "orcs ", "attack ", "town hall ", "footman ", "\r\n", "in ", "a "};
    // The inner loop may stop mid-word, so exactly size bytes are appended.
    const std::size_t end = b.size() + size;
    while (b.size() < end)
        for (const char* w = words[rng() % std::size(words)]; *w && b.size() < end; ++w)
            b.push_back(static_cast<std::uint8_t>(*w));
}

Bytes makeCorpus(std::size_t size, bool pixelsOnly)
{
    // The fixed seed makes the corpus identical on every run, so ratios and speeds stay
    // comparable.
    std::mt19937 rng(2024);
    Bytes b;
    b.reserve(size);
    while (b.size() < size) {
        // Each part is 4096 to 64095 bytes, clipped to what remains of size.
        const std::size_t part = std::min<std::size_t>(size - b.size(), 4096 + rng() % 60000);
        // When pixelsOnly is false, pixels take three chances in six, and text, silence and noise
        // take one each.
        switch (pixelsOnly ? 0 : rng() % 6) {
        case 0:
        case 1:
        case 2:
            appendPixels(b, part, rng);
            break;
        case 3:
            appendText(b, part, rng);
            break;
        case 4:
            b.insert(b.end(), part, 0x80);   // silence in 8-bit sound
            break;
        default:
            for (std::size_t i = 0; i < part; ++i)
                b.push_back(static_cast<std::uint8_t>(rng()));
            break;
        }
    }
    return b;
}

const Bytes& mixedCorpus()
{
    // Built once on first use and shared by every benchmark that asks for it, which keeps
    // construction out of the timings.
    static const Bytes corpus = makeCorpus(kCorpusSize, false);
    return corpus;
}

const Bytes& pixelCorpus()
{
    static const Bytes corpus = makeCorpus(kCorpusSize, true);
    return corpus;
}

void BM_DecodeMixedToMemory(benchmark::State& state)
{
    const Bytes& input = mixedCorpus();
    // Encoding happens once before timing. out is sized to the input, so decodeInto writes into an
    // existing buffer on every iteration.
    const Bytes stream = quarvane::codec::encode(input);
    Bytes out(input.size());
    for (auto _ : state) {
        quarvane::codec::decodeInto(stream, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The round trip is checked after timing; a mismatch marks the run as failed instead of
    // reporting a speed.
    if (out != input)
        state.SkipWithError("decoded bytes differ from the corpus");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
    // A ratio below 1 means the stream is smaller than the input.
    state.counters["ratio"] = double(stream.size()) / double(input.size());
}
BENCHMARK(BM_DecodeMixedToMemory)->Unit(benchmark::kMillisecond);

// Encodes input for every iteration and reports bytes and the ratio.
void encodeEach(benchmark::State& state, const Bytes& input)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(quarvane::codec::encode(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    // One extra encode outside the timed loop supplies the ratio.
    state.counters["ratio"] = double(quarvane::codec::encode(input).size()) / double(input.size());
}

void BM_EncodeMixed(benchmark::State& state)
{
    encodeEach(state, mixedCorpus());
}
BENCHMARK(BM_EncodeMixed)->Unit(benchmark::kMillisecond);

void BM_EncodePixels(benchmark::State& state)
{
    encodeEach(state, pixelCorpus());
}
BENCHMARK(BM_EncodePixels)->Unit(benchmark::kMillisecond);

// Real maps and pictures made by other people, end to end.
Bytes sharedFiles()
{
    Bytes all;
    std::error_code ec;
    for (const char* folder : {"pud", "bmp"}) {
        // The error_code overload means a missing folder yields no files instead of throwing,
        // leaving all empty.
        for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(QUARVANE_SHARED_DATA) / folder, ec)) {
            std::ifstream in(file.path(), std::ios::binary);
            all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return all;
}

void BM_EncodeSharedFiles(benchmark::State& state)
{
    static const Bytes input = sharedFiles();
    // Static, so the files are read once. An empty result means nothing was found to encode.
    if (input.empty()) {
        state.SkipWithError("the folder of third-party sample files is absent");
        return;
    }
    encodeEach(state, input);
}
BENCHMARK(BM_EncodeSharedFiles)->Unit(benchmark::kMillisecond);

} // namespace
