/*
 * Tests exporting a video and its parts. A Smacker film is built in memory from a `SmackerSpec`
 * through the test fixture and opened with `VideoReader`. `encodeVideo` turns it into MP4 or WebM,
 * and the result is read back to check the codec, size, rate, sound length and each frame's middle
 * colour. Other tests check the bytes of `wavBytes`' header and the numbered PNG frames
 * `writeFramePngs` writes. They also check that a `Cancelled` thrown from a progress callback
 * stops the work and leaves existing folders untouched.
 */
#include "video/VideoExport.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "images/Png.h"
#include "support/SmackerFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace quarvane;
using namespace quarvane::video;
using quarvane::test::SmackerSpec;

namespace {

// 2205 samples at 22050 Hz is 0.1 s of sound per frame, which matches the 10 frames per second and
// the frames / 10 seconds of sound the export test expects.
SmackerSpec film(int width, int height, int frames)
{
    SmackerSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    spec.sampleRate = 22050;
    spec.samplesPerFrame = 2205;
    return spec;
}

// Opens the fixture's film bytes from memory; the name only labels the source.
VideoReader open(const SmackerSpec& spec)
{
    return VideoReader::openBytes(test::makeSmacker(spec), "film.smk");
}

} // namespace

// The export read back: the same frames, in order, at the same rate, with
// sound; odd sizes padded to even.
TEST(VideoExport, KeepsEveryFrameAndTheRate)
{
    struct Case {
        const char* name;
        ExportFormat format;
        std::vector<std::string> codecs;   // what FFmpeg may have chosen
        std::vector<std::string> sound;
        SmackerSpec spec;
        // The size expected after export; the odd 31 × 23 case expects 32 × 24, padded to even.
        int width, height;
    };
    const Case cases[] = {
        {"mp4", ExportFormat::Mp4, {"h264", "mpeg4"}, {"aac"}, film(32, 24, 12), 32, 24},
        {"webm", ExportFormat::Webm, {"vp9", "vp8"}, {"opus", "vorbis"}, film(32, 24, 12), 32, 24},
        {"mp4_odd_size", ExportFormat::Mp4, {"h264", "mpeg4"}, {"aac"}, film(31, 23, 5), 32, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoReader source = open(c.spec);
        // Reading one frame first checks that the export rewinds to frame 0 rather than continuing
        // from the reader's position.
        source.nextFrame();   // the export starts from the first frame wherever the reader is
        std::vector<int> progress;
        const Bytes bytes = encodeVideo(source, c.format, [&](int k) { progress.push_back(k); });
        // The callback runs once per frame with the frame's index, so 12 frames give 12 calls, the
        // last with 11.
        ASSERT_EQ(progress.size(), static_cast<std::size_t>(c.spec.frames));
        EXPECT_EQ(progress.back(), c.spec.frames - 1);

        VideoReader back = VideoReader::openBytes(bytes, c.name);
        const VideoInfo& info = back.info();
        EXPECT_NE(std::find(c.codecs.begin(), c.codecs.end(), info.codec), c.codecs.end()) << info.codec;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.frameRate, (Rational{10, 1}));
        EXPECT_FALSE(info.paletted);
        ASSERT_TRUE(info.hasAudio);
        const AudioTrack sound = back.readAudio();
        // Sound is expected to last frames / 10 s within 0.1 s, e.g. 1.2 s for 12 frames; lossy
        // audio codecs may pad or trim a little.
        EXPECT_NEAR(sound.seconds(), c.spec.frames / 10.0, 0.1);
        int count = 0;
        while (const auto frame = back.nextFrame()) {
            SCOPED_TRACE(count);
            EXPECT_EQ(frame->index, count);
            EXPECT_NEAR(frame->seconds, count / 10.0, 1e-3);
            // The middle pixel: the frame's own colour, as far as a lossy
            // codec keeps it.
            const Rgb want = test::smackerColor(count);
            // Byte offset of the middle pixel: row height/2, column width/2, 3 bytes each; e.g. 32
            // × 24 gives 3 × (12 × 32 + 16) = 1248.
            const std::size_t at = 3 * (static_cast<std::size_t>(c.height / 2) * frame->width + frame->width / 2);
            EXPECT_NEAR(frame->rgb[at], want.r, 24);
            EXPECT_NEAR(frame->rgb[at + 1], want.g, 24);
            EXPECT_NEAR(frame->rgb[at + 2], want.b, 24);
            ++count;
        }
        EXPECT_EQ(count, c.spec.frames);
    }
}

TEST(VideoExport, ACancelStopsIt)
{
    VideoReader source = open(film(32, 24, 6));
    // The callback throws on frame 2, and the test expects that exception to come out of
    // `encodeVideo` unchanged.
    EXPECT_THROW(encodeVideo(source, ExportFormat::Mp4, [](int k) {
        if (k == 2)
            throw Cancelled();
    }), Cancelled);
}

TEST(VideoExport, WavHeaderDescribesTheSamples)
{
    struct Case {
        int rate, channels, bits;
    };
    // Mono 8-bit and stereo 16-bit cover both block alignments, 1 and 4 bytes.
    for (const Case c : {Case{11025, 1, 8}, Case{22050, 2, 16}}) {
        SCOPED_TRACE(c.bits);
        AudioTrack track;
        track.sampleRate = c.rate;
        track.channels = c.channels;
        track.bitsPerSample = c.bits;
        track.samples = {1, 2, 3, 4, 5, 6, 7, 8};
        const Bytes wav = wavBytes(track);
        // A 44-byte header followed by the 8 sample bytes as they are.
        ASSERT_EQ(wav.size(), 44u + 8u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
        EXPECT_EQ(loadU32le(wav.data() + 4), 36u + 8u);
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(loadU32le(wav.data() + 16), 16u);
        EXPECT_EQ(loadU16le(wav.data() + 20), 1u) << "PCM";
        EXPECT_EQ(loadU16le(wav.data() + 22), static_cast<unsigned>(c.channels));
        EXPECT_EQ(loadU32le(wav.data() + 24), static_cast<unsigned>(c.rate));
        // Byte rate is rate × channels × bytes per sample, e.g. 22050 × 2 × 2 = 88200.
        EXPECT_EQ(loadU32le(wav.data() + 28), static_cast<unsigned>(c.rate * c.channels * c.bits / 8));
        EXPECT_EQ(loadU16le(wav.data() + 32), static_cast<unsigned>(c.channels * c.bits / 8));
        EXPECT_EQ(loadU16le(wav.data() + 34), static_cast<unsigned>(c.bits));
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        EXPECT_EQ(loadU32le(wav.data() + 40), 8u);
        EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), track.samples);
    }
}

TEST(VideoExport, PngFramesAreNumberedAndHoldEachFrame)
{
    test::ScratchDir dir;
    const SmackerSpec spec = film(32, 24, 3);
    VideoReader source = open(spec);
    const std::string folder = dir.file("frames/intro");
    // The parent folders "frames/intro" do not exist beforehand, so writing must create them.
    writeFramePngs(source, folder);
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    // Names count from 0001 with four digits, so a sorted listing is also frame order.
    EXPECT_EQ(names, (std::vector<std::string>{"0001.png", "0002.png", "0003.png"}));
    for (int k = 0; k < spec.frames; ++k) {
        SCOPED_TRACE(k);
        const PngPicture png = readPng(folder + "/" + names[static_cast<std::size_t>(k)]);
        // The fixture's frames are a single colour: every pixel uses index 0, and the frame's
        // colour is palette entry 0.
        EXPECT_EQ(png.image, IndexedImage(spec.width, spec.height, 0));
        EXPECT_EQ(png.palette.colors[0], test::smackerColor(k));
    }

    // A cancel part way leaves a folder that held frames as it was, and no
    // staging folder behind.
    const std::string before = dir.file("before");
    std::filesystem::create_directories(before);
    test::writeFile(before + "/0001.png", Bytes{'o', 'l', 'd'});
    VideoReader again = open(spec);
    EXPECT_THROW(writeFramePngs(again, before,
                     [](int frame) {
                         if (frame == 2)
                             throw Cancelled();
                     }),
        Cancelled);
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(dir.path()))
        left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the two folders the test made remain in the scratch directory, so no staging folder
    // survives the cancel.
    EXPECT_EQ(left, (std::vector<std::string>{"before", "frames"}));
    EXPECT_EQ(test::readFile(before + "/0001.png"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(before), std::filesystem::directory_iterator()), 1);

    VideoReader source2 = open(spec);
    // An MP4 read back has no palettes, so it cannot become indexed PNGs.
    VideoReader full = VideoReader::openBytes(encodeVideo(source2, ExportFormat::Mp4), "film.mp4");
    const std::string message = test::errorOf([&] { writeFramePngs(full, dir.file("none")); });
    // rfind with position 0 returning 0 means the message starts with this sentence.
    EXPECT_EQ(message.rfind("Only a video with palettes (a Smacker film) becomes indexed PNG frames", 0), 0u)
        << message;
    // The refusal comes before anything is written, so the target folder is never created.
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}
