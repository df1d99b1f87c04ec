// Decoding real content: the demo archive's compressed entries, and the
// maps and pictures of the shared data folder compressed by our own
// encoder, each file a stream of its own. The codec's decoder against a
// plain decoder that keeps the ring and copies one byte at a time.
#include "DemoArchive.h"
#include "archive/Codec.h"
#include "archive/WarArchive.h"
#include "base/File.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Pairs a compressed stream with its unpacked size, which is the size each output buffer is given.
struct Stream {
    Bytes stream;
    std::size_t unpackedSize = 0;
};

// Writes the demo archive to a temp file and opens it with WarArchive. It keeps what readEntry
// returns for each compressed, undamaged entry, then deletes the file.
std::vector<Stream> demoStreams()
{
    const fs::path path = fs::temp_directory_path() / "quarvane-bench-decode.war";
    quarvane::writeWholeFile(path.string(), quarvane::demo::makeDemoArchive());
    quarvane::WarArchive archive;
    archive.open(path.string());
    quarvane::File file = quarvane::File::open(path.string(), quarvane::FileMode::Read);
    std::vector<Stream> streams;
    for (const auto& entry : archive.entries())
        if (entry.isCompressed() && !entry.damaged)
            streams.push_back({quarvane::readEntry(file, entry, false), static_cast<std::size_t>(entry.unpackedSize)});
    fs::remove(path);
    return streams;
}

std::vector<Stream> sharedStreams()
{
    std::vector<Stream> streams;
    std::error_code ec;
    for (const char* folder : {"pud", "bmp"}) {
        for (const auto& file : fs::directory_iterator(fs::path(QUARVANE_SHARED_DATA) / folder, ec)) {
            std::ifstream in(file.path(), std::ios::binary);
            const Bytes content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // Empty files and files larger than kMaxUnpackedSize are left out. Each kept file is
            // encoded as a stream of its own.
            if (!content.empty() && content.size() <= quarvane::war::kMaxUnpackedSize)
                streams.push_back({quarvane::codec::encode(content), content.size()});
        }
    }
    return streams;
}

// The decoder written the plain way: a zeroed ring, one byte at a time.
void plainDecode(const Bytes& stream, Bytes& out)
{
    // The ring starts zeroed, so a match that reaches positions not yet written yields zeros.
    std::array<std::uint8_t, quarvane::codec::kRingSize> ring{};
    std::size_t in = 0;
    std::size_t n = 0;
    std::size_t w = 0;
    unsigned flags = 0;
    // Stops once out is full or the input runs out. A truncated stream leaves the rest of out as
    // it was.
    while (n < out.size() && in < stream.size()) {
        // A flag byte is loaded with 0xFF00 above it. After eight shifts those ones have moved
        // below bit 8, which triggers the next load. So each flag byte governs eight items, lowest
        // bit first, and a 1 marks a literal.
        flags >>= 1;
        if (!(flags & 0x100))
            flags = stream[in++] | 0xFF00u;
        if (flags & 1) {
            if (in == stream.size())
                break;
            // A literal goes both to out and into the ring at w, so later matches can refer to it.
            out[n++] = ring[w] = stream[in++];
            w = (w + 1) & quarvane::codec::kRingMask;
        } else {
            if (stream.size() - in < 2)
                break;
            // A match is two bytes: a 12-bit ring position (the first byte plus the low nibble of
            // the second) and the high nibble plus kMinMatch as the length. For example, 0x34 0x5A
            // gives position 0xA34 and length 5 + kMinMatch.
            const std::size_t pos = stream[in] | std::size_t(stream[in + 1] & 0x0F) << 8;
            const std::size_t length = (stream[in + 1] >> 4) + quarvane::codec::kMinMatch;
            in += 2;
            for (std::size_t k = 0; k < length && n < out.size(); ++k) {
                // Copying one byte at a time through the ring lets a match overlap the bytes it is
                // writing, repeating them as they are made.
                out[n++] = ring[w] = ring[(pos + k) & quarvane::codec::kRingMask];
                w = (w + 1) & quarvane::codec::kRingMask;
            }
        }
    }
}

// Decodes every stream on each iteration into buffers allocated beforehand, then checks each
// output against codec::decode. A check that fails marks the run, so a wrong decoder cannot report
// a speed.
template <typename Decode>
void decodeAll(benchmark::State& state, const std::vector<Stream>& streams, Decode decode)
{
    if (streams.empty()) {
        state.SkipWithError("no streams (the folder of third-party sample files is absent)");
        return;
    }
    std::vector<Bytes> outs;
    std::size_t total = 0;
    for (const auto& s : streams) {
        // Each buffer gets its stream's unpacked size, and total feeds the bytes-per-second
        // figure.
        outs.emplace_back(s.unpackedSize);
        total += s.unpackedSize;
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < streams.size(); ++i) {
            decode(streams[i].stream, outs[i]);
            benchmark::DoNotOptimize(outs[i].data());
        }
        benchmark::ClobberMemory();
    }
    // Checking happens outside the timed loop and uses codec::decode as the reference for both
    // decoders.
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (outs[i] != quarvane::codec::decode(streams[i].stream, streams[i].unpackedSize))
            state.SkipWithError("the decoders disagree");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

const std::vector<Stream>& demo()
{
    // Built once on first use and shared by the codec and plain-ring benchmarks, so both decode
    // the same streams.
    static const std::vector<Stream> streams = demoStreams();
    return streams;
}

const std::vector<Stream>& shared()
{
    static const std::vector<Stream> streams = sharedStreams();
    return streams;
}

// Gives decodeInto the same signature as plainDecode so that either can be passed to decodeAll.
void codecDecode(const Bytes& stream, Bytes& out)
{
    quarvane::codec::decodeInto(stream, out);
}

void BM_DecodeDemoEntries(benchmark::State& state)
{
    decodeAll(state, demo(), codecDecode);
}
BENCHMARK(BM_DecodeDemoEntries)->Unit(benchmark::kMicrosecond);

void BM_DecodeDemoEntriesPlainRing(benchmark::State& state)
{
    decodeAll(state, demo(), plainDecode);
}
BENCHMARK(BM_DecodeDemoEntriesPlainRing)->Unit(benchmark::kMicrosecond);

void BM_DecodeSharedFiles(benchmark::State& state)
{
    decodeAll(state, shared(), codecDecode);
}
BENCHMARK(BM_DecodeSharedFiles)->Unit(benchmark::kMicrosecond);

void BM_DecodeSharedFilesPlainRing(benchmark::State& state)
{
    decodeAll(state, shared(), plainDecode);
}
BENCHMARK(BM_DecodeSharedFilesPlainRing)->Unit(benchmark::kMicrosecond);

} // namespace
