/*
 * Tests MIDI rendering to WAV through a soundfont synthesizer, and the MidiPlayer's state machine.
 * A C-major scale is built as a MIDI file, sent through XMI and back, rendered, and the resulting
 * WAV is parsed just enough to check its format, length and loudness. Tests that need a soundfont
 * are skipped when chooseSoundFont throws. The player test uses the synthesizer's file driver in
 * place of a sound card, and records the end-of-play callback from the player's thread under a
 * mutex.
 */
#include "MusicFixtures.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/Text.h"
#include "music/MidiPlayer.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace quarvane::test {
namespace {

using namespace music;

// A C major scale of quarter notes at 120 beats a minute on a piano,
// lasting `notes` × 0.5 s.
Bytes scale(int notes)
{
    constexpr int kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12};
    // Delta 0 and a program change to 0 on channel 1 set the instrument before the first note.
    Bytes track = bytes({0x00, 0xC0, 0x00});
    for (int i = 0; i < notes; ++i) {
        const int key = 60 + kSteps[i % 8];
        // Each note is a note-on at velocity 0x60, a delta of 0x60 = 96 ticks, one quarter at 96
        // ticks per quarter, and then a note-off.
        track = concat({track, bytes({0x00, 0x90, key, 0x60, 0x60, 0x80, key, 0x40})});
    }
    // The end-of-track meta event closes the single track.
    return midiFile(96, {concat({track, bytes({0x00, 0xFF, 0x2F, 0x00})})});
}

bool haveSoundFont()
{
    // The soundfont counts as present if choosing one does not throw Error.
    try {
        chooseSoundFont();
        return true;
    } catch (const Error&) {
        return false;
    }
}

struct Wav {
    int channels;
    int rate;
    int bits;
    std::vector<std::int16_t> samples;
    double seconds() const { return static_cast<double>(samples.size()) / channels / rate; }
};

Wav readWav(const Bytes& file)
{
    // Reads a canonical WAV header only: RIFF, a 16-byte PCM fmt chunk, then the data chunk.
    ByteReader in(file);
    EXPECT_EQ(in.bytes(4)[0], 'R');
    // The RIFF size excludes its own 8-byte tag and length.
    EXPECT_EQ(in.u32le(), file.size() - 8);
    in.skip(8);   // "WAVE", "fmt "
    EXPECT_EQ(in.u32le(), 16u);
    EXPECT_EQ(in.u16le(), 1);   // PCM
    Wav wav{};
    wav.channels = in.u16le();
    wav.rate = static_cast<int>(in.u32le());
    // Skips the byte rate (4 bytes) and block align (2 bytes).
    in.skip(6);
    wav.bits = in.u16le();
    in.skip(4);   // "data"
    const std::uint32_t size = in.u32le();
    // The data chunk must run exactly to the end of the file.
    EXPECT_EQ(size, in.remaining());
    for (std::size_t i = 0; i + 1 < in.remaining() + 1 && in.remaining() >= 2;)
        wav.samples.push_back(static_cast<std::int16_t>(in.u16le()));
    return wav;
}

double rms(const std::vector<std::int16_t>& samples)
{
    double sum = 0;
    for (const auto s : samples)
        sum += static_cast<double>(s) * s;
    // Root mean square of the samples, or 0 when there are none.
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(MidiRender, ConvertedMusicRendersAsLongAsItPlays)
{
    if (!haveSoundFont())
        GTEST_SKIP() << "no General MIDI soundfont is installed";
    ScratchDir dir;
    // The scale goes through XMI and back first, as a music entry would.
    const Bytes midi = convertXmiEntryToMidi(convertMidiToXmi(scale(8)));
    // 8 quarter notes at 0.5 s each give 4 s.
    const double length = musicLength(midiNotes(midi));
    ASSERT_NEAR(length, 4.0, 0.05);
    renderMidiToWav(midi, dir.file("scale.wav"));

    const Wav wav = readWav(readFile(dir.file("scale.wav")));
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, kSampleRate);
    EXPECT_EQ(wav.bits, 16);
    // The music, and at most the release tail after it.
    EXPECT_GE(wav.seconds(), length);
    // Up to 2.1 s of release tail after the last note is allowed.
    EXPECT_LE(wav.seconds(), length + 2.1);
    // An RMS above 100 shows the rendering is not silent.
    EXPECT_GT(rms(wav.samples), 100.0);
}

TEST(MidiRender, FailuresSayWhatWentWrong)
{
    ScratchDir dir;
    const std::string midiPath = dir.file("scale.mid");
    writeFile(midiPath, scale(1));
    writeFile(dir.file("text.mid"), bytesOf("not music"));
    SynthOptions badFont;
    badFont.soundFont = dir.file("missing.sf2");
    EXPECT_EQ(errorOf([&] { renderMidiToWav(midiPath, dir.file("a.wav"), badFont); }),
        format(kSoundFontFailed, inQuotes(badFont.soundFont).c_str()));
    EXPECT_EQ(errorOf([&] { renderMidiToWav(dir.file("text.mid"), dir.file("a.wav")); }),
        format(kNotMidi, inQuotes(dir.file("text.mid")).c_str()));
    if (!haveSoundFont())
        return;
    const std::string noFolder = dir.file("no/such/a.wav");
    EXPECT_EQ(errorOf([&] { renderMidiToWav(midiPath, noFolder); }),
        format(kCannotWriteWav, inQuotes(noFolder).c_str(), "No such file or directory"));
    // No failed render leaves a.wav behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.wav")));
}

TEST(MidiRender, AMissingSynthesizerLibraryIsNamed)
{
    const std::string missing = "libquarvane-no-such-synthesizer.so.0";
    EXPECT_EQ(errorOf([&] { detail::checkSynthLibrary(missing); }),
        format(kSynthLibraryMissing, missing.c_str()));
    // A library without the synthesizer's functions is refused the same way.
    const std::string other = "libz.so.1";
    EXPECT_EQ(errorOf([&] { detail::checkSynthLibrary(other); }), format(kSynthLibraryMissing, other.c_str()));
}

// Waits for the player's end-of-play call, which comes from its own thread.
class FinishRecorder {
public:
    std::function<void()> callback()
    {
        return [this] {
            std::lock_guard lock(mMutex);
            ++mCalls;
            mDone.notify_all();
        };
    }
    bool waitForCall(std::chrono::seconds limit)
    {
        std::unique_lock lock(mMutex);
        // The predicate covers a call that came before the wait, and spurious wake-ups.
        return mDone.wait_for(lock, limit, [this] { return mCalls > 0; });
    }
    int calls()
    {
        std::lock_guard lock(mMutex);
        return mCalls;
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    int mCalls = 0;
};

TEST(MidiPlayer, ButtonsWalkThroughTheStates)
{
    if (!haveSoundFont())
        GTEST_SKIP() << "no General MIDI soundfont is installed";
    ScratchDir dir;
    writeFile(dir.file("short.mid"), scale(1));
    // FluidSynth's file driver stands in for a sound device: it plays in
    // real time into a file.
    SynthOptions options;
    options.audioDriver = "file";
    options.audioFile = dir.file("device.raw");
    MidiPlayer player(options);
    FinishRecorder finished;
    player.setFinishedCallback(finished.callback());
    using State = MidiPlayer::State;
    EXPECT_EQ(player.state(), State::Closed);
    player.play();   // nothing to play yet
    // play() with nothing open leaves the player Closed.
    EXPECT_EQ(player.state(), State::Closed);

    player.open(dir.file("short.mid"));
    EXPECT_EQ(player.state(), State::Stopped);
    player.pause();
    EXPECT_EQ(player.state(), State::Stopped);
    // Open but stopped, the player holds no device.
    EXPECT_FALSE(player.holdsSoundDevice());
    player.play();
    EXPECT_EQ(player.state(), State::Playing);
    EXPECT_TRUE(player.holdsSoundDevice());
    // The device is held only while music plays: its driver's thread
    // renders without pause for as long as it is open.
    player.pause();
    EXPECT_EQ(player.state(), State::Paused);
    EXPECT_FALSE(player.holdsSoundDevice());
    player.play();
    EXPECT_EQ(player.state(), State::Playing);
    player.rewind();
    // Rewinding while playing keeps it Playing.
    EXPECT_EQ(player.state(), State::Playing);
    player.stop();
    EXPECT_EQ(player.state(), State::Stopped);
    EXPECT_FALSE(player.holdsSoundDevice());
    EXPECT_EQ(finished.calls(), 0);

    // Played to its end, the player calls back once and is stopped again.
    player.play();
    // One scale note lasts 0.5 s, so 10 s leaves plenty of margin for the player's thread.
    ASSERT_TRUE(finished.waitForCall(std::chrono::seconds(10)));
    EXPECT_EQ(player.state(), State::Stopped);
    EXPECT_FALSE(player.holdsSoundDevice());
    EXPECT_EQ(finished.calls(), 1);
    player.play();
    EXPECT_EQ(player.state(), State::Playing);
    // close() works straight from Playing and releases the device.
    player.close();
    EXPECT_EQ(player.state(), State::Closed);
    EXPECT_FALSE(player.holdsSoundDevice());
}

TEST(MidiPlayer, WithoutASoundDeviceItSaysSoAndStaysStopped)
{
    if (!haveSoundFont())
        GTEST_SKIP() << "no General MIDI soundfont is installed";
    ScratchDir dir;
    writeFile(dir.file("short.mid"), scale(1));
    SynthOptions options;
    options.audioDriver = "no-such-driver";
    MidiPlayer player(options);
    player.open(dir.file("short.mid"));
    // A driver that cannot start makes play() throw, and the player stays Stopped, not Playing.
    EXPECT_EQ(errorOf([&] { player.play(); }), kNoSoundDevice);
    EXPECT_EQ(player.state(), MidiPlayer::State::Stopped);
    EXPECT_EQ(errorOf([&] { player.open(dir.file("missing.mid")); }),
        "Cannot read file " + inQuotes(dir.file("missing.mid")) + " : No such file or directory");
}

} // namespace
} // namespace quarvane::test
