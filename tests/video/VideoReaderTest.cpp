/*
 * Exercises VideoReader on Smacker films that makeSmacker builds in memory from a SmackerSpec. The
 * tests check the container info, each decoded frame, seeking, the sound track, opening files and
 * the error messages. The helpers below build a spec with sound, open a spec's bytes under a file
 * name, and drain a reader into a vector. The seek test decodes one film forward as a reference
 * and compares a second, seeking reader against it. The last tests corrupt the bytes and expect
 * either an Error with a given message or no failure at all.
 */
#include "video/VideoReader.h"

#include "base/Error.h"
#include "support/SmackerFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quarvane;
using namespace quarvane::video;
using quarvane::test::SmackerSpec;

namespace {

// Starts from the default spec and sets only the sound fields; the info test treats a rate above
// zero as the film having audio.
SmackerSpec withSound(int rate, int channels, int bits, int perFrame)
{
    SmackerSpec spec;
    spec.sampleRate = rate;
    spec.channels = channels;
    spec.bits = bits;
    spec.samplesPerFrame = perFrame;
    return spec;
}

VideoReader openFilm(const SmackerSpec& spec, const std::string& name = "intro.smk")
{
    return VideoReader::openBytes(test::makeSmacker(spec), name);
}

// Reads until nextFrame returns an empty value, which the frame test treats as the end of the
// film.
std::vector<VideoFrame> allFrames(VideoReader& reader)
{
    std::vector<VideoFrame> frames;
    while (auto frame = reader.nextFrame())
        frames.push_back(std::move(*frame));
    return frames;
}

} // namespace

TEST(VideoReader, InfoComesFromTheContainer)
{
    struct Case {
        const char* name;
        SmackerSpec spec;
        // The expected bitsPerSample, kept apart from spec.bits because it is compared only when
        // the film has audio, so the silent case can carry 0.
        int bits;
    };
    // This case also changes the frame count and timing, so both must come from the header: 50 ms
    // per frame must give 1000.0 / 50 = 20 frames per second.
    SmackerSpec v4 = withSound(22050, 2, 16, 64);
    v4.magic = "SMK4";
    v4.frames = 7;
    v4.msPerFrame = 50;
    const Case cases[] = {
        {"silent", SmackerSpec{}, 0},
        {"mono_8bit", withSound(11025, 1, 8, 100), 8},
        {"stereo_16bit_smk4", v4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoReader reader = openFilm(c.spec);
        const VideoInfo& info = reader.info();
        EXPECT_EQ(info.codec, "smackvideo");
        EXPECT_EQ(info.width, c.spec.width);
        EXPECT_EQ(info.height, c.spec.height);
        EXPECT_EQ(info.frameCount, c.spec.frames);
        EXPECT_DOUBLE_EQ(info.frameRate.value(), 1000.0 / c.spec.msPerFrame);
        EXPECT_TRUE(info.paletted);
        EXPECT_EQ(info.hasAudio, c.spec.sampleRate > 0);
        if (info.hasAudio) {
            EXPECT_EQ(info.sampleRate, c.spec.sampleRate);
            EXPECT_EQ(info.channels, c.spec.channels);
            EXPECT_EQ(info.bitsPerSample, c.bits);
        }
    }
}

TEST(VideoReader, FramesGiveIndicesPaletteAndTheirRgb)
{
    const SmackerSpec spec;
    VideoReader reader = openFilm(spec);
    const std::vector<VideoFrame> frames = allFrames(reader);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(spec.frames));
    EXPECT_FALSE(reader.nextFrame()) << "nothing after the last frame";
    for (int k = 0; k < spec.frames; ++k) {
        SCOPED_TRACE(k);
        const VideoFrame& f = frames[static_cast<std::size_t>(k)];
        EXPECT_EQ(f.index, k);
        // Timestamps follow from the index alone: with msPerFrame 50, frame 3 would be at 3 * 50 /
        // 1000 = 0.15 s.
        EXPECT_DOUBLE_EQ(f.seconds, k * spec.msPerFrame / 1000.0);
        ASSERT_EQ(f.width, spec.width);
        ASSERT_EQ(f.height, spec.height);
        ASSERT_TRUE(f.indices && f.palette);
        // The fixture paints every pixel with index 0 and gives palette entry 0 a new colour,
        // smackerColor(k), in each frame.
        EXPECT_EQ(*f.indices, IndexedImage(spec.width, spec.height, 0));
        EXPECT_EQ(f.palette->colors[0], test::smackerColor(k));
        EXPECT_EQ(f.palette->colors[1], Rgb{}) << "entries the chunks skip stay black";
        const Rgb c = test::smackerColor(k);
        // The frame's colour repeated width × height times as r, g, b, so rgb must be three bytes
        // per pixel with no padding.
        Bytes expected;
        for (int i = 0; i < spec.width * spec.height; ++i)
            expected.insert(expected.end(), {c.r, c.g, c.b});
        EXPECT_EQ(f.rgb, expected);
    }
}

TEST(VideoReader, SeekGivesTheFrameDecodingForwardGives)
{
    SmackerSpec spec;
    spec.frames = 6;
    // A separate reader supplies the reference frames, so the seeks below cannot disturb them.
    VideoReader forward = openFilm(spec);
    const std::vector<VideoFrame> frames = allFrames(forward);
    ASSERT_EQ(frames.size(), 6u);
    VideoReader reader = openFilm(spec);
    // Forward, back to the start, back a little, forward again.
    for (const int target : {4, 0, 5, 2, 3}) {
        SCOPED_TRACE(target);
        reader.seek(target);
        const auto frame = reader.nextFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->index, target);
        EXPECT_EQ(frame->rgb, frames[static_cast<std::size_t>(target)].rgb);
        EXPECT_EQ(frame->palette, frames[static_cast<std::size_t>(target)].palette);
    }
    // Six frames, so 99 is past the end; the next read must then find nothing.
    reader.seek(99);
    EXPECT_FALSE(reader.nextFrame()) << "a seek past the end is clamped to it";
}

TEST(VideoReader, ReadsTheSoundInItsStoredFormWithoutMovingTheFrames)
{
    for (const SmackerSpec& spec : {withSound(11025, 1, 8, 110), withSound(22050, 2, 16, 64)}) {
        SCOPED_TRACE(spec.bits);
        VideoReader reader = openFilm(spec);
        // A frame is read first so the check after readAudio can show that the frame position did
        // not move: the next frame must still be index 1.
        ASSERT_TRUE(reader.nextFrame());
        const AudioTrack track = reader.readAudio();
        EXPECT_EQ(track.sampleRate, spec.sampleRate);
        EXPECT_EQ(track.channels, spec.channels);
        EXPECT_EQ(track.bitsPerSample, spec.bits);
        EXPECT_EQ(track.samples, test::smackerTrack(spec));
        // The length is frames × samplesPerFrame / rate: the default 4 frames at 110 samples and
        // 11025 Hz give 440 / 11025 ≈ 0.0399 s.
        EXPECT_DOUBLE_EQ(track.seconds(), static_cast<double>(spec.frames * spec.samplesPerFrame) / spec.sampleRate);
        const auto next = reader.nextFrame();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->index, 1);
    }
    // A film without sound gives an empty track rather than an error.
    VideoReader silent = openFilm(SmackerSpec{});
    EXPECT_TRUE(silent.readAudio().samples.empty());
}

TEST(VideoReader, FilesAndMessages)
{
    test::ScratchDir dir;
    const std::string path = dir.file("title.smk");
    test::writeFile(path, test::makeSmacker(SmackerSpec{}));
    VideoReader reader = VideoReader::openFile(path);
    EXPECT_EQ(reader.info().frameCount, 4);
    EXPECT_EQ(allFrames(reader).size(), 4u);

    // Bytes that are not a film give the library's generic message, prefixed by the quoted name
    // that was passed in.
    EXPECT_EQ(test::errorOf([] { VideoReader::openBytes(test::bytesOf("just some text, not a film"), "notes.smk"); }),
        "\"notes.smk\" : Invalid data found when processing input");
    const std::string missing = dir.file("missing.smk");
    EXPECT_EQ(test::errorOf([&] { VideoReader::openFile(missing); }),
        "Error opening input file \"" + missing + "\" : No such file or directory");
    // Decoding worked above, so no missing libraries may be reported.
    EXPECT_FALSE(librariesMissing());
}

// A header claiming more than the file can hold is refused before FFmpeg
// allocates for the claim.
TEST(VideoReader, HeadersClaimingTooMuchAreRefused)
{
    // Each case writes value as a 32-bit little-endian number at byte offset at of the fixture's
    // header.
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        std::string message;
    };
    // The oversized width and height get the reader's own message, which names the size in full;
    // the huge frame count gets the library's generic error.
    const Case cases[] = {
        {"frame_count_beyond_the_file", 12, 0xFFFFF0, "\"big.smk\" : Invalid data found when processing input"},
        {"width_beyond_8192", 4, 100000, "\"big.smk\" : a frame of 100000 x 24 is beyond what can be read"},
        {"height_beyond_8192", 8, 0x80000000u, "\"big.smk\" : a frame of 32 x 2147483648 is beyond what can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = test::makeSmacker(SmackerSpec{});
        // Low byte first: 100000 = 0x186A0 is written as A0 86 01 00.
        for (int i = 0; i < 4; ++i)
            bytes[c.at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.value >> (8 * i));
        EXPECT_EQ(test::errorOf([&] { VideoReader::openBytes(bytes, "big.smk"); }), c.message);
    }
}

TEST(VideoReader, ADamagedFrameIsNamed)
{
    SmackerSpec spec;
    spec.frames = 5;
    Bytes bytes = test::makeSmacker(spec);
    // The file ends inside the last frame.
    bytes.resize(bytes.size() - 6);
    VideoReader reader = VideoReader::openBytes(bytes, "cut.smk");
    const std::string message = test::errorOf([&] {
        while (reader.nextFrame()) {
        }
    });
    // rfind at position 0 tests for a prefix; the message counts frames from 1, so the last of
    // five is "Frame 5".
    EXPECT_EQ(message.rfind("Frame 5 of cut.smk is damaged: ", 0), 0u) << message;
}

// Every byte flipped and every length cut: an error or frames, never a
// crash or a hang.
TEST(VideoReader, DamagedFilesGiveErrorsOrFrames)
{
    // A small 8×8, three-frame film with sound keeps the sweep short, since every byte position
    // costs two openings.
    SmackerSpec spec = withSound(8000, 1, 8, 16);
    spec.frames = 3;
    spec.width = 8;
    spec.height = 8;
    const Bytes good = test::makeSmacker(spec);
    // Only Error is caught, so any other exception fails the test.
    const auto attempt = [](Bytes bytes) {
        try {
            VideoReader reader = VideoReader::openBytes(std::move(bytes), "sweep.smk");
            int frames = 0;
            // The count caps a reader that never reports the end at 1000 frames.
            while (reader.nextFrame() && ++frames < 1000) {
            }
            // Seeking and reading the sound also run on whatever did open.
            reader.seek(1);
            reader.nextFrame();
            reader.readAudio();
        } catch (const Error&) {
        }
    };
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes flipped = good;
        flipped[i] ^= 0xFF;
        attempt(std::move(flipped));
        // Also opens every prefix, from empty up to one byte short of the whole film.
        attempt(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(i)));
    }
}
