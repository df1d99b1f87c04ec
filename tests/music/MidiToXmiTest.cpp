/*
 * Tests the MIDI-to-XMI converter by building small MIDI files with the fixtures, converting them,
 * and comparing the EVNT, RBRN and TIMB chunks and the header bytes with exact expected bytes.
 * Further tests check each refusal message and how the file wrapper treats its output file. Round
 * trips through the XMI-to-MIDI converter run on seeded generated tunes and on an optional folder
 * of sample files. A final sweep of truncated and altered inputs must only ever end in a result or
 * an Error.
 */
#include "MusicFixtures.h"

#include "base/Error.h"
#include "base/Text.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace quarvane::test {
namespace {

using namespace music;

// A zero delta followed by the end-of-track meta event; every track built here ends with it,
// except those meant to be cut short.
const Bytes kEndOfTrack = bytes({0x00, 0xFF, 0x2F, 0x00});
// At division 120, a tempo of one second per quarter note makes one MIDI
// tick one XMI tick.
constexpr std::uint16_t kOneToOne = 120;
// Tempo meta event at delta zero with the value 0x0F4240, which is 1,000,000 microseconds per
// quarter note.
const Bytes kSecondPerQuarter = bytes({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});

// The data of the EVNT chunk, padded to an even length.
Bytes eventsOf(const Bytes& xmi)
{
    // iffChunk returns as many bytes as the length field declares, so the pad byte only appears
    // here because the converter counts it in that length; the expected streams below end in 0x00
    // whenever their event bytes are odd in number.
    return iffChunk(xmi, "EVNT");
}

// One conversion check: the MIDI file given, and the exact EVNT data expected from it; the name
// shows in SCOPED_TRACE when a check fails.
struct EventsCase {
    const char* name;
    Bytes midi;
    Bytes events;
};

TEST(MidiToXmi, MergesTracksIntoOneXmiStream)
{
    // In the expected streams a note-on carries its duration as a variable-length number after key
    // and velocity, note-offs disappear, and time between events is written as bytes below 0x80
    // that add up. In the first case, division 100 at 500,000 µs per quarter makes 100 ticks half
    // a second. At 120 XMI ticks per second that is 60 (0x3C), so both the duration and the final
    // delay are 0x3C.
    const EventsCase cases[] = {
        {"hundred_ticks_at_division_100_last_60_xmi_ticks",
            midiFile(100, {concat({bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C, 0x64, 0x64,
                                       0x80, 0x3C, 0x40}),
                              kEndOfTrack})}),
            bytes({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x90, 0x3C, 0x64, 0x3C, 0x3C, 0xFF, 0x2F, 0x00})},
        {"ninety_six_ticks_at_division_96_last_60_xmi_ticks",
            midiFile(96, {concat({bytes({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40}), kEndOfTrack})}),
            bytes({0x90, 0x3C, 0x64, 0x3C, 0x3C, 0xFF, 0x2F, 0x00})},
        {"third_of_a_tick_each_rounds_from_the_start",
            midiFile(360, {concat({kSecondPerQuarter, bytes({0x01, 0xC0, 0x01, 0x01, 0xC0, 0x02, 0x01, 0xC0, 0x03,
                                                     0x01, 0xC0, 0x04}),
                              kEndOfTrack})}),
            bytes({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0xC0, 0x01, 0x01, 0xC0, 0x02, 0xC0, 0x03, 0xC0, 0x04, 0xFF,
                0x2F, 0x00})},
        {"a_note_off_ends_the_note_of_its_key_that_started_first",
            midiFile(kOneToOne, {concat({kSecondPerQuarter, bytes({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x90, 0x3C, 0x50,
                                                                0x0A, 0x80, 0x3C, 0x40, 0x0A, 0x80, 0x3C, 0x40}),
                                    kEndOfTrack})}),
            bytes({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x90, 0x3C, 0x64, 0x14, 0x0A, 0x90, 0x3C, 0x50, 0x14, 0x14,
                0xFF, 0x2F, 0x00, 0x00})},
        {"a_note_without_its_own_note_off_ends_with_the_one_of_the_note_before",
            midiFile(kOneToOne, {concat({kSecondPerQuarter, bytes({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x90, 0x3C, 0x50,
                                                                0x0A, 0x80, 0x3C, 0x40}),
                                    kEndOfTrack})}),
            bytes({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x90, 0x3C, 0x64, 0x14, 0x0A, 0x90, 0x3C, 0x50, 0x0A, 0x0A,
                0xFF, 0x2F, 0x00, 0x00})},
        {"delay_of_300_ticks_is_7f_7f_2e",
            midiFile(kOneToOne,
                {concat({kSecondPerQuarter, bytes({0x82, 0x2C, 0xC0, 0x05}), kEndOfTrack})}),
            bytes({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x7F, 0x7F, 0x2E, 0xC0, 0x05, 0xFF, 0x2F, 0x00})},
        {"running_status_and_note_on_with_velocity_zero",
            midiFile(kOneToOne,
                {concat({kSecondPerQuarter, bytes({0x00, 0x91, 0x3C, 0x64, 0x0A, 0x3C, 0x00}), kEndOfTrack})}),
            bytes({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x91, 0x3C, 0x64, 0x0A, 0x0A, 0xFF, 0x2F, 0x00})},
        {"track_and_instrument_names_are_dropped_other_meta_events_kept",
            midiFile(kOneToOne, {concat({bytes({0x00, 0xFF, 0x03, 0x01, 'T', 0x00, 0xFF, 0x04, 0x01, 'I', 0x00,
                                             0xFF, 0x01, 0x01, 'x'}),
                                    kEndOfTrack})}),
            bytes({0xFF, 0x01, 0x01, 'x', 0xFF, 0x2F, 0x00, 0x00})},
        {"same_time_events_the_last_track_served_goes_on_first",
            midiFile(kOneToOne, {concat({bytes({0x00, 0xC0, 0x01, 0x00, 0xC1, 0x02}), kEndOfTrack}),
                                    concat({bytes({0x00, 0xC2, 0x03, 0x00, 0xC3, 0x04}), kEndOfTrack})}),
            bytes({0xC2, 0x03, 0xC3, 0x04, 0xC0, 0x01, 0xC1, 0x02, 0xFF, 0x2F, 0x00, 0x00})},
        {"meta_event_keeps_the_running_status",
            midiFile(kOneToOne, {concat({kSecondPerQuarter,
                                    bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x05, 0x3C, 0x00}),
                                    kEndOfTrack})}),
            bytes({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x90, 0x3C, 0x64, 0x05, 0xFF, 0x01, 0x00, 0x05, 0xFF, 0x2F,
                0x00, 0x00})},
    };
    // Third case: at division 360 and one second per quarter, a tick is a third of an XMI tick.
    // The program changes at ticks 1 to 4 fall at 1/3, 2/3, 1 and 4/3. Rounded from the start of
    // the track these give 0, 1, 1, 1, so a single delay byte 0x01 follows the first event.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sixth case's delta 0x82 0x2C is 2×128+44 = 300 ticks, written as delay bytes 0x7F
        // 0x7F 0x2E (127+127+46). In the fourth case both same-key notes last 20 ticks, because
        // the first note-off closes the note that began at tick 0.
        EXPECT_EQ(eventsOf(convertMidiToXmi(c.midi)), c.events);
    }
}

TEST(MidiToXmi, LongDurationMovesTheFollowingDataUp)
{
    // Note A lasts 200 ticks; a branch controller and a short note B come
    // after A's duration in the stream.
    const Bytes track = concat({kSecondPerQuarter,
        bytes({0x00, 0x90, 0x3C, 0x64, 0x0A, 0xB0, 0x78, 0x05, 0x00, 0x90, 0x40, 0x64, 0x05, 0x80, 0x40, 0x40,
            0x81, 0x39, 0x80, 0x3C, 0x40}),
        kEndOfTrack});
    // Note A's duration of 200 takes two bytes, 0x81 0x48 (1×128+72), so everything after it sits
    // one byte later than a one-byte duration would put it. The final delays 127+63 = 190 bring
    // the time from 10 to 200.
    const Bytes xmi = convertMidiToXmi(midiFile(kOneToOne, {track}));
    const Bytes events = bytes({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x90, 0x3C, 0x64, 0x81, 0x48, 0x0A, 0xB0, 0x78,
        0x05, 0x90, 0x40, 0x64, 0x05, 0x7F, 0x3F, 0xFF, 0x2F, 0x00});
    // Counting from the start of the EVNT data: tempo event at 0-5, note A at 6-8, its duration at
    // 9-10, delay at 11, controller at 12-14. The offset 15 checked in RBRN therefore includes the
    // second duration byte.
    EXPECT_EQ(eventsOf(xmi), events);
    // The branch point's offset names the byte after its controller event.
    EXPECT_EQ(iffChunk(xmi, "RBRN"), bytes({0x01, 0x00, 0x05, 0x00, 15, 0x00, 0x00, 0x00}));
}

TEST(MidiToXmi, WritesTheXmiHeaderAndTimbres)
{
    const Bytes plain = convertMidiToXmi(midiFile(kOneToOne, {concat({bytes({0x00, 0xE0, 0x00, 0x40}), kEndOfTrack})}));
    // 26 bytes: a FORM of length 14 holding XDIR and an INFO chunk of length 2 whose data 1, 0 is
    // the sequence count written low byte first, then the CAT chunk's tag.
    const Bytes header = concat({bytes({'F', 'O', 'R', 'M', 0, 0, 0, 14, 'X', 'D', 'I', 'R', 'I', 'N', 'F', 'O', 0, 0,
                                     0, 2, 1, 0, 'C', 'A', 'T', ' '})});
    // The EVNT tag starts at 46, after the CAT length (26), its XMID type (30), the FORM tag (34),
    // the FORM length (38) and the inner XMID type (42). The reads at 26 and 38 need the file to
    // reach that far.
    ASSERT_GT(plain.size(), 46u);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 26), header);
    const Bytes events = eventsOf(plain);
    EXPECT_EQ(events, bytes({0xE0, 0x00, 0x40, 0xFF, 0x2F, 0x00}));
    // The FORM length counts its XMID type and the EVNT header, 4+8 = 12 bytes beyond the events.
    EXPECT_EQ(loadU32be(plain.data() + 38), events.size() + 12);
    // The CAT length adds its XMID type, the FORM header, the inner XMID type and the EVNT header:
    // 4+8+4+8 = 24.
    EXPECT_EQ(loadU32be(plain.data() + 26), events.size() + 24);
    // The EVNT chunk's 8-byte header and data close the file, so nothing is written after them
    // here.
    EXPECT_EQ(plain.size(), 46 + 8 + events.size());
    EXPECT_TRUE(iffChunk(plain, "TIMB").empty());

    // Program changes become patch/bank pairs, each recorded once; an odd
    // chunk gets its pad byte.
    const Bytes withPrograms = convertMidiToXmi(midiFile(kOneToOne,
        {concat({bytes({0x00, 0xC0, 0x05, 0x00, 0xB1, 0x72, 0x02, 0x00, 0xC1, 0x05, 0x00, 0xC0, 0x05}),
            kEndOfTrack})}));
    // The count 2 comes first, low byte first. Then patch 5 bank 0 for channel 0, then patch 5
    // bank 2 for channel 1, whose bank comes from the controller 0x72 value 2 before it. The
    // repeated C0 05 adds no entry.
    EXPECT_EQ(iffChunk(withPrograms, "TIMB"), bytes({0x02, 0x00, 0x05, 0x00, 0x05, 0x02}));
    // C0 05 plus FF 2F 00 is five bytes, so a zero pad byte follows.
    const Bytes odd = eventsOf(convertMidiToXmi(midiFile(kOneToOne, {concat({bytes({0x00, 0xC0, 0x05}), kEndOfTrack})})));
    EXPECT_EQ(odd, bytes({0xC0, 0x05, 0xFF, 0x2F, 0x00, 0x00}));
}

// A track with n notes sounding at once, all ended a tick later.
Bytes chord(int n)
{
    // Keys start at 0x20, so even n = 33 keeps every key (up to 0x40) a data byte. The first
    // note-off carries the one-tick delta and the others follow at delta zero.
    Bytes t;
    for (int i = 0; i < n; ++i)
        t = concat({t, bytes({0x00, 0x90, 0x20 + i, 0x64})});
    t = concat({t, bytes({0x01, 0x80, 0x20, 0x40})});
    for (int i = 1; i < n; ++i)
        t = concat({t, bytes({0x00, 0x80, 0x20 + i, 0x40})});
    return concat({t, kEndOfTrack});
}

// n branch controllers (0x78) on channel 0, all at tick 0, each with value 1 when repeat is set,
// else values 0 to n-1; up to n = 128 every value stays a data byte.
Bytes branches(int n, bool repeat)
{
    Bytes t;
    for (int i = 0; i < n; ++i)
        t = concat({t, bytes({0x00, 0xB0, 0x78, repeat ? 1 : i})});
    return concat({t, kEndOfTrack});
}

// One refusal check: the MIDI bytes and the exact message the converter must throw for them.
struct FailureCase {
    const char* name;
    Bytes midi;
    std::string message;
};

TEST(MidiToXmi, RefusesBadFilesWithTheirMessage)
{
    // Byte 11 is the low byte of the header's track count, so this file declares 65 tracks while
    // holding one.
    Bytes tooManyTracks = midiFile(96, {kEndOfTrack});
    tooManyTracks[11] = 65;
    // The track chunk starts at 14 (tag 14-17, length 18-21). Raising byte 21 makes the declared
    // length 8 while only 7 track bytes remain.
    Bytes pastTheEnd = midiFile(96, {concat({bytes({0x00, 0xC0, 0x01}), kEndOfTrack})});
    pastTheEnd[21] += 1;
    // Five 0x81-style bytes make a delta longer than four; 0x83 0x00 declares 3×128 = 384 bytes of
    // text; the cut-short track stops after a note-on's key, with no end-of-track.
    const FailureCase cases[] = {
        {"empty_file", Bytes{}, kMidNotValid},
        {"no_header", bytesOf("not a midi file"), kMidNotValid},
        {"header_cut_short", bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}), kMidNotValid},
        {"division_zero", midiFile(0, {kEndOfTrack}), kMidNotValid},
        {"format_two", midiFile(96, {kEndOfTrack}, 2), format(kMidFormatUnsupported, 2)},
        {"more_than_64_tracks", tooManyTracks, format(kMidTooManyTracks, 64)},
        {"track_length_past_the_end", pastTheEnd, kMidTrackPastEnd},
        {"running_status_at_the_start_of_a_track", midiFile(96, {concat({bytes({0x00, 0x3C, 0x64}), kEndOfTrack})}),
            kMidIllegalEvent},
        {"status_byte_where_data_belongs", midiFile(96, {concat({bytes({0x00, 0x90, 0x3C, 0x90}), kEndOfTrack})}),
            kMidIllegalEvent},
        {"delta_longer_than_four_bytes", midiFile(96, {bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0x01})}),
            kMidVlqTooLong},
        {"event_cut_short", midiFile(96, {bytes({0x00, 0x90, 0x3C})}), format(kMidTrackTruncated, 1)},
        {"meta_event_longer_than_384_bytes",
            midiFile(96, {concat({bytes({0x00, 0xFF, 0x01, 0x83, 0x00}), Bytes(384, 'x'), kEndOfTrack})}),
            format(kMidEventTooLong, 384)},
        {"note_on_without_note_off", midiFile(96, {concat({bytes({0x00, 0x90, 0x3C, 0x64}), kEndOfTrack})}),
            kMidUnpairedNote},
        {"thirty_three_notes_at_once", midiFile(96, {chord(33)}), format(kMidTooManyNotes, 32)},
        {"repeated_branch_number", midiFile(96, {branches(2, true)}), kMidDuplicateBranch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { convertMidiToXmi(c.midi); }), c.message);
    }
    // Exactly 32 notes sounding at once is still accepted; errorOf yields "(no error)" when
    // nothing is thrown.
    EXPECT_EQ(errorOf([&] { convertMidiToXmi(midiFile(96, {chord(32)})); }), "(no error)");
    // Branch numbers are controller values: 128 different ones fit.
    EXPECT_EQ(errorOf([&] { convertMidiToXmi(midiFile(96, {branches(128, false)})); }), "(no error)");
}

TEST(MidiToXmi, FileConversionMessages)
{
    ScratchDir dir;
    const std::string in = dir.file("in.mid");
    const std::string out = dir.file("out.xmi");
    // Seeding the output with known bytes shows whether a failed conversion touches an existing
    // file.
    writeFile(out, bytesOf("old"));
    EXPECT_EQ(errorOf([&] { midiToXmiFile(dir.file("missing.mid"), out); }),
        std::string(kMidConvertFailed) + format(kMidCannotOpenInput, dir.file("missing.mid").c_str()));
    EXPECT_EQ(readFile(out), bytesOf("old"));

    writeFile(in, midiFile(96, {concat({bytes({0x00, 0xC0, 0x01}), kEndOfTrack})}));
    // No folder named "no" exists in the scratch directory, so the output path cannot be opened.
    EXPECT_EQ(errorOf([&] { midiToXmiFile(in, dir.file("no/folder.xmi")); }),
        std::string(kMidConvertFailed) + format(kMidCannotOpenOutput, dir.file("no/folder.xmi").c_str()));
    midiToXmiFile(in, out);
    const Bytes converted = readFile(out);
    EXPECT_EQ(eventsOf(converted), bytes({0xC0, 0x01, 0xFF, 0x2F, 0x00, 0x00}));

    // A failed conversion keeps the earlier output whole.
    writeFile(in, Bytes{});
    // An empty input is refused, with the wrapper's prefix before the converter's own message.
    EXPECT_EQ(errorOf([&] { midiToXmiFile(in, out); }), std::string(kMidConvertFailed) + kMidNotValid);
    EXPECT_EQ(readFile(out), converted);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no temporary file left";
}

// The music of a MIDI file survives the way to XMI and back: the same
// notes in the same order, each starting and ending within half an XMI tick
// and half a tick of the MIDI file written back (never longer than an XMI
// tick).
void expectSameMusic(const Bytes& original, const Bytes& roundTrip)
{
    constexpr double kTolerance = 1.0 / 120;
    const auto before = midiNotes(original);
    const auto after = midiNotes(roundTrip);
    // Both lists are sorted by start, channel and key, so notes are matched by position.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_EQ(after[i].channel, before[i].channel);
        EXPECT_EQ(after[i].key, before[i].key);
        EXPECT_EQ(after[i].velocity, before[i].velocity);
        EXPECT_NEAR(after[i].start, before[i].start, kTolerance);
        // The end time is checked rather than the duration, since a duration could be off by both
        // the start's and the end's rounding.
        EXPECT_NEAR(after[i].start + after[i].duration, before[i].start + before[i].duration, kTolerance);
    }
}

// XMI music goes to MIDI and back with every note as it was, to the tick:
// long generated tunes with tempo changes, events at the same time and
// overlapping notes on one key, and the music of the shared XMI files.
TEST(MidiToXmi, XmiMusicComesBackFromMidiUnchanged)
{
    // Fixed seeds make each tune, and so each failure, reproducible.
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Bytes xmi = xmiFile(generatedTune(seed, 3000));
        const Bytes midi = convertXmiEntryToMidi(xmi);
        // xmiNotes lists notes in XMI ticks and compares them exactly, so any drift from the
        // tunes' tempo changes shows here.
        EXPECT_EQ(xmiNotes(convertMidiToXmi(midi)), xmiNotes(xmi));
        // And once more: the MIDI file written back is the same.
        EXPECT_EQ(convertXmiEntryToMidi(convertMidiToXmi(midi)), midi);
    }
    const auto shared = sharedDataDir();
    // The sample folder is optional; the generated tunes above have already run when this skips.
    if (!shared || !std::filesystem::is_directory(*shared / "xmi"))
        GTEST_SKIP() << "the folder of third-party sample files has no xmi/ folder";
    for (const auto& file : std::filesystem::directory_iterator(*shared / "xmi")) {
        if (file.path().extension() != ".xmi")
            continue;
        SCOPED_TRACE(file.path().filename().string());
        const Bytes xmi = readFile(file.path().string());
        EXPECT_EQ(xmiNotes(convertMidiToXmi(convertXmiEntryToMidi(xmi))), xmiNotes(xmi));
    }
}

TEST(MidiToXmi, SharedMidiFilesGoToXmiAndBackOrAreRefused)
{
    const auto shared = sharedDataDir();
    if (!shared || !std::filesystem::is_directory(*shared / "midi"))
        GTEST_SKIP() << "the folder of third-party sample files has no midi/ folder";
    // Sample files the converter must refuse, by file name, each with its expected message; every
    // other .mid file must convert and round-trip.
    const std::map<std::string, std::string> refused = {
        {"j_test-empty-file.mid", kMidNotValid},
        {"j_test-not-a-midi-file.mid", kMidNotValid},
        {"j_test-corrupt-file-missing-byte.mid", kMidTrackPastEnd},
        {"j_test-2-tracks-type-2.mid", format(kMidFormatUnsupported, 2)},
    };
    int converted = 0;
    for (const auto& file : std::filesystem::directory_iterator(*shared / "midi")) {
        if (file.path().extension() != ".mid")
            continue;
        const std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes midi = readFile(file.path().string());
        // A refused file is checked only for its message and counts as neither converted nor
        // failed.
        if (const auto it = refused.find(name); it != refused.end()) {
            EXPECT_EQ(errorOf([&] { convertMidiToXmi(midi); }), it->second);
            continue;
        }
        const Bytes xmi = convertMidiToXmi(midi);
        expectSameMusic(midi, convertXmiEntryToMidi(xmi));
        ++converted;
    }
    // At least ten files must convert, so a folder that is almost empty or mostly refused does not
    // pass unnoticed.
    EXPECT_GE(converted, 10);
}

// Every truncation and single-byte change of a small two-track file ends
// in a result or a message.
TEST(MidiToXmi, CorruptionSweep)
{
    // Two tracks that together hold a tempo event, a program change, a note closed 128 ticks later
    // (0x81 0x00) by a running-status velocity-zero note-on, a branch controller, a sysex event
    // and a note-off with its own status.
    const Bytes midi = midiFile(96, {concat({kSecondPerQuarter, bytes({0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x64, 0x81,
                                                                  0x00, 0x3C, 0x00, 0x00, 0xB0, 0x78, 0x01}),
                                             kEndOfTrack}),
                                        concat({bytes({0x10, 0xF0, 0x02, 0x01, 0xF7, 0x00, 0x91, 0x40, 0x64, 0x60,
                                                    0x81, 0x40, 0x00}),
                                            kEndOfTrack})});
    // Only Error is caught; any other exception escapes and fails the test. Conversion results are
    // not checked.
    auto tryConvert = [](const Bytes& data) {
        try {
            convertMidiToXmi(data);
        } catch (const Error&) {
        }
    };
    // Every prefix, from the empty file to the whole file.
    for (std::size_t n = 0; n <= midi.size(); ++n)
        tryConvert(Bytes(midi.begin(), midi.begin() + static_cast<std::ptrdiff_t>(n)));
    // Each byte is set in turn to 0x00, 0x7F, 0x80 and 0xFF, the lowest and highest data and
    // status values.
    for (std::size_t i = 0; i < midi.size(); ++i)
        for (const std::uint8_t v : {0x00, 0x7F, 0x80, 0xFF}) {
            Bytes changed = midi;
            changed[i] = v;
            tryConvert(changed);
        }
}

} // namespace
} // namespace quarvane::test
