#include "music/MidiPlayer.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/ReadFile.h"
#include "base/Text.h"
#include "music/MidiBytes.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

// FluidSynth is loaded the first time something plays or renders music, not
// when the program starts: it brings the system's sound servers, window
// system and media libraries with it, several dozen shared libraries that a
// command which never plays music would load for nothing. Its header gives
// the functions' types; the pointers come from the library itself.
#define QUARVANE_FLUID_FUNCTIONS(X)                                                                              \
    X(fluid_set_log_function)                                                                                   \
    X(new_fluid_settings)                                                                                       \
    X(delete_fluid_settings)                                                                                    \
    X(fluid_settings_setnum)                                                                                    \
    X(fluid_settings_setstr)                                                                                    \
    X(fluid_settings_foreach_option)                                                                            \
    X(new_fluid_synth)                                                                                          \
    X(delete_fluid_synth)                                                                                       \
    X(fluid_synth_sfload)                                                                                       \
    X(fluid_synth_all_sounds_off)                                                                               \
    X(fluid_synth_all_notes_off)                                                                                \
    X(fluid_synth_system_reset)                                                                                 \
    X(fluid_synth_write_s16)                                                                                    \
    X(new_fluid_player)                                                                                         \
    X(delete_fluid_player)                                                                                      \
    X(fluid_player_add_mem)                                                                                     \
    X(fluid_player_play)                                                                                        \
    X(fluid_player_stop)                                                                                        \
    X(fluid_player_seek)                                                                                        \
    X(fluid_player_get_status)                                                                                  \
    X(fluid_player_get_current_tick)                                                                            \
    X(fluid_player_get_total_ticks)                                                                             \
    X(new_fluid_audio_driver)                                                                                   \
    X(delete_fluid_audio_driver)

namespace quarvane::music {

namespace detail {

// The library's functions, each under its own name.
struct FluidLibrary {
#define QUARVANE_FLUID_POINTER(name) decltype(&::name) name = nullptr;
    QUARVANE_FLUID_FUNCTIONS(QUARVANE_FLUID_POINTER)
#undef QUARVANE_FLUID_POINTER
};

namespace {

FluidLibrary loadFluidLibrary(const std::string& soName)
{
    // The library stays loaded until the program ends: its threads and
    // the players made from it may outlive any one caller.
    void* handle = ::dlopen(soName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw Error(format(kSynthLibraryMissing, soName.c_str()));
    FluidLibrary lib;
    bool complete = true;
#define QUARVANE_FLUID_LOAD(name)                                                                                \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                                     \
    complete = complete && lib.name != nullptr;
    QUARVANE_FLUID_FUNCTIONS(QUARVANE_FLUID_LOAD)
#undef QUARVANE_FLUID_LOAD
    if (!complete) {
        ::dlclose(handle);
        throw Error(format(kSynthLibraryMissing, soName.c_str()));
    }
    return lib;
}

} // namespace

void checkSynthLibrary(const std::string& soName)
{
    loadFluidLibrary(soName);
}

} // namespace detail

namespace {

// The library, loaded on first use; after a failed load (the message says
// what to install) the next use tries again.
const detail::FluidLibrary& fluid()
{
    static const detail::FluidLibrary lib = detail::loadFluidLibrary(QUARVANE_FLUIDSYNTH_LIBRARY);
    return lib;
}

constexpr std::string_view kMidiTag = "MThd";
// The largest music file read: the room of an archive's entry (the game's
// music lives there), which no MIDI file of a game's length comes near.
constexpr std::uint64_t kMaxMusicFileSize = 0xFFFFFF;
constexpr int kChannelsOut = 2;
constexpr int kBlockFrames = 1024;
constexpr int kBitsPerSample = 16;
constexpr double kTailSeconds = 2.0;
// FluidSynth's own default (0.2) plays General MIDI music rather quietly.
constexpr double kGain = 0.5;
constexpr auto kWatchInterval = std::chrono::milliseconds(20);

// Audio drivers worth trying for the sound device, in order. JACK is left
// out: probing it may try to start a sound server.
constexpr std::array kDeviceDrivers{"pipewire", "pulseaudio", "alsa", "oss", "sndio"};

// FluidSynth writes its complaints to the standard error; the program
// reports failures itself, in the user's terms.
void silenceLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            fluid().fluid_set_log_function(level, nullptr, nullptr);
    });
}

bool driverAvailable(fluid_settings_t* settings, const char* name)
{
    struct Search {
        const char* name;
        bool found;
    } search{name, false};
    fluid().fluid_settings_foreach_option(settings, "audio.driver", &search, [](void* data, const char*, const char* option) {
        auto* s = static_cast<Search*>(data);
        if (std::string_view(option) == s->name)
            s->found = true;
    });
    return search.found;
}

// The drivers that open device files directly fail (noisily, in ALSA's
// case) on a machine without them; they are not tried there.
bool deviceMayExist(std::string_view driver)
{
    std::error_code ec;
    if (driver == "alsa")
        return std::filesystem::exists("/dev/snd", ec);
    if (driver == "oss")
        return std::filesystem::exists("/dev/dsp", ec);
    return true;
}

bool looksLikeMidi(const std::vector<std::uint8_t>& data)
{
    return data.size() >= kMidiTag.size() && std::equal(kMidiTag.begin(), kMidiTag.end(), data.begin());
}

std::vector<std::uint8_t> readMidi(const std::string& path)
{
    const std::vector<std::uint8_t> data = readFileOrFail(path, kMaxMusicFileSize);
    if (!looksLikeMidi(data))
        throw Error(format(kNotMidi, inQuotes(path).c_str()));
    return data;
}

} // namespace

std::string chooseSoundFont(const std::string& given)
{
    if (!given.empty())
        return given;
    for (const char* candidate : {kFluidR3SoundFont, kTimGM6mbSoundFont})
        if (fileExists(candidate))
            return candidate;
    throw Error(kNoSoundFont);
}

// The synthesizer with its soundfont, a file player and, once playing on
// the device, the audio driver. Destroyed in the reverse order.
struct detail::Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    fluid_audio_driver_t* driver = nullptr;

    explicit Synth(const SynthOptions& options, bool sampleTiming)
    {
        silenceLibrary();
        const std::string soundFont = chooseSoundFont(options.soundFont);
        settings = fluid().new_fluid_settings();
        if (!settings)
            throw Error(kSynthFailed);
        fluid().fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
        fluid().fluid_settings_setnum(settings, "synth.gain", kGain);
        if (sampleTiming)
            fluid().fluid_settings_setstr(settings, "player.timing-source", "sample");
        synth = fluid().new_fluid_synth(settings);
        if (!synth) {
            release();
            throw Error(kSynthFailed);
        }
        if (fluid().fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
            release();
            throw Error(format(kSoundFontFailed, inQuotes(soundFont).c_str()));
        }
    }
    ~Synth() { release(); }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // A fresh file player over the MIDI data, at its start, not playing.
    void load(const std::vector<std::uint8_t>& midi)
    {
        dropPlayer();
        player = fluid().new_fluid_player(synth);
        if (player && fluid().fluid_player_add_mem(player, midi.data(), midi.size()) != FLUID_OK)
            dropPlayer();
        if (!player)
            throw Error(kSynthFailed);
    }

    void dropPlayer()
    {
        if (player) {
            fluid().fluid_player_stop(player);
            fluid().delete_fluid_player(player);
            player = nullptr;
        }
        fluid().fluid_synth_all_sounds_off(synth, -1);
        fluid().fluid_synth_system_reset(synth);
    }

    void openDevice(const SynthOptions& options)
    {
        if (driver)
            return;
        if (!options.audioDriver.empty()) {
            if (fluid().fluid_settings_setstr(settings, "audio.driver", options.audioDriver.c_str()) == FLUID_OK) {
                if (!options.audioFile.empty())
                    fluid().fluid_settings_setstr(settings, "audio.file.name", options.audioFile.c_str());
                driver = fluid().new_fluid_audio_driver(settings, synth);
            }
        } else {
            for (const char* name : kDeviceDrivers) {
                if (!driverAvailable(settings, name) || !deviceMayExist(name)
                    || fluid().fluid_settings_setstr(settings, "audio.driver", name) != FLUID_OK)
                    continue;
                driver = fluid().new_fluid_audio_driver(settings, synth);
                if (driver)
                    break;
            }
        }
        if (!driver)
            throw Error(kNoSoundDevice);
    }

    // Gives the sound device back: its driver's thread renders without
    // pause for as long as it is open, music or none.
    void closeDevice()
    {
        if (driver)
            fluid().delete_fluid_audio_driver(driver);
        driver = nullptr;
    }

    void release()
    {
        if (driver)
            fluid().delete_fluid_audio_driver(driver);
        driver = nullptr;
        if (player) {
            fluid().fluid_player_stop(player);
            fluid().delete_fluid_player(player);
        }
        player = nullptr;
        if (synth)
            fluid().delete_fluid_synth(synth);
        synth = nullptr;
        if (settings)
            fluid().delete_fluid_settings(settings);
        settings = nullptr;
    }
};

MidiPlayer::MidiPlayer(SynthOptions options) : mOptions(std::move(options))
{
    mWatcher = std::thread([this] { watch(); });
}

MidiPlayer::~MidiPlayer()
{
    {
        std::lock_guard lock(mMutex);
        mQuit = true;
    }
    mWake.notify_all();
    mWatcher.join();
    close();
}

void MidiPlayer::watch()
{
    std::unique_lock lock(mMutex);
    while (!mQuit) {
        // Nothing to watch while no music plays: the thread sleeps until
        // play or the destructor wakes it.
        if (mState != State::Playing) {
            mWake.wait(lock, [this] { return mQuit || mState == State::Playing; });
            continue;
        }
        mWake.wait_for(lock, kWatchInterval);
        if (mQuit || mState != State::Playing || !mSynth || !mSynth->player)
            continue;
        // The music is over at its last tick; FluidSynth's player would
        // report it only after letting the last notes ring for a while.
        fluid_player_t* player = mSynth->player;
        const int total = fluid().fluid_player_get_total_ticks(player);
        const bool atEnd = total > 0 && fluid().fluid_player_get_current_tick(player) >= total;
        if (!atEnd && fluid().fluid_player_get_status(player) != FLUID_PLAYER_DONE)
            continue;
        mState = State::Stopped;
        mFresh = false;
        mSynth->closeDevice();
        const auto finished = mFinished;
        lock.unlock();
        if (finished)
            finished();
        lock.lock();
    }
}

void MidiPlayer::open(const std::string& midiPath)
{
    openData(readMidi(midiPath));
}

void MidiPlayer::openData(std::vector<std::uint8_t> midi)
{
    if (!looksLikeMidi(midi))
        throw Error(format(kNotMidi, "The data"));
    std::lock_guard lock(mMutex);
    if (mSynth && mSynth->player)
        mSynth->dropPlayer();
    mState = State::Closed;
    if (!mSynth)
        mSynth = std::make_unique<detail::Synth>(mOptions, false);
    mMidi = std::move(midi);
    mSynth->load(mMidi);
    mFresh = true;
    mState = State::Stopped;
}

void MidiPlayer::startPlayerLocked()
{
    if (!mFresh) {
        mSynth->load(mMidi);
        mFresh = true;
    }
}

void MidiPlayer::play()
{
    std::lock_guard lock(mMutex);
    if (mState != State::Stopped && mState != State::Paused)
        return;
    mSynth->openDevice(mOptions);
    // A failed reload (out of memory) left no file player behind.
    if (mState == State::Stopped)
        startPlayerLocked();
    if (!mSynth->player) {
        mSynth->closeDevice();
        mState = State::Closed;
        throw Error(kSynthFailed);
    }
    fluid().fluid_player_play(mSynth->player);
    mFresh = false;
    mState = State::Playing;
    mWake.notify_all();
}

void MidiPlayer::pause()
{
    std::lock_guard lock(mMutex);
    if (mState != State::Playing)
        return;
    // Stopping FluidSynth's file player keeps its position.
    fluid().fluid_player_stop(mSynth->player);
    fluid().fluid_synth_all_notes_off(mSynth->synth, -1);
    mSynth->closeDevice();
    mState = State::Paused;
}

void MidiPlayer::stop()
{
    std::lock_guard lock(mMutex);
    if (mState != State::Playing && mState != State::Paused)
        return;
    mState = State::Stopped;
    mFresh = false;
    mSynth->closeDevice();
    mSynth->load(mMidi);
    mFresh = true;
}

void MidiPlayer::rewind()
{
    std::lock_guard lock(mMutex);
    switch (mState) {
    case State::Playing: fluid().fluid_player_seek(mSynth->player, 0); break;
    case State::Paused:
        mSynth->load(mMidi);
        mFresh = true;
        break;
    case State::Stopped:
    case State::Closed: break;
    }
}

void MidiPlayer::close()
{
    std::lock_guard lock(mMutex);
    mSynth.reset();
    mMidi.clear();
    mState = State::Closed;
}

bool MidiPlayer::holdsSoundDevice() const
{
    std::lock_guard lock(mMutex);
    return mSynth && mSynth->driver;
}

MidiPlayer::State MidiPlayer::state() const
{
    std::lock_guard lock(mMutex);
    return mState;
}

void MidiPlayer::setFinishedCallback(std::function<void()> callback)
{
    std::lock_guard lock(mMutex);
    mFinished = std::move(callback);
}

// --- rendering ------------------------------------------------------------

namespace {

void putTag(std::vector<std::uint8_t>& out, std::string_view tag)
{
    out.insert(out.end(), tag.begin(), tag.end());
}

std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes)
{
    constexpr std::uint32_t kFmtSize = 16;
    constexpr std::uint16_t kPcm = 1;
    constexpr std::uint32_t kRiffOverhead = 36;
    constexpr std::uint16_t kBlockAlign = kChannelsOut * kBitsPerSample / 8;
    ByteWriter w;
    std::vector<std::uint8_t> out;
    putTag(out, "RIFF");
    w.u32le(kRiffOverhead + dataBytes);
    out.insert(out.end(), w.data().begin(), w.data().end());
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    ByteWriter f;
    f.u32le(kFmtSize);
    f.u16le(kPcm);
    f.u16le(kChannelsOut);
    f.u32le(kSampleRate);
    f.u32le(kSampleRate * kBlockAlign);
    f.u16le(kBlockAlign);
    f.u16le(kBitsPerSample);
    out.insert(out.end(), f.data().begin(), f.data().end());
    putTag(out, "data");
    ByteWriter d;
    d.u32le(dataBytes);
    out.insert(out.end(), d.data().begin(), d.data().end());
    return out;
}

} // namespace

void renderMidiToWav(const std::vector<std::uint8_t>& midi, const std::string& wavPath, const SynthOptions& options)
{
    if (!looksLikeMidi(midi))
        throw Error(format(kNotMidi, "The data"));
    detail::Synth synth(options, true);
    synth.load(midi);

    std::optional<SaveFile> save;
    constexpr std::uint64_t kMaxFrames = static_cast<std::uint64_t>(kMaxRenderMinutes) * 60 * kSampleRate;
    std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames) * kChannelsOut);
    std::vector<std::uint8_t> bytes(block.size() * 2);
    std::uint64_t frames = 0;
    try {
        save.emplace(wavPath);
        save->file().write(wavHeader(0));
        auto renderBlock = [&] {
            fluid().fluid_synth_write_s16(synth.synth, kBlockFrames, block.data(), 0, kChannelsOut, block.data(), 1,
                kChannelsOut);
            bool silent = true;
            for (std::size_t i = 0; i < block.size(); ++i) {
                const auto v = static_cast<std::uint16_t>(block[i]);
                bytes[2 * i] = static_cast<std::uint8_t>(v);
                bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
                silent = silent && block[i] == 0;
            }
            save->file().write(bytes);
            frames += kBlockFrames;
            return silent;
        };
        fluid().fluid_player_play(synth.player);
        // The file player lingers a while after the last event before it
        // reports the end; the tail below is ours.
        // (The length is known once the player has read the file.)
        auto playing = [&] {
            const int total = fluid().fluid_player_get_total_ticks(synth.player);
            return fluid().fluid_player_get_status(synth.player) == FLUID_PLAYER_PLAYING
                && (total <= 0 || fluid().fluid_player_get_current_tick(synth.player) < total);
        };
        while (playing()) {
            if (frames >= kMaxFrames)
                throw Error(format(kRenderTooLong, kMaxRenderMinutes));
            renderBlock();
        }
        // Let the last notes ring out, up to a short tail.
        const auto tailFrames = static_cast<std::uint64_t>(kTailSeconds * kSampleRate);
        for (std::uint64_t tail = 0; tail < tailFrames; tail += kBlockFrames)
            if (renderBlock())
                break;
        const std::uint64_t dataBytes = frames * kChannelsOut * (kBitsPerSample / 8);
        save->file().seek(0);
        save->file().write(wavHeader(static_cast<std::uint32_t>(dataBytes)));
        save->commit();
    } catch (const SystemError& e) {
        throw Error(format(kCannotWriteWav, inQuotes(wavPath).c_str(), e.what()));
    }
}

void renderMidiToWav(const std::string& midiPath, const std::string& wavPath, const SynthOptions& options)
{
    renderMidiToWav(readMidi(midiPath), wavPath, options);
}

} // namespace quarvane::music
