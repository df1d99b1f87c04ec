/*
 * Tests the conversion of XMI event streams into single-track MIDI files built with the music
 * fixtures. Table cases compare the whole track after the fixed 22-byte header byte for byte, so
 * event order, delay encoding and dropped events are all checked. Other tests compare note times
 * over long generated tunes, match error messages with their file offsets, pick sequences from
 * collections, and check that a failed file conversion leaves earlier output alone.
 */
#include "MusicFixtures.h"

#include "base/Error.h"
#include "base/Text.h"
#include "music/XmiToMidi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace quarvane::test {
namespace {

using namespace music;

// The tempo at which one XMI tick is one MIDI tick (FF 51, 750000 µs).
const Bytes kNeutralTempo = bytes({0xFF, 0x51, 0x03, 0x0B, 0x71, 0xB0});
const Bytes kEnd = bytes({0xFF, 0x2F, 0x00});

// The track data of a converted file, after the 22-byte header.
Bytes trackOf(const Bytes& midi)
{
    // The MThd header takes 14 bytes and the MTrk tag 4 more, so bytes 18 to 21 hold the track's
    // big-endian length, which must count exactly the bytes after them.
    EXPECT_GE(midi.size(), 22u);
    EXPECT_EQ(loadU32be(midi.data() + 18), midi.size() - 22) << "track length field";
    return Bytes(midi.begin() + 22, midi.end());
}

struct ConversionCase {
    const char* name;
    Bytes xmi;
    Bytes track;
};

// Each XMI note carries its duration after the velocity; the MIDI track gets a note-on and later a
// note-off, 80 key 7F. In the two-notes case, durations 30 and 10 on one key with a delay of 40
// give delays 0, 10, 20 and 10, so the shorter note ends first. In the still-sounding case, a
// 127-tick note moves the end marker from tick 5 to tick 127.
TEST(XmiToMidi, ConvertsEventsDelaysAndNoteOffs)
{
    // In the first case the delay 7F 7F 7F adds up to 381 ticks; the note-off falls 60 (3C) ticks
    // in, and the remaining 321 are written as 82 41, that is (2 << 7) | 0x41. In the tempo case,
    // 500000 µs against the neutral 750000 turns a delay of 16 (0x10) into 24 (0x18). In the
    // rounding case, three delays of one give running times 1, 3 and 4, so the written delays 1,
    // 2, 1 differ although the inputs are equal.
    const ConversionCase cases[] = {
        {"delay_of_three_7f_bytes_splits_around_the_note_off",
            xmiFile(concat({kNeutralTempo, bytes({0x90, 0x3C, 0x64, 0x3C, 0x7F, 0x7F, 0x7F}), kEnd})),
            concat({bytes({0x00}), kNeutralTempo,
                bytes({0x00, 0x90, 0x3C, 0x64, 0x3C, 0x80, 0x3C, 0x7F, 0x82, 0x41}), kEnd})},
        {"tempo_500000_scales_delays_by_one_and_a_half",
            xmiFile(bytes({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x10, 0xC0, 0x05, 0xFF, 0x2F, 0x00})),
            bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x18, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00})},
        {"two_notes_on_one_key_end_in_the_order_of_their_end_times",
            xmiFile(concat({kNeutralTempo, bytes({0x90, 0x3C, 0x64, 0x1E, 0x90, 0x3C, 0x50, 0x0A, 0x28}), kEnd})),
            concat({bytes({0x00}), kNeutralTempo,
                bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x3C, 0x50, 0x0A, 0x80, 0x3C, 0x7F, 0x14, 0x80, 0x3C,
                    0x7F, 0x0A}),
                kEnd})},
        {"event_chunk_found_after_a_stray_E",
            concat({bytes({'F', 'O', 'R', 'M', 'E', 'E', 'V', 'N', 'T', 0, 0, 0, 5, 0xC0, 0x05}), kEnd}),
            bytes({0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00})},
        {"sysex_body_is_carried_over_whole",
            xmiFile(concat({bytes({0xF0, 0x03, 0x01, 0x02, 0xF7}), kEnd})),
            bytes({0x00, 0xF0, 0x03, 0x01, 0x02, 0xF7, 0x00, 0xFF, 0x2F, 0x00})},
        {"port_meta_event_is_dropped_without_a_delay",
            xmiFile(concat({bytes({0xC0, 0x05, 0xFF, 0x21, 0x01, 0x00, 0xC1, 0x06}), kEnd})),
            bytes({0x00, 0xC0, 0x05, 0x00, 0xC1, 0x06, 0x00, 0xFF, 0x2F, 0x00})},
        {"notes_still_sounding_at_the_end_end_at_their_times_before_the_end_marker",
            xmiFile(concat({kNeutralTempo, bytes({0x90, 0x3C, 0x64, 0x7F, 0x91, 0x40, 0x50, 0x20, 0x05}), kEnd})),
            concat({bytes({0x00}), kNeutralTempo,
                bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0x91, 0x40, 0x50, 0x20, 0x81, 0x40, 0x7F, 0x5F, 0x80, 0x3C,
                    0x7F, 0x00}),
                kEnd})},
        {"delays_are_rounded_from_the_start_not_one_by_one",
            xmiFile(bytes({0xC0, 0x01, 0x01, 0xC0, 0x02, 0x01, 0xC0, 0x03, 0x01, 0xFF, 0x2F, 0x00})),
            bytes({0x00, 0xC0, 0x01, 0x01, 0xC0, 0x02, 0x02, 0xC0, 0x03, 0x01, 0xFF, 0x2F, 0x00})},
    };
    // The stray-E case has a FORM tag followed by EE, so a failed match at the first E must not
    // skip the second, which starts EVNT. The FF 21 port event is dropped without a delta of its
    // own, so C1 06 follows at 00.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes midi = convertXmiEntryToMidi(c.xmi);
        // Format 0, one track, and kMidiDivision as the low byte of the division.
        EXPECT_EQ(Bytes(midi.begin(), midi.begin() + 14),
            bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, kMidiDivision}));
        EXPECT_EQ(trackOf(midi), c.track);
    }
}

struct XmiFailureCase {
    const char* name;
    Bytes xmi;
    std::string message;
};

// Every note of a long generated tune, with its tempo changes, starts and
// ends within half an XMI tick of its time, and none is left without its
// note-off.
TEST(XmiToMidi, NotesKeepTheirTimesOverAWholeTune)
{
    // inXmiTicks maps the converted note times back to XMI ticks so the two lists compare
    // directly; requiring over 2000 notes keeps a short generated tune from passing trivially.
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Bytes xmi = xmiFile(generatedTune(seed, 3000));
        const auto expected = xmiNotes(xmi);
        ASSERT_GT(expected.size(), 2000u);
        EXPECT_EQ(inXmiTicks(midiNotes(convertXmiEntryToMidi(xmi))), expected);
    }
    // The first seconds of a march at the default tempo: a note every tick.
    Bytes march;
    // Each repeat is a note lasting one tick followed by a delay of one, so every note-off meets
    // the next note-on of the same key, 600 times over.
    for (int i = 0; i < 600; ++i)
        march = concat({march, bytes({0x90, 0x3C, 0x64, 0x01, 0x01})});
    const Bytes xmi = xmiFile(concat({march, kEnd}));
    EXPECT_EQ(inXmiTicks(midiNotes(convertXmiEntryToMidi(xmi))), xmiNotes(xmi));
}

TEST(XmiToMidi, RefusesBrokenStreamsWithTheirMessage)
{
    // Offsets in messages count from the start of the file. The unknown meta is reported at its
    // type byte 10, after C0 01 FF, and the overlong duration at its first byte, after 90 3C 64.
    const int at = static_cast<int>(xmiEventsOffset());
    const XmiFailureCase cases[] = {
        {"chunk_ends_without_end_of_track", xmiFile(bytes({0x90, 0x3C, 0x64, 0x10, 0x05})), kXmiNoTrackEnd},
        {"chunk_length_past_the_end_of_the_file", xmiFile(bytes({0xC0, 0x05}), 100), kXmiNoTrackEnd},
        {"delay_byte_where_an_event_starts", xmiFile(concat({bytes({0x05}), kEnd})),
            format(kXmiUnknownEvent, 0x05, at)},
        {"unknown_meta_event", xmiFile(bytes({0xC0, 0x01, 0xFF, 0x10, 0x00})),
            format(kXmiUnknownMeta, 0xFF, 0x10, at + 3)},
        {"system_common_status", xmiFile(concat({bytes({0xF3, 0x01}), kEnd})), format(kXmiUnknownEvent, 0xF3, at)},
        {"duration_longer_than_four_bytes", xmiFile(bytes({0x90, 0x3C, 0x64, 0x81, 0x81, 0x81, 0x81, 0x01})),
            format(kXmiVlqTooLong, at + 3)},
        {"note_cut_short", xmiFile(bytes({0x90, 0x3C})), kXmiNoTrackEnd},
        {"no_event_chunk", bytes({'F', 'O', 'R', 'M', 0, 0, 0, 0}), kXmiNoEventChunk},
        {"event_chunk_without_its_length", bytes({'E', 'V', 'N', 'T', 0, 0}), kXmiNoTrackEnd},
        {"empty_file", Bytes{}, kXmiNoEventChunk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { convertXmiEntryToMidi(c.xmi); }), c.message);
    }
}

TEST(XmiToMidi, FailureKeepsWhatWasConvertedBeforeIt)
{
    // The caller's buffer keeps the header and every event converted before the bad byte. Here the
    // delay 02 before F3 was already written as 03, and no end marker follows.
    Bytes out;
    const Bytes xmi = xmiFile(bytes({0xC0, 0x05, 0x02, 0xF3}));
    EXPECT_EQ(errorOf([&] { convertXmiToMidi(xmi, out); }),
        format(kXmiUnknownEvent, 0xF3, static_cast<int>(xmiEventsOffset() + 3)));
    ASSERT_GE(out.size(), 22u);
    EXPECT_EQ(Bytes(out.begin() + 22, out.end()), bytes({0x00, 0xC0, 0x05, 0x03}));
}

TEST(XmiToMidi, PicksASequenceOfACollection)
{
    const Bytes first = concat({bytes({0xC0, 0x01}), kEnd});
    const Bytes second = concat({bytes({0xC0, 0x02}), kEnd});
    // Sequences are numbered from 1, and the default converts the first; asking for 3 of 2 reports
    // the count, then the request.
    const Bytes collection = xmiCollection({first, second});
    EXPECT_EQ(xmiSequenceCount(collection), 2);
    EXPECT_EQ(xmiSequenceCount(xmiFile(first)), 1);
    EXPECT_EQ(trackOf(convertXmiEntryToMidi(collection)), bytes({0x00, 0xC0, 0x01, 0x00, 0xFF, 0x2F, 0x00}));
    EXPECT_EQ(trackOf(convertXmiEntryToMidi(collection, 2)), bytes({0x00, 0xC0, 0x02, 0x00, 0xFF, 0x2F, 0x00}));
    EXPECT_EQ(errorOf([&] { convertXmiEntryToMidi(collection, 3); }), format(kXmiNoSuchSequence, 2, 3));
}

// A sequence under 200,000 nested CAT chunks, as a crafted file may hold:
// found without exhausting the stack.
TEST(XmiToMidi, DeeplyNestedCollectionIsWalkedWithoutRecursion)
{
    constexpr std::size_t kDepth = 200'000;
    constexpr std::size_t kLevelHeader = 12;   // "CAT ", size, "XMID"
    const Bytes events = concat({bytes({0xC0, 0x01}), kEnd, bytes({0})});   // padded to an even size
    Bytes form = bytes({'F', 'O', 'R', 'M', 0, 0, 0, 0, 'X', 'M', 'I', 'D', 'E', 'V', 'N', 'T', 0, 0, 0, 0});
    // The FORM size counts XMID, the EVNT header and six event bytes, 20 − 8 + 6 = 18, and is set
    // before the events are appended.
    storeU32be(form.data() + 4, static_cast<std::uint32_t>(form.size() - 8 + events.size()));
    storeU32be(form.data() + 16, static_cast<std::uint32_t>(events.size()));
    form.insert(form.end(), events.begin(), events.end());
    Bytes xmi(kDepth * kLevelHeader);
    for (std::size_t i = 0; i < kDepth; ++i) {
        std::uint8_t* level = xmi.data() + i * kLevelHeader;
        std::copy_n("CAT ", 4, level);
        // Each CAT size counts everything after its own 8-byte header down to the end of the file.
        // For the innermost level, i = kDepth − 1, that is 12 − 8 + form.size(): its XMID tag and
        // the whole FORM.
        storeU32be(level + 4, static_cast<std::uint32_t>(xmi.size() + form.size() - i * kLevelHeader - 8));
        std::copy_n("XMID", 4, level + 8);
    }
    xmi.insert(xmi.end(), form.begin(), form.end());

    EXPECT_EQ(xmiSequenceCount(xmi), 1);
    EXPECT_EQ(errorOf([&] { convertXmiEntryToMidi(xmi, 2); }), format(kXmiNoSuchSequence, 1, 2));
    EXPECT_EQ(trackOf(convertXmiEntryToMidi(xmi, 1)), bytes({0x00, 0xC0, 0x01, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(XmiToMidi, FileConversionMessagesAndKeptOutput)
{
    ScratchDir dir;
    const std::string in = dir.file("in.xmi");
    const std::string out = dir.file("out.mid");
    EXPECT_EQ(errorOf([&] { xmiToMidiFile(dir.file("missing.xmi"), out); }),
        "Error opening input file " + inQuotes(dir.file("missing.xmi")) + " : No such file or directory");

    writeFile(in, xmiFile(concat({bytes({0xC0, 0x05}), kEnd})));
    EXPECT_EQ(errorOf([&] { xmiToMidiFile(in, dir.file("no/such/folder.mid")); }),
        "Error opening output file " + inQuotes(dir.file("no/such/folder.mid")) + " : No such file or directory");

    xmiToMidiFile(in, out);
    const Bytes converted = readFile(out);
    EXPECT_EQ(trackOf(converted), bytes({0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00}));

    // A stream without its end marker: the message, and the earlier output
    // kept whole.
    writeFile(in, xmiFile(bytes({0xC0, 0x05, 0x01})));
    // out.mid stays as the earlier success wrote it, so a failed conversion must not truncate or
    // replace the output.
    EXPECT_EQ(errorOf([&] { xmiToMidiFile(in, out); }), std::string(kXmiConvertFailed) + kXmiNoTrackEnd);
    EXPECT_EQ(readFile(out), converted);

    // The input named a second way as the output is refused and kept.
    const Bytes input = readFile(in);
    // The /./ path names in.xmi through another string, so the refusal cannot rest on comparing
    // path text.
    EXPECT_EQ(errorOf([&] { xmiToMidiFile(in, dir.path().string() + "/./in.xmi"); }),
        std::string(kXmiConvertFailed) + kMusicSameFile);
    EXPECT_EQ(readFile(in), input);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no temporary file left";
}

TEST(XmiToMidi, SharedXmiFilesConvertOrFailWithAMessage)
{
    const auto shared = sharedDataDir();
    // The test is skipped without a shared data folder holding xmi/. Otherwise exactly two .xmi
    // files must be there, each converting to a track holding only the end marker or failing with
    // a nonempty message.
    if (!shared || !std::filesystem::is_directory(*shared / "xmi"))
        GTEST_SKIP() << "the folder of third-party sample files has no xmi/ folder";
    int seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(*shared / "xmi")) {
        if (file.path().extension() != ".xmi")
            continue;
        SCOPED_TRACE(file.path().filename().string());
        ++seen;
        const Bytes xmi = readFile(file.path().string());
        try {
            const Bytes midi = convertXmiEntryToMidi(xmi);
            EXPECT_EQ(trackOf(midi), bytes({0x00, 0xFF, 0x2F, 0x00}));
        } catch (const Error& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
    EXPECT_EQ(seen, 2);
}

// Every truncation and every single-byte change of a real stream ends in
// a result or a message, never a crash or a hang.
TEST(XmiToMidi, CorruptionSweep)
{
    // The stream holds a program change, a controller, notes with two-byte and one-byte durations,
    // delays made of several bytes, a pitch bend, a sysex and a text meta event.
    const Bytes events = concat({kNeutralTempo,
        bytes({0xC0, 0x13, 0xB0, 0x07, 0x64, 0x90, 0x3C, 0x64, 0x81, 0x10, 0x10, 0x90, 0x40, 0x64, 0x20, 0x7F,
            0x05, 0xE0, 0x00, 0x40, 0xF0, 0x02, 0x01, 0xF7, 0xFF, 0x01, 0x02, 'h', 'i', 0x01}),
        kEnd});
    const Bytes xmi = xmiFile(events);
    auto tryConvert = [](const Bytes& data) {
        try {
            convertXmiEntryToMidi(data);
        } catch (const Error&) {
        }
    };
    // Every prefix is tried, from empty to whole, and then each byte set in turn to 00, 7F, 80 and
    // FF. Only Error is caught, so any other exception escapes and fails the test.
    for (std::size_t n = 0; n <= xmi.size(); ++n)
        tryConvert(Bytes(xmi.begin(), xmi.begin() + static_cast<std::ptrdiff_t>(n)));
    for (std::size_t i = 0; i < xmi.size(); ++i)
        for (const std::uint8_t v : {0x00, 0x7F, 0x80, 0xFF}) {
            Bytes changed = xmi;
            changed[i] = v;
            tryConvert(changed);
        }
}

} // namespace
} // namespace quarvane::test
