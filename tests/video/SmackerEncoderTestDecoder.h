// A small Smacker (SMK2) reader for the encoder's tests, written from the
// format's description: it checks what the encoder writes without FFmpeg,
// and gives the facts FFmpeg hides (which frames carry a palette, how many
// blocks a frame codes). Also the generated clips the tests encode.
#pragma once

#include "smacker/SmackerEncoder.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvane::test {

using smacker::RgbFrame;

inline std::uint32_t testU32(std::span<const std::uint8_t> b, std::size_t at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("file ends inside a field at " + std::to_string(at));
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

class TestBitReader {
public:
    explicit TestBitReader(std::span<const std::uint8_t> bytes) : mBytes(bytes) {}
    int bit()
    {
        if (mPos >= mBytes.size() * 8)
            throw std::runtime_error("read past the end of the bits");
        const int b = (mBytes[mPos / 8] >> (mPos % 8)) & 1;
        ++mPos;
        return b;
    }
    std::uint32_t bits(int count)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v |= static_cast<std::uint32_t>(bit()) << i;
        return v;
    }
    std::size_t position() const { return mPos; }

private:
    std::span<const std::uint8_t> mBytes;
    std::size_t mPos = 0;
};

// A tree as nodes: leaves hold a value, nodes their two children.
struct TestTree {
    struct Node {
        bool leaf = false;
        std::uint32_t value = 0;
        std::array<int, 2> child{};
        int depth = 0;
    };
    std::vector<Node> nodes;
    int maxDepth = 0;

    template <typename ReadLeaf>
    int read(TestBitReader& in, ReadLeaf readLeaf, int depth = 0)
    {
        const int index = static_cast<int>(nodes.size());
        nodes.emplace_back();
        nodes[static_cast<std::size_t>(index)].depth = depth;
        maxDepth = std::max(maxDepth, depth);
        if (in.bit() == 0) {
            nodes[static_cast<std::size_t>(index)].leaf = true;
            nodes[static_cast<std::size_t>(index)].value = readLeaf(in);
            return index;
        }
        const int left = read(in, readLeaf, depth + 1);
        const int right = read(in, readLeaf, depth + 1);
        nodes[static_cast<std::size_t>(index)].child = {left, right};
        return index;
    }
    std::uint32_t decode(TestBitReader& in) const
    {
        std::size_t at = 0;
        while (!nodes[at].leaf)
            at = static_cast<std::size_t>(nodes[at].child[static_cast<std::size_t>(in.bit())]);
        return nodes[at].value;
    }
};

inline TestTree readByteTree(TestBitReader& in)
{
    TestTree tree;
    tree.read(in, [](TestBitReader& r) { return r.bits(8); });
    if (in.bit() != 0)
        throw std::runtime_error("byte tree not closed by a 0 bit");
    return tree;
}

// A 16-bit tree and the decoder's three recent values.
struct TestValueTree {
    bool present = false;
    TestTree tree;
    std::array<std::uint32_t, 3> escapes{};
    std::array<std::uint16_t, 3> recent{};

    void read(TestBitReader& in)
    {
        present = in.bit() == 1;
        if (!present)
            return;
        std::array<TestTree, 2> bytes;
        for (TestTree& byteTree : bytes) {
            if (in.bit() != 1)
                throw std::runtime_error("byte tree absent");
            byteTree = readByteTree(in);
        }
        for (std::uint32_t& e : escapes)
            e = in.bits(16);
        tree.read(in, [&](TestBitReader& r) {
            const std::uint32_t low = bytes[0].decode(r);
            const std::uint32_t high = bytes[1].decode(r);
            return low | (high << 8);
        });
        if (in.bit() != 0)
            throw std::runtime_error("value tree not closed by a 0 bit");
    }
    std::uint16_t decode(TestBitReader& in)
    {
        if (!present)
            throw std::runtime_error("a value from an absent tree");
        const std::uint32_t leaf = tree.decode(in);
        std::uint16_t v = static_cast<std::uint16_t>(leaf);
        for (std::size_t k = 0; k < 3; ++k)
            if (leaf == escapes[k]) {
                v = recent[k];
                break;
            }
        if (v != recent[0]) {
            recent[2] = recent[1];
            recent[1] = recent[0];
            recent[0] = v;
        }
        return v;
    }
};

using TestPalette = std::array<std::array<std::uint8_t, 3>, 256>;

// Applies the palette chunk at the start of chunk to palette; returns the
// chunk's size.
inline std::size_t applyPaletteChunk(TestPalette& palette, std::span<const std::uint8_t> chunk)
{
    const auto at = [&](std::size_t i) {
        if (i >= chunk.size())
            throw std::runtime_error("palette chunk past the frame's end");
        return chunk[i];
    };
    const std::size_t size = at(0) * 4u;
    const TestPalette old = palette;
    std::size_t p = 1;
    std::size_t index = 0;
    while (index < 256) {
        const std::uint8_t op = at(p++);
        if (op & 0x80) {
            index += (op & 0x7F) + 1u;
        } else if (op & 0x40) {
            std::size_t from = at(p++);
            for (std::size_t n = (op & 0x3F) + 1u; n > 0; --n) {
                if (from >= 256 || index >= 256)
                    throw std::runtime_error("palette copy out of range");
                palette[index++] = old[from++];
            }
        } else {
            palette[index++] = {op, static_cast<std::uint8_t>(at(p) & 0x3F),
                static_cast<std::uint8_t>(at(p + 1) & 0x3F)};
            p += 2;
        }
    }
    if (p > size || index != 256 || size > chunk.size())
        throw std::runtime_error("palette chunk overruns its size");
    return size;
}

// A packed sound chunk unpacked: differences from the sample before, coded
// by a byte tree for each channel (two for 16-bit ones: low, high byte).
inline std::vector<std::uint8_t> unpackTestSound(std::span<const std::uint8_t> chunk)
{
    const std::uint32_t size = testU32(chunk, 0);
    TestBitReader in(chunk.subspan(4));
    if (in.bit() != 1)
        throw std::runtime_error("packed sound without data");
    const bool stereo = in.bit() == 1;
    const bool wide = in.bit() == 1;
    std::vector<TestTree> trees;
    for (int t = 0; t < (1 << ((wide ? 1 : 0) + (stereo ? 1 : 0))); ++t) {
        in.bit();
        trees.push_back(readByteTree(in));
    }
    const std::size_t channels = stereo ? 2 : 1;
    const std::size_t count = wide ? size / 2 : size;
    std::array<unsigned, 2> previous{};
    for (std::size_t ch = channels; ch-- > 0;)
        previous[ch] = wide ? (in.bits(8) << 8) | in.bits(8) : in.bits(8);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t ch = i % channels;
        if (i >= channels) {
            const std::size_t t = wide ? 2 * ch : ch;
            unsigned delta = trees[t].decode(in);
            if (wide)
                delta |= trees[t + 1].decode(in) << 8;
            previous[ch] = (previous[ch] + delta) & (wide ? 0xFFFFu : 0xFFu);
        }
        out.push_back(static_cast<std::uint8_t>(previous[ch]));
        if (wide)
            out.push_back(static_cast<std::uint8_t>(previous[ch] >> 8));
    }
    return out;
}

struct DecodedFilm {
    int width = 0;
    int height = 0;
    std::int32_t rate = 0;
    std::uint32_t soundRate = 0;   // the first track's rate word, flags included
    std::vector<RgbFrame> frames;
    std::vector<bool> paletteChunk;
    std::vector<bool> keyFrame;
    std::vector<int> codedBlocks;  // blocks other than skip
    std::vector<std::vector<std::uint8_t>> sound;   // the first track's chunk of each frame
};


inline DecodedFilm decodeTestFilm(std::span<const std::uint8_t> file)
{
    static constexpr int kRuns[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
        23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
        51, 52, 53, 54, 55, 56, 57, 58, 59, 128, 256, 512, 1024, 2048};
    if (file.size() < 104 || file[0] != 'S' || file[1] != 'M' || file[2] != 'K' || file[3] != '2')
        throw std::runtime_error("no SMK2 header");
    DecodedFilm film;
    film.width = static_cast<int>(testU32(file, 4));
    film.height = static_cast<int>(testU32(file, 8));
    const std::uint32_t frames = testU32(file, 12);
    film.rate = static_cast<std::int32_t>(testU32(file, 16));
    const std::uint32_t treeSize = testU32(file, 52);
    film.soundRate = testU32(file, 72);
    std::size_t at = 104;
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t f = 0; f < frames; ++f, at += 4)
        sizes.push_back(testU32(file, at));
    const std::vector<std::uint8_t> types(file.begin() + static_cast<std::ptrdiff_t>(at),
        file.begin() + static_cast<std::ptrdiff_t>(at + frames));
    at += frames;
    if (at + treeSize > file.size())
        throw std::runtime_error("trees past the end");
    TestBitReader treeBits(file.subspan(at, treeSize));
    std::array<TestValueTree, 4> trees;   // mono map, mono colours, full, type
    for (TestValueTree& tree : trees)
        tree.read(treeBits);
    at += treeSize;

    TestPalette palette{};
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(film.width * film.height), 0);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::size_t size = sizes[f] & ~3u;
        if (at + size > file.size())
            throw std::runtime_error("frame past the end");
        const std::span<const std::uint8_t> frame = file.subspan(at, size);
        at += size;
        std::size_t pos = 0;
        film.paletteChunk.push_back((types[f] & 1) != 0);
        film.keyFrame.push_back((sizes[f] & 1) != 0);
        if (types[f] & 1)
            pos = applyPaletteChunk(palette, frame);
        film.sound.emplace_back();
        for (int track = 0; track < 7; ++track)
            if (types[f] & (2 << track)) {
                const std::uint32_t length = testU32(frame, pos);
                if (length < 4 || pos + length > frame.size())
                    throw std::runtime_error("bad sound chunk size");
                if (track == 0 && (film.soundRate >> 31) != 0)
                    film.sound.back() = unpackTestSound(frame.subspan(pos + 4, length - 4));
                else if (track == 0)
                    film.sound.back().assign(frame.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                        frame.begin() + static_cast<std::ptrdiff_t>(pos + length));
                pos += length;
            }
        if (pos >= frame.size())
            throw std::runtime_error("frame without video bytes");
        TestBitReader in(frame.subspan(pos));
        for (TestValueTree& tree : trees)
            tree.recent = {};
        const int columns = film.width / 4;
        const int blocks = columns * (film.height / 4);
        int coded = 0;
        for (int block = 0; block < blocks;) {
            const std::uint16_t type = trees[3].decode(in);
            const int run = std::min(kRuns[(type >> 2) & 0x3F], blocks - block);
            for (int r = 0; r < run; ++r, ++block) {
                std::array<std::uint8_t, 16> px{};
                const int kind = type & 3;
                if (kind == 2)
                    continue;
                ++coded;
                if (kind == 0) {
                    const std::uint16_t colours = trees[1].decode(in);
                    const std::uint16_t map = trees[0].decode(in);
                    for (int i = 0; i < 16; ++i)
                        px[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((map >> i) & 1 ? colours >> 8 : colours & 0xFF);
                } else if (kind == 1) {
                    for (std::size_t row = 0; row < 4; ++row) {
                        const std::uint16_t right = trees[2].decode(in);
                        const std::uint16_t left = trees[2].decode(in);
                        px[row * 4 + 0] = static_cast<std::uint8_t>(left & 0xFF);
                        px[row * 4 + 1] = static_cast<std::uint8_t>(left >> 8);
                        px[row * 4 + 2] = static_cast<std::uint8_t>(right & 0xFF);
                        px[row * 4 + 3] = static_cast<std::uint8_t>(right >> 8);
                    }
                } else {
                    px.fill(static_cast<std::uint8_t>(type >> 8));
                }
                const int bx = block % columns * 4;
                const int by = block / columns * 4;
                for (int i = 0; i < 16; ++i)
                    picture[static_cast<std::size_t>((by + i / 4) * film.width + bx + i % 4)] = px[static_cast<std::size_t>(i)];
            }
        }
        film.codedBlocks.push_back(coded);
        RgbFrame rgb{film.width, film.height, {}};
        for (std::uint8_t index : picture)
            for (std::uint8_t c : palette[index])
                rgb.rgb.push_back(static_cast<std::uint8_t>((c << 2) | (c >> 4)));
        film.frames.push_back(std::move(rgb));
    }
    return film;
}

// PSNR in dB between two RGB pictures over the first width × height pixels
// of each (b may be wider or higher: a padded film).
inline double psnr(const RgbFrame& a, const RgbFrame& b)
{
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = a.rgb[static_cast<std::size_t>((y * a.width + x) * 3 + c)]
                    - b.rgb[static_cast<std::size_t>((y * b.width + x) * 3 + c)];
                sum += d * d;
            }
    const double mse = sum / (3.0 * a.width * a.height);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Generated clips: what each frame shows, as a function of the frame.
enum class Clip { Gradient, MovingShapes, Text, Scrolling, Noise, Still, SceneChange };

inline RgbFrame clipFrame(Clip clip, int width, int height, int f)
{
    RgbFrame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3))};
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(f) * 7919u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &frame.rgb[static_cast<std::size_t>((y * width + x) * 3)];
            int r = 0, g = 0, b = 0;
            switch (clip) {
            case Clip::Gradient:   // a sky: light to dark, shifting with time
                r = 40 + x * 60 / width;
                g = 90 + y * 120 / height;
                b = 160 + (y * 90 / height + f) % 90;
                break;
            case Clip::MovingShapes: {
                r = 30 + y * 40 / height;
                g = 60;
                b = 90 + x * 60 / width;
                const int cx = (f * 6) % width;
                const int cy = height / 2;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 150) {
                    r = 240; g = 200; b = 40;
                }
                if (x > width - 20 - f && x < width - f && y > 4 && y < 20) {
                    r = 200; g = 30; b = 30;
                }
                break;
            }
            case Clip::Text:   // white strokes on dark blue, one line typed in per frame
                r = 20; g = 30; b = 90;
                if (y % 12 < 7 && x % 6 < 4 && ((x / 6 + y / 12 * 7) % 5 != 0) && y / 12 <= f)
                    r = g = b = 235;
                break;
            case Clip::Scrolling:
                r = (((x + f * 3) / 8 + y / 8) % 2) ? 220 : 40;
                g = r;
                b = ((x + f * 3) * 2) % 256;
                break;
            case Clip::Noise:
                seed = seed * 1103515245u + 12345u;
                r = static_cast<int>(seed >> 24);
                seed = seed * 1103515245u + 12345u;
                g = static_cast<int>(seed >> 24);
                seed = seed * 1103515245u + 12345u;
                b = static_cast<int>(seed >> 24);
                break;
            case Clip::Still:
                r = x * 255 / width;
                g = 128;
                b = y * 255 / height;
                break;
            case Clip::SceneChange:
                // The left half stays; the right half turns from greens to
                // reds for the last two frames of twelve.
                if (x < width / 2) {
                    r = 20 + y * 100 / height; g = 20; b = 200 - x * 100 / width;
                } else if (f < 10) {
                    r = 10 + x * 60 / width; g = 60 + y * 190 / height; b = 30 + x * 90 / width;
                } else {
                    r = (x - width / 2) * 255 / (width / 2); g = y * 255 / height; b = 255 - r;
                }
                break;
            }
            // Each channel is cast straight to a byte, so any value outside 0..255 keeps only its
            // low 8 bits; every formula above stays in range for the sizes used.
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
        }
    return frame;
}

inline std::vector<RgbFrame> clipFrames(Clip clip, int width, int height, int count)
{
    std::vector<RgbFrame> frames;
    for (int f = 0; f < count; ++f)
        frames.push_back(clipFrame(clip, width, height, f));
    return frames;
}

} // namespace quarvane::test
