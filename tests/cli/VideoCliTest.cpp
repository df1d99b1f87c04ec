/*
 * Runs `extract` on Smacker films inside a two-entry archive that `SetUp` builds: entry 0 is
 * stored and has sound, entry 1 is compressed and silent. The tests check conversion to mp4, webm,
 * wav and numbered png frames, and decode the results back to count frames and compare audio.
 * Films given no format, whether in bulk extraction or in the mod kit's unpack and pack, must stay
 * as their stored bytes. Packing them back must then rebuild the archive byte for byte.
 */
#include "CliRun.h"

#include "kit/ModKit.h"
#include "support/SmackerFixture.h"
#include "support/TestSupport.h"
#include "video/VideoReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace quarvane::test {
namespace {

namespace fs = std::filesystem;

// A spec with audio set. The frame count and the other fields keep `SmackerSpec`'s defaults, which
// the tests compare against.
SmackerSpec filmWithSound()
{
    SmackerSpec spec;
    spec.sampleRate = 11025;
    spec.samplesPerFrame = 1102;
    return spec;
}

// Entries: 0 a film with sound (stored), 1 a silent film (compressed).
class VideoCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive = dir.file("intro.war");
        writeFile(archive, buildArchive({storedEntry(makeSmacker(filmWithSound())),
                               compressedEntry(makeSmacker(SmackerSpec{}))}));
    }

    ScratchDir dir;
    std::string archive;
};

TEST_F(VideoCliTest, ExtractAsEachVideoFormat)
{
    for (const char* format : {"mp4", "webm"}) {
        SCOPED_TRACE(format);
        const std::string out = dir.file(std::string("0.") + format);
        const auto r = runCli({"extract", archive, "0", "-o", out, "--as", format});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Converted entry #0 to \"" + out + "\" (" + format + ")\n");
        // Decodes the written file to check that every frame made it across and that the sound
        // track is kept.
        video::VideoReader back = video::VideoReader::openFile(out);
        int frames = 0;
        while (back.nextFrame())
            ++frames;
        EXPECT_EQ(frames, filmWithSound().frames);
        EXPECT_TRUE(back.info().hasAudio);
    }

    ASSERT_EQ(runCli({"extract", archive, "0", "-o", dir.file("0.wav"), "--as", "wav"}).status, 0);
    const Bytes wav = readFile(dir.file("0.wav"));
    // The WAV samples are expected to start right after a 44-byte header, so the file must be
    // longer than that.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The sample bytes must equal the film's audio track exactly, so the sound is not resampled.
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), smackerTrack(filmWithSound()));

    const auto r = runCli({"extract", archive, "1", "-o", dir.file("frames"), "--as", "png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Frames are numbered from 0001 with four digits. The silent film must give exactly four, so
    // no 0005.png may exist.
    for (const char* name : {"0001.png", "0002.png", "0003.png", "0004.png"})
        EXPECT_TRUE(fs::exists(dir.path() / "frames" / name)) << name;
    EXPECT_FALSE(fs::exists(dir.path() / "frames" / "0005.png"));
}

TEST_F(VideoCliTest, ASilentFilmHasNoWav)
{
    const auto r = runCli({"extract", archive, "1", "-o", dir.file("1.wav"), "--as", "wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: The film has no sound to write as WAV\n");
    EXPECT_FALSE(fs::exists(dir.file("1.wav")));
}

// Films are slow and lossy to convert and have no way back: extracting all
// and the mod kit keep them as their stored bytes.
TEST_F(VideoCliTest, BulkExtractAndTheModKitKeepFilmsAsStored)
{
    const auto r = runCli({"extract", archive, "--all", "-o", dir.file("all"), "--convert"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With `--convert`, no film is converted: both are counted among the entries stored as they
    // are.
    EXPECT_EQ(r.out.find("videos"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; stored 2 as they are\n"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir.file("all/0.smk")), makeSmacker(filmWithSound()));
    EXPECT_EQ(readFile(dir.file("all/1.smk")), makeSmacker(SmackerSpec{}));

    kit::unpackArchive(archive, dir.file("kit"), {});
    const Bytes text = readFile(dir.file("kit/archive.json"));
    const auto manifest = nlohmann::json::parse(text.begin(), text.end());
    for (const auto& entry : manifest["entries"])
        EXPECT_EQ(entry["format"], "bin") << entry.dump();
    const kit::PackReport report = kit::packFolder(dir.file("kit"), dir.file("packed.war"), {});
    EXPECT_EQ(report.converted, 0);
    // The compressed entry 1 also comes back identical. So packing keeps each entry's stored form,
    // not just its content.
    EXPECT_EQ(readFile(dir.file("packed.war")), readFile(archive));
}

} // namespace
} // namespace quarvane::test
