/*
 * Tests the ring-buffer compression codec against two plain reference coders written here.
 * referenceDecode works one byte at a time over a zeroed 4096-byte ring, and referenceEncode is a
 * binary-tree match finder whose output the codec's encoder must reproduce byte for byte.
 * StreamBuilder makes hand-built streams and makeContent makes repeatable inputs.
 * expectDecodersAgree runs codec::decodeInto and, through decodeThroughFiles, codec::decodeFile on
 * one stream, and compares output, bytes consumed and error text with the reference. Further tests
 * cover peekDecode's limits, progress and cancellation while encoding, encodeFile's handling of
 * its target, and corrupted or cut streams.
 */
#include "archive/Codec.h"

#include "base/Error.h"
#include "base/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <string>

namespace quarvane {
namespace {

using test::Bytes;
using test::bytesOf;

// Ring size of both reference coders. A reference's 12-bit position (its low byte plus the low
// nibble of the second byte) is a ring index, not a distance back.
constexpr std::size_t kRing = 4096;

// What the byte-at-a-time ring decoder produced, and the message it stopped
// with when the stream ended early.
struct Decoded {
    // Decoded bytes; after an early end, everything produced before the stream ran out.
    Bytes out;
    // Stream bytes consumed; compared with decodeInto's return value only when decoding succeeds.
    std::size_t used = 0;
    // Empty on success, otherwise the exact message the codec must throw.
    std::string error;
};

// The decoder written the plain way: a zeroed ring, one byte at a time.
Decoded referenceDecode(std::span<const std::uint8_t> stream, std::size_t unpackedSize)
{
    // Positions never written read as zero, and the encoder may match the input's leading zeros
    // against them.
    std::array<std::uint8_t, kRing> ring{};
    Decoded d;
    // Writing starts at ring index 0, so the k-th output byte goes to position k mod 4096, and a
    // reference to position p reads what that byte wrote.
    std::size_t w = 0;
    unsigned flags = 0;
    auto fail = [&] {
        d.error = "The compressed data ends early: " + std::to_string(d.out.size()) + " of "
            + std::to_string(unpackedSize) + " bytes decoded";
    };
    while (d.out.size() < unpackedSize) {
        // The 0xFF00 ORed into each flag byte works as a counter: after eight right shifts bit 8
        // is clear again, so eight items follow each flag byte. Starting from flags = 0 forces a
        // flag byte to be read first.
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (d.used == stream.size())
                return fail(), d;
            flags = stream[d.used++] | 0xFF00u;
        }
        // A set bit means one literal byte; a clear bit means a two-byte reference.
        if (flags & 1) {
            if (d.used == stream.size())
                return fail(), d;
            d.out.push_back(ring[w] = stream[d.used++]);
            w = (w + 1) % kRing;
        } else {
            // Written as a subtraction so it cannot wrap; d.used never passes stream.size().
            if (stream.size() - d.used < 2)
                return fail(), d;
            const unsigned a = stream[d.used], b = stream[d.used + 1];
            d.used += 2;
            // For example, bytes 0xEE 0xFF give position 0xEE + 256 * 15 = 4078 and length 15 + 3
            // = 18, so lengths run from 3 to 18.
            const unsigned pos = a + 256 * (b & 0x0F), len = (b >> 4) + 3;
            // Each byte is read after the previous one was written, so a source overlapping the
            // write position repeats a pattern. The unpacked size may stop a reference partway.
            for (unsigned k = 0; k < len && d.out.size() < unpackedSize; ++k) {
                d.out.push_back(ring[w] = ring[(pos + k) % kRing]);
                w = (w + 1) % kRing;
            }
        }
    }
    return d;
}

// The tree encoder written the plain way: ring positions taken mod 4096 on
// every access, keys compared byte by byte. The codec's encoder must give
// the same bytes, since its choice of matches is part of the format's
// compatibility.
Bytes referenceEncode(std::span<const std::uint8_t> input)
{
    // F is the longest match the four-bit length field holds (15 + 3). NIL is one past the last
    // ring index, and nodes N+1 to N+256 are the tree roots, one per first byte.
    constexpr unsigned N = kRing, F = 18, NIL = N;
    // The ring holds exactly N bytes and starts zeroed, as in the decoder; keys running past its
    // end wrap through at().
    std::vector<std::uint8_t> text(N, 0);
    std::vector<unsigned> lson(N + 1 + 256, NIL), rson(N + 1 + 256, NIL), dad(N + 1 + 256, NIL);
    unsigned matchPos = 0, matchLen = 0;
    auto at = [&](unsigned i) { return text[i % N]; };
    // Points whichever child of parent held from at to instead; used when a node is replaced or
    // unlinked.
    auto relink = [&](unsigned parent, unsigned from, unsigned to) {
        (rson[parent] == from ? rson[parent] : lson[parent]) = to;
    };
    // Inserts the 18-byte key at r into the tree of its first byte and leaves the longest match
    // met on the way in matchPos and matchLen. Comparison starts at the second byte, because the
    // root already fixed the first.
    auto insert = [&](unsigned r) {
        unsigned p = N + 1 + text[r];
        int cmp = 1;
        lson[r] = rson[r] = NIL;
        matchLen = 0;
        for (;;) {
            // cmp starts at 1, so every tree hangs from its root's right child.
            unsigned& child = cmp >= 0 ? rson[p] : lson[p];
            if (child == NIL) {
                child = r;
                dad[r] = p;
                return;
            }
            p = child;
            unsigned i = 1;
            while (i < F && at(r + i) == at(p + i))
                ++i;
            if (i < F)
                cmp = int(at(r + i)) - int(at(p + i));
            // Only a strictly longer match replaces matchPos, so among equal lengths the first
            // node met on the walk wins; the codec has to make the same choice to give the same
            // bytes.
            if (i > matchLen) {
                matchPos = p;
                matchLen = i;
                if (i == F)
                    break;
            }
        }
        // When the whole key already exists, r takes over p's parent and children and p leaves the
        // tree. The tree then holds one node per distinct key, at its newest position.
        dad[r] = dad[p], lson[r] = lson[p], rson[r] = rson[p];
        if (lson[p] != NIL)
            dad[lson[p]] = r;
        if (rson[p] != NIL)
            dad[rson[p]] = r;
        relink(dad[p], p, r);
        dad[p] = NIL;
    };
    // Unlinks p, doing nothing when p is not in the tree. A node with two children is replaced by
    // the rightmost node of its left subtree, which first passes its own left subtree to its
    // parent.
    auto remove = [&](unsigned p) {
        if (dad[p] == NIL)
            return;
        unsigned q;
        if (lson[p] == NIL || rson[p] == NIL) {
            q = lson[p] == NIL ? rson[p] : lson[p];
        } else {
            q = lson[p];
            while (rson[q] != NIL)
                q = rson[q];
            if (q != lson[p]) {
                relink(dad[q], q, lson[q]);
                if (lson[q] != NIL)
                    dad[lson[q]] = dad[q];
                lson[q] = lson[p];
                dad[lson[p]] = q;
            }
            rson[q] = rson[p];
            dad[rson[p]] = q;
        }
        if (q != NIL)
            dad[q] = dad[p];
        relink(dad[p], p, q);
        dad[p] = NIL;
    };

    Bytes out;
    std::size_t next = 0, len = 0;
    unsigned r = 0, s = F;
    // Loads up to F input bytes at ring positions 0 to len-1. r is the position being encoded, and
    // s is the slot F ahead where the next input byte goes.
    while (len < F && next < input.size())
        text[len++] = input[next++];
    // Empty input gives an empty stream, with no flag byte.
    if (len == 0)
        return out;
    // Positions 4095 down to 4078 are inserted first, so the zeros before the input can be
    // matched. In the leading_zeros case below, the first item refers to 4078 for 18 zeros.
    for (unsigned i = 1; i <= F; ++i)
        insert((r + N - i) % N);
    insert(r);
    // code gathers one group: its flag byte at index 0, then up to eight items. mask is the flag
    // bit of the next item.
    Bytes code{0};
    unsigned mask = 1;
    while (len > 0) {
        // Near the end a match can be longer than the bytes left, so it is cut to the look-ahead
        // length.
        matchLen = std::min<unsigned>(matchLen, static_cast<unsigned>(len));
        // The length field stores length minus 3, so shorter matches go out as one literal, and
        // matchLen becomes 1 to advance one byte.
        if (matchLen < 3) {
            matchLen = 1;
            code[0] |= static_cast<std::uint8_t>(mask);
            code.push_back(text[r]);
        } else {
            code.push_back(static_cast<std::uint8_t>(matchPos & 0xFF));
            code.push_back(static_cast<std::uint8_t>(((matchLen - 3) << 4) | ((matchPos >> 8) & 0x0F)));
        }
        // The eighth item closes the group.
        if (mask == 0x80) {
            out.insert(out.end(), code.begin(), code.end());
            code = {0};
            mask = 1;
        } else {
            mask <<= 1;
        }
        // For each consumed byte, the string at s is removed before new input overwrites its first
        // byte, both positions advance, and r is inserted, which also finds the next match. Once
        // input is exhausted, len shrinks instead, and nothing is inserted when the look-ahead is
        // empty.
        for (unsigned i = matchLen; i > 0; --i) {
            remove(s);
            const bool more = next < input.size();
            if (more)
                text[s] = input[next++];
            s = (s + 1) % N;
            r = (r + 1) % N;
            if (more || --len > 0)
                insert(r);
        }
    }
    // Writes a final partial group; a group holding only its flag byte is dropped.
    if (code.size() > 1)
        out.insert(out.end(), code.begin(), code.end());
    return out;
}

// Builds a stream item by item: flag bytes are filled in as groups close.
class StreamBuilder {
public:
    StreamBuilder& literal(std::uint8_t byte)
    {
        item(true);
        mBytes.push_back(byte);
        return *this;
    }
    StreamBuilder& literals(std::string_view text)
    {
        for (char c : text)
            literal(static_cast<std::uint8_t>(c));
        return *this;
    }
    // The caller keeps position below 4096 and length within 3 to 18, the ranges the two bytes can
    // hold.
    StreamBuilder& reference(unsigned position, unsigned length)
    {
        item(false);
        mBytes.push_back(static_cast<std::uint8_t>(position & 0xFF));
        mBytes.push_back(static_cast<std::uint8_t>(((length - 3) << 4) | (position >> 8)));
        return *this;
    }
    Bytes bytes() const { return mBytes; }

private:
    // Opens a flag byte before every eighth item and sets the item's bit for a literal, matching
    // the decoder's eight items per flag byte.
    void item(bool isLiteral)
    {
        if (mItems % 8 == 0) {
            mFlagAt = mBytes.size();
            mBytes.push_back(0);
        }
        if (isLiteral)
            mBytes[mFlagAt] |= static_cast<std::uint8_t>(1u << (mItems % 8));
        ++mItems;
    }

    Bytes mBytes;
    std::size_t mItems = 0;
    std::size_t mFlagAt = 0;
};

// Kinds of content an archive holds, made deterministically.
Bytes makeContent(const std::string& kind, std::size_t size, std::uint32_t seed = 1)
{
    // Every kind draws from a generator seeded with seed, so the same arguments give the same
    // bytes.
    std::mt19937 rng(seed);
    Bytes b(size);
    // The vector is already zero-filled.
    if (kind == "zeros") {
    } else if (kind == "runs") {
        for (std::size_t i = 0; i < size;) {
            // Runs of 1 to 40 bytes, each of one of four values.
            const std::size_t run = 1 + rng() % 40;
            const auto value = static_cast<std::uint8_t>(rng() % 4);
            for (std::size_t k = 0; k < run && i < size; ++k)
                b[i++] = value;
        }
    } else if (kind == "text") {
        static const char* const words[] = {"peasant ", "footman ", "gold mine ", "the ", "of ",
                                            "Lothar\r\n", "orc ", "town hall ", "barracks ", "and "};
        std::size_t i = 0;
        while (i < size)
            for (const char* w = words[rng() % 10]; *w && i < size; ++w)
                b[i++] = static_cast<std::uint8_t>(*w);
    } else if (kind == "pixels") {
        // Rows of a 100-pixel-wide image: smooth with small noise, repeating
        // tiles and occasional flat areas.
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t x = i % 100, y = i / 100;
            // 8-by-8 tiles step through six levels 16 apart, and about one pixel in seven gets
            // noise of 0 to 2.
            b[i] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 6) * 16 + ((rng() % 7 == 0) ? rng() % 3 : 0));
        }
    } else if (kind == "noise") {
        for (auto& v : b)
            v = static_cast<std::uint8_t>(rng());
    } else if (kind == "mixed") {
        static const char* const parts[] = {"zeros", "runs", "text", "pixels", "noise"};
        for (std::size_t i = 0; i < size;) {
            // Chunks of 500 to 6499 bytes, each of a random kind with its own seed; the last chunk
            // is cut to fit.
            const std::size_t n = std::min<std::size_t>(size - i, 500 + rng() % 6000);
            const Bytes part = makeContent(parts[rng() % 5], n, static_cast<std::uint32_t>(rng()));
            std::copy(part.begin(), part.end(), b.begin() + static_cast<std::ptrdiff_t>(i));
            i += n;
        }
    } else {
        // An unknown kind fails the test and leaves the bytes zero.
        ADD_FAILURE() << "unknown kind " << kind;
    }
    return b;
}

// Returns the codec's error message, or an empty string when decoding succeeds.
std::string decodeError(std::span<const std::uint8_t> stream, std::size_t unpackedSize)
{
    try {
        codec::decode(stream, unpackedSize);
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

// decodeFile over stream placed at an offset in a file, followed by bytes
// beyond streamLength that it must not read. Returns the output file's
// content, or the error message.
Decoded decodeThroughFiles(std::span<const std::uint8_t> stream, std::size_t unpackedSize)
{
    test::ScratchDir dir;
    // A four-byte prefix, the stream, then 40 bytes of 0xFF. If decodeFile read past the stream
    // length, those bytes would act as a flag byte and literals and change the result of a stream
    // that ends early.
    Bytes image = bytesOf("head");
    image.insert(image.end(), stream.begin(), stream.end());
    image.insert(image.end(), 40, 0xFF);
    test::writeFile(dir.file("in"), image);
    Decoded d;
    {
        // The files close at the end of this block, before the output file is read back, even
        // after an error.
        File in = File::open(dir.file("in"), FileMode::Read);
        // Skips the prefix so decoding starts at the stream.
        in.seek(4);
        File out = File::open(dir.file("out"), FileMode::Create);
        try {
            codec::decodeFile(in, stream.size(), unpackedSize, out);
        } catch (const Error& e) {
            d.error = e.what();
        }
    }
    d.out = test::readFile(dir.file("out"));
    return d;
}

// Checks the fast decoder and the file decoder against the plain one.
void expectDecodersAgree(std::span<const std::uint8_t> stream, std::size_t unpackedSize, const std::string& what,
                         bool throughFiles = true)
{
    const Decoded want = referenceDecode(stream, unpackedSize);
    // Filled with 0xCD so bytes the decoder leaves unwritten show up in the comparison.
    Bytes got(unpackedSize, 0xCD);
    std::string error;
    std::size_t used = 0;
    try {
        used = codec::decodeInto(stream, got);
    } catch (const Error& e) {
        error = e.what();
    }
    // After an error only the message must match; output and consumed count are compared only on
    // success.
    EXPECT_EQ(error, want.error) << what;
    if (want.error.empty()) {
        EXPECT_EQ(got, want.out) << what;
        EXPECT_EQ(used, want.used) << what;
    }
    // Tests that make many calls pass false and skip the file decoder.
    if (throughFiles) {
        const Decoded file = decodeThroughFiles(stream, unpackedSize);
        EXPECT_EQ(file.error, want.error) << what << " (file)";
        if (want.error.empty()) {
            EXPECT_EQ(file.out, want.out) << what << " (file)";
        }
    }
}

TEST(CodecEncode, GivesTheKnownBytesForSmallTexts)
{
    Bytes zerosXy(20, 0);
    zerosXy.push_back('x');
    zerosXy.push_back('y');
    struct Case { const char* name; Bytes input; Bytes stream; };
    // abcabcabcabc is three literals (flag 0x07), then a reference to position 0 of length 9 (0x00
    // 0x60: field 6 plus 3) that overlaps its own output. The 20 zeros give a reference to 4078 of
    // length 18 (0xEE 0xFF), then literals 0, 0, x and y under flag 0x1E.
    const Case cases[] = {
        {"empty_input_gives_empty_stream", {}, {}},
        {"overlapping_reference_repeats_abc", bytesOf("abcabcabcabc"), {0x07, 0x61, 0x62, 0x63, 0x00, 0x60}},
        {"leading_zeros_match_initial_ring", zerosXy, {0x1E, 0xEE, 0xFF, 0x00, 0x00, 0x78, 0x79}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codec::encode(c.input), c.stream) << c.name;
        EXPECT_EQ(codec::decode(c.stream, c.input.size()), c.input) << c.name;
    }
}

TEST(CodecDecode, MatchesTheByteAtATimeRingOnBuiltStreams)
{
    // 4090 bytes, leaving only the ring's last six positions before the next bytes wrap.
    const std::string filler(kRing - 6, 'q');
    struct Case { const char* name; Bytes stream; std::size_t unpackedSize; };
    // The first reference reads zeros at 4090 to 4095, then abc at 0 to 2, then positions from 3
    // that it has just written itself. The distance-4096 case reads the very slot it writes, so it
    // gets the byte written 4096 positions earlier.
    const Case cases[] = {
        {"backref_crosses_ring_end_before_it_is_written",
         StreamBuilder().literals("abc").reference(4090, 18).bytes(), 21},
        {"backref_crosses_ring_end_after_wrap",
         StreamBuilder().literals(filler).literals("ABCDEFGHIJ").reference(4090, 18).reference(4094, 18).bytes(),
         kRing + 40},
        {"backref_to_never_written_positions_gives_zeros",
         StreamBuilder().literals("xyz").reference(100, 18).literal('!').reference(2, 3).bytes(), 25},
        {"backref_one_behind_repeats_last_byte",
         StreamBuilder().literal('z').reference(0, 18).reference(18, 18).bytes(), 37},
        {"backref_overlap_at_each_short_distance",
         StreamBuilder().literals("0123456789ABCDEFGHIJ").reference(19, 18).reference(36, 18).reference(50, 18)
             .reference(60, 18).reference(78, 17).reference(85, 18).reference(96, 18).reference(110, 4).bytes(),
         149},
        {"backref_reads_byte_being_overwritten_at_distance_4096",
         StreamBuilder().literals(filler).literals("0123456789").reference(4, 18).reference(22, 18).bytes(),
         kRing + 40},
        {"unpacked_size_cuts_a_reference",
         StreamBuilder().literals("hello").reference(0, 18).literal('?').bytes(), 11},
        {"unpacked_size_cuts_a_group_of_literals", StreamBuilder().literals("literals").bytes(), 5},
        {"unpacked_size_zero_reads_nothing", {}, 0},
        {"trailing_stream_bytes_are_left_unread", StreamBuilder().literals("ab").literal(7).bytes(), 2},
        {"stream_ends_inside_a_reference", Bytes{0x00, 0x05}, 5},
        {"stream_ends_after_flag_byte", Bytes{0xFF}, 1},
        {"stream_empty_but_output_wanted", {}, 3},
        {"stream_ends_after_whole_groups", StreamBuilder().literals("12345678").bytes(), 9},
    };
    for (const auto& c : cases)
        expectDecodersAgree(c.stream, c.unpackedSize, c.name);
}

TEST(CodecDecode, RepeatsShortPatternsExactlyAtEveryDistanceLengthAndEnd)
{
    // Short distances repeat a pattern of d bytes; every distance near the
    // pattern and move widths, every length, right after the first output
    // bytes and deep inside it, with the output ending inside or right
    // after a reference or going on (then the decoder has room for wide
    // moves).
    constexpr std::size_t kTail = 160;
    for (unsigned d = 1; d <= 17; ++d) {
        for (unsigned length = 3; length <= 18; ++length) {
            for (std::size_t prefix : {std::size_t{d}, std::size_t{d} + 1, std::size_t{7}, std::size_t{8},
                     std::size_t{9}, std::size_t{40}}) {
                if (prefix < d)
                    continue;
                StreamBuilder b;
                for (std::size_t i = 0; i < prefix; ++i)
                    b.literal(static_cast<std::uint8_t>(0x41 + i * 7 % 26));
                const auto n = static_cast<unsigned>(prefix);
                // After the prefix the write position is n, so n - d lies d bytes back. The second
                // reference starts after the '!' and also refers d bytes behind itself.
                b.reference(n - d, length).literal('!').reference(n + length + 1 - d, length);
                for (std::size_t i = 0; i < kTail; ++i)
                    b.literal(static_cast<std::uint8_t>(i));
                const Bytes stream = b.bytes();
                const std::size_t second = prefix + 2 * length + 1;
                // Outputs ending one byte inside the first reference, right after it, right after
                // the second, and after the literal tail.
                for (std::size_t size : {prefix + length - 1, prefix + length, second, second + kTail})
                    expectDecodersAgree(stream, size,
                        "d " + std::to_string(d) + " length " + std::to_string(length) + " after "
                            + std::to_string(prefix) + " size " + std::to_string(size),
                        false);
            }
        }
    }
}

TEST(CodecDecode, MatchesTheByteAtATimeRingOnRandomStreams)
{
    // Random streams reach every distance, length and position; the flag
    // density decides how often references land in never-written ring.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const unsigned literalPercent = rng() % 101;
        Bytes stream(1 + rng() % 6000);
        for (std::size_t i = 0; i < stream.size(); ++i)
            stream[i] = static_cast<std::uint8_t>(rng());
        // Rewrite flag bytes with the chosen density, following the groups.
        for (std::size_t at = 0; at < stream.size();) {
            unsigned flags = 0, size = 1;
            for (unsigned k = 0; k < 8; ++k) {
                const bool lit = rng() % 100 < literalPercent;
                flags |= lit ? 1u << k : 0;
                size += lit ? 1 : 2;
            }
            stream[at] = static_cast<std::uint8_t>(flags);
            at += size;
        }
        // An unreachable size decodes until the stream runs out, which gives the full output
        // length.
        const std::size_t full = referenceDecode(stream, SIZE_MAX / 2).out.size();
        // full + 1 must end early with an error; the last size is random up to full.
        const std::size_t sizes[] = {full, full - full / 3, full + 1, rng() % (full + 1)};
        // Every tenth round also goes through the file decoder.
        for (std::size_t size : sizes)
            expectDecodersAgree(stream, size, "round " + std::to_string(round) + " size " + std::to_string(size),
                                round % 10 == 0);
    }
}

TEST(CodecDecode, SaysHowFarItGotWhenTheStreamEndsEarly)
{
    const Bytes stream = StreamBuilder().literals("abcde").reference(0, 5).bytes();   // cut after 2 bytes
    // The stream is a flag byte, five literals and a two-byte reference, so dropping the reference
    // leaves 5 of 10 bytes decodable.
    const auto cut = std::span(stream).first(stream.size() - 2);
    EXPECT_EQ(decodeError(cut, 10), "The compressed data ends early: 5 of 10 bytes decoded");
    // An empty stream fails at its first flag byte with nothing decoded.
    EXPECT_EQ(decodeError({}, 4096), "The compressed data ends early: 0 of 4096 bytes decoded");
    EXPECT_EQ(decodeThroughFiles(cut, 10).error, "The compressed data ends early: 5 of 10 bytes decoded");
}

TEST(Codec, RoundTripsVariedContentAroundRingBoundaries)
{
    const char* const kinds[] = {"zeros", "runs", "text", "pixels", "noise", "mixed"};
    // Sizes around the 18-byte look-ahead, the 4078 = 4096 - 18 start of the initial zero
    // positions, the 4096-byte ring, and several multiples of it.
    const std::size_t sizes[] = {0, 1, 2, 3, 17, 18, 19, 20, 100, 4077, 4078, 4095, 4096, 4097, 8192, 12289, 70000};
    for (const char* kind : kinds) {
        for (std::size_t size : sizes) {
            const Bytes input = makeContent(kind, size);
            const Bytes stream = codec::encode(input);
            const std::string what = std::string(kind) + " " + std::to_string(size);
            EXPECT_EQ(codec::decode(stream, size), input) << what;
            EXPECT_EQ(stream, referenceEncode(input)) << what;
            EXPECT_EQ(codec::encode(input), stream) << what << ": output differs between runs";
        }
    }
}

TEST(Codec, EncoderMatchesThePlainTreeOnRingWrappingText)
{
    // Long inputs of few distinct bytes build deep trees with many equal
    // keys, exercising replacement, and deletion with two children.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        Bytes input(30000 + seed * 1000);
        // rng() % (seed % 3 + 2) picks among the first two, three or four characters, so some
        // inputs are all 'a' and others mix in 'b' and zero bytes.
        for (auto& v : input)
            v = static_cast<std::uint8_t>("aab\0"[rng() % (seed % 3 + 2)]);
        const Bytes stream = codec::encode(input);
        EXPECT_EQ(stream, referenceEncode(input)) << "seed " << seed;
        EXPECT_EQ(codec::decode(stream, input.size()), input) << "seed " << seed;
    }
}

TEST(CodecDecodeFile, WritesWholeRingsAndTheRest)
{
    // Sizes at and around whole multiples of the 4096-byte ring.
    const std::size_t sizes[] = {0, 1, 4095, 4096, 4097, 8192, 3 * 4096, 3 * 4096 + 5};
    for (std::size_t size : sizes) {
        const Bytes input = makeContent("mixed", size, 3);
        const Decoded file = decodeThroughFiles(codec::encode(input), size);
        EXPECT_EQ(file.error, "") << size;
        EXPECT_EQ(file.out, input) << size;
    }
}

TEST(CodecPeekDecode, StopsWhenEitherSideRunsOut)
{
    struct Case { const char* name; Bytes stream; Bytes want; };
    // As these cases show, peekDecode reads at most 21 stream bytes, gives at most 21 output bytes
    // and does not throw. 21 bytes of literals are three flag bytes and 18 letters (1 + 8 + 1 + 8
    // + 1 + 2). The reference at 4094 repeats wxyz and two never-written zeros until 21 bytes are
    // out.
    const Case cases[] = {
        {"empty_stream", {}, {}},
        {"input_runs_out_after_21_bytes", StreamBuilder().literals("ABCDEFGHIJKLMNOPQRSTUVWXYZ").bytes(),
         bytesOf("ABCDEFGHIJKLMNOPQR")},
        {"output_stops_at_21_inside_a_reference", StreamBuilder().literals("wxyz").reference(4094, 18).bytes(),
         Bytes{'w', 'x', 'y', 'z', 0, 0, 'w', 'x', 'y', 'z', 0, 0, 'w', 'x', 'y', 'z', 0, 0, 'w', 'x', 'y'}},
        {"stream_cut_inside_a_reference_keeps_what_came_before", Bytes{0x01, 'a', 0x00}, bytesOf("a")},
        {"flag_byte_alone", Bytes{0x00}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codec::peekDecode(c.stream), c.want) << c.name;
}

TEST(CodecEncode, ReportsProgressOnlyWhenThePercentageChanges)
{
    test::StatusRecorder big;
    codec::encode(makeContent("mixed", 50000), big);
    // One progress window with the compressing caption, closed once.
    EXPECT_EQ(big.progressCaptions, std::vector<std::string>{codec::kCompressingCaption});
    EXPECT_EQ(big.progressEnded, 1);
    ASSERT_FALSE(big.progress.empty());
    // Values rise strictly (sorted with no equal neighbours) and end at 99 or 100.
    EXPECT_TRUE(std::is_sorted(big.progress.begin(), big.progress.end()));
    EXPECT_EQ(std::adjacent_find(big.progress.begin(), big.progress.end()), big.progress.end()) << "repeated value";
    EXPECT_GT(big.progress.front(), 0);
    EXPECT_GE(big.progress.back(), 99);
    EXPECT_LE(big.progress.back(), 100);

    test::StatusRecorder small;
    codec::encode(makeContent("noise", 99), small);
    // A 99-byte input reports no percentage but still closes the window.
    EXPECT_TRUE(small.progress.empty());
    EXPECT_EQ(small.progressEnded, 1);
}

TEST(CodecEncode, CancelUnwindsAndClosesTheProgressWindow)
{
    struct CancellingSink : test::StatusRecorder {
        // Throwing from breathe makes encode unwind; the window must still be closed exactly once.
        void breathe() override { throw Cancelled(); }
    } sink;
    EXPECT_THROW(codec::encode(makeContent("noise", 200000), sink), Cancelled);
    EXPECT_EQ(sink.progressEnded, 1);
}

TEST(CodecEncodeFile, ReplacesTheTargetWithTheStream)
{
    test::ScratchDir dir;
    const Bytes input = makeContent("pixels", 20000);
    test::writeFile(dir.file("source"), input);
    test::writeFile(dir.file("target"), bytesOf("old content"));
    codec::encodeFile(dir.file("source"), dir.file("target"));
    EXPECT_EQ(test::readFile(dir.file("target")), codec::encode(input));

    // A missing source gives the system's error text and leaves the target as the first encode
    // wrote it.
    EXPECT_EQ(test::errorOf([&] { codec::encodeFile(dir.file("missing"), dir.file("target")); }),
        "No such file or directory");
    EXPECT_EQ(test::readFile(dir.file("target")), codec::encode(input)) << "target changed by a failed encode";
    // Only the source and target remain, so the failure leaves no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "temporary file left";
}

TEST(CodecDecode, SurvivesEveryFlippedByteAndEveryTruncation)
{
    const Bytes input = makeContent("mixed", 3000, 5);
    const Bytes stream = codec::encode(input);
    // Every outcome is allowed except a crash, a hang or an error other
    // than Error; ASan checks the bounds.
    auto attempt = [&](std::span<const std::uint8_t> s, std::size_t size) {
        try {
            (void)codec::decode(s, size);
        } catch (const Error&) {
        }
        (void)codec::peekDecode(s);
    };
    for (std::size_t i = 0; i < stream.size(); ++i) {
        // 0xFF changes a whole byte; 0x10 flips one bit, such as the low bit of a reference's
        // length field or one flag bit.
        for (std::uint8_t flip : {std::uint8_t(0xFF), std::uint8_t(0x10)}) {
            Bytes bad = stream;
            bad[i] ^= flip;
            attempt(bad, input.size());
        }
        // Every prefix of the stream, from empty to one byte short.
        attempt(std::span(stream).first(i), input.size());
    }
    // One truncation through the file decoder: its block reader stops at the
    // stream's end too.
    EXPECT_EQ(decodeThroughFiles(std::span(stream).first(stream.size() / 2), input.size()).error,
              decodeError(std::span(stream).first(stream.size() / 2), input.size()));
}

TEST(Codec, RoundTripsTheSharedGameFiles)
{
    const auto shared = test::sharedDataDir();
    // Skips when the folder is absent, and later when it holds no pud or bmp files.
    if (!shared)
        GTEST_SKIP() << "the shared data folder is absent";
    int files = 0;
    for (const char* folder : {"pud", "bmp"}) {
        if (!std::filesystem::is_directory(*shared / folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(*shared / folder)) {
            if (!entry.is_regular_file())
                continue;
            const Bytes input = test::readFile(entry.path().string());
            const Bytes stream = codec::encode(input);
            EXPECT_EQ(codec::decode(stream, input.size()), input) << entry.path();
            EXPECT_EQ(stream, referenceEncode(input)) << entry.path();
            ++files;
        }
    }
    if (files == 0)
        GTEST_SKIP() << "the shared data folder has no pud/ or bmp/ files";
}

} // namespace
} // namespace quarvane
