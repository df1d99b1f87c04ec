#include "music/XmiToMidi.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

namespace quarvane::music {

namespace {

constexpr std::string_view kEventTag = "EVNT";
constexpr std::string_view kFormTag = "FORM";
constexpr std::string_view kCatTag = "CAT ";
constexpr std::string_view kXmidType = "XMID";
constexpr std::size_t kTagSize = 4;
constexpr std::size_t kChunkHeaderSize = 8;   // tag and big-endian size

constexpr std::size_t kTrackLengthOffset = 18;
constexpr std::size_t kTrackDataOffset = 22;

// The input, read byte by byte with one byte of look-back. Running out of
// data means the track ended without its end marker.
class XmiReader {
public:
    XmiReader(std::span<const std::uint8_t> data, std::size_t pos) : mData(data), mPos(pos) {}

    std::uint8_t u8()
    {
        if (mPos >= mData.size())
            throw Error(kXmiNoTrackEnd, mPos);
        return mData[mPos++];
    }
    void unread() { --mPos; }
    std::size_t pos() const { return mPos; }

    std::span<const std::uint8_t> bytes(std::size_t n)
    {
        if (n > mData.size() - mPos)
            throw Error(kXmiNoTrackEnd, mData.size());
        const auto run = mData.subspan(mPos, n);
        mPos += n;
        return run;
    }

    std::uint32_t vlq()
    {
        const std::size_t start = mPos;
        std::uint32_t value = 0;
        for (int i = 0; i < kMaxVlqBytes; ++i) {
            const std::uint8_t b = u8();
            value = value << 7 | (b & 0x7Fu);
            if (!(b & kStatusBit))
                return value;
        }
        throw Error(format(kXmiVlqTooLong, static_cast<int>(start)), start);
    }

private:
    std::span<const std::uint8_t> mData;
    std::size_t mPos;
};

bool tagAt(std::span<const std::uint8_t> data, std::size_t pos, std::string_view tag)
{
    return tag.size() <= data.size() && pos <= data.size() - tag.size()
        && std::equal(tag.begin(), tag.end(), data.begin() + static_cast<std::ptrdiff_t>(pos));
}

// Where each sequence's "EVNT" tag sits, found by walking the IFF chunks:
// a FORM of type XMID holds one sequence, a CAT of type XMID several. The
// file decides how deep the chunks nest, so the walk keeps its own stack
// of open chunks instead of recursing.
std::vector<std::size_t> sequenceChunks(std::span<const std::uint8_t> data)
{
    struct Level {
        std::size_t pos;   // the next chunk header
        std::size_t end;   // the end of the enclosing chunk's body
        bool inXmidForm;
    };
    std::vector<std::size_t> found;
    std::vector<Level> open{{0, data.size(), false}};
    while (!open.empty()) {
        Level& level = open.back();
        if (level.end - level.pos < kChunkHeaderSize) {
            open.pop_back();
            continue;
        }
        const std::size_t pos = level.pos;
        const std::uint32_t size = loadU32be(data.data() + pos + kTagSize);
        const std::size_t bodyStart = pos + kChunkHeaderSize;
        if (size > level.end - bodyStart) {
            open.pop_back();
            continue;
        }
        if (level.inXmidForm && tagAt(data, pos, kEventTag)) {
            found.push_back(pos);
            open.pop_back();
            continue;
        }
        const std::size_t bodyEnd = bodyStart + size;
        // A chunk whose padding byte lies past the enclosing end closes it.
        level.pos = std::min(bodyEnd + (size & 1u), level.end);
        if (size >= kTagSize && tagAt(data, bodyStart, kXmidType)) {
            if (tagAt(data, pos, kFormTag))
                open.push_back({bodyStart + kTagSize, bodyEnd, true});
            else if (tagAt(data, pos, kCatTag))
                open.push_back({bodyStart + kTagSize, bodyEnd, false});
        }
    }
    return found;
}

// The offset of the "EVNT" tag of the sequence asked for.
std::size_t findEventChunk(std::span<const std::uint8_t> data, int sequence)
{
    if (sequence == 1) {
        // The plain search: whatever comes before the first "EVNT" is skipped
        // unread, so even a file with a broken header plays.
        const auto it = std::search(data.begin(), data.end(), kEventTag.begin(), kEventTag.end());
        if (it == data.end())
            throw Error(kXmiNoEventChunk);
        return static_cast<std::size_t>(it - data.begin());
    }
    const auto chunks = sequenceChunks(data);
    if (sequence < 1 || static_cast<std::size_t>(sequence) > chunks.size())
        throw Error(format(kXmiNoSuchSequence, static_cast<int>(chunks.size()), sequence));
    return chunks[static_cast<std::size_t>(sequence) - 1];
}

// A note waiting for its note-off, by the XMI time it ends at.
struct PendingOff {
    std::uint8_t channel;
    std::uint8_t key;
};

// Time is counted in units of 1 / (120 × division) µs: one XMI tick is then
// 1,000,000 × division units and one MIDI tick 120 × tempo units, both whole
// numbers, so every time is exact.
constexpr std::int64_t kXmiTicksPerSecond = 120;
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr std::int64_t kMidiDefaultTempoUs = 500'000;
// The longest time (in XMI ticks) the conversion follows, so that the
// times in units stay far from overflowing.
constexpr std::int64_t kMaxXmiTime = std::int64_t{1} << 31;

// a / b rounded to the nearest whole number, an exact half downwards
// (b > 0). The MIDI to XMI conversion rounds a half upwards, so a time that
// lies exactly between two MIDI ticks comes back to the same XMI tick.
std::int64_t divideRoundingHalfDown(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    std::int64_t r = a % b;
    if (r < 0) {
        --q;
        r += b;
    }
    return r > b - r ? q + 1 : q;
}

class Converter {
public:
    Converter(std::span<const std::uint8_t> data, std::size_t start, Bytes& out, std::size_t base,
        std::uint16_t division)
        : mIn(data, start), mOut(out), mBase(base),
          mXmiTick(kMicrosecondsPerSecond * division), mMidiTick(kXmiTicksPerSecond * kMidiDefaultTempoUs)
    {
    }

    // The slowest tempo the stream set before it ended (or failed).
    std::uint32_t slowestTempo() const { return mSlowestTempo; }

    void writeVlq(std::int64_t value)
    {
        if (value < 0 || value > static_cast<std::int64_t>(kMaxVlq))
            throw Error(format(kXmiTimeTooLarge, static_cast<int>(mIn.pos())), mIn.pos());
        appendVlq(mOut, static_cast<std::uint32_t>(value));
    }

    void copy(std::size_t n)
    {
        const auto run = mIn.bytes(n);
        mOut.insert(mOut.end(), run.begin(), run.end());
    }

    // The MIDI tick nearest to XMI time `xmi`, on the MIDI file's own time
    // line: from the last tempo change at its tempo. Never before `after`.
    std::int64_t midiTime(std::int64_t xmi, std::int64_t after) const
    {
        const std::int64_t at = mTempoMidi + divideRoundingHalfDown(xmi * mXmiTick - mTempoTime, mMidiTick);
        return std::max(at, after);
    }

    void checkTime(std::int64_t xmi) const
    {
        if (xmi > kMaxXmiTime)
            throw Error(format(kXmiTimeTooLarge, static_cast<int>(mIn.pos())), mIn.pos());
    }

    void writeNoteOff(const PendingOff& off)
    {
        mOut.push_back(static_cast<std::uint8_t>(kNoteOff | off.channel));
        mOut.push_back(off.key);
        mOut.push_back(kNoteOffVelocity);
    }

    // The delay bytes after an event, then the note-offs that fall into the
    // delay, then the delta of the next event. Every time is converted from
    // the start of the music, so rounding never adds up; a note's end is
    // converted at the tempo in effect when it ends.
    void delay()
    {
        std::int64_t sum = 0;
        for (;;) {
            if (mIn.pos() >= mInSize)
                break;   // the next read reports the missing end marker
            const std::uint8_t b = mIn.u8();
            if (b & kStatusBit) {
                mIn.unread();
                break;
            }
            sum += b;
        }
        const std::int64_t end = mXmiNow + sum;
        checkTime(end);
        std::int64_t last = mOutNow;
        while (!mPending.empty() && mPending.begin()->first <= end) {
            const auto node = mPending.extract(mPending.begin());
            const std::int64_t at = midiTime(node.key(), last);
            writeVlq(at - last);
            writeNoteOff(node.mapped());
            last = at;
        }
        const std::int64_t outEnd = midiTime(end, last);
        mDeltaPos = mOut.size();
        mDeltaFrom = last;
        writeVlq(outEnd - last);
        mXmiNow = end;
        mOutNow = outEnd;
    }

    // The notes still sounding when the track ends get their note-offs at
    // their own times, before the end marker: the delta already written
    // for the marker gives way to them.
    void endPendingNotes()
    {
        if (mPending.empty())
            return;
        mOut.resize(mDeltaPos);
        std::int64_t last = mDeltaFrom;
        for (const auto& [end, off] : mPending) {
            const std::int64_t at = midiTime(end, std::max(last, mOutNow));
            writeVlq(at - last);
            writeNoteOff(off);
            last = at;
        }
        mPending.clear();
        mOut.push_back(0);
    }

    void setTempo(std::uint32_t tempo)
    {
        mTempoTime += (mOutNow - mTempoMidi) * mMidiTick;
        mTempoMidi = mOutNow;
        mMidiTick = kXmiTicksPerSecond * tempo;
        mSlowestTempo = std::max(mSlowestTempo, tempo);
    }

    // Returns false at the end of the track.
    bool meta(std::uint8_t status)
    {
        const std::size_t typePos = mIn.pos();
        const std::uint8_t type = mIn.u8();
        const bool known = type == kMetaSequenceNumber || (type >= kMetaText && type <= kMetaLastText)
            || type == kMetaChannelPrefix || type == kMetaPort || type == kMetaEndOfTrack || type == kMetaTempo
            || type == kMetaSmpteOffset || type == kMetaTimeSignature || type == kMetaKeySignature
            || type == kMetaSequencerSpecific;
        if (!known)
            throw Error(format(kXmiUnknownMeta, status, type, static_cast<int>(typePos)), typePos);
        const std::uint32_t length = mIn.vlq();
        const auto body = mIn.bytes(length);
        if (type == kMetaPort)
            return true;   // dropped, and no delay follows it
        if (type == kMetaEndOfTrack)
            endPendingNotes();
        mOut.push_back(status);
        mOut.push_back(type);
        appendVlq(mOut, length);
        mOut.insert(mOut.end(), body.begin(), body.end());
        if (type == kMetaEndOfTrack)
            return false;
        if (type == kMetaTempo && length >= kTempoBytes) {
            const std::uint32_t tempo = static_cast<std::uint32_t>(body[0]) << 16 | body[1] << 8 | body[2];
            // A tempo of 0 would stretch every note to infinity: it is ignored.
            if (tempo > 0)
                setTempo(tempo);
        }
        delay();
        return true;
    }

    void run(std::uint32_t chunkLength, std::size_t dataSize)
    {
        mInSize = dataSize;
        const std::size_t start = mIn.pos();
        bool ended = false;
        while (!ended && mIn.pos() - start < chunkLength) {
            const std::size_t statusPos = mIn.pos();
            const std::uint8_t status = mIn.u8();
            if (status == kMeta) {
                ended = !meta(status);
                continue;
            }
            if (status == kSysEx || status == kSysExEscape) {
                // The whole message is carried over: its length, then its body.
                const std::uint32_t length = mIn.vlq();
                mOut.push_back(status);
                appendVlq(mOut, length);
                copy(length);
                delay();
                continue;
            }
            if (!(status & kStatusBit) || status > kSysEx)
                throw Error(format(kXmiUnknownEvent, status, static_cast<int>(statusPos)), statusPos);
            mOut.push_back(status);
            if ((status & kKindMask) == kNoteOn) {
                const auto keyVelocity = mIn.bytes(2);
                mOut.insert(mOut.end(), keyVelocity.begin(), keyVelocity.end());
                const std::int64_t end = mXmiNow + mIn.vlq();
                checkTime(end);
                // Equal end times keep the order the notes started in.
                mPending.emplace(end, PendingOff{static_cast<std::uint8_t>(status & kChannelMask), keyVelocity[0]});
            } else {
                copy(static_cast<std::size_t>(channelDataBytes(status)));
            }
            delay();
        }
        const std::size_t trackBytes = mOut.size() - mBase - kTrackDataOffset;
        storeU32be(mOut.data() + mBase + kTrackLengthOffset, static_cast<std::uint32_t>(trackBytes));
        if (!ended)
            throw Error(kXmiNoTrackEnd, mIn.pos());
    }

private:
    XmiReader mIn;
    Bytes& mOut;
    std::size_t mBase;   // where the MIDI file starts in mOut
    std::size_t mInSize = 0;
    const std::int64_t mXmiTick;    // units
    std::int64_t mMidiTick;         // units, at the tempo in effect
    std::int64_t mTempoMidi = 0;    // the MIDI tick where that tempo took effect
    std::int64_t mTempoTime = 0;    // and its time in units
    std::uint32_t mSlowestTempo = kMidiDefaultTempoUs;
    std::int64_t mXmiNow = 0;       // XMI ticks since the start
    std::int64_t mOutNow = 0;       // MIDI ticks since the start
    std::size_t mDeltaPos = 0;      // where the delta before the next event starts in mOut
    std::int64_t mDeltaFrom = 0;    // the MIDI time that delta counts from
    std::multimap<std::int64_t, PendingOff> mPending;   // by the XMI time they end at
};

// The header of a format-0 file with one track whose length is filled in
// at the end, and the delta time of the first event.
void appendMidiHeader(Bytes& out, std::uint16_t division)
{
    appendTag(out, "MThd");
    appendU32be(out, 6);
    appendU16be(out, 0);   // format 0
    appendU16be(out, 1);   // one track
    appendU16be(out, division);
    appendTag(out, "MTrk");
    appendU32be(out, 0);
    out.push_back(0);
}

// The division for music whose slowest tempo is `tempo` µs per quarter
// note: kMidiDivision, or more where that would make a MIDI tick longer
// than an XMI tick, so that every XMI time has a MIDI tick of its own.
std::uint16_t divisionFor(std::uint32_t tempo)
{
    const std::int64_t needed = (std::int64_t{tempo} * kXmiTicksPerSecond + kMicrosecondsPerSecond - 1)
        / kMicrosecondsPerSecond;
    return static_cast<std::uint16_t>(std::max<std::int64_t>(kMidiDivision, needed));
}

} // namespace

void convertXmiToMidi(std::span<const std::uint8_t> xmi, Bytes& out, int sequence)
{
    const std::size_t tag = findEventChunk(xmi, sequence);
    const std::size_t base = out.size();
    // A first pass finds the slowest tempo, which decides the division.
    std::uint16_t division = kMidiDivision;
    if (xmi.size() - tag >= kChunkHeaderSize) {
        const std::uint32_t length = loadU32be(xmi.data() + tag + kTagSize);
        Bytes scratch;
        appendMidiHeader(scratch, kMidiDivision);
        Converter probe(xmi, tag + kChunkHeaderSize, scratch, 0, kMidiDivision);
        try {
            probe.run(length, xmi.size());
        } catch (const Error&) {
            // The second pass reports it, with what it converted before.
        }
        division = divisionFor(probe.slowestTempo());
    }
    appendMidiHeader(out, division);
    if (xmi.size() - tag < kChunkHeaderSize)
        throw Error(kXmiNoTrackEnd, xmi.size());
    const std::uint32_t length = loadU32be(xmi.data() + tag + kTagSize);
    Converter converter(xmi, tag + kChunkHeaderSize, out, base, division);
    converter.run(length, xmi.size());
}

Bytes convertXmiEntryToMidi(std::span<const std::uint8_t> xmi, int sequence)
{
    Bytes out;
    convertXmiToMidi(xmi, out, sequence);
    return out;
}

int xmiSequenceCount(std::span<const std::uint8_t> xmi)
{
    return static_cast<int>(sequenceChunks(xmi).size());
}

void xmiToMidiFile(const std::string& xmiPath, const std::string& midiPath, int sequence)
{
    if (sameFile(xmiPath, midiPath))
        throw Error(std::string(kXmiConvertFailed) + kMusicSameFile);
    Bytes xmi;
    {
        File input = openFileOrFail(xmiPath, FileMode::Read, kXmiOpenInputFailed);
        try {
            xmi = readAll(input);
        } catch (const SystemError& e) {
            throw Error(std::string(kXmiConvertFailed) + e.what());
        }
    }
    // The new file is written beside the old one and replaces it only when
    // it is complete: a failed conversion leaves the old file as it was.
    std::optional<SaveFile> output;
    try {
        output.emplace(midiPath);
    } catch (const SystemError& e) {
        throw Error(std::string(kXmiOpenOutputFailed) + " " + inQuotes(midiPath) + " : " + e.what());
    }
    try {
        Bytes midi;
        convertXmiToMidi(xmi, midi, sequence);
        output->file().write(midi);
        output->commit();
    } catch (const Error& e) {
        throw Error(kXmiConvertFailed + std::string(e.what()));
    }
}

} // namespace quarvane::music
