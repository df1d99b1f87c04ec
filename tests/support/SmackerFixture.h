// Small Smacker films built in code, for the tests of the video reader and
// its exports. Each frame is one colour: the four Huffman trees hold a
// single code (the block-type tree one leaf, the others absent), so every
// 4 × 4 block decodes from no bits at all as palette index 0, and each
// frame's palette chunk gives entry 0 a colour of its own. The sound is raw
// PCM, a chunk a frame.
#pragma once

#include "images/Palette.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvane::test {

struct SmackerSpec {
    std::string magic = "SMK2";
    int width = 32;              // a multiple of 4
    int height = 24;
    int frames = 4;
    int msPerFrame = 100;        // 10 frames a second
    // Sound: none when sampleRate is 0.
    int sampleRate = 0;
    int channels = 1;
    int bits = 8;
    int samplesPerFrame = 0;
};

namespace smk_fixture {

constexpr std::size_t kHeaderSize = 104;
constexpr std::uint8_t kPaletteFlag = 0x01;
constexpr std::uint8_t kFirstTrackFlag = 0x02;
constexpr std::uint32_t kKeyFrame = 0x01;
constexpr std::uint32_t kTrackPresent = 0x40;
constexpr std::uint32_t kTrack16Bit = 0x20;
constexpr std::uint32_t kTrackStereo = 0x10;

inline void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A palette component of 6 bits as Smacker widens it to 8.
inline std::uint8_t widen(int c)
{
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

// The three 6-bit components of frame k's colour.
inline std::array<int, 3> components(int k)
{
    return {(k * 7 + 5) % 64, (k * 13 + 40) % 64, (63 - 3 * k % 64 + 64) % 64};
}

// The bits of the trees, least significant bit of each byte first: map,
// colour and full trees absent; the type tree present with both byte trees
// absent, three escape codes (all ones) and one leaf.
inline std::vector<std::uint8_t> trees()
{
    std::vector<int> bits = {0, 0, 0, 1, 0, 0};
    bits.insert(bits.end(), 48, 1);
    bits.insert(bits.end(), {0, 0});
    std::vector<std::uint8_t> out(8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            out[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    return out;
}

} // namespace smk_fixture

// The colour of every pixel of frame k (display scale).
inline Rgb smackerColor(int k)
{
    const auto c = smk_fixture::components(k);
    return {smk_fixture::widen(c[0]), smk_fixture::widen(c[1]), smk_fixture::widen(c[2])};
}

// Frame k's sound chunk as stored: a pattern of its own.
inline std::vector<std::uint8_t> smackerSamples(const SmackerSpec& spec, int k)
{
    const std::size_t size = static_cast<std::size_t>(spec.samplesPerFrame) * spec.channels * (spec.bits / 8);
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(k * 37 + i * 3);
    return out;
}

// The whole sound track as stored.
inline std::vector<std::uint8_t> smackerTrack(const SmackerSpec& spec)
{
    std::vector<std::uint8_t> out;
    for (int k = 0; k < spec.frames; ++k) {
        const auto chunk = smackerSamples(spec, k);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

inline std::vector<std::uint8_t> makeSmacker(const SmackerSpec& spec)
{
    using namespace smk_fixture;
    const bool sound = spec.sampleRate > 0;
    std::vector<std::vector<std::uint8_t>> bodies;
    for (int k = 0; k < spec.frames; ++k) {
        std::vector<std::uint8_t> body;
        // Palette chunk: its length / 4, entry 0 new, then skip 128 + 127.
        const auto c = components(k);
        std::vector<std::uint8_t> palette = {0, static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
            static_cast<std::uint8_t>(c[2]), 0x80 | 127, 0x80 | 126};
        while (palette.size() % 4 != 0)
            palette.push_back(0);
        palette[0] = static_cast<std::uint8_t>(palette.size() / 4);
        body.insert(body.end(), palette.begin(), palette.end());
        if (sound) {
            const auto samples = smackerSamples(spec, k);
            putU32(body, static_cast<std::uint32_t>(samples.size() + 4));
            body.insert(body.end(), samples.begin(), samples.end());
        }
        // The video part: the decoder reads no bits, but wants some.
        body.insert(body.end(), 4, 0);
        while (body.size() % 4 != 0)
            body.push_back(0);
        bodies.push_back(std::move(body));
    }
    const std::vector<std::uint8_t> treeBits = trees();
    constexpr std::uint32_t kTypeTreeSize = 16;
    std::vector<std::uint8_t> out(spec.magic.begin(), spec.magic.end());
    putU32(out, static_cast<std::uint32_t>(spec.width));
    putU32(out, static_cast<std::uint32_t>(spec.height));
    putU32(out, static_cast<std::uint32_t>(spec.frames));
    putU32(out, static_cast<std::uint32_t>(spec.msPerFrame));
    putU32(out, 0);
    for (int i = 0; i < 7; ++i)
        putU32(out, i == 0 && sound ? static_cast<std::uint32_t>(spec.samplesPerFrame * spec.channels * spec.bits / 8) : 0);
    putU32(out, static_cast<std::uint32_t>(treeBits.size()));
    for (const std::uint32_t size : {0u, 0u, 0u, kTypeTreeSize})
        putU32(out, size);
    for (int i = 0; i < 7; ++i) {
        std::uint32_t rate = 0;
        if (i == 0 && sound)
            rate = static_cast<std::uint32_t>(spec.sampleRate)
                | ((kTrackPresent | (spec.bits == 16 ? kTrack16Bit : 0) | (spec.channels == 2 ? kTrackStereo : 0)) << 24);
        putU32(out, rate);
    }
    putU32(out, 0);
    for (std::size_t k = 0; k < bodies.size(); ++k)
        putU32(out, static_cast<std::uint32_t>(bodies[k].size()) | (k == 0 ? kKeyFrame : 0));
    for (int k = 0; k < spec.frames; ++k)
        out.push_back(static_cast<std::uint8_t>(kPaletteFlag | (sound ? kFirstTrackFlag : 0)));
    out.insert(out.end(), treeBits.begin(), treeBits.end());
    for (const auto& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace quarvane::test
