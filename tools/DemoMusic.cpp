/*
 * Builds the demo archive's two pieces of music as Standard MIDI data in memory, converts each to
 * XMI and stores both at their entries. Track collects events, each with a tick and a same-tick
 * rank, in any order, and data() sorts them into a delta-timed track body. midiOf wraps the tracks
 * into a format 1 file. Both pieces use four tracks: track 0 holds only tempo changes, and the
 * other three hold programs, controllers and notes. marchPass writes one eight-bar pass, which
 * marchXmi calls twice at different start ticks.
 */
#include "DemoMusic.h"

#include "music/MidiBytes.h"
#include "music/MidiToXmi.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quarvane::demo {

namespace {

using music::appendTag;
using music::appendU16be;
using music::appendU32be;
using music::appendVlq;

constexpr int kTicksPerBeat = 96;
constexpr int kBeatsPerBar = 4;
// One 4/4 bar is 96 × 4 = 384 ticks.
constexpr int kBar = kTicksPerBeat * kBeatsPerBar;
// Zero-based channel 9 is the General MIDI percussion channel, where a key picks a drum rather
// than a pitch.
constexpr std::uint8_t kDrumChannel = 9;
constexpr std::uint32_t kMicrosecondsPerMinute = 60'000'000;

// General MIDI programs and drum keys.
constexpr std::uint8_t kGlockenspiel = 9;
constexpr std::uint8_t kOrchestralHarp = 46;
constexpr std::uint8_t kStringEnsemble = 48;
constexpr std::uint8_t kContrabass = 43;
constexpr std::uint8_t kTrumpet = 56;
constexpr std::uint8_t kTuba = 58;
constexpr std::uint8_t kFrenchHorn = 60;
constexpr std::uint8_t kFlute = 73;
constexpr std::uint8_t kBassDrum = 36;
constexpr std::uint8_t kSnare = 38;
constexpr std::uint8_t kCrash = 49;

// Note names as MIDI keys (C4 = 60).
enum Key : std::uint8_t {
    C2 = 36, D2 = 38, F2 = 41, G2 = 43, A2 = 45, Bb2 = 46,
    C3 = 48, D3 = 50, E3 = 52, F3 = 53, G3 = 55, A3 = 57, Bb3 = 58, B3 = 59,
    C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, Bb4 = 70, B4 = 71,
    C5 = 72, D5 = 74, E5 = 76, F5 = 77, G5 = 79, A5 = 81, Bb5 = 82, B5 = 83,
    C6 = 84, D6 = 86,
    Rest = 0,
};

// One melody note: a key (or Rest) and its length in sixteenths.
struct Tone {
    Key key;
    int sixteenths;
};
// A sixteenth is 96 / 4 = 24 ticks, the unit that Tone lengths are counted in.
constexpr int kSixteenth = kTicksPerBeat / 4;

// Events of one track, by tick; at one tick note-offs come first, then
// tempo and program changes, then note-ons.
class Track {
public:
    void tempo(int tick, int beatsPerMinute)
    {
        // Microseconds per quarter note, stored big-endian in the three data bytes of the FF 51
        // set-tempo meta event. At 108 bpm this is 60,000,000 / 108 = 555,555.
        const std::uint32_t us = kMicrosecondsPerMinute / static_cast<std::uint32_t>(beatsPerMinute);
        add(tick, 1, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                         static_cast<std::uint8_t>(us)});
    }
    void program(int tick, std::uint8_t channel, std::uint8_t program)
    {
        add(tick, 1, {static_cast<std::uint8_t>(0xC0 | channel), program});
    }
    void controller(int tick, std::uint8_t channel, std::uint8_t number, std::uint8_t value)
    {
        add(tick, 1, {static_cast<std::uint8_t>(0xB0 | channel), number, value});
    }
    // Puts the note-on at rank 2 and the note-off at rank 0. When one note ends on the tick where
    // another begins, the off is written first, so a repeated key is not cut short by its own
    // earlier release.
    void note(int tick, int length, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity)
    {
        add(tick, 2, {static_cast<std::uint8_t>(0x90 | channel), key, velocity});
        add(tick + length, 0, {static_cast<std::uint8_t>(0x80 | channel), key, 0x40});
    }
    // Plays a melody from tick on; returns the tick after it. A note sounds
    // for `legato` of its written length.
    int melody(int tick, std::uint8_t channel, const std::vector<Tone>& tones, std::uint8_t velocity,
        double legato = 0.9, int transpose = 0)
    {
        // Lengths truncate toward zero. For example, {G4, 3} at legato 0.8 spans 72 ticks but
        // sounds for int(57.6) = 57, leaving a small gap before the next note. A Rest only moves
        // the tick forward, and a transpose of 12 raises every key by an octave.
        for (const Tone& t : tones) {
            const int length = t.sixteenths * kSixteenth;
            if (t.key != Rest)
                note(tick, static_cast<int>(length * legato), channel, static_cast<std::uint8_t>(t.key + transpose),
                    velocity);
            tick += length;
        }
        return tick;
    }

    music::Bytes data() const
    {
        // Sorts a copy so that data() stays const and gives the same bytes on every call. The
        // stable sort keeps insertion order among events with equal tick and rank, such as the
        // three horn notes of one chord.
        auto sorted = mEvents;
        std::stable_sort(sorted.begin(), sorted.end(),
            [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank; });
        music::Bytes out;
        int now = 0;
        for (const Event& e : sorted) {
            // Each event is preceded by its distance from the previous event, written as a
            // variable-length quantity, so the events must already be in tick order.
            appendVlq(out, static_cast<std::uint32_t>(e.tick - now));
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
            now = e.tick;
        }
        // The end-of-track meta event, at zero delta after the last event.
        out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
        return out;
    }

private:
    // rank orders the events on one tick: 0 for note-offs, 1 for tempo, program and controller
    // changes, 2 for note-ons.
    struct Event {
        int tick;
        int rank;
        std::vector<std::uint8_t> bytes;
    };
    void add(int tick, int rank, std::vector<std::uint8_t> bytes) { mEvents.push_back({tick, rank, std::move(bytes)}); }
    std::vector<Event> mEvents;
};

// Writes the six-byte header: format 1 (tracks played together), the track count and a division of
// 96 ticks per quarter note. Each MTrk chunk is then preceded by its body's byte length.
music::Bytes midiOf(const std::vector<Track>& tracks)
{
    music::Bytes out;
    appendTag(out, "MThd");
    appendU32be(out, 6);
    appendU16be(out, 1);
    appendU16be(out, static_cast<std::uint16_t>(tracks.size()));
    appendU16be(out, kTicksPerBeat);
    for (const Track& t : tracks) {
        const auto data = t.data();
        appendTag(out, "MTrk");
        appendU32be(out, static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// A chord: the bass's root and fifth and three middle voices.
struct Chord {
    Key root;
    Key fifth;
    std::array<Key, 3> voices;
};

// --- the march ------------------------------------------------------------

constexpr Chord kC{C2, G2, {E4, G4, C5}};
constexpr Chord kF{F2, C3, {F4, A4, C5}};
constexpr Chord kG{G2, D3, {D4, G4, B4}};
constexpr Chord kG7{G2, D3, {D4, F4, B4}};

// Eight bars in C major, a chord for each half bar.
const std::vector<Tone> kMarchTune = {
    {G4, 3}, {G4, 1}, {C5, 4}, {E5, 4}, {G5, 4},   // C
    {E5, 3}, {C5, 1}, {E5, 4}, {G5, 8},            // C
    {F5, 4}, {E5, 4}, {D5, 4}, {C5, 4},            // F G
    {D5, 8}, {B4, 4}, {G4, 4},                     // G
    {C5, 3}, {C5, 1}, {E5, 4}, {G5, 4}, {C6, 4},   // C
    {A5, 3}, {A5, 1}, {F5, 4}, {A5, 4}, {C6, 4},   // F
    {G5, 4}, {F5, 4}, {D5, 4}, {B4, 4},            // G7
    {C5, 12}, {Rest, 4},                           // C
};
// Sixteen half-bar chords, matching the tune's eight bars of sixteen sixteenths each.
const Chord kMarchChords[] = {kC, kC, kC, kC, kF, kG, kG, kG, kC, kC, kF, kF, kG7, kG7, kC, kC};

constexpr std::uint8_t kTrumpetChannel = 0;
constexpr std::uint8_t kHornChannel = 1;
constexpr std::uint8_t kTubaChannel = 2;
constexpr std::uint8_t kBellChannel = 3;

// One pass of the eight bars: oom-pah in tuba and horns, drums on every beat.
void marchPass(std::vector<Track>& t, int start, bool withBells)
{
    // Uses track 1 for melody, track 2 for the band and track 3 for drums, leaving track 0 for
    // tempo.
    t[1].melody(start, kTrumpetChannel, kMarchTune, 100, 0.8);
    if (withBells)
        t[1].melody(start, kBellChannel, kMarchTune, 70, 0.5, 12);
    const int halfBar = kBar / 2;
    for (int h = 0; h < static_cast<int>(std::size(kMarchChords)); ++h) {
        const Chord& c = kMarchChords[h];
        const int tick = start + h * halfBar;
        // Each half bar has the tuba on its first beat and the horns on its second beat. The tuba
        // alternates the root on even halves with the fifth on odd ones. For example, h = 5 is kG
        // at start + 960, so the tuba plays D3.
        t[2].note(tick, kTicksPerBeat * 3 / 4, kTubaChannel, h % 2 == 0 ? c.root : c.fifth, 90);
        for (const Key v : c.voices)
            t[2].note(tick + kTicksPerBeat, kTicksPerBeat / 2, kHornChannel, v, 64);
        t[3].note(tick, kSixteenth, kDrumChannel, kBassDrum, 100);
        t[3].note(tick + kTicksPerBeat, kSixteenth, kDrumChannel, kSnare, 80);
        // A snare figure leads into every fourth bar's end.
        if (h % 8 == 7) {
            t[3].note(tick + kTicksPerBeat + 2 * kSixteenth, kSixteenth, kDrumChannel, kSnare, 70);
            t[3].note(tick + kTicksPerBeat + 3 * kSixteenth, kSixteenth, kDrumChannel, kSnare, 90);
        }
    }
    // Marks the downbeat of each pass with a crash.
    t[3].note(start, kTicksPerBeat, kDrumChannel, kCrash, 90);
}

// --- the calm piece -------------------------------------------------------

constexpr Chord kFmaj{F2, C3, {F3, A3, C4}};
constexpr Chord kDm{D2, A2, {D3, F3, A3}};
constexpr Chord kBb{Bb2, F3, {Bb3, D4, F4}};
constexpr Chord kCmaj{C3, G3, {C4, E4, G4}};
constexpr Chord kGm{G2, D3, {G3, Bb3, D4}};
constexpr Chord kC7{C3, G3, {E4, G4, Bb4}};

const std::vector<Tone> kCalmTune = {
    {A5, 6}, {G5, 2}, {F5, 4}, {A5, 4},     // F
    {D6, 8}, {C6, 4}, {A5, 4},              // Dm
    {Bb5, 6}, {A5, 2}, {G5, 4}, {F5, 4},    // Bb
    {E5, 8}, {G5, 8},                       // C
    {A5, 6}, {Bb5, 2}, {C6, 4}, {A5, 4},    // F
    {F5, 4}, {A5, 4}, {D6, 8},              // Dm
    {D6, 4}, {Bb5, 4}, {G5, 4}, {Bb5, 4},   // Gm
    {C6, 6}, {Bb5, 2}, {G5, 4}, {E5, 4},    // C7
    {F5, 16},                               // F
};
const Chord kCalmChords[] = {kFmaj, kDm, kBb, kCmaj, kFmaj, kDm, kGm, kC7, kFmaj};

constexpr std::uint8_t kFluteChannel = 0;
constexpr std::uint8_t kHarpChannel = 1;
constexpr std::uint8_t kStringChannel = 2;
constexpr std::uint8_t kBassChannel = 3;
constexpr std::uint8_t kVolumeController = 7;

} // namespace

Bytes marchXmi()
{
    // A conductor track with the tempo, then melody, band and drums.
    std::vector<Track> t(4);
    t[0].tempo(0, 108);
    t[1].program(0, kTrumpetChannel, kTrumpet);
    t[1].program(0, kBellChannel, kGlockenspiel);
    t[2].program(0, kHornChannel, kFrenchHorn);
    t[2].program(0, kTubaChannel, kTuba);
    // A bar of drums to start.
    for (int beat = 0; beat < kBeatsPerBar; ++beat)
        t[3].note(beat * kTicksPerBeat, kSixteenth, kDrumChannel, beat % 2 ? kSnare : kBassDrum, 90);
    // The count-in takes bar 0, so the first pass starts at tick 384. The second starts eight bars
    // later, at 384 + 3072 = 3456.
    const int first = kBar;
    const int second = first + 8 * kBar;
    marchPass(t, first, false);
    // The repeat goes faster, with the glockenspiel doubling the tune.
    t[0].tempo(second, 120);
    marchPass(t, second, true);
    // The final chord.
    const int end = second + 8 * kBar;
    // The closing chord starts at 3456 + 3072 = 6528 and holds a full bar.
    t[1].note(end, kBar, kTrumpetChannel, C5, 110);
    t[2].note(end, kBar, kTubaChannel, C2, 100);
    for (const Key v : kC.voices)
        t[2].note(end, kBar, kHornChannel, v, 80);
    t[3].note(end, kTicksPerBeat, kDrumChannel, kCrash, 110);
    t[3].note(end, kSixteenth, kDrumChannel, kBassDrum, 110);
    return music::convertMidiToXmi(midiOf(t));
}

Bytes calmPieceXmi()
{
    std::vector<Track> t(4);
    t[0].tempo(0, 66);
    t[1].program(0, kFluteChannel, kFlute);
    t[2].program(0, kHarpChannel, kOrchestralHarp);
    t[3].program(0, kStringChannel, kStringEnsemble);
    t[3].program(0, kBassChannel, kContrabass);
    // Sets controller 7 (channel volume) to 80 on the string channel only.
    t[3].controller(0, kStringChannel, kVolumeController, 80);
    // The flute enters after a bar of harp and strings.
    t[1].melody(kBar, kFluteChannel, kCalmTune, 80, 0.95);
    // One intro bar plus nine chord bars gives ten bars. The flute's nine bars of sixteen
    // sixteenths each start at bar 1 and so end with the chords.
    const int bars = static_cast<int>(std::size(kCalmChords)) + 1;
    for (int bar = 0; bar < bars; ++bar) {
        // Bar 0 repeats the first chord under the intro. After that, bar b uses chord b − 1 to
        // stay aligned with the flute.
        const Chord& c = kCalmChords[bar == 0 ? 0 : bar - 1];
        const int tick = bar * kBar;
        const bool last = bar == bars - 1;
        // Strings hold 384 − 24 = 360 ticks, so each chord releases a sixteenth before the next
        // one sounds.
        t[3].note(tick, kBar - kSixteenth, kStringChannel, c.voices[0], 55);
        t[3].note(tick, kBar - kSixteenth, kStringChannel, c.voices[1], 50);
        t[3].note(tick, kBar - kSixteenth, kStringChannel, c.voices[2], 50);
        t[3].note(tick, kBar - kSixteenth, kBassChannel, c.root, 60);
        if (last) {
            // A rolled chord to close.
            const std::array<Key, 5> roll{c.root, c.fifth, c.voices[0], c.voices[1], c.voices[2]};
            // The five notes of the roll, an octave up, enter 12 ticks apart. Each rings for a
            // full bar.
            for (std::size_t i = 0; i < roll.size(); ++i)
                t[2].note(tick + static_cast<int>(i) * kSixteenth / 2, kBar, kHarpChannel,
                    static_cast<std::uint8_t>(roll[i] + 12), 60);
            // Skips the harp eighths so that the last bar holds only the roll.
            continue;
        }
        // Harp eighths up and down the chord.
        const std::array<int, 8> pattern{c.root + 12, c.fifth + 12, c.voices[0] + 12, c.voices[1] + 12,
            c.voices[2] + 12, c.voices[1] + 12, c.voices[0] + 12, c.fifth + 12};
        // Eighths start 48 ticks apart but each lasts 96 ticks, so neighbouring notes overlap.
        // Indices 0 and 4, beats one and three, are played louder.
        for (std::size_t i = 0; i < pattern.size(); ++i)
            t[2].note(tick + static_cast<int>(i) * kTicksPerBeat / 2, kTicksPerBeat, kHarpChannel,
                static_cast<std::uint8_t>(pattern[i]), i % 4 == 0 ? 62 : 48);
    }
    // The last two bars slow down.
    t[0].tempo((bars - 2) * kBar, 58);
    t[0].tempo((bars - 1) * kBar, 50);
    return music::convertMidiToXmi(midiOf(t));
}

void addMusicEntries(DemoSlots& slots)
{
    slots.put(kMarchEntry, stored(marchXmi()));
    slots.put(kCalmPieceEntry, stored(calmPieceXmi()));
}

} // namespace quarvane::demo
