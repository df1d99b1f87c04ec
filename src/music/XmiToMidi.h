// XMI music (the game's IFF "XMID" files) to standard MIDI files.
//
// An XMI event stream differs from a MIDI track in two ways: a note-on
// carries its duration instead of a later note-off, and delays are runs of
// bytes below 0x80 at a fixed rate of 120 per second. The conversion
// writes a format-0 file with one track, puts the note-offs back and
// places every event at the MIDI tick nearest to its time, at the tempos
// the stream sets.
#pragma once

#include "music/MidiBytes.h"

#include <span>
#include <string>

namespace quarvane::music {

// The program's messages about XMI input (printf templates where they take
// values).
inline constexpr const char* kXmiUnknownMeta = "Unknown meta-event: $%.2x $%.2x at pos %d.";
inline constexpr const char* kXmiUnknownEvent = "Unknown event: $%.2x at pos %d.";
inline constexpr const char* kXmiNoTrackEnd = "End of file encountered before track-end-marker.";
inline constexpr const char* kXmiNoEventChunk = "No event chunk (EVNT) found in the XMI file.";
inline constexpr const char* kXmiVlqTooLong = "Variable-length number longer than four bytes at pos %d.";
inline constexpr const char* kXmiTimeTooLarge = "Time value too large for a MIDI file at pos %d.";
inline constexpr const char* kXmiNoSuchSequence = "The XMI file holds %d sequence(s); there is no sequence %d.";
// The prefixes of the file-level conversion's messages.
inline constexpr const char* kXmiOpenInputFailed = "Error opening input file";
inline constexpr const char* kXmiOpenOutputFailed = "Error opening output file";
inline constexpr const char* kXmiConvertFailed = "Error converting XMI to MID : ";

// The MIDI file's division (ticks per quarter note) for music no slower
// than 750,000 µs per quarter note: one XMI tick (1/120 s) then lasts at
// least one MIDI tick. Slower music gets a larger division, so that every
// XMI time has a MIDI tick of its own and the file converts back exactly.
constexpr std::uint16_t kMidiDivision = 90;

// Converts sequence number `sequence` (1 = the first) of an XMI file into a
// format-0 MIDI file appended to out. The first sequence is the first
// "EVNT" chunk found anywhere in the data; later ones are found through the
// file's IFF structure. Throws Error with one of the messages above; out
// then holds what was converted before the fault (the header's track
// length filled in only when the whole chunk was read).
void convertXmiToMidi(std::span<const std::uint8_t> xmi, Bytes& out, int sequence = 1);

// The same as a whole: the MIDI file for an XMI archive entry's content.
// Throws Error; nothing is returned then.
Bytes convertXmiEntryToMidi(std::span<const std::uint8_t> xmi, int sequence = 1);

// The number of sequences the file's IFF structure holds (0 when it has
// none that can be found that way).
int xmiSequenceCount(std::span<const std::uint8_t> xmi);

// Converts the XMI file xmiPath into the MIDI file midiPath, creating or
// replacing it once the whole file is converted. Throws Error with the full
// message the user sees: "Error opening input file "<name>" : <system
// text>", the same for the output, or "Error converting XMI to MID :
// <message>" (also for an output that is the input). After any failure an
// existing output file is as it was.
void xmiToMidiFile(const std::string& xmiPath, const std::string& midiPath, int sequence = 1);

} // namespace quarvane::music
