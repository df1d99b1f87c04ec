// Small MIDI and XMI files built in code for the music tests, and a reader
// that lists a MIDI file's notes in seconds.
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
    double duration;   // seconds
    int channel;
    int key;
};

// The notes of a MIDI file (format 0 or 1), sorted by start, channel and
// key. A note-off closes every open note of its channel and key. Fails
// the test (with an exception) on a file it cannot read.
std::vector<Note> midiNotes(const Bytes& midi);

// The length of the music: the end of its last note, in seconds.
double musicLength(const std::vector<Note>& notes);

} // namespace quarvane::test
