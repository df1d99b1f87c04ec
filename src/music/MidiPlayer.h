// Playing standard MIDI files on a software synthesizer (FluidSynth) with
// a General MIDI soundfont, on the sound device or into a WAV file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarvane::music {

namespace detail {
struct Synth;
// Loads the synthesizer library of that name as the player does, and
// throws Error(kSynthLibraryMissing) when it or one of its functions
// cannot be found. (The player loads it on first use.)
void checkSynthLibrary(const std::string& soName);
}

inline constexpr const char* kNoSoundDevice = "Cannot play music: no sound device could be opened.";
inline constexpr const char* kNoSoundFont =
    "No General MIDI soundfont found: install timgm6mb-soundfont or choose a soundfont file.";
inline constexpr const char* kSoundFontFailed = "Cannot load the soundfont %s.";
inline constexpr const char* kSynthLibraryMissing =
    "Cannot play music: the synthesizer library %s could not be loaded. Install FluidSynth (libfluidsynth3).";
inline constexpr const char* kSynthFailed = "Cannot start the software synthesizer.";
inline constexpr const char* kNotMidi = "%s is not a MIDI file the player can read.";
inline constexpr const char* kRenderTooLong = "The music lasts longer than %d minutes; rendering stopped.";
inline constexpr const char* kCannotWriteWav = "Cannot write file %s : %s";

// Where the soundfonts of the system live.
inline constexpr const char* kFluidR3SoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
inline constexpr const char* kTimGM6mbSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The soundfont to use: the one given when not empty, else FluidR3 when it
// is installed, else TimGM6mb. Throws Error (kNoSoundFont) when none is
// there; a given path is returned as it is and checked when loaded.
std::string chooseSoundFont(const std::string& given = {});

// How a player or a rendering is set up.
struct SynthOptions {
    std::string soundFont;     // empty: chooseSoundFont()
    // The audio driver to play through (FluidSynth's names: "pulseaudio",
    // "alsa", "file" …); empty tries the system's drivers in turn.
    std::string audioDriver;
    std::string audioFile;     // the output of the "file" driver, for tests
};

// A player for one MIDI file at a time, driven by the main window's three
// buttons. States and what each call does:
//   open   → Stopped (a file loaded; any earlier one closed)
//   play   Stopped/Paused → Playing (from where it was)
//   pause  Playing → Paused
//   stop   Playing/Paused → Stopped, rewound to the start
//   rewind back to the start, keeping the state
//   close  → Closed (the file and the synthesizer released)
// The sound device is open only while the music plays.
// Calls that do not fit the state do nothing. Every call is thread-safe.
class MidiPlayer {
public:
    enum class State { Closed, Stopped, Playing, Paused };

    explicit MidiPlayer(SynthOptions options = {});
    ~MidiPlayer();
    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    // Loads a MIDI file (read whole into memory). Throws Error for a file
    // that cannot be read or is no MIDI file; the player is then closed.
    void open(const std::string& midiPath);
    // The same for MIDI data held in memory (an XMI entry converted).
    void openData(std::vector<std::uint8_t> midi);
    // Starts or resumes playing. The sound device is opened on the first
    // play; when there is none it throws Error(kNoSoundDevice) and the
    // player stays as it was. Also throws for a soundfont that cannot be
    // loaded.
    void play();
    void pause();
    void stop();
    void rewind();
    void close();

    State state() const;
    // Whether the player holds the sound device open: only while it plays.
    // Pausing, stopping, the music's end, a failed play and close give it
    // back.
    bool holdsSoundDevice() const;

    // Called once each time the music plays to its end (the player is then
    // Stopped and rewound). It is called from the player's own thread, not
    // the caller's: a window must queue it to its own thread, and it must
    // not call back into the player directly.
    void setFinishedCallback(std::function<void()> callback);

private:
    void watch();
    void startPlayerLocked();

    SynthOptions mOptions;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::unique_ptr<detail::Synth> mSynth;
    std::vector<std::uint8_t> mMidi;
    State mState = State::Closed;
    bool mFresh = true;   // the loaded player has not advanced yet
    std::function<void()> mFinished;
    bool mQuit = false;
    std::thread mWatcher;
};

// Renders a MIDI file into a 16-bit stereo WAV file at 44100 Hz, without a
// sound device: the music and a short release tail. The WAV file is
// replaced only when complete. Throws Error.
void renderMidiToWav(const std::string& midiPath, const std::string& wavPath, const SynthOptions& options = {});
// The same for a MIDI file held in memory.
void renderMidiToWav(const std::vector<std::uint8_t>& midi, const std::string& wavPath,
    const SynthOptions& options = {});

// The longest music renderMidiToWav writes.
inline constexpr int kMaxRenderMinutes = 60;
inline constexpr int kSampleRate = 44100;

} // namespace quarvane::music
