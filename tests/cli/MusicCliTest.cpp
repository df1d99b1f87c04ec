/*
 * Runs the music commands through runCli on a small MIDI file that SetUp writes into a fresh
 * scratch folder, and checks them against direct calls to the music library. mid2xmi and xmi2mid
 * must produce exactly the bytes that music::convertMidiToXmi and music::convertXmiEntryToMidi
 * produce. Failing conversions must report their message, leave any existing output untouched and
 * leave no temporary file behind. extract converts the demo archive's music entries to MIDI, both
 * one at a time with --as and in bulk with --convert. play --render is tried only when a General
 * MIDI soundfont can be found.
 */
#include "cli/Cli.h"
#include "CliRun.h"

#include "DemoArchive.h"
#include "support/DemoFixture.h"
#include "archive/WarArchive.h"
#include "base/File.h"
#include "base/Text.h"
#include "music/MidiPlayer.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace quarvane::test {
namespace {



// One program change and a half-second note, at division 96.
const Bytes kMidi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 15, 0x00, 0xC0,
    0x05, 0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};

// Each test gets its own ScratchDir holding only tune.mid, so tests that read tune.xmi must make
// it themselves first.
class MusicCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir.file("tune.mid"), kMidi);
    }
    ScratchDir dir;
};

// The CLI's output is compared byte for byte with the library's conversion, so the command may add
// nothing to the data. xmi2mid is then fed the CLI's own XMI, so the two directions chain.
TEST_F(MusicCliTest, ConvertsMidiToXmiAndBack)
{
    const auto toXmi = runCli({"mid2xmi", dir.file("tune.mid"), dir.file("tune.xmi")});
    ASSERT_EQ(toXmi.status, 0) << toXmi.err;
    EXPECT_EQ(toXmi.out,
        "Converted " + inQuotes(dir.file("tune.mid")) + " to " + inQuotes(dir.file("tune.xmi")) + "\n");
    const Bytes xmi = readFile(dir.file("tune.xmi"));
    EXPECT_EQ(xmi, music::convertMidiToXmi(kMidi));

    const auto toMidi = runCli({"xmi2mid", dir.file("tune.xmi"), dir.file("back.mid")});
    ASSERT_EQ(toMidi.status, 0) << toMidi.err;
    EXPECT_EQ(readFile(dir.file("back.mid")), music::convertXmiEntryToMidi(xmi));

    // Fewer ticks a second make the note's duration shorter in ticks.
    ASSERT_EQ(runCli({"mid2xmi", dir.file("tune.mid"), dir.file("slow.xmi"), "--ticks", "60"}).status, 0);
    // Only inequality is checked, because the exact bytes at 60 ticks depend on the converter's
    // rounding.
    EXPECT_NE(readFile(dir.file("slow.xmi")), xmi);
}

TEST_F(MusicCliTest, ReportsBadArgumentsAndFilesWithTheirMessages)
{
    writeFile(dir.file("text.mid"), bytesOf("not a midi file"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    };
    // A failed conversion leaves an existing output as it was.
    const std::string keepXmi = dir.file("keep.xmi");
    const std::string keepMid = dir.file("keep.mid");
    writeFile(keepXmi, bytesOf("old xmi"));
    writeFile(keepMid, bytesOf("old mid"));
    // Every case writes to keep.xmi or keep.mid, which already hold known text. A conversion that
    // truncated or wrote its output before failing would then show up in the checks after the
    // loop. The "/./" spelling in the last two cases makes the same-file check compare resolved
    // paths rather than strings.
    const Case cases[] = {
        {"ticks_out_of_range", {"mid2xmi", dir.file("tune.mid"), keepXmi, "--ticks", "0"},
            "Error: --ticks 0 is out of range (1 to 10000)\n"},
        {"not_a_midi_file", {"mid2xmi", dir.file("text.mid"), keepXmi}, "Error converting: Not a valid MIDI file.\n"},
        {"missing_midi_input", {"mid2xmi", dir.file("missing.mid"), keepXmi},
            "Error converting: Cannot open file " + inQuotes(dir.file("missing.mid")) + " for input.\n"},
        {"xmi_without_events", {"xmi2mid", dir.file("text.mid"), keepMid},
            std::string("Error converting XMI to MID : ") + music::kXmiNoEventChunk + "\n"},
        {"sequence_beyond_the_file", {"xmi2mid", dir.file("tune.xmi"), keepMid, "--sequence", "2"},
            "Error converting XMI to MID : " + format(music::kXmiNoSuchSequence, 1, 2) + "\n"},
        {"missing_input", {"xmi2mid", dir.file("missing.xmi"), keepMid},
            "Error opening input file " + inQuotes(dir.file("missing.xmi")) + " : No such file or directory\n"},
        {"output_is_the_input", {"mid2xmi", dir.file("tune.mid"), dir.path().string() + "/./tune.mid"},
            std::string("Error converting: ") + music::kMusicSameFile + "\n"},
        {"xmi_output_is_the_input", {"xmi2mid", dir.file("tune.xmi"), dir.path().string() + "/./tune.xmi"},
            std::string("Error converting XMI to MID : ") + music::kMusicSameFile + "\n"},
    };
    const auto tune = readFile(dir.file("tune.mid"));
    // Two cases read tune.xmi. The table above is plain data, so making the file here, before the
    // loop, is early enough.
    ASSERT_EQ(runCli({"mid2xmi", dir.file("tune.mid"), dir.file("tune.xmi")}).status, 0);
    const auto tuneXmi = readFile(dir.file("tune.xmi"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runCli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
    }
    EXPECT_EQ(readFile(dir.file("tune.mid")), tune);
    EXPECT_EQ(readFile(dir.file("tune.xmi")), tuneXmi);
    EXPECT_EQ(readFile(keepXmi), bytesOf("old xmi"));
    EXPECT_EQ(readFile(keepMid), bytesOf("old mid"));
    // The folder should hold tune.mid, text.mid, keep.xmi, keep.mid and tune.xmi, five files in
    // all; a stray temporary file would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 5) << "no temporary file left";
}

// The demo archive's march (entry 413): extracted as a MIDI file alone, and
// with every other music entry by extract --all --convert.
TEST_F(MusicCliTest, ExtractConvertsMusicEntriesToMidi)
{
    const std::string archive = dir.file("demo.war");
    writeFile(archive, test::demoArchiveBytes());
    WarArchive opened;
    opened.open(archive);
    File file = File::open(archive, FileMode::Read);
    const auto& march = opened.entries().at(413);
    // The expected MIDI comes straight from the archive reader. isCompressed is passed so that
    // readEntry unpacks a compressed entry before conversion.
    const Bytes expected = music::convertXmiEntryToMidi(readEntry(file, march, march.isCompressed()));

    const auto one = runCli({"extract", archive, "413", "-o", dir.file("march.mid"), "--as", "mid"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "Converted entry #413 to " + inQuotes(dir.file("march.mid")) + " (mid)\n");
    EXPECT_EQ(readFile(dir.file("march.mid")), expected);
    // Asking for mid on a WAV entry must fail with a message that names the entry's kind.
    const auto notMusic = runCli({"extract", archive, "432", "-o", dir.file("x.mid"), "--as", "mid"});
    EXPECT_EQ(notMusic.err, "Error: Entry #432 (WAV) cannot be converted to mid\n");

    const auto all = runCli({"extract", archive, "--all", "-o", dir.file("all"), "--convert"});
    ASSERT_EQ(all.status, 0) << all.err;
    // The --convert summary must count two music entries; 428 is the other one, and only its
    // existence is checked.
    EXPECT_NE(all.out.find(", 2 music,"), std::string::npos) << all.out;
    EXPECT_EQ(readFile(dir.file("all/413.mid")), expected);
    EXPECT_TRUE(std::filesystem::exists(dir.file("all/428.mid")));
}

TEST_F(MusicCliTest, PlayRendersMidiAndXmiToWav)
{
    try {
        // chooseSoundFont throws Error when no soundfont exists, which skips the test instead of
        // failing it.
        music::chooseSoundFont();
    } catch (const Error&) {
        GTEST_SKIP() << "no General MIDI soundfont is installed";
    }
    ASSERT_EQ(runCli({"mid2xmi", dir.file("tune.mid"), dir.file("tune.xmi")}).status, 0);
    for (const char* input : {"tune.mid", "tune.xmi"}) {
        SCOPED_TRACE(input);
        const std::string wav = dir.file(std::string(input) + ".wav");
        const auto r = runCli({"play", dir.file(input), "--render", wav});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Rendered " + inQuotes(dir.file(input)) + " to " + inQuotes(wav) + "\n");
        // Half a second of music and its release tail, 16-bit stereo.
        const auto size = std::filesystem::file_size(wav);
        // The bounds are a 44-byte header plus 4 bytes per sample frame. The lower bound is the
        // half-second note; the upper bound of three seconds leaves room for the release tail.
        EXPECT_GT(size, 44u + 4u * music::kSampleRate / 2);
        EXPECT_LT(size, 44u + 4u * music::kSampleRate * 3);
    }
}

} // namespace
} // namespace quarvane::test
