// Small MIDI and XMI files built in code for the music tests, and readers
// that list the notes of a MIDI file (in seconds) and of an XMI file (in
// its ticks).
#pragma once

#include "music/MidiBytes.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace quarvane::test {

using music::Bytes;

Bytes bytes(std::initializer_list<int> values);
Bytes concat(std::initializer_list<Bytes> parts);

// A MIDI file with the tracks given as raw track data (deltas and events).
Bytes midiFile(std::uint16_t division, const std::vector<Bytes>& tracks, std::uint16_t format = 1);

// An XMI file with one sequence: the usual header, then an EVNT chunk
// holding events. declaredLength overrides the chunk's length field.
Bytes xmiFile(const Bytes& events, std::int64_t declaredLength = -1);
// Where xmiFile puts the first byte of the events.
std::size_t xmiEventsOffset();
// An XMI file with one sequence per event stream, under a CAT chunk.
Bytes xmiCollection(const std::vector<Bytes>& sequences);

// The data of the first chunk named tag in an IFF file (XMI), or empty.
Bytes iffChunk(const Bytes& file, std::string_view tag);

struct Note {
    double start;      // seconds
    double duration;   // seconds; -1 for a note that never ends
    int channel;
    int key;
    int velocity;
};

// The notes of a MIDI file (format 0 or 1), sorted by start, channel and
// key. A note-off closes the oldest open note of its channel and key.
// Fails the test (with an exception) on a file it cannot read.
std::vector<Note> midiNotes(const Bytes& midi);

struct XmiNote {
    std::int64_t start;    // XMI ticks
    std::int64_t length;   // XMI ticks
    int channel;
    int key;
    int velocity;
    auto operator<=>(const XmiNote&) const = default;
};

// The notes of an XMI file's first event chunk, sorted. Fails the test
// (with an exception) on a stream it cannot read.
std::vector<XmiNote> xmiNotes(const Bytes& xmi);

// A MIDI file's notes in XMI ticks, each start and end rounded to the
// nearest tick, sorted: equal to the XMI file's notes when no time is more
// than half a tick off.
std::vector<XmiNote> inXmiTicks(const std::vector<Note>& notes);

// The events of a generated XMI tune of about `notes` notes on two
// channels: tempo changes (slower and faster than a MIDI file's default,
// some while notes sound), events at the same time, notes on one key
// overlapping (a later one never ending before an earlier one), long
// pauses and notes still sounding when the track ends. The same seed
// gives the same tune.
Bytes generatedTune(std::uint32_t seed, int notes);

// The length of the music: the end of its last note, in seconds.
double musicLength(const std::vector<Note>& notes);

} // namespace quarvane::test
