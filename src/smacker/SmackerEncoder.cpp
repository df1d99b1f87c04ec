#include "smacker/SmackerEncoder.h"

#include "base/Error.h"
#include "smacker/SmackerCoding.h"
#include "smacker/SmackerPalette.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quarvane::smacker {

namespace {

constexpr int kBlockSide = 4;
constexpr int kBlockPixels = kBlockSide * kBlockSide;
constexpr int kMaxDimension = 0xFFFF;
constexpr int kMaxSampleRate = 0xFFFFFF;

// The header's four 16-bit trees, in the order it stores them.
enum Tree : std::size_t { kMonoMapTree, kMonoColourTree, kFullTree, kTypeTree, kTreeCount };

// Block types as the type tree's values carry them (low two bits); the run
// index follows in bits 2–7 and a fill's colour in the high byte.
enum BlockType : std::uint16_t { kMono = 0, kFull = 1, kSkip = 2, kFill = 3 };
constexpr int kRunShift = 2;
constexpr int kFillShift = 8;
constexpr std::array<int, 64> kRuns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
    50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 128, 256, 512, 1024, 2048};

// The low bits of a frame's size: bit 0 marks a key frame.
constexpr std::uint32_t kKeyFrame = 0x01;
// The frame type byte: a palette chunk, then one bit per sound track.
constexpr std::uint8_t kFramePalette = 0x01;
constexpr std::uint8_t kFrameTrack0 = 0x02;
// The sound track flags (the top byte of a track's rate).
constexpr std::uint32_t kTrackPacked = 0x80u << 24;
constexpr std::uint32_t kTrackPresent = 0x40u << 24;
constexpr std::uint32_t kTrack16Bit = 0x20u << 24;
constexpr std::uint32_t kTrackStereo = 0x10u << 24;
constexpr int kSoundTracks = 7;
// A raw 8-bit chunk carries at least 4 bytes (FFmpeg takes its first 4 as
// a count).
constexpr std::size_t kMinSoundChunk = 4;

// How much worse than coding it anew, summed over a block's 16 pixels and
// three components, a cheaper block may be and still be taken. Skipping
// gets the least room, so that motion leaves no trails.
constexpr int kSkipAllowance = kBlockPixels * 12;
constexpr int kFillAllowance = kBlockPixels * 24;
constexpr int kMonoAllowance = kBlockPixels * 24;

// A frame whose colours the palette serves this much worse than the frame it
// was made for (mean squared distance a pixel) gets a palette of its own.
constexpr int kSceneErrorFloor = 60;
// A pixel within this (or twice the palette's mean error) of its colour is
// served well; a new palette leaves at least kFreshColours entries for the
// pixels that are not.
constexpr int kWellServedFloor = 48;
constexpr std::size_t kFreshColours = 64;
constexpr std::size_t kHistogramStep = 3;
constexpr std::size_t kSceneSampleStep = 7;
constexpr int kFilmRefineSteps = 3;
constexpr int kSceneRefineSteps = 1;

using Rgb = std::array<std::uint8_t, 3>;

int distance(const std::uint8_t* a, const Rgb& b)
{
    const int dr = a[0] - b[0];
    const int dg = a[1] - b[1];
    const int db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

void putU32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// What one frame became before its bits are written.
struct CodedFrame {
    Bytes paletteChunk;   // empty when the palette stays
    std::array<std::vector<std::uint16_t>, kTreeCount> values;
};

// Calls visit(tree, value) for a frame's values in the order the decoder
// reads them.
template <typename Visit>
void walkFrame(const CodedFrame& frame, int blocks, Visit visit)
{
    std::array<std::size_t, kTreeCount> next{};
    const auto take = [&](Tree tree) {
        const std::uint16_t value = frame.values[tree][next[tree]++];
        visit(tree, value);
    };
    int block = 0;
    while (block < blocks) {
        const std::uint16_t type = frame.values[kTypeTree][next[kTypeTree]];
        take(kTypeTree);
        const int run = std::min(kRuns[(type >> kRunShift) & 0x3F], blocks - block);
        for (int i = 0; i < run; ++i) {
            if ((type & 3) == kMono) {
                take(kMonoColourTree);
                take(kMonoMapTree);
            } else if ((type & 3) == kFull) {
                for (int v = 0; v < 2 * kBlockSide; ++v)
                    take(kFullTree);
            }
        }
        block += run;
    }
}

class FilmEncoder {
public:
    FilmEncoder(int width, int height, const EncodeOptions& options)
        : mSourceWidth(width), mSourceHeight(height), mOptions(options)
    {
        mWidth = (width + kBlockSide - 1) / kBlockSide * kBlockSide;
        mHeight = (height + kBlockSide - 1) / kBlockSide * kBlockSide;
        mDecoded.assign(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0);
        mPadded.resize(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 3);
        for (auto& counts : mCounts)
            counts.assign(kTreeSymbols, 0);
    }

    ColourHistogram& histogram() { return mHistogram; }

    // Chooses the film's palette from the histogram gathered across it.
    void chooseFilmPalette()
    {
        mFilmColours = mHistogram.chooseColours(kFilmRefineSteps);
        mHistogram.clear();
    }

    void addFrame(const RgbFrame& source)
    {
        const std::uint8_t* rgb = pad(source);
        CodedFrame frame;
        const bool first = mFrames.empty();
        if (mOptions.palettePerFrame || first || needsNewPalette(rgb)) {
            Palette6 next;
            if (first && !mOptions.palettePerFrame) {
                next = arrangePalette(mMatcher.palette(), mFilmColours);
            } else if (mOptions.palettePerFrame) {
                mHistogram.add(std::span(rgb, mPadded.size()), 1);
                next = arrangePalette(mMatcher.palette(), mHistogram.chooseColours(0));
                mHistogram.clear();
            } else {
                next = scenePalette(rgb);
            }
            frame.paletteChunk = encodePaletteChunk(mMatcher.palette(), next);
            mMatcher.setPalette(next);
            mPaletteError = meanError(rgb);
        }
        codeBlocks(rgb, frame, first);
        walkFrame(frame, blocks(), [&](Tree tree, std::uint16_t value) {
            ++mCounts[tree][mRecent[tree].symbolFor(value)];
        });
        mRecent = {};
        mFrames.push_back(std::move(frame));
    }

    int frameCount() const { return static_cast<int>(mFrames.size()); }

    Bytes finish(const PcmAudio* audio);

private:
    int blocks() const { return (mWidth / kBlockSide) * (mHeight / kBlockSide); }

    // The frame at the film's size, its last column and row repeated out to
    // whole blocks.
    const std::uint8_t* pad(const RgbFrame& source)
    {
        if (source.width == mWidth && source.height == mHeight)
            return source.rgb.data();
        for (int y = 0; y < mHeight; ++y) {
            const int sy = std::min(y, mSourceHeight - 1);
            for (int x = 0; x < mWidth; ++x) {
                const int sx = std::min(x, mSourceWidth - 1);
                const std::size_t from = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(mSourceWidth)
                    + static_cast<std::size_t>(sx)) * 3;
                const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth)
                    + static_cast<std::size_t>(x)) * 3;
                std::copy_n(source.rgb.begin() + static_cast<std::ptrdiff_t>(from), 3, mPadded.begin() + static_cast<std::ptrdiff_t>(to));
            }
        }
        return mPadded.data();
    }

    // The mean squared distance from a sample of the frame's pixels to
    // their nearest palette colours.
    int meanError(const std::uint8_t* rgb)
    {
        const std::size_t pixels = static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
        std::uint64_t sum = 0;
        std::size_t count = 0;
        for (std::size_t p = 0; p < pixels; p += kSceneSampleStep, ++count) {
            const std::uint8_t* px = rgb + 3 * p;
            sum += static_cast<std::uint64_t>(distance(px, mMatcher.shown(mMatcher.nearest(px[0], px[1], px[2]))));
        }
        return count == 0 ? 0 : static_cast<int>(sum / count);
    }

    bool needsNewPalette(const std::uint8_t* rgb)
    {
        const int error = meanError(rgb);
        return error > std::max(2 * mPaletteError, mPaletteError + kSceneErrorFloor);
    }

    // A palette for a frame the current one serves badly: the entries that
    // still serve its pixels well stay where they are (so that what
    // stays in the picture stays skipped), the others go to colours for
    // the pixels they do not.
    Palette6 scenePalette(const std::uint8_t* rgb)
    {
        const std::size_t pixels = static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
        const int wellServed = std::max(2 * mPaletteError, kWellServedFloor);
        std::array<std::uint64_t, 256> serving{};
        for (std::size_t p = 0; p < pixels; ++p) {
            const std::uint8_t* px = rgb + 3 * p;
            const std::uint8_t index = mMatcher.nearest(px[0], px[1], px[2]);
            if (distance(px, mMatcher.shown(index)) <= wellServed)
                ++serving[index];
            else
                mHistogram.add(std::span(px, 3), 1);
        }
        std::array<std::size_t, 256> order{};
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return serving[a] > serving[b]; });
        std::array<bool, 256> pinned{};
        std::size_t pinnedCount = 0;
        for (std::size_t i : order)
            if (serving[i] > 0 && pinnedCount < order.size() - kFreshColours) {
                pinned[i] = true;
                ++pinnedCount;
            }
        const std::vector<Rgb> colours = mHistogram.chooseColours(kSceneRefineSteps, order.size() - pinnedCount);
        mHistogram.clear();
        return arrangePalette(mMatcher.palette(), colours, pinned);
    }

    void codeBlocks(const std::uint8_t* rgb, CodedFrame& frame, bool first);

    int mSourceWidth;
    int mSourceHeight;
    int mWidth = 0;
    int mHeight = 0;
    const EncodeOptions& mOptions;
    ColourHistogram mHistogram;
    std::vector<Rgb> mFilmColours;
    PaletteMatcher mMatcher;
    int mPaletteError = 0;
    std::vector<std::uint8_t> mDecoded;   // the picture as the decoder has it
    std::vector<std::uint8_t> mPadded;
    std::vector<CodedFrame> mFrames;
    std::array<std::vector<std::uint64_t>, kTreeCount> mCounts;
    std::array<RecentValues, kTreeCount> mRecent{};
};

void FilmEncoder::codeBlocks(const std::uint8_t* rgb, CodedFrame& frame, bool first)
{
    const int columns = mWidth / kBlockSide;
    const int rows = mHeight / kBlockSide;
    const std::size_t stride = static_cast<std::size_t>(mWidth);
    std::vector<std::uint16_t> types;
    types.reserve(static_cast<std::size_t>(columns * rows));
    std::array<const std::uint8_t*, kBlockPixels> source{};
    std::array<std::uint8_t, kBlockPixels> mapped{};
    std::array<std::uint8_t*, kBlockPixels> decoded{};

    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < columns; ++bx) {
            for (int i = 0; i < kBlockPixels; ++i) {
                const std::size_t p = (static_cast<std::size_t>(by * kBlockSide + i / kBlockSide)) * stride
                    + static_cast<std::size_t>(bx * kBlockSide + i % kBlockSide);
                source[i] = rgb + 3 * p;
                decoded[i] = &mDecoded[p];
                mapped[i] = mMatcher.nearest(source[i][0], source[i][1], source[i][2]);
            }
            int mappedError = 0;
            for (int i = 0; i < kBlockPixels; ++i)
                mappedError += distance(source[i], mMatcher.shown(mapped[i]));

            // Mapping each pixel to its nearest colour errs least; a block
            // the decoder shows nearly as well already is skipped.
            int skipError = 0;
            if (!first) {
                for (int i = 0; i < kBlockPixels; ++i)
                    skipError += distance(source[i], mMatcher.shown(*decoded[i]));
                if (skipError <= mappedError + kSkipAllowance) {
                    types.push_back(kSkip);
                    continue;
                }
            }

            // The two colours the mapped block uses, if it uses no more.
            const std::uint8_t a = mapped[0];
            std::uint8_t b = a;
            bool twoOrFewer = true;
            for (int i = 1; i < kBlockPixels; ++i) {
                if (mapped[i] == a)
                    continue;
                if (b == a)
                    b = mapped[i];
                else if (mapped[i] != b) {
                    twoOrFewer = false;
                    break;
                }
            }
            std::array<std::uint8_t, kBlockPixels> chosen = mapped;
            int chosenError = mappedError;
            std::uint16_t type = kFull;
            if (twoOrFewer && a == b) {
                type = static_cast<std::uint16_t>(kFill | (a << kFillShift));
            } else if (twoOrFewer) {
                type = kMono;
            } else {
                // One colour for all: the mean's nearest.
                std::array<int, 3> sum{};
                for (int i = 0; i < kBlockPixels; ++i)
                    for (int c = 0; c < 3; ++c)
                        sum[static_cast<std::size_t>(c)] += source[i][c];
                const std::uint8_t fill = mMatcher.nearest(static_cast<std::uint8_t>(sum[0] / kBlockPixels),
                    static_cast<std::uint8_t>(sum[1] / kBlockPixels), static_cast<std::uint8_t>(sum[2] / kBlockPixels));
                int fillError = 0;
                for (int i = 0; i < kBlockPixels; ++i)
                    fillError += distance(source[i], mMatcher.shown(fill));
                if (fillError <= mappedError + kFillAllowance) {
                    type = static_cast<std::uint16_t>(kFill | (fill << kFillShift));
                    chosen.fill(fill);
                    chosenError = fillError;
                } else {
                    // Two colours: the pixels split at their mean brightness.
                    std::array<int, kBlockPixels> light{};
                    int meanLight = 0;
                    for (int i = 0; i < kBlockPixels; ++i) {
                        light[i] = 2 * source[i][0] + 4 * source[i][1] + source[i][2];
                        meanLight += light[i];
                    }
                    meanLight /= kBlockPixels;
                    std::array<std::array<int, 4>, 2> sums{};
                    for (int i = 0; i < kBlockPixels; ++i) {
                        auto& s = sums[light[i] > meanLight ? 1 : 0];
                        for (int c = 0; c < 3; ++c)
                            s[static_cast<std::size_t>(c)] += source[i][c];
                        ++s[3];
                    }
                    if (sums[0][3] > 0 && sums[1][3] > 0) {
                        std::array<std::uint8_t, 2> pair{};
                        for (std::size_t k = 0; k < 2; ++k)
                            pair[k] = mMatcher.nearest(static_cast<std::uint8_t>(sums[k][0] / sums[k][3]),
                                static_cast<std::uint8_t>(sums[k][1] / sums[k][3]),
                                static_cast<std::uint8_t>(sums[k][2] / sums[k][3]));
                        std::array<std::uint8_t, kBlockPixels> two{};
                        int monoError = 0;
                        for (int i = 0; i < kBlockPixels; ++i) {
                            const int d0 = distance(source[i], mMatcher.shown(pair[0]));
                            const int d1 = distance(source[i], mMatcher.shown(pair[1]));
                            two[i] = d1 < d0 ? pair[1] : pair[0];
                            monoError += std::min(d0, d1);
                        }
                        if (monoError <= mappedError + kMonoAllowance) {
                            chosen = two;
                            chosenError = monoError;
                            type = kMono;
                        }
                    }
                }
            }

            // A block coded more coarsely than it could be is not coded
            // again while what the decoder shows is as good as that.
            if (!first && skipError <= chosenError + kSkipAllowance) {
                types.push_back(kSkip);
                continue;
            }

            if ((type & 3) == kMono) {
                // Colours in ascending order, so that pairs repeat in the
                // colour tree; the map's bit is set where the higher shows.
                std::uint8_t low = chosen[0];
                std::uint8_t high = chosen[0];
                for (std::uint8_t index : chosen) {
                    low = std::min(low, index);
                    high = std::max(high, index);
                }
                if (low == high) {
                    type = static_cast<std::uint16_t>(kFill | (low << kFillShift));
                } else {
                    std::uint16_t map = 0;
                    for (int i = 0; i < kBlockPixels; ++i)
                        if (chosen[i] == high)
                            map = static_cast<std::uint16_t>(map | (1u << i));
                    frame.values[kMonoColourTree].push_back(static_cast<std::uint16_t>(low | (high << 8)));
                    frame.values[kMonoMapTree].push_back(map);
                }
            }
            if (type == kFull) {
                // Each row as two values: its right pair, then its left pair.
                for (int row = 0; row < kBlockSide; ++row) {
                    const std::size_t at = static_cast<std::size_t>(row * kBlockSide);
                    frame.values[kFullTree].push_back(static_cast<std::uint16_t>(chosen[at + 2] | (chosen[at + 3] << 8)));
                    frame.values[kFullTree].push_back(static_cast<std::uint16_t>(chosen[at] | (chosen[at + 1] << 8)));
                }
            }
            for (int i = 0; i < kBlockPixels; ++i)
                *decoded[i] = chosen[i];
            types.push_back(type);
        }
    }

    // Runs of equal types; a run that ends the frame may overshoot, the
    // decoder stops at the last block.
    std::size_t i = 0;
    while (i < types.size()) {
        std::size_t run = 1;
        while (i + run < types.size() && types[i + run] == types[i])
            ++run;
        const bool endsFrame = i + run == types.size();
        std::size_t left = run;
        while (left > 0) {
            std::size_t index = 0;
            if (endsFrame && left <= static_cast<std::size_t>(kRuns.back())) {
                while (static_cast<std::size_t>(kRuns[index]) < left)
                    ++index;
            } else {
                index = kRuns.size() - 1;
                while (static_cast<std::size_t>(kRuns[index]) > left)
                    --index;
            }
            frame.values[kTypeTree].push_back(static_cast<std::uint16_t>(types[i] | (index << kRunShift)));
            left -= std::min(left, static_cast<std::size_t>(kRuns[index]));
        }
        i += run;
    }
}

// Where each frame's sound ends, in bytes: by time, in whole sample frames,
// no raw chunk below the least FFmpeg takes.
std::vector<std::size_t> soundCuts(const PcmAudio& audio, int frames, double framesPerSecond)
{
    const std::size_t sampleBytes = static_cast<std::size_t>(audio.channels * audio.bitsPerSample / 8);
    const std::size_t total = audio.samples.size() / sampleBytes;
    std::vector<std::size_t> cuts(static_cast<std::size_t>(frames), 0);
    std::size_t last = 0;
    for (int f = 0; f < frames; ++f) {
        std::size_t end = f + 1 == frames
            ? total
            : std::min(total, static_cast<std::size_t>(std::llround((f + 1) * audio.sampleRate / framesPerSecond)));
        if ((end - std::min(end, last)) * sampleBytes < kMinSoundChunk && f + 1 < frames)
            end = last;
        last = std::max(last, end);
        cuts[static_cast<std::size_t>(f)] = last * sampleBytes;
    }
    // A short tail joins the last chunk before it.
    const std::size_t tailFrom = frames > 1 ? cuts[cuts.size() - 2] : 0;
    if (cuts.back() > tailFrom && cuts.back() - tailFrom < kMinSoundChunk)
        for (std::size_t f = cuts.size() - 1; f-- > 0;)
            if (cuts[f] > (f == 0 ? 0 : cuts[f - 1])) {
                for (std::size_t g = f; g < cuts.size(); ++g)
                    cuts[g] = cuts.back();
                break;
            }
    return cuts;
}

// A packed sound chunk: its size unpacked, then in bits: data present,
// stereo, 16-bit; a byte tree for each channel's differences (low and high
// byte apart for 16-bit); each channel's first sample (the second channel
// first, 16-bit ones high byte first); then every later sample as the
// difference from the one before it in its channel.
Bytes packSound(std::span<const std::uint8_t> pcm, const PcmAudio& audio)
{
    const bool stereo = audio.channels == 2;
    const bool wide = audio.bitsPerSample == 16;
    const std::size_t channels = stereo ? 2 : 1;
    const std::size_t count = wide ? pcm.size() / 2 : pcm.size();
    const auto sample = [&](std::size_t i) -> unsigned {
        return wide ? pcm[2 * i] | (pcm[2 * i + 1] << 8) : pcm[i];
    };
    const unsigned mask = wide ? 0xFFFF : 0xFF;
    const std::size_t treeCount = std::size_t{1} << ((wide ? 1 : 0) + (stereo ? 1 : 0));
    const std::size_t treesPerChannel = wide ? 2 : 1;
    std::array<std::array<std::uint64_t, 256>, 4> counts{};
    std::vector<unsigned> deltas;
    deltas.reserve(count);
    for (std::size_t i = channels; i < count; ++i) {
        const unsigned delta = (sample(i) - sample(i - channels)) & mask;
        deltas.push_back(delta);
        const std::size_t tree = (i % channels) * treesPerChannel;
        ++counts[tree][delta & 0xFF];
        if (wide)
            ++counts[tree + 1][delta >> 8];
    }
    BitWriter bits;
    bits.putBit(true);
    bits.putBit(stereo);
    bits.putBit(wide);
    std::vector<PrefixCode> codes;
    for (std::size_t t = 0; t < treeCount; ++t) {
        if (std::all_of(counts[t].begin(), counts[t].end(), [](std::uint64_t n) { return n == 0; }))
            counts[t][0] = 1;   // a channel without differences still has a tree
        bits.putBit(true);
        codes.push_back(writeByteTree(bits, counts[t]));
    }
    for (std::size_t ch = channels; ch-- > 0;) {
        const unsigned first = sample(ch);
        if (wide) {
            bits.put(first >> 8, 8);
            bits.put(first & 0xFF, 8);
        } else {
            bits.put(first, 8);
        }
    }
    for (std::size_t i = channels; i < count; ++i) {
        const unsigned delta = deltas[i - channels];
        const std::size_t tree = (i % channels) * treesPerChannel;
        codes[tree].write(bits, delta & 0xFF);
        if (wide)
            codes[tree + 1].write(bits, delta >> 8);
    }
    Bytes chunk;
    putU32(chunk, static_cast<std::uint32_t>(pcm.size()));
    const Bytes packed = bits.finish();
    chunk.insert(chunk.end(), packed.begin(), packed.end());
    return chunk;
}

std::int32_t frameRateField(double framesPerSecond)
{
    // Whole milliseconds a frame when they are whole, else tens of
    // microseconds, negative.
    const double ms = 1000.0 / framesPerSecond;
    if (std::abs(ms - std::round(ms)) < 1e-9 && ms >= 1)
        return static_cast<std::int32_t>(std::llround(ms));
    return -static_cast<std::int32_t>(std::max<long long>(1, std::llround(100000.0 / framesPerSecond)));
}

Bytes FilmEncoder::finish(const PcmAudio* audio)
{
    std::array<ValueTree, kTreeCount> trees{ValueTree(mCounts[0]), ValueTree(mCounts[1]), ValueTree(mCounts[2]),
        ValueTree(mCounts[3])};
    BitWriter treeBits;
    for (const ValueTree& tree : trees)
        tree.write(treeBits);
    Bytes treeBytes = treeBits.finish();

    const bool hasSound = audio && !audio->samples.empty();
    const std::vector<std::size_t> cuts = hasSound ? soundCuts(*audio, frameCount(), mOptions.framesPerSecond)
                                                   : std::vector<std::size_t>();
    std::vector<Bytes> frameBytes;
    std::vector<std::uint8_t> frameTypes;
    std::size_t soundStart = 0;
    std::uint32_t largestSound = 0;
    for (std::size_t f = 0; f < mFrames.size(); ++f) {
        const CodedFrame& frame = mFrames[f];
        Bytes bytes = frame.paletteChunk;
        std::uint8_t type = frame.paletteChunk.empty() ? 0 : kFramePalette;
        if (hasSound && cuts[f] > soundStart) {
            const std::size_t size = cuts[f] - soundStart;
            const std::span<const std::uint8_t> pcm(audio->samples.data() + soundStart, size);
            const Bytes chunk = mOptions.packSound ? packSound(pcm, *audio) : Bytes(pcm.begin(), pcm.end());
            putU32(bytes, static_cast<std::uint32_t>(chunk.size() + 4));
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
            largestSound = std::max(largestSound, static_cast<std::uint32_t>(size));
            soundStart = cuts[f];
            type |= kFrameTrack0;
        }
        BitWriter bits;
        std::array<RecentValues, kTreeCount> recent{};
        walkFrame(frame, blocks(), [&](Tree tree, std::uint16_t value) {
            trees[tree].writeSymbol(bits, recent[tree].symbolFor(value));
        });
        Bytes video = bits.finish();
        if (video.empty())
            video.push_back(0);   // FFmpeg refuses a frame without video bytes
        bytes.insert(bytes.end(), video.begin(), video.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        frameBytes.push_back(std::move(bytes));
        frameTypes.push_back(type);
    }

    Bytes out{'S', 'M', 'K', '2'};
    putU32(out, static_cast<std::uint32_t>(mWidth));
    putU32(out, static_cast<std::uint32_t>(mHeight));
    putU32(out, static_cast<std::uint32_t>(mFrames.size()));
    putU32(out, static_cast<std::uint32_t>(frameRateField(mOptions.framesPerSecond)));
    putU32(out, 0);   // flags: no ring frame, not interlaced or doubled
    for (int t = 0; t < kSoundTracks; ++t)
        putU32(out, t == 0 && hasSound ? largestSound : 0);
    putU32(out, static_cast<std::uint32_t>(treeBytes.size()));
    for (const ValueTree& tree : trees)
        putU32(out, tree.tableSize());
    for (int t = 0; t < kSoundTracks; ++t) {
        std::uint32_t rate = 0;
        if (t == 0 && hasSound)
            rate = static_cast<std::uint32_t>(audio->sampleRate) | kTrackPresent
                | (audio->bitsPerSample == 16 ? kTrack16Bit : 0) | (audio->channels == 2 ? kTrackStereo : 0)
                | (mOptions.packSound ? kTrackPacked : 0);
        putU32(out, rate);
    }
    putU32(out, 0);
    // Only the first frame stands alone: later ones build on the picture
    // and palette before them.
    for (std::size_t f = 0; f < frameBytes.size(); ++f)
        putU32(out, static_cast<std::uint32_t>(frameBytes[f].size()) | (f == 0 ? kKeyFrame : 0u));
    out.insert(out.end(), frameTypes.begin(), frameTypes.end());
    out.insert(out.end(), treeBytes.begin(), treeBytes.end());
    for (const Bytes& bytes : frameBytes)
        out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

void checkAudio(const PcmAudio* audio)
{
    if (!audio)
        return;
    if (audio->channels != 1 && audio->channels != 2)
        throw Error("Smacker sound has one or two channels, not " + std::to_string(audio->channels) + ".");
    if (audio->bitsPerSample != 8 && audio->bitsPerSample != 16)
        throw Error("Smacker sound has 8 or 16 bits a sample, not " + std::to_string(audio->bitsPerSample) + ".");
    if (audio->sampleRate <= 0 || audio->sampleRate > kMaxSampleRate)
        throw Error("Smacker cannot carry sound at " + std::to_string(audio->sampleRate) + " Hz.");
    const std::size_t sampleBytes = static_cast<std::size_t>(audio->channels * audio->bitsPerSample / 8);
    if (audio->samples.size() % sampleBytes != 0)
        throw Error("The sound ends inside a sample: " + std::to_string(audio->samples.size())
            + " bytes are not whole samples of " + std::to_string(sampleBytes) + " bytes.");
}

void checkFrame(const RgbFrame& frame, int index, const RgbFrame* first)
{
    const std::string name = "Frame " + std::to_string(index + 1);
    if (frame.width <= 0 || frame.height <= 0)
        throw Error(name + " has no pixels.");
    if (frame.width > kMaxDimension || frame.height > kMaxDimension)
        throw Error(name + " is " + std::to_string(frame.width) + "×" + std::to_string(frame.height)
            + "; Smacker films are at most " + std::to_string(kMaxDimension) + " pixels wide and high.");
    if (first && (frame.width != first->width || frame.height != first->height))
        throw Error(name + " is " + std::to_string(frame.width) + "×" + std::to_string(frame.height)
            + "; the film's frames are " + std::to_string(first->width) + "×" + std::to_string(first->height) + ".");
    if (frame.rgb.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 3)
        throw Error(name + " holds " + std::to_string(frame.rgb.size()) + " bytes, not 3 for each of its "
            + std::to_string(frame.width) + "×" + std::to_string(frame.height) + " pixels.");
}

class SpanSource : public FrameSource {
public:
    explicit SpanSource(std::span<const RgbFrame> frames) : mFrames(frames) {}
    void rewind() override { mNext = 0; }
    bool next(RgbFrame& frame) override
    {
        if (mNext >= mFrames.size())
            return false;
        // A copy, one frame at a time: little beside coding it.
        frame = mFrames[mNext++];
        return true;
    }

private:
    std::span<const RgbFrame> mFrames;
    std::size_t mNext = 0;
};

} // namespace

Bytes encodeSmacker(FrameSource& frames, const PcmAudio* audio, const EncodeOptions& options)
{
    if (!(options.framesPerSecond > 0) || !std::isfinite(options.framesPerSecond)
        || 100000.0 / options.framesPerSecond > 0x7FFFFFFF)
        throw Error("A Smacker film needs a frame rate above 0 frames a second.");
    checkAudio(audio);

    RgbFrame frame;
    RgbFrame first;
    frames.rewind();
    if (!frames.next(first))
        throw Error("A Smacker film needs at least one frame.");
    checkFrame(first, 0, nullptr);
    FilmEncoder encoder(first.width, first.height, options);

    if (!options.palettePerFrame) {
        int index = 0;
        encoder.histogram().add(first.rgb, kHistogramStep);
        if (options.progress)
            options.progress(1, 1);
        while (frames.next(frame)) {
            checkFrame(frame, ++index, &first);
            encoder.histogram().add(frame.rgb, kHistogramStep);
            if (options.progress)
                options.progress(1, index + 1);
        }
        encoder.chooseFilmPalette();
        frames.rewind();
        if (!frames.next(frame))
            throw Error("The film's frames could not be read again.");
    } else {
        frame = first;
    }
    int index = 0;
    do {
        checkFrame(frame, index, &first);
        encoder.addFrame(frame);
        ++index;
        if (options.progress)
            options.progress(2, index);
    } while (frames.next(frame));
    return encoder.finish(audio);
}

Bytes encodeSmacker(std::span<const RgbFrame> frames, const PcmAudio* audio, const EncodeOptions& options)
{
    SpanSource source(frames);
    return encodeSmacker(source, audio, options);
}

} // namespace quarvane::smacker
