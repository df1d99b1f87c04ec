// The encoder's films: read back by the test reader (always) and by FFmpeg
// through the video reader (when its libraries are here), against the
// generated clips they were made from.
#include "SmackerEncoderTestDecoder.h"

#include "base/Error.h"
#include "support/TestSupport.h"
#include "video/VideoReader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarvane::test {
namespace {

using namespace smacker;

// The PSNR, in decibels, that every decoded frame must reach against its source unless a case sets
// its own.
constexpr double kLeastPsnr = 25.0;

// Encodes with default options apart from the palette mode and the frame rate, and with sound only
// when audio is given.
Bytes encode(const std::vector<RgbFrame>& frames, bool palettePerFrame = false, const PcmAudio* audio = nullptr,
    double fps = 15.0)
{
    EncodeOptions options;
    options.palettePerFrame = palettePerFrame;
    options.framesPerSecond = fps;
    return encodeSmacker(frames, audio, options);
}

// Interleaves channels within each sample frame. 8-bit samples are unsigned around 128, and 16-bit
// samples are signed and stored low byte first.
PcmAudio tone(int channels, int bits, int sampleFrames)
{
    PcmAudio audio;
    audio.sampleRate = 22050;
    audio.channels = channels;
    audio.bitsPerSample = bits;
    // A different pitch in each channel, with a little noise.
    std::uint32_t seed = 1;
    for (int i = 0; i < sampleFrames; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            seed = seed * 1103515245u + 12345u;
            // The noise term seed >> 28 / 64 lies between 0 and 15/64, so wave stays within −1 and
            // about 1.23. That gives 8-bit samples from 28 to 251 and 16-bit samples under 24700
            // in magnitude.
            const double wave = std::sin(i * (0.03 + 0.02 * ch)) + static_cast<double>(seed >> 28) / 64;
            if (bits == 8) {
                audio.samples.push_back(static_cast<std::uint8_t>(128 + 100 * wave));
            } else {
                const auto v = static_cast<std::int16_t>(20000 * wave);
                audio.samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
                audio.samples.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
            }
        }
    return audio;
}

// Gives the trace label for a clip, and an empty string for any value outside the listed ones.
const char* clipName(Clip clip)
{
    switch (clip) {
    case Clip::Gradient: return "gradient";
    case Clip::MovingShapes: return "moving_shapes";
    case Clip::Text: return "text";
    case Clip::Scrolling: return "scrolling";
    case Clip::Noise: return "noise";
    case Clip::Still: return "still";
    case Clip::SceneChange: return "scene_change";
    }
    return "";
}

TEST(SmackerEncoder, FilmsComeBackAtTheirSizeAndLikeTheirSource)
{
    struct Case {
        Clip clip;
        double leastPsnr;
    };
    // Noise has no two pixels alike: 256 colours can only come near it.
    const Case cases[] = {{Clip::Gradient, kLeastPsnr}, {Clip::MovingShapes, kLeastPsnr}, {Clip::Text, kLeastPsnr},
        {Clip::Scrolling, kLeastPsnr}, {Clip::SceneChange, kLeastPsnr}, {Clip::Noise, 20.0}};
    for (const Case& c : cases)
        for (const bool perFrame : {false, true}) {
            SCOPED_TRACE(std::string(clipName(c.clip)) + (perFrame ? " palette per frame" : " one palette"));
            // 64 × 48 is a whole number of 4 × 4 blocks, so no padding is involved here.
            const std::vector<RgbFrame> source = clipFrames(c.clip, 64, 48, 8);
            const DecodedFilm film = decodeTestFilm(encode(source, perFrame));
            EXPECT_EQ(film.width, 64);
            EXPECT_EQ(film.height, 48);
            ASSERT_EQ(film.frames.size(), source.size());
            for (std::size_t f = 0; f < source.size(); ++f)
                EXPECT_GE(psnr(source[f], film.frames[f]), c.leastPsnr) << "frame " << f;
            // Only the first frame stands on its own.
            std::vector<bool> key(source.size(), false);
            key[0] = true;
            // The key-frame flags must read true for frame 0 and false for every later frame.
            EXPECT_EQ(film.keyFrame, key);
        }
}

TEST(SmackerEncoder, PaletteChangesOnlyWhereTheColoursNeedIt)
{
    // 16 × 12 = 192 blocks of 4 × 4 pixels in a 64 × 48 frame.
    const int blocks = (64 / 4) * (48 / 4);
    {
        SCOPED_TRACE("still: one palette, nothing coded after the first frame");
        const DecodedFilm film = decodeTestFilm(encode(clipFrames(Clip::Still, 64, 48, 5)));
        EXPECT_EQ(film.paletteChunk, (std::vector<bool>{true, false, false, false, false}));
        EXPECT_EQ(film.codedBlocks, (std::vector<int>{blocks, 0, 0, 0, 0}));
    }
    {
        SCOPED_TRACE("still, palette per frame: colours keep their indices, so blocks still skip");
        const DecodedFilm film = decodeTestFilm(encode(clipFrames(Clip::Still, 64, 48, 5), true));
        EXPECT_EQ(film.paletteChunk, std::vector<bool>(5, true));
        EXPECT_EQ(film.codedBlocks, (std::vector<int>{blocks, 0, 0, 0, 0}));
    }
    {
        SCOPED_TRACE("scene change: a new palette there only; the half that stays is skipped");
        const std::vector<RgbFrame> source = clipFrames(Clip::SceneChange, 64, 48, 12);
        const DecodedFilm film = decodeTestFilm(encode(source));
        std::vector<bool> expected(12, false);
        expected[0] = expected[10] = true;
        EXPECT_EQ(film.paletteChunk, expected);
        // At most half the blocks plus an eighth, 96 + 24 = 120 of 192, may be coded at the
        // change.
        EXPECT_LE(film.codedBlocks[10], blocks / 2 + blocks / 8);
        EXPECT_GE(psnr(source[10], film.frames[10]), kLeastPsnr);
    }
}

TEST(SmackerEncoder, SoundComesBackExactlySplitByTime)
{
    struct Case {
        const char* name;
        int channels;
        int bits;
        bool packed;
        std::uint32_t flags;   // the track's flag byte
    };
    const Case cases[] = {
        {"mono_8_bit", 1, 8, false, 0x40},
        {"mono_16_bit", 1, 16, false, 0x60},
        {"stereo_8_bit", 2, 8, false, 0x50},
        {"stereo_16_bit", 2, 16, false, 0x70},
        {"packed_mono_8_bit", 1, 8, true, 0xC0},
        {"packed_stereo_16_bit", 2, 16, true, 0xF0},
    };
    const std::vector<RgbFrame> frames = clipFrames(Clip::MovingShapes, 32, 32, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 22050 Hz at 15 frames a second: 1470 sample frames a frame, and
        // a few more at the end that the last frame carries.
        const PcmAudio audio = tone(c.channels, c.bits, 1470 * 6 + 3);
        EncodeOptions options;
        options.packSound = c.packed;
        const Bytes bytes = encodeSmacker(frames, &audio, options);
        const DecodedFilm film = decodeTestFilm(bytes);
        // The track's flag byte sits above the 24-bit rate in the same 32-bit field.
        EXPECT_EQ(film.soundRate, 22050u | (c.flags << 24));
        Bytes joined;
        // One frame's share in bytes: for stereo 16-bit that is 1470 × 2 × 2 = 5880.
        const std::size_t frameBytes = static_cast<std::size_t>(1470 * c.channels * c.bits / 8);
        for (std::size_t f = 0; f < film.sound.size(); ++f) {
            // The last frame also carries the 3 leftover sample frames: 3 × 5880 / 1470 = 12 more
            // bytes for stereo 16-bit.
            EXPECT_EQ(film.sound[f].size(), f + 1 < film.sound.size() ? frameBytes : frameBytes + 3u * frameBytes / 1470)
                << "frame " << f;
            joined.insert(joined.end(), film.sound[f].begin(), film.sound[f].end());
        }
        // Joined in frame order, the sound must match the source byte for byte, whether it was
        // packed or not.
        EXPECT_EQ(joined, audio.samples);
        if (c.packed) {
            // Packed sound must make the film smaller than the same film with its sound stored
            // unpacked.
            EXPECT_LT(bytes.size(), encode(frames, false, &audio).size());
        }
    }
}

TEST(SmackerEncoder, SizesOutsideWholeBlocksArePadded)
{
    // 62 × 45 is not a whole number of 4 × 4 blocks. The film grows to 64 × 48.
    const std::vector<RgbFrame> source = clipFrames(Clip::MovingShapes, 62, 45, 3);
    const DecodedFilm film = decodeTestFilm(encode(source));
    EXPECT_EQ(film.width, 64);
    EXPECT_EQ(film.height, 48);
    for (std::size_t f = 0; f < source.size(); ++f) {
        EXPECT_GE(psnr(source[f], film.frames[f]), kLeastPsnr);
        const auto pixel = [&](int x, int y) {
            // Decoded frames are 64 pixels wide, three bytes a pixel, row after row.
            const auto at = film.frames[f].rgb.begin() + (y * 64 + x) * 3;
            return std::vector<std::uint8_t>(at, at + 3);
        };
        // The padding repeats the last column and row.
        for (int y = 0; y < 45; ++y)
            EXPECT_EQ(pixel(63, y), pixel(61, y)) << "row " << y;
        for (int x = 0; x < 62; ++x)
            EXPECT_EQ(pixel(x, 47), pixel(x, 44)) << "column " << x;
    }
}

TEST(SmackerEncoder, FrameRateIsMillisecondsOrTensOfMicroseconds)
{
    // Rates with a whole number of milliseconds per frame are stored as those milliseconds: 12.5
    // fps gives 80. Other rates are stored as negated tens of microseconds: 1/15 s is about 66667
    // µs, giving −6667.
    const std::pair<double, std::int32_t> cases[] = {{10.0, 100}, {12.5, 80}, {15.0, -6667}, {29.97, -3337}};
    const std::vector<RgbFrame> frames = clipFrames(Clip::Still, 8, 8, 1);
    for (const auto& [fps, field] : cases)
        EXPECT_EQ(decodeTestFilm(encode(frames, false, nullptr, fps)).rate, field) << fps << " frames a second";
}

// Counts how often it is read from the start.
class CountingSource : public FrameSource {
public:
    explicit CountingSource(std::vector<RgbFrame> frames) : mFrames(std::move(frames)) {}
    // Each rewind starts the frames again from the first and is counted.
    void rewind() override
    {
        mNext = 0;
        ++rewinds;
    }
    // Returns false once every frame has been handed out.
    bool next(RgbFrame& frame) override
    {
        if (mNext >= mFrames.size())
            return false;
        frame = mFrames[mNext++];
        return true;
    }
    int rewinds = 0;

private:
    std::vector<RgbFrame> mFrames;
    std::size_t mNext = 0;
};

TEST(SmackerEncoder, FrameSourceIsReadTwiceForOnePaletteOnceForPalettesPerFrame)
{
    const std::vector<RgbFrame> frames = clipFrames(Clip::MovingShapes, 32, 24, 3);
    for (const bool perFrame : {false, true}) {
        CountingSource source(frames);
        EncodeOptions options;
        options.palettePerFrame = perFrame;
        std::vector<std::pair<int, int>> progress;
        options.progress = [&](int pass, int count) { progress.emplace_back(pass, count); };
        // Encoding from a source must give the same bytes as encoding the same frames from a
        // vector.
        EXPECT_EQ(encodeSmacker(source, nullptr, options), encode(frames, perFrame));
        // One palette takes two passes over the frames, so two rewinds; palettes per frame take
        // only the one pass.
        EXPECT_EQ(source.rewinds, perFrame ? 1 : 2);
        // Progress reports each frame of each pass as (pass, frames done). With palettes per frame
        // only pass 2 is reported.
        std::vector<std::pair<int, int>> expected{{2, 1}, {2, 2}, {2, 3}};
        if (!perFrame)
            expected.insert(expected.begin(), {{1, 1}, {1, 2}, {1, 3}});
        EXPECT_EQ(progress, expected);
    }
}

TEST(SmackerEncoder, RefusesWhatSmackerCannotCarry)
{
    const RgbFrame good = clipFrame(Clip::Still, 8, 8, 0);
    RgbFrame wider = clipFrame(Clip::Still, 12, 8, 0);
    RgbFrame empty;
    // 70000 pixels wide is beyond a 16-bit size, and the frame holds no pixels at all.
    RgbFrame huge{70000, 1, {}};
    RgbFrame short_ = good;
    // One byte short: 191 of the 8 × 8 × 3 = 192 bytes.
    short_.rgb.pop_back();
    PcmAudio threeChannels = tone(1, 16, 10);
    threeChannels.channels = 3;
    PcmAudio twelveBits = tone(1, 16, 10);
    twelveBits.bitsPerSample = 12;
    PcmAudio noRate = tone(1, 16, 10);
    noRate.sampleRate = 0;
    // Ten stereo 16-bit sample frames are 40 bytes; removing one leaves 39, which is not a
    // multiple of 4.
    PcmAudio halfSample = tone(2, 16, 10);
    halfSample.samples.pop_back();
    struct Case {
        const char* name;
        std::vector<RgbFrame> frames;
        const PcmAudio* audio;
        double fps;
        const char* message;
    };
    const Case cases[] = {
        {"no_frames", {}, nullptr, 15, "A Smacker film needs at least one frame."},
        {"frame_without_pixels", {empty}, nullptr, 15, "Frame 1 has no pixels."},
        {"frames_of_differing_size", {good, good, wider}, nullptr, 15,
            "Frame 3 is 12×8; the film's frames are 8×8."},
        {"wider_than_16_bits", {huge}, nullptr, 15,
            "Frame 1 is 70000×1; Smacker films are at most 65535 pixels wide and high."},
        {"pixels_missing", {good, short_}, nullptr, 15, "Frame 2 holds 191 bytes, not 3 for each of its 8×8 pixels."},
        {"three_channels", {good}, &threeChannels, 15, "Smacker sound has one or two channels, not 3."},
        {"twelve_bit_sound", {good}, &twelveBits, 15, "Smacker sound has 8 or 16 bits a sample, not 12."},
        {"sound_without_rate", {good}, &noRate, 15, "Smacker cannot carry sound at 0 Hz."},
        {"sound_ends_inside_a_sample", {good}, &halfSample, 15,
            "The sound ends inside a sample: 39 bytes are not whole samples of 4 bytes."},
        {"no_frame_rate", {good}, nullptr, 0, "A Smacker film needs a frame rate above 0 frames a second."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { encode(c.frames, false, c.audio, c.fps); }), c.message);
    }
}

// --- through FFmpeg ---------------------------------------------------------

TEST(SmackerEncoderFfmpeg, FfmpegReadsTheFilmsBack)
{
    // Skipped, giving the reason, when the FFmpeg libraries cannot be loaded.
    if (const auto missing = video::librariesMissing())
        GTEST_SKIP() << *missing;
    // Ten frames of sound at 1470 sample frames a frame, stereo, 16 bits a sample.
    const PcmAudio audio = tone(2, 16, 1470 * 10);
    for (const Clip clip : {Clip::Gradient, Clip::MovingShapes, Clip::Text, Clip::Scrolling})
        for (const bool perFrame : {false, true}) {
            SCOPED_TRACE(std::string(clipName(clip)) + (perFrame ? " palette per frame, packed sound" : " one palette"));
            const std::vector<RgbFrame> source = clipFrames(clip, 96, 64, 10);
            EncodeOptions options;
            options.palettePerFrame = perFrame;
            // Packed sound is tried together with palettes per frame, so each FFmpeg pass covers
            // two variants at once.
            options.packSound = perFrame;
            video::VideoReader reader =
                video::VideoReader::openBytes(encodeSmacker(source, &audio, options), "clip.smk");
            EXPECT_EQ(reader.info().codec, "smackvideo");
            EXPECT_EQ(reader.info().width, 96);
            EXPECT_EQ(reader.info().height, 64);
            EXPECT_EQ(reader.info().frameCount, 10);
            std::size_t count = 0;
            // Reads frames until the reader has no more; a film with extra frames fails at the
            // bound check.
            while (const auto frame = reader.nextFrame()) {
                ASSERT_LT(count, source.size());
                const RgbFrame decoded{frame->width, frame->height, frame->rgb};
                EXPECT_GE(psnr(source[count], decoded), kLeastPsnr) << "frame " << count;
                ++count;
            }
            EXPECT_EQ(count, source.size());
            const video::AudioTrack track = reader.readAudio();
            EXPECT_EQ(track.sampleRate, 22050);
            EXPECT_EQ(track.channels, 2);
            // FFmpeg must return the sound unchanged, packed or not.
            EXPECT_EQ(track.samples, audio.samples);
        }
}

} // namespace
} // namespace quarvane::test
