// smacker encode: its options, and a film made from a video (once the video
// reader has FFmpeg to read with).
#include "CliRun.h"

#include "support/TestSupport.h"
#include "video/SmackerEncoderTestDecoder.h"
#include "video/VideoReader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane::test {
namespace {

namespace fs = std::filesystem;

// Zero, a negative number, a word, a rate above 1000 and a number with trailing text are all
// refused before the missing input is opened, and no output file appears.
TEST(SmackerCli, RefusesARateThatIsNoRate)
{
    ScratchDir dir;
    for (const char* fps : {"0", "-5", "fast", "2000", "15fps"}) {
        SCOPED_TRACE(fps);
        const CliResult result = runCli({"smacker", "encode", dir.file("in.avi"), "-o", dir.file("out.smk"), "--fps", fps});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
            std::string("Error: --fps wants a number of frames a second above 0 and up to 1000, not \"") + fps + "\"\n");
        EXPECT_FALSE(fs::exists(dir.file("out.smk")));
    }
}

TEST(SmackerCli, AVideoThatCannotBeReadWritesNothing)
{
    ScratchDir dir;
    writeFile(dir.file("not-a-video.avi"), bytesOf("plain text, no video"));
    const CliResult result = runCli({"smacker", "encode", dir.file("not-a-video.avi"), "-o", dir.file("out.smk")});
    EXPECT_EQ(result.status, 1);
    // Only the "Error: " prefix is checked, because the rest comes from the video reader.
    EXPECT_EQ(result.err.rfind("Error: ", 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(dir.file("out.smk")));
}

TEST(SmackerCli, EncodesAVideoWithItsSound)
{
    // librariesMissing returns a reason when FFmpeg cannot be loaded, and that reason becomes the
    // skip message.
    if (const auto missing = video::librariesMissing())
        GTEST_SKIP() << *missing;
    ScratchDir dir;
    // The source is a Smacker film of our own, which FFmpeg reads.
    const std::vector<RgbFrame> clip = clipFrames(Clip::MovingShapes, 64, 48, 6);
    smacker::PcmAudio sound;
    sound.channels = 1;
    // The two byte patterns vary from sample to sample, so a sound track lost, cut or reordered by
    // the encoder would fail the exact comparison below.
    for (int i = 0; i < 1470 * 6; ++i) {
        sound.samples.push_back(static_cast<std::uint8_t>(i * 3));
        sound.samples.push_back(static_cast<std::uint8_t>(i >> 4));
    }
    writeFile(dir.file("source.smk"), smacker::encodeSmacker(clip, &sound, {}));

    struct Case {
        std::vector<std::string> options;
        std::int32_t rate;
        bool palettePerFrame;
    };
    // The first case uses the defaults. The second sets 10 frames a second, a palette in every
    // frame and packed sound. The rate is compared as the decoded film reports it.
    const Case cases[] = {
        {{}, -6667, false},
        {{"--fps", "10", "--palette-per-frame", "--pack-sound"}, 100, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"smacker", "encode", dir.file("source.smk"), "-o", dir.file("out.smk"), "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult result = runCli(args);
        ASSERT_EQ(result.status, 0) << result.err;
        const Bytes written = readFile(dir.file("out.smk"));
        EXPECT_EQ(result.out, "Saved \"" + dir.file("out.smk") + "\" (" + std::to_string(written.size()) + " bytes)\n");
        const DecodedFilm film = decodeTestFilm(written);
        EXPECT_EQ(film.rate, c.rate);
        ASSERT_EQ(film.frames.size(), clip.size());
        for (std::size_t f = 0; f < clip.size(); ++f)
            EXPECT_GE(psnr(clip[f], film.frames[f]), 25.0) << "frame " << f;
        // Only the second frame is checked: it carries a palette chunk exactly when
        // --palette-per-frame is given.
        EXPECT_EQ(film.paletteChunk[1], c.palettePerFrame);
        Bytes joined;
        for (const auto& chunk : film.sound)
            joined.insert(joined.end(), chunk.begin(), chunk.end());
        // Packed or not, the chunks of sound must join back into the original samples byte for
        // byte.
        EXPECT_EQ(joined, sound.samples);
    }
}

} // namespace
} // namespace quarvane::test
