/*
 * Converts a format 0 or 1 standard MIDI file into a one-sequence XMI file. convertMidiToXmi reads
 * the MThd header and wraps each MTrk chunk in a Track reader. Merger::run then takes events from
 * the tracks in time order and turns MIDI ticks into XMI ticks written as delay bytes.
 * Note-on/note-off pairs become note-ons carrying a duration, and the timbres used and branch
 * points are collected on the way. Merger::finish puts in the durations that need more than one
 * byte and wraps the events in TIMB, RBRN and EVNT chunks under an XDIR/CAT header. midiToXmiFile
 * adds file reading and writing around this.
 */
#include "music/MidiToXmi.h"

#include "base/File.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <string_view>

namespace quarvane::music {

namespace {

constexpr std::string_view kHeaderTag = "MThd";
constexpr std::string_view kTrackTag = "MTrk";
constexpr std::size_t kTagSize = 4;
constexpr std::size_t kChunkHeaderSize = 8;
// The three big-endian 16-bit fields at the start of the MThd body; a longer header is skipped by
// its stated length.
constexpr std::size_t kMidiHeaderFields = 6;   // format, track count, division
constexpr std::uint16_t kLastMergeableFormat = 1;

// Time is counted exactly, in units of 1 / (division) µs, or for a file
// timed in SMPTE frames 1 / (frames × ticks per frame) µs.
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
// Until a tempo event comes, a metrical file plays 500000 µs per quarter note, the MIDI default.
constexpr std::int64_t kDefaultTempo = 500'000;   // µs per quarter note
// A set top bit in the division means SMPTE timing: the high byte is minus the frames per second
// and the low byte is the ticks per frame.
constexpr std::uint16_t kSmpteDivisionBit = 0x8000;

// The longest delay one delay byte holds.
constexpr std::int64_t kMaxDelayByte = 127;
// The event data may grow to twice the MIDI file's size and this much
// more: long pauses become many delay bytes, and a small file still has
// room for its first events.
constexpr std::size_t kExtraEventSpace = 1 << 20;

// Held in the event data where a note's duration goes, until its note-off is known.
constexpr std::uint8_t kPlaceholder = 0;
constexpr int kChannels = 16;
constexpr int kDataValues = 128;

// FORM header (4+4), XDIR, INFO header (4+4), sequence count (2), CAT header (4+4), XMID, FORM
// header (4+4) and XMID: 46 bytes before the chunks.
constexpr std::size_t kXmiHeaderSize = 46;

[[noreturn]] void fail(const std::string& message)
{
    throw Error(message);
}

// Reads one MTrk chunk's data in place; pos, the running status and the ticks left until its next
// event (wait) move on as the merger takes its events.
struct Track {
    int number;
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
    // The last channel status seen, used for data bytes that arrive without a status; 0 means none
    // yet.
    std::uint8_t running = 0;
    // Cleared by an end-of-track meta event or when the data ends where a delta would start.
    bool active = true;
    std::int64_t wait = 0;

    std::uint8_t u8()
    {
        if (pos >= data.size())
            fail(format(kMidTrackTruncated, number + 1));
        return data[pos++];
    }
    std::span<const std::uint8_t> bytes(std::size_t n)
    {
        // Written as n > size - pos so that pos + n cannot overflow.
        if (n > data.size() - pos)
            fail(format(kMidTrackTruncated, number + 1));
        const auto run = data.subspan(pos, n);
        pos += n;
        return run;
    }
    // At most four bytes, so the value stays within kMaxVlq; a fifth continued byte fails.
    std::uint32_t vlq()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < kMaxVlqBytes; ++i) {
            const std::uint8_t b = u8();
            value = value << 7 | (b & 0x7Fu);
            if (!(b & kStatusBit))
                return value;
        }
        fail(kMidVlqTooLong);
    }
    // The delta time before the next event. A track whose data ends where
    // an event would start is over even without its end marker.
    void readDelta()
    {
        if (pos >= data.size())
            active = false;
        else
            wait = vlq();
    }
};

// A sounding note whose duration placeholder still waits for a note-off; start and the end it gets
// are in XMI ticks.
struct OpenNote {
    bool used = false;
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    std::int64_t start = 0;
    std::size_t placeholder = 0;
    std::uint64_t order = 0;       // notes started earlier have smaller numbers
    std::int64_t lateEnd = -1;     // the last note-off of its key that closed another note, or -1
};

// A duration longer than its one-byte placeholder.
struct Fixup {
    std::size_t pos;
    std::uint32_t duration;
};

struct Branch {
    std::uint16_t number;
    // The position in the event data just after the branch's controller event, before long
    // durations are put in.
    std::size_t offset;
};

// Merges all tracks into one XMI event stream. setDivision must be called before run, and finish
// only after run. mCapacity, twice the MIDI size plus kExtraEventSpace, bounds the output,
// counting the bytes that long durations will add later.
class Merger {
public:
    Merger(std::size_t midiSize, int ticksPerSecond)
        : mCapacity(2 * midiSize + kExtraEventSpace), mTicksPerSecond(ticksPerSecond)
    {
    }

    void setDivision(std::uint16_t division)
    {
        if (division & kSmpteDivisionBit) {
            // The high byte is read as a signed number: 0xE7 gives -25, so 25 frames per second.
            const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
            const int ticksPerFrame = division & 0xFF;
            if (framesPerSecond <= 0 || ticksPerFrame == 0)
                fail(kMidNotValid);
            mSmpte = true;
            mUnitsPerSecond = kMicrosecondsPerSecond * framesPerSecond * ticksPerFrame;
            // With SMPTE timing a MIDI tick is 1/(fps × tpf) s, that is 10^6 units; tempo events
            // no longer change it.
            mMidiTick = kMicrosecondsPerSecond;
        } else {
            if (division == 0)
                fail(kMidNotValid);
            mUnitsPerSecond = kMicrosecondsPerSecond * division;
            // A MIDI tick lasts tempo/division µs, which is tempo units of 1/division µs, so
            // mMidiTick holds the tempo itself.
            mMidiTick = kDefaultTempo;
        }
    }

    void run(std::vector<Track>& tracks)
    {
        const int count = static_cast<int>(tracks.size());
        int last = count - 1;
        for (;;) {
            int chosen = -1;
            for (int i = 0; i < count; ++i) {
                // Scans from the track chosen last, going down and wrapping, and picks the
                // smallest wait. Because the comparison is strict, on a tie the track that just
                // played keeps the turn. With no tracks the loop ends at once and only the end
                // marker is written.
                const int t = ((last - i) % count + count) % count;
                if (tracks[static_cast<std::size_t>(t)].active
                    && (chosen < 0 || tracks[static_cast<std::size_t>(t)].wait
                            < tracks[static_cast<std::size_t>(chosen)].wait))
                    chosen = t;
            }
            if (chosen < 0)
                break;
            last = chosen;
            Track& track = tracks[static_cast<std::size_t>(chosen)];
            // All waits drop by the chosen track's wait, so each one stays relative to the current
            // time.
            const std::int64_t elapsed = track.wait;
            for (Track& t : tracks)
                if (t.active)
                    t.wait -= elapsed;
            advance(elapsed);
            event(track);
            if (track.active)
                track.readDelta();
        }
        // The one end-of-track event of the merged stream, after any trailing delay; each track's
        // own end marker was dropped.
        writeDelay();
        mEvents.push_back(kMeta);
        mEvents.push_back(kMetaEndOfTrack);
        mEvents.push_back(0);
        // A note whose own note-off never came ends where a later note-off
        // of its key ended another note; without one it is unpaired.
        for (OpenNote& note : mNotes) {
            // Notes closed here may need more than a byte, so this runs before finish, which
            // places their fixups.
            if (note.used && note.lateEnd < 0)
                fail(kMidUnpairedNote);
            if (note.used)
                closeNote(note, note.lateEnd);
        }
    }

    Bytes finish() const;

private:
    // Moves the time on by `ticks` MIDI ticks at the tempo in effect. The
    // XMI time is the whole time since the start rounded to the nearest XMI
    // tick (a half upwards), so rounding never adds up.
    void advance(std::int64_t ticks)
    {
        // Example: division 96 gives 96,000,000 units a second. At tempo 500000, 96 ticks add
        // 48,000,000 units. At 120 XMI ticks a second, now = (2 × 48e6 × 120 + 96e6) / 192e6 =
        // 60.5, truncated to 60.
        mRemainder += ticks * mMidiTick;
        mSeconds += mRemainder / mUnitsPerSecond;
        mRemainder %= mUnitsPerSecond;
        const std::int64_t now = mSeconds * mTicksPerSecond
            + (2 * mRemainder * mTicksPerSecond + mUnitsPerSecond) / (2 * mUnitsPerSecond);
        mDelay += now - mNow;
        mNow = now;
        // A pause that could never fit the event data ends the conversion
        // before the time grows past what it can count.
        if (mDelay / kMaxDelayByte > static_cast<std::int64_t>(mCapacity))
            fail(kMidBufferTooSmall);
    }

    std::size_t used() const { return mEvents.size() + mExtraBytes; }

    void writeDelay()
    {
        // The delay is written as bytes of at most 127, and bit 7 stays clear so they cannot be
        // taken for a status. Example: 300 gives ceil(300/127) = 3 bytes: 127, 127, 46.
        const auto bytes = static_cast<std::size_t>((mDelay + kMaxDelayByte - 1) / kMaxDelayByte);
        if (bytes > mCapacity - std::min(mCapacity, used()))
            fail(kMidBufferTooSmall);
        for (; mDelay > kMaxDelayByte; mDelay -= kMaxDelayByte)
            mEvents.push_back(static_cast<std::uint8_t>(kMaxDelayByte));
        if (mDelay > 0)
            mEvents.push_back(static_cast<std::uint8_t>(mDelay));
        mDelay = 0;
    }

    void write(std::span<const std::uint8_t> event)
    {
        writeDelay();
        mEvents.insert(mEvents.end(), event.begin(), event.end());
    }

    // Reads one event from the track and writes what XMI keeps of it. The capacity check comes
    // first, so a single event can never pass the bound.
    void event(Track& track)
    {
        if (used() + kEventRoom > mCapacity)
            fail(kMidBufferTooSmall);
        std::uint8_t status = track.u8();
        std::array<std::uint8_t, kMaxEventBytes> buffer{};
        std::size_t size = 0;
        if (status == kMeta || status == kSysEx || status == kSysExEscape) {
            // These leave the running status of the channel events alone.
            buffer[size++] = status;
            std::uint8_t type = 0;
            if (status == kMeta)
                buffer[size++] = type = track.u8();
            const std::uint32_t length = track.vlq();
            const std::size_t total = size + static_cast<std::size_t>(vlqSize(length)) + length;
            // The whole encoded event (status, type, length and body) must fit the fixed buffer.
            if (length > kMaxEventBytes || total > kMaxEventBytes)
                fail(format(kMidEventTooLong, kMaxEventBytes));
            Bytes encoded;
            appendVlq(encoded, length);
            std::copy(encoded.begin(), encoded.end(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
            size += encoded.size();
            const auto body = track.bytes(length);
            std::copy(body.begin(), body.end(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
            size += length;
            if (status == kMeta) {
                // A tempo takes effect only for time after this event; advance has already counted
                // the delay up to it at the old tempo.
                if (type == kMetaTempo && length >= kTempoBytes && !mSmpte) {
                    mMidiTick = body[0] << 16 | body[1] << 8 | body[2];
                }
                if (type == kMetaEndOfTrack)
                    track.active = false;
                // Names and track ends are left out; their delay stays in mDelay and goes before
                // the next written event.
                if (type == kMetaTrackName || type == kMetaInstrumentName || type == kMetaEndOfTrack)
                    return;
            }
            write(std::span(buffer).first(size));
            return;
        }

        std::uint8_t first = 0;
        bool haveFirst = false;
        if (status & kStatusBit) {
            // 0xF0, 0xF7 and 0xFF are handled above, so any other status from 0xF1 up is refused.
            if (status > kSysEx)
                fail(kMidIllegalEvent);
            track.running = status;
        } else {
            // A data byte where a status is due is valid only under running status. The byte then
            // becomes the event's first data byte.
            if (track.running == 0)
                fail(kMidIllegalEvent);
            first = status;
            haveFirst = true;
            status = track.running;
        }
        buffer[size++] = status;
        // Every event is written with its full status, so the output never depends on running
        // status.
        const int dataBytes = channelDataBytes(status);
        for (int i = 0; i < dataBytes; ++i) {
            const std::uint8_t b = (i == 0 && haveFirst) ? first : track.u8();
            if (b & kStatusBit)
                fail(kMidIllegalEvent);
            buffer[size++] = b;
        }
        channelEvent(std::span(buffer).first(size));
    }

    void channelEvent(std::span<const std::uint8_t> e)
    {
        const std::uint8_t kind = e[0] & kKindMask;
        const std::uint8_t channel = e[0] & kChannelMask;
        // Note-offs, including note-ons of velocity 0, are not written: their time becomes the
        // duration of the matching note-on.
        if (kind == kNoteOff || (kind == kNoteOn && e[2] == 0)) {
            noteOff(channel, e[1]);
            return;
        }
        if (kind == kNoteOn) {
            auto slot = std::find_if(mNotes.begin(), mNotes.end(), [](const OpenNote& n) { return !n.used; });
            if (slot == mNotes.end()) {
                // A note that missed its own note-off ends at the later one
                // of its key that ended another note, making room.
                slot = std::find_if(mNotes.begin(), mNotes.end(), [](const OpenNote& n) { return n.lateEnd >= 0; });
                if (slot == mNotes.end())
                    fail(format(kMidTooManyNotes, kMaxSoundingNotes));
                closeNote(*slot, slot->lateEnd);
            }
            // The note-on goes out with its delay, then one placeholder byte. The slot keeps the
            // placeholder's index so closeNote can fill it.
            write(e);
            *slot = OpenNote{true, channel, e[1], mNow, mEvents.size(), mNextOrder++, -1};
            mEvents.push_back(kPlaceholder);
            return;
        }
        if (kind == kController) {
            const std::uint8_t controller = e[1];
            const std::uint8_t value = e[2];
            // The bank is remembered per channel and applies to the program changes that follow on
            // that channel.
            if (controller == kBankController) {
                if (mTimbres.size() >= static_cast<std::size_t>(kMaxTimbres))
                    fail(format(kMidTooManyTimbres, kMaxTimbres));
                mBank[channel] = value;
            }
            write(e);
            // The branch offset is taken after the controller event has been written, so it points
            // just past it.
            if (controller == kBranchController) {
                const bool known = std::any_of(mBranches.begin(), mBranches.end(),
                    [&](const Branch& b) { return b.number == value; });
                if (known)
                    fail(kMidDuplicateBranch);
                if (mBranches.size() >= static_cast<std::size_t>(kMaxBranchPoints))
                    fail(format(kMidTooManyBranches, kMaxBranchPoints));
                mBranches.push_back({value, mEvents.size()});
            }
            return;
        }
        if (kind == kProgramChange) {
            if (mTimbres.size() >= static_cast<std::size_t>(kMaxTimbres))
                fail(format(kMidTooManyTimbres, kMaxTimbres));
            const std::uint8_t program = e[1];
            const std::uint8_t bank = mBank[channel];
            // Each (program, bank) pair enters TIMB once, in the order first used; both values are
            // below 128 because data bytes with bit 7 set were refused.
            if (!mTimbreSeen[program][bank]) {
                mTimbreSeen[program][bank] = true;
                mTimbres.push_back({program, bank});
            }
        }
        write(e);
    }

    // A note-off ends the note of its channel and key that started first;
    // the others of that key remember it as their end should their own
    // note-off never come.
    void noteOff(std::uint8_t channel, std::uint8_t key)
    {
        // A note-off matching no sounding note is dropped without an error.
        OpenNote* first = nullptr;
        for (OpenNote& note : mNotes)
            if (note.used && note.channel == channel && note.key == key && (!first || note.order < first->order))
                first = &note;
        if (!first)
            return;
        closeNote(*first, mNow);
        for (OpenNote& note : mNotes)
            if (note.used && note.channel == channel && note.key == key)
                note.lateEnd = mNow;
    }

    // Writes the note's duration into its placeholder; one longer than a
    // byte is put in when the data is finished.
    void closeNote(OpenNote& note, std::int64_t end)
    {
        note.used = false;
        const std::int64_t duration = end - note.start;
        if (duration > static_cast<std::int64_t>(kMaxVlq))
            fail(kMidBufferTooSmall);
        const auto d = static_cast<std::uint32_t>(duration);
        // Durations up to 127 fit the placeholder. Longer ones are recorded, and mExtraBytes
        // counts their additional VLQ bytes so the capacity checks see them.
        if (vlqSize(d) == 1) {
            mEvents[note.placeholder] = static_cast<std::uint8_t>(d);
        } else {
            mFixups.push_back({note.placeholder, d});
            mExtraBytes += static_cast<std::size_t>(vlqSize(d) - 1);
        }
    }

    std::size_t mCapacity;
    std::int64_t mTicksPerSecond;
    std::int64_t mUnitsPerSecond = 1;
    std::int64_t mMidiTick = 0;   // units
    bool mSmpte = false;
    std::int64_t mSeconds = 0;     // the time since the start: whole seconds
    std::int64_t mRemainder = 0;   // and units
    std::uint64_t mNextOrder = 0;
    std::int64_t mDelay = 0;
    std::int64_t mNow = 0;

    Bytes mEvents;
    std::size_t mExtraBytes = 0;
    std::array<OpenNote, kMaxSoundingNotes> mNotes{};
    std::vector<Fixup> mFixups;
    std::vector<Branch> mBranches;
    std::vector<std::array<std::uint8_t, 2>> mTimbres;
    std::array<std::array<bool, kDataValues>, kDataValues> mTimbreSeen{};
    std::array<std::uint8_t, kChannels> mBank{};
};

void appendChunk(Bytes& out, std::string_view tag, const Bytes& data)
{
    appendTag(out, tag);
    // IFF chunks have even length: an odd body gets a zero pad byte, and the stated size counts
    // it.
    const std::size_t padded = data.size() + (data.size() & 1u);
    appendU32be(out, static_cast<std::uint32_t>(padded));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1u)
        out.push_back(0);
}

void appendU16le(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void appendU32le(Bytes& out, std::uint32_t v)
{
    appendU16le(out, static_cast<std::uint16_t>(v));
    appendU16le(out, static_cast<std::uint16_t>(v >> 16));
}

Bytes Merger::finish() const
{
    // The long durations go in now, each moving what follows it up.
    std::vector<Fixup> fixups = mFixups;
    // Sorted by position so the copy below can run once from start to end.
    std::sort(fixups.begin(), fixups.end(), [](const Fixup& a, const Fixup& b) { return a.pos < b.pos; });
    Bytes events;
    events.reserve(mEvents.size() + mExtraBytes);
    std::vector<std::size_t> movedFrom;   // the old position after each fixup's placeholder
    std::size_t from = 0;
    for (const Fixup& f : fixups) {
        events.insert(events.end(), mEvents.begin() + static_cast<std::ptrdiff_t>(from),
            mEvents.begin() + static_cast<std::ptrdiff_t>(f.pos));
        appendVlq(events, f.duration);
        from = f.pos + 1;
        movedFrom.push_back(from);
    }
    events.insert(events.end(), mEvents.begin() + static_cast<std::ptrdiff_t>(from), mEvents.end());

    // A branch offset moves up by the extra bytes of every long duration whose placeholder lies
    // before it. Example: a placeholder at 10 holding 200 (two bytes) makes movedFrom 11, so
    // offset 15 becomes 16.
    auto movedOffset = [&](std::size_t offset) {
        std::size_t shift = 0;
        for (std::size_t i = 0; i < fixups.size() && movedFrom[i] <= offset; ++i)
            shift += static_cast<std::size_t>(vlqSize(fixups[i].duration) - 1);
        return offset + shift;
    };

    Bytes chunks;
    if (!mTimbres.empty()) {
        Bytes timb;
        // TIMB body: a little-endian count, then one program byte and one bank byte per timbre.
        appendU16le(timb, static_cast<std::uint16_t>(mTimbres.size()));
        for (const auto& t : mTimbres)
            timb.insert(timb.end(), t.begin(), t.end());
        appendChunk(chunks, "TIMB", timb);
    }
    if (!mBranches.empty()) {
        Bytes rbrn;
        appendU16le(rbrn, static_cast<std::uint16_t>(mBranches.size()));
        for (const Branch& b : mBranches) {
            appendU16le(rbrn, b.number);
            appendU32le(rbrn, static_cast<std::uint32_t>(movedOffset(b.offset)));
        }
        appendChunk(chunks, "RBRN", rbrn);
    }
    appendChunk(chunks, "EVNT", events);

    // XDIR's form holds XDIR, INFO, its size and the 2-byte count (4+4+4+2 = 14). CAT adds XMID
    // plus the inner FORM's tag, size and XMID (16). The inner FORM adds XMID (4).
    constexpr std::uint32_t kDirFormSize = 14;
    constexpr std::uint32_t kInfoSize = 2;
    constexpr std::uint32_t kCatExtra = 16;
    constexpr std::uint32_t kFormExtra = 4;
    Bytes out;
    out.reserve(kXmiHeaderSize + chunks.size());
    appendTag(out, "FORM");
    appendU32be(out, kDirFormSize);
    appendTag(out, "XDIR");
    appendTag(out, "INFO");
    appendU32be(out, kInfoSize);
    appendU16le(out, 1);   // one sequence
    appendTag(out, "CAT ");
    appendU32be(out, static_cast<std::uint32_t>(chunks.size() + kCatExtra));
    appendTag(out, "XMID");
    appendTag(out, "FORM");
    appendU32be(out, static_cast<std::uint32_t>(chunks.size() + kFormExtra));
    appendTag(out, "XMID");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

bool tagAt(std::span<const std::uint8_t> data, std::size_t pos, std::string_view tag)
{
    return std::equal(tag.begin(), tag.end(), data.begin() + static_cast<std::ptrdiff_t>(pos));
}

} // namespace

Bytes convertMidiToXmi(std::span<const std::uint8_t> midi, int ticksPerSecond)
{
    if (ticksPerSecond < 1 || ticksPerSecond > kMaxXmiTicksPerSecond)
        fail(format(kMidBadTicks, kMaxXmiTicksPerSecond));
    if (midi.size() < kTagSize)
        fail(kMidNotValid);
    std::size_t pos = 0;
    // Bytes before the first "MThd" are skipped.
    while (pos <= midi.size() - kTagSize && !tagAt(midi, pos, kHeaderTag))
        ++pos;
    if (pos > midi.size() - kTagSize)
        fail(kMidNotValid);
    pos += kTagSize;
    if (midi.size() - pos < kTagSize + kMidiHeaderFields)
        fail(kMidNotValid);
    // Checked before this read: four size bytes and six field bytes remain.
    const std::uint32_t headerLength = loadU32be(midi.data() + pos);
    pos += kTagSize;
    if (headerLength < kMidiHeaderFields || headerLength > midi.size() - pos)
        fail(kMidNotValid);
    const std::uint16_t fileFormat = static_cast<std::uint16_t>(midi[pos] << 8 | midi[pos + 1]);
    const std::uint16_t trackCount = static_cast<std::uint16_t>(midi[pos + 2] << 8 | midi[pos + 3]);
    const std::uint16_t division = static_cast<std::uint16_t>(midi[pos + 4] << 8 | midi[pos + 5]);
    if (trackCount > kMaxMidiTracks)
        fail(format(kMidTooManyTracks, kMaxMidiTracks));
    // Merging the songs of a format-2 file would play them all at once.
    if (fileFormat > kLastMergeableFormat)
        fail(format(kMidFormatUnsupported, fileFormat));
    pos += headerLength;

    Merger merger(midi.size(), ticksPerSecond);
    merger.setDivision(division);

    std::vector<Track> tracks;
    // Reads at most trackCount MTrk chunks and skips chunks of other kinds without counting them.
    // A missing track simply ends the loop early.
    while (tracks.size() < trackCount && midi.size() - pos >= kChunkHeaderSize) {
        const std::uint32_t length = loadU32be(midi.data() + pos + kTagSize);
        const bool isTrack = tagAt(midi, pos, kTrackTag);
        pos += kChunkHeaderSize;
        // A non-track chunk running past the end stops the reading, but a track that does so is an
        // error.
        if (length > midi.size() - pos) {
            if (isTrack)
                fail(kMidTrackPastEnd);
            break;
        }
        if (isTrack) {
            Track track{static_cast<int>(tracks.size()), midi.subspan(pos, length)};
            // Each track's first delta is read now, so run starts with every wait known.
            track.readDelta();
            tracks.push_back(track);
        }
        pos += length;
    }

    merger.run(tracks);
    return merger.finish();
}

void midiToXmiFile(const std::string& midiPath, const std::string& xmiPath, int ticksPerSecond)
{
    try {
        // The output is written to a separate file and then replaces its path, so both paths must
        // differ.
        if (sameFile(midiPath, xmiPath))
            fail(kMusicSameFile);
        Bytes midi;
        try {
            File input = File::open(midiPath, FileMode::Read);
            midi = readAll(input);
        } catch (const SystemError&) {
            fail(format(kMidCannotOpenInput, midiPath.c_str()));
        } catch (const std::bad_alloc&) {
            fail(kMidOutOfMemory);
        }
        // The new file replaces the old one only when it is complete: a
        // failed conversion leaves the old file as it was.
        std::optional<SaveFile> output;
        try {
            output.emplace(xmiPath);
        } catch (const SystemError&) {
            fail(format(kMidCannotOpenOutput, xmiPath.c_str()));
        }
        // The output is opened before the data is checked, so an unwritable path is reported even
        // for empty input. Nothing replaces the path unless commit is reached.
        if (midi.empty())
            fail(kMidNotValid);
        const Bytes xmi = convertMidiToXmi(midi, ticksPerSecond);
        output->file().write(xmi);
        output->commit();
    } catch (const Error& e) {
        // Every error from this function, including conversion errors, is reported behind the same
        // kMidConvertFailed prefix.
        throw Error(kMidConvertFailed + std::string(e.what()));
    }
}

} // namespace quarvane::music
