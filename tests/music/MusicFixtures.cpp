/*
 * Builds the MIDI and XMI byte streams the music tests feed to the converters, and reads notes
 * back out of both formats for comparison. midiFile and the chunk helpers write tagged headers
 * with big-endian lengths; xmiFile and xmiCollection nest an XDIR form and a CAT chunk of XMID
 * forms. midiNotes merges all tracks by tick, turns ticks into seconds through tempo events and
 * pairs note-ons with note-offs. xmiNotes walks an EVNT stream in which each note carries its own
 * length, and inXmiTicks rounds the former into the latter's units.
 */
#include "MusicFixtures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>

namespace quarvane::test {

using namespace music;

// Each value keeps only its low 8 bits, so callers can pass int sums such as 0x20 + i.
Bytes bytes(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// The header length is always 6. The track count and each track length come from the vector, so
// tests that need bad values edit the returned bytes.
Bytes midiFile(std::uint16_t division, const std::vector<Bytes>& tracks, std::uint16_t format)
{
    Bytes b;
    appendTag(b, "MThd");
    appendU32be(b, 6);
    appendU16be(b, format);
    appendU16be(b, static_cast<std::uint16_t>(tracks.size()));
    appendU16be(b, division);
    for (const Bytes& t : tracks) {
        appendTag(b, "MTrk");
        appendU32be(b, static_cast<std::uint32_t>(t.size()));
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

namespace {

// Writes the tag, the length, the data, and a zero pad byte when the data is odd. The length field
// is data.size() unless declared is non-negative, and in neither case counts the pad.
Bytes chunk(std::string_view tag, const Bytes& data, std::int64_t declared = -1)
{
    Bytes b;
    appendTag(b, tag);
    appendU32be(b, static_cast<std::uint32_t>(declared >= 0 ? declared : static_cast<std::int64_t>(data.size())));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2)
        b.push_back(0);
    return b;
}

// The count goes into INFO low byte first. With the 8-byte FORM header, the XDIR type and the
// 8-byte INFO header, this form is always 22 bytes, as xmiEventsOffset counts.
Bytes xdir(std::uint16_t count)
{
    Bytes info;
    info.push_back(static_cast<std::uint8_t>(count));
    info.push_back(static_cast<std::uint8_t>(count >> 8));
    Bytes form;
    appendTag(form, "XDIR");
    const Bytes inner = chunk("INFO", info);
    form.insert(form.end(), inner.begin(), inner.end());
    return chunk("FORM", form);
}

// declared changes only the EVNT length field; the enclosing FORM's length still counts the bytes
// actually written.
Bytes sequenceForm(const Bytes& events, std::int64_t declared)
{
    Bytes form;
    appendTag(form, "XMID");
    const Bytes evnt = chunk("EVNT", events, declared);
    form.insert(form.end(), evnt.begin(), evnt.end());
    return chunk("FORM", form);
}

} // namespace

// XDIR carries the sequence count. The CAT chunk holds the XMID type and then one FORM XMID per
// event stream, each with its true length.
Bytes xmiCollection(const std::vector<Bytes>& sequences)
{
    Bytes cat;
    appendTag(cat, "XMID");
    for (const Bytes& s : sequences) {
        const Bytes form = sequenceForm(s, -1);
        cat.insert(cat.end(), form.begin(), form.end());
    }
    return concat({xdir(static_cast<std::uint16_t>(sequences.size())), chunk("CAT ", cat)});
}

// Same layout as a one-sequence xmiCollection, except that the EVNT length field may be
// overridden.
Bytes xmiFile(const Bytes& events, std::int64_t declaredLength)
{
    Bytes cat;
    appendTag(cat, "XMID");
    const Bytes form = sequenceForm(events, declaredLength);
    cat.insert(cat.end(), form.begin(), form.end());
    return concat({xdir(1), chunk("CAT ", cat)});
}

std::size_t xmiEventsOffset()
{
    // FORM XDIR (22 bytes), CAT header and type (12), FORM header and type (12), EVNT header (8).
    return 22 + 12 + 12 + 8;
}

// Finds the first place the tag's bytes appear anywhere in the file, without walking the chunk
// structure. The data ends at the declared length or at the file's end, whichever is first, and
// leaves out a pad byte the length does not count. A missing tag, or fewer than 8 bytes from the
// tag to the end, gives an empty result, as does an empty chunk.
Bytes iffChunk(const Bytes& file, std::string_view tag)
{
    const auto it = std::search(file.begin(), file.end(), tag.begin(), tag.end());
    if (it == file.end() || file.end() - it < 8)
        return {};
    const std::size_t pos = static_cast<std::size_t>(it - file.begin());
    const std::size_t size = loadU32be(file.data() + pos + 4);
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
        file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), pos + 8 + size)));
}

namespace {

// One event collected by midiNotes: its absolute tick, plus its track and position there to order
// events of different tracks at one tick. status 0xFF marks a tempo event whose tempo holds
// microseconds per quarter; a and b are the data bytes.
struct Event {
    std::uint64_t tick;
    int track;
    int index;
    std::uint8_t status;
    std::uint8_t a;
    std::uint8_t b;
    std::uint32_t tempo;   // for tempo events
};

// Reads at most four bytes of seven bits each, most significant first, stopping at the first byte
// below 0x80: 0x81 0x48 gives 128+72 = 200. Running past end, or a fourth byte with its high bit
// set, throws; pos is left after the bytes read.
std::uint32_t readVlq(const Bytes& d, std::size_t& pos, std::size_t end)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end)
            throw std::runtime_error("truncated number");
        const std::uint8_t c = d[pos++];
        v = v << 7 | (c & 0x7F);
        if (!(c & 0x80))
            return v;
    }
    throw std::runtime_error("long number");
}

} // namespace

std::vector<Note> midiNotes(const Bytes& midi)
{
    // Needs the 14-byte header: the track count at bytes 10-11 and the division at 12-13, both
    // big-endian.
    if (midi.size() < 14 || !std::equal(midi.begin(), midi.begin() + 4, "MThd"))
        throw std::runtime_error("not a MIDI file");
    const std::uint16_t tracks = static_cast<std::uint16_t>(midi[10] << 8 | midi[11]);
    const std::uint16_t division = static_cast<std::uint16_t>(midi[12] << 8 | midi[13]);
    std::vector<Event> events;
    // The tracks start after the header chunk's declared length, not at a fixed 14.
    std::size_t pos = 8 + loadU32be(midi.data() + 4);
    for (int t = 0; t < tracks && pos + 8 <= midi.size(); ++t) {
        const std::size_t length = loadU32be(midi.data() + pos + 4);
        const bool isTrack = std::equal(midi.begin() + static_cast<std::ptrdiff_t>(pos),
            midi.begin() + static_cast<std::ptrdiff_t>(pos) + 4, "MTrk");
        pos += 8;
        // A declared length beyond the file is cut to the file's end.
        const std::size_t end = std::min(midi.size(), pos + length);
        if (!isTrack) {
            // A chunk that is not MTrk is skipped and does not count toward the track count.
            --t;
            pos = end;
            continue;
        }
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        int index = 0;
        while (pos < end) {
            tick += readVlq(midi, pos, end);
            std::uint8_t status = midi.at(pos);
            // A byte with the high bit set is a new status; otherwise it is the first data byte
            // under the last channel status and is read below.
            if (status & 0x80)
                ++pos;
            else
                status = running;
            // Meta and sysex events leave the running status alone. Only a three-byte tempo event
            // is kept, and end of track stops the track even before its declared end.
            if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                const std::uint8_t type = status == 0xFF ? midi.at(pos++) : 0;
                const std::uint32_t n = readVlq(midi, pos, end);
                if (status == 0xFF && type == 0x51 && n == 3)
                    events.push_back({tick, t, index++, 0xFF, 0x51, 0,
                        static_cast<std::uint32_t>(midi.at(pos) << 16 | midi.at(pos + 1) << 8 | midi.at(pos + 2))});
                pos += n;
                if (status == 0xFF && type == 0x2F)
                    break;
                continue;
            }
            running = status;
            const std::uint8_t a = midi.at(pos++);
            // b stays 0 for events that channelDataBytes gives a single data byte.
            const std::uint8_t b = channelDataBytes(status) == 2 ? midi.at(pos++) : 0;
            events.push_back({tick, t, index++, status, a, b, 0});
        }
        pos = end;
    }
    // Sorting by tick, then track, then position interleaves the tracks while keeping each track's
    // own order.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        return std::tie(x.tick, x.track, x.index) < std::tie(y.tick, y.track, y.index);
    });

    double seconds = 0;
    std::uint64_t lastTick = 0;
    // Until a tempo event a quarter note lasts half a second, so at division 96 one tick is 0.5/96
    // s.
    double secondsPerTick = 0.5 / division;
    std::multimap<std::pair<int, int>, std::size_t> open;   // in the order the notes started
    std::vector<Note> notes;
    for (const Event& e : events) {
        // Time since the previous event is added at the old rate before a tempo event changes it,
        // so a new tempo applies only to later ticks.
        seconds += static_cast<double>(e.tick - lastTick) * secondsPerTick;
        lastTick = e.tick;
        if (e.status == 0xFF) {
            secondsPerTick = e.tempo / 1e6 / division;
            continue;
        }
        const int kind = e.status & 0xF0;
        const int channel = e.status & 0x0F;
        // A note-off, or a note-on with velocity 0, closes an open note of its channel and key;
        // one with no open note is ignored.
        if (kind == 0x80 || (kind == 0x90 && e.b == 0)) {
            const auto oldest = open.find({channel, e.a});
            if (oldest != open.end()) {
                notes[oldest->second].duration = seconds - notes[oldest->second].start;
                open.erase(oldest);
            }
        } else if (kind == 0x90) {
            // The map allows several open notes on one key. Each maps to its index in notes, whose
            // duration stays -1 until it is closed.
            open.emplace(std::pair{channel, static_cast<int>(e.a)}, notes.size());
            notes.push_back({seconds, -1, channel, e.a, e.b});
        }
    }
    // stable_sort keeps notes that tie on start, channel and key in the order they started.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& x, const Note& y) {
        return std::tie(x.start, x.channel, x.key) < std::tie(y.start, y.channel, y.key);
    });
    return notes;
}

std::vector<XmiNote> xmiNotes(const Bytes& xmi)
{
    // Only the first EVNT chunk is read, with no checks on the headers around it.
    const Bytes events = iffChunk(xmi, "EVNT");
    std::vector<XmiNote> notes;
    std::int64_t now = 0;
    std::size_t pos = 0;
    // at throws when the stream runs out before the end-of-track meta, so a cut stream fails
    // instead of ending quietly.
    auto at = [&](std::size_t i) {
        if (i >= events.size())
            throw std::runtime_error("event stream ends without its end marker");
        return events[i];
    };
    for (;;) {
        // The stream must begin with an event, since delay bytes are only consumed after one.
        const std::uint8_t status = at(pos++);
        if (status == 0xFF) {
            const std::uint8_t type = at(pos++);
            // Meta and sysex data are skipped by their length; tempo events are skipped too, as
            // notes are listed in XMI ticks.
            pos += readVlq(events, pos, events.size());
            if (type == 0x2F)
                break;
        } else if (status == 0xF0 || status == 0xF7) {
            pos += readVlq(events, pos, events.size());
        } else if ((status & 0xF0) == 0x90) {
            const std::uint8_t key = at(pos);
            const std::uint8_t velocity = at(pos + 1);
            pos += 2;
            // A note-on is key, velocity, and then its duration as a variable-length number.
            const std::int64_t length = readVlq(events, pos, events.size());
            notes.push_back({now, length, status & 0x0F, key, velocity});
        } else if (status & 0x80) {
            pos += static_cast<std::size_t>(channelDataBytes(status));
        } else {
            throw std::runtime_error("delay byte where an event belongs");
        }
        // Bytes below 0x80 after an event are delays that add up: 0x7F 0x7F 0x2E moves now by 300.
        while (pos < events.size() && !(events[pos] & 0x80))
            now += events[pos++];
    }
    // The defaulted ordering compares start, then length, channel, key and velocity, so two lists
    // of the same notes compare equal whatever their order in the stream.
    std::sort(notes.begin(), notes.end());
    return notes;
}

std::vector<XmiNote> inXmiTicks(const std::vector<Note>& notes)
{
    std::vector<XmiNote> ticks;
    for (const Note& n : notes) {
        // 120 XMI ticks per second. Start and end are each rounded on their own and the length is
        // taken between them: a start of 0.5 s and a duration of 0.25 s give 60 and 90, so the
        // length is 30.
        const auto start = std::llround(n.start * 120);
        const auto end = n.duration < 0 ? -1 : std::llround((n.start + n.duration) * 120);
        ticks.push_back({start, end < 0 ? -1 : end - start, n.channel, n.key, n.velocity});
    }
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

Bytes generatedTune(std::uint32_t seed, int notes)
{
    std::uint32_t state = seed;
    auto next = [&](std::uint32_t below) {
        // A linear congruential step; next drops the low 8 bits before taking the remainder, so
        // the same seed repeats the same tune.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    auto appendNumber = [](Bytes& b, std::uint32_t v) { appendVlq(b, v); };
    const std::uint32_t tempos[] = {500000, 1000000, 357143, 750000, 1500000, 600001, 2100000};
    std::map<std::pair<int, int>, std::int64_t> ends;   // the latest end on each channel and key
    std::int64_t now = 0;
    Bytes b;
    for (int i = 0; i < notes; ++i) {
        // One draw in 20 gives a tempo change from the list, one gives a program change on channel
        // 0 or 1, and the other 18 give a note.
        const std::uint32_t kind = next(20);
        if (kind == 0) {
            const std::uint32_t t = tempos[next(std::size(tempos))];
            b.insert(b.end(), {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 8),
                                  static_cast<std::uint8_t>(t)});
        } else if (kind == 1) {
            b.insert(b.end(), {static_cast<std::uint8_t>(0xC0 | next(2)), static_cast<std::uint8_t>(next(128))});
        } else {
            const int channel = static_cast<int>(next(2));
            const int key = 60 + static_cast<int>(next(4));
            // One note in 10 is long, 150 to 399 ticks; the rest last 0 to 89.
            std::int64_t length = next(10) == 0 ? 150 + next(250) : next(90);
            auto& end = ends[{channel, key}];
            // A note is stretched to end no earlier than the latest end on its channel and key:
            // with one ending at 100 and now at 40, a length of 30 becomes 60.
            length = std::max(length, end - now);
            end = now + length;
            // Velocity is 1 to 127, never 0, so no generated note-on reads as a note-off.
            b.insert(b.end(), {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
                                  static_cast<std::uint8_t>(1 + next(127))});
            appendNumber(b, static_cast<std::uint32_t>(length));
        }
        // A third of the events share their time with the next one.
        std::uint32_t delay = next(3) == 0 ? 0 : next(16) == 0 ? 200 + next(600) : 1 + next(40);
        // now advances by the full delay before it is split into bytes.
        now += delay;
        // A delay over 127 is written as 127-byte steps plus the rest, so 300 becomes 127, 127,
        // 46; a zero delay writes nothing.
        for (; delay > 127; delay -= 127)
            b.push_back(127);
        if (delay > 0)
            b.push_back(static_cast<std::uint8_t>(delay));
    }
    // End-of-track meta event with a zero length.
    b.insert(b.end(), {0xFF, 0x2F, 0x00});
    return b;
}

double musicLength(const std::vector<Note>& notes)
{
    // An empty list gives 0.
    double end = 0;
    for (const Note& n : notes)
        end = std::max(end, n.start + n.duration);
    return end;
}

} // namespace quarvane::test
