// Standard MIDI files (format 0 or 1) to XMI music.
//
// The tracks are merged into the single event stream of an XMI file: note
// pairs become note-ons with durations, delays are re-timed to a fixed
// number of XMI ticks per second, program changes with their banks are
// collected into a TIMB chunk and branch controllers into an RBRN chunk.
#pragma once

#include "base/Error.h"
#include "music/MidiBytes.h"

#include <span>
#include <string>

namespace quarvane::music {

inline constexpr int kMaxMidiTracks = 64;
inline constexpr int kMaxSoundingNotes = 32;
inline constexpr int kMaxBranchPoints = 128;
inline constexpr int kMaxTimbres = 16384;
inline constexpr int kMaxEventBytes = 384;
// The room that must be free in the event data before each event.
inline constexpr std::size_t kEventRoom = 400;
inline constexpr int kDefaultXmiTicksPerSecond = 120;
inline constexpr int kMaxXmiTicksPerSecond = 10000;
// The branch controller and the bank controller of XMI music.
inline constexpr std::uint8_t kBranchController = 120;
inline constexpr std::uint8_t kBankController = 114;

// The program's messages (printf templates where they take values).
inline constexpr const char* kMidTooManyTracks = "Too many tracks (> %d) in MIDI file.";
inline constexpr const char* kMidTooManyNotes = "Too many (> %d) simultaneous notes in MIDI file.";
inline constexpr const char* kMidTooManyBranches = "Too many (> %d) branch controllers in MIDI file.";
inline constexpr const char* kMidTooManyTimbres = "Too many timbre controllers (> %d) in MIDI file.";
inline constexpr const char* kMidEventTooLong = "Event too long (> %d bytes) in MIDI file.";
inline constexpr const char* kMidBufferTooSmall = "Internal error: XMI data buffer too small.";
inline constexpr const char* kMidCannotOpenOutput = "Cannot open file \"%s\" for output.";
inline constexpr const char* kMidCannotOpenInput = "Cannot open file \"%s\" for input.";
inline constexpr const char* kMidNotValid = "Not a valid MIDI file.";
inline constexpr const char* kMidOutOfMemory = "Out of memory.";
inline constexpr const char* kMidIllegalEvent = "Illegal event in MIDI file.";
inline constexpr const char* kMidDuplicateBranch = "Duplicate branch controller in MIDI file.";
inline constexpr const char* kMidUnpairedNote = "Unpaired note-on event in MIDI file.";
inline constexpr const char* kMidTrackPastEnd = "A track of the MIDI file runs past the end of the file.";
inline constexpr const char* kMidTrackTruncated = "Unexpected end of track %d in MIDI file.";
inline constexpr const char* kMidVlqTooLong = "Variable-length number longer than four bytes in MIDI file.";
inline constexpr const char* kMidFormatUnsupported =
    "MIDI files of format %d (independent sequences) cannot be converted.";
inline constexpr const char* kMidBadTicks = "XMI ticks per second must lie in 1..%d.";
// The prefix of every failure of the file-level conversion.
inline constexpr const char* kMidConvertFailed = "Error converting: ";

// Converts a standard MIDI file held in memory to an XMI file at
// ticksPerSecond XMI ticks a second. Throws Error with one of the messages
// above.
Bytes convertMidiToXmi(std::span<const std::uint8_t> midi, int ticksPerSecond = kDefaultXmiTicksPerSecond);

// Converts the MIDI file midiPath into the XMI file xmiPath, creating it or
// replacing it once the whole file is converted; after any failure an
// existing output file is as it was. Throws Error with the message the user
// sees, "Error converting: " and the reason (kMusicSameFile for an output
// that is the input).
void midiToXmiFile(const std::string& midiPath, const std::string& xmiPath,
    int ticksPerSecond = kDefaultXmiTicksPerSecond);

} // namespace quarvane::music
