// Speed of the music conversions on a long tune, and of rendering a
// minute of music to a WAV file.
#include "music/MidiBytes.h"
#include "music/MidiPlayer.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using quarvane::music::Bytes;
namespace music = quarvane::music;

// Notes last 48 ticks, half this division, so each is an eighth note; with no tempo event the MIDI
// default of 120 beats a minute applies.
constexpr int kDivision = 96;
constexpr int kTracks = 4;

// A format-1 file of four tracks playing eighth-note arpeggios together:
// `notes` notes in all, at 120 beats a minute.
Bytes longTune(int notes)
{
    Bytes file;
    music::appendTag(file, "MThd");
    music::appendU32be(file, 6);
    music::appendU16be(file, 1);
    music::appendU16be(file, kTracks);
    music::appendU16be(file, kDivision);
    for (int t = 0; t < kTracks; ++t) {
        // Each track opens with a program change at delta 0 on its own channel t, choosing program
        // t × 8 (0, 8, 16, 24).
        Bytes track = {0x00, static_cast<std::uint8_t>(0xC0 | t), static_cast<std::uint8_t>(t * 8)};
        // Any remainder of notes over kTracks is dropped; 10,000 splits evenly into 2,500 notes a
        // track.
        for (int i = 0; i < notes / kTracks; ++i) {
            // Track t keeps to its own octave from key 48 + 12t, and i × 7 mod 12 steps by fifths:
            // i = 1 gives +7, i = 2 gives +2.
            const auto key = static_cast<std::uint8_t>(48 + 12 * t + (i * 7) % 12);
            const auto on = static_cast<std::uint8_t>(0x90 | t);
            const auto off = static_cast<std::uint8_t>(0x80 | t);
            // Eight bytes a note: note-on at delta 0 with velocity 0x60, then note-off after delta
            // 0x30 (48 ticks).
            track.insert(track.end(), {0x00, on, key, 0x60, 0x30, off, key, 0x40});
        }
        // End-of-track meta event; the track's length is only known once it is written.
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        music::appendTag(file, "MTrk");
        music::appendU32be(file, static_cast<std::uint32_t>(track.size()));
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

void midiToXmi10000Notes(benchmark::State& state)
{
    const Bytes midi = longTune(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(music::convertMidiToXmi(midi));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * midi.size()));
}
BENCHMARK(midiToXmi10000Notes)->Unit(benchmark::kMillisecond);

void xmiToMidi10000Notes(benchmark::State& state)
{
    // The XMI is made once, outside the loop, so only the conversion back to MIDI is timed.
    const Bytes xmi = music::convertMidiToXmi(longTune(10000));
    for (auto _ : state)
        benchmark::DoNotOptimize(music::convertXmiEntryToMidi(xmi));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xmi.size()));
}
BENCHMARK(xmiToMidi10000Notes)->Unit(benchmark::kMillisecond);

// Eighth notes at 120 beats a minute: 240 per track make a minute.
void renderOneMinute(benchmark::State& state)
{
    // 240 eighth notes × 48 ticks = 11,520 ticks = 120 beats, one minute at 120 beats a minute.
    const Bytes midi = longTune(240 * kTracks);
    const std::string wav = (std::filesystem::temp_directory_path() / "quarvane-bench-minute.wav").string();
    // If choosing a sound font throws, the benchmark reports the message and skips timing.
    try {
        music::chooseSoundFont();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state)
        music::renderMidiToWav(midi, wav);
    std::filesystem::remove(wav);
}
// Rendering is slow, so the run is fixed at three renders.
BENCHMARK(renderOneMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
