// The entry compression codec. Decoding to memory treats the ring as a view
// of the output: the ring position p, read when n bytes have been written,
// holds output byte n - D with D = ((n - p - 1) mod 4096) + 1, and positions
// before the first output byte are the zeroed initial ring. A reference is
// then an ordinary LZ copy at distance D, which lets whole groups be decoded
// with wide moves. The file form keeps the ring itself, since it writes the
// output a ring at a time and never holds it whole. The encoder keeps a
// binary search tree of the ring's 18-byte strings, one tree per first byte;
// its output depends on the exact tree shape, so insertion and deletion
// follow one fixed procedure.
#include "archive/Codec.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace quarvane::codec {

namespace {

constexpr std::size_t kGroupItems = 8;
constexpr std::size_t kReferenceSize = 2;
constexpr unsigned kAllLiterals = 0xFF;
constexpr unsigned kLengthShift = 4;
constexpr unsigned kPositionHighMask = 0x0F;

// The most stream bytes a group's items can take after its flag byte.
constexpr std::size_t kMaxGroupBody = kGroupItems * kReferenceSize;
// The fast path moves literals eight at a time, so it may read up to eight
// bytes past the group's last literal.
constexpr std::size_t kFastGroupBody = kMaxGroupBody + 8;

// Wide copies move 16 bytes at a time and may write past the end of the
// item (up to two moves for a reference of at most 18 bytes); the fast path
// needs room for the last item of a group and its overshoot.
constexpr std::size_t kWideMove = 16;
constexpr std::size_t kWideCopy = 2 * kWideMove;
constexpr std::size_t kFastGroupRoom = (kGroupItems - 1) * kMaxMatch + kWideCopy;
static_assert(kWideCopy >= kMaxMatch && kGroupItems <= kWideCopy);

[[noreturn]] void throwEndsEarly(std::size_t done, std::size_t total)
{
    throw Error(format("The compressed data ends early: %zu of %zu bytes decoded", done, total));
}

// Ring position and length of a reference from its two stream bytes.
struct Reference {
    std::size_t position;
    std::size_t length;
};

inline Reference readReference(std::uint8_t a, std::uint8_t b)
{
    return {a | (std::size_t(b & kPositionHighMask) << 8), std::size_t(b >> kLengthShift) + kMinMatch};
}

// Distance back from output index n to the byte a reference to ring
// position p reads first (1…4096).
inline std::size_t distanceOf(std::size_t n, std::size_t p)
{
    return ((n - p - 1) & kRingMask) + 1;
}

// Moves 16 bytes through a register, so that it is exact even when the two
// ranges overlap by at least 16 bytes of distance.
inline void move16(std::uint8_t* to, const std::uint8_t* from)
{
    std::uint8_t chunk[kWideMove];
    std::memcpy(chunk, from, kWideMove);
    std::memcpy(to, chunk, kWideMove);
}

inline void move8(std::uint8_t* to, const std::uint8_t* from)
{
    std::uint8_t chunk[8];
    std::memcpy(chunk, from, 8);
    std::memcpy(to, chunk, 8);
}

// Copies count bytes of a reference at distance d to out[n…], one at a
// time; bytes before out[0] are the zeroed initial ring.
inline void copyCareful(std::uint8_t* out, std::size_t n, std::size_t d, std::size_t count)
{
    std::size_t k = 0;
    for (; k < count && n + k < d; ++k)
        out[n + k] = 0;
    for (; k < count; ++k)
        out[n + k] = out[n + k - d];
}

// Eight output bytes as one number, the first byte lowest, whatever the
// machine's byte order (on a little-endian machine a plain load).
inline std::uint64_t load64le(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int k = 7; k >= 0; --k)
            v = (v << 8) | p[k];
    }
    return v;
}

inline void store64le(std::uint8_t* p, std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (int k = 0; k < 8; ++k, v >>= 8)
            p[k] = static_cast<std::uint8_t>(v);
    }
}

// A reference at a distance of 2 to 7 repeats the d bytes before it; at
// least eight bytes must precede to. The first eight bytes are that pattern
// spread by shifts; from there on each eight-byte move reads a whole number
// of periods back (the multiple of d from 8 to 14), where every byte it
// reads is already written.
inline void copyPattern(std::uint8_t* to, std::size_t d)
{
    const unsigned bits = static_cast<unsigned>(d) * 8;
    std::uint64_t v = load64le(to - 8) >> (64 - bits);
    v |= v << bits;
    if (d < 4)
        v |= v << (2 * bits);
    store64le(to, v);
    const std::size_t back = (8 + d - 1) / d * d;
    move8(to + 8, to + 8 - back);
    move8(to + 16, to + 16 - back);
}

// Copies a whole reference when out has kWideCopy bytes of room at n. The
// moves are exact for any distance they are used at: each reads only bytes
// written before it.
inline void copyFast(std::uint8_t* out, std::size_t n, std::size_t d, std::size_t length)
{
    if (d > n) {
        copyCareful(out, n, d, length);
        return;
    }
    std::uint8_t* to = out + n;
    const std::uint8_t* from = to - d;
    if (d >= kWideMove) {
        move16(to, from);
        move16(to + kWideMove, from + kWideMove);
    } else if (d == 1) {
        std::memset(to, *from, kMaxMatch);
    } else if (d >= 8) {
        move8(to, from);
        move8(to + 8, from + 8);
        move8(to + 16, from + 16);
    } else if (n >= 8) {
        copyPattern(to, d);
    } else {
        copyCareful(out, n, d, length);
    }
}

// Decodes the items of one group with every bound checked. Returns false
// when the stream ends before an item is complete; n then counts the bytes
// of the items before it.
bool decodeGroupCareful(unsigned flags, std::span<const std::uint8_t> stream, std::size_t& in,
                        std::span<std::uint8_t> out, std::size_t& n)
{
    for (std::size_t item = 0; item < kGroupItems && n < out.size(); ++item, flags >>= 1) {
        if (flags & 1) {
            if (in == stream.size())
                return false;
            out[n++] = stream[in++];
        } else {
            if (stream.size() - in < kReferenceSize)
                return false;
            const Reference ref = readReference(stream[in], stream[in + 1]);
            in += kReferenceSize;
            const std::size_t count = std::min(ref.length, out.size() - n);
            copyCareful(out.data(), n, distanceOf(n, ref.position), count);
            n += count;
        }
    }
    return true;
}

// Reads a stream from a file in blocks, never more than its length.
class BlockReader {
public:
    BlockReader(File& file, std::uint64_t length) : mFile(file), mLeft(length) {}

    // The next stream byte, or false at the end of the stream.
    bool next(std::uint8_t& byte)
    {
        if (mPos == mFilled) {
            if (mLeft == 0)
                return false;
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(mLeft, kBlockSize));
            mFilled = mFile.read(std::span(mBlock).first(want));
            mPos = 0;
            mLeft = mFilled < want ? 0 : mLeft - mFilled;
            if (mFilled == 0)
                return false;
        }
        byte = mBlock[mPos++];
        return true;
    }

private:
    File& mFile;
    std::uint64_t mLeft;
    std::array<std::uint8_t, kBlockSize> mBlock{};
    std::size_t mPos = 0;
    std::size_t mFilled = 0;
};

// The binary-tree match finder and the encoder's ring.
class TreeEncoder {
public:
    TreeEncoder()
    {
        mChild.fill({kNone, kNone});
        mParent.fill(kNone);
    }

    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> input, StatusSink& status);

private:
    // Node numbers: ring positions 0…4095, then "none", then one root per
    // first byte. A root's tree hangs on its right child.
    static constexpr std::uint16_t kNone = kRingSize;
    static constexpr std::size_t kRoots = kNone + 1;
    static constexpr std::size_t kNodes = kRoots + 256;
    // The ring's first 17 bytes are mirrored after its end, so an 18-byte
    // key starting anywhere in the ring is contiguous.
    static constexpr std::size_t kMirror = kMaxMatch - 1;

    void put(std::size_t pos, std::uint8_t byte)
    {
        mText[pos] = byte;
        if (pos < kMirror)
            mText[pos + kRingSize] = byte;
    }
    void insert(std::size_t r);
    void replace(std::size_t p, std::size_t r);
    void remove(std::size_t p);
    void replaceChild(std::size_t parent, std::size_t oldChild, std::size_t newChild);

    // Child slots: keys that compare smaller go left, the others right.
    static constexpr std::size_t kSmaller = 0;
    static constexpr std::size_t kGreater = 1;

    std::array<std::uint8_t, kRingSize + kMirror> mText{};
    std::array<std::array<std::uint16_t, 2>, kNodes> mChild{};
    std::array<std::uint16_t, kNodes> mParent{};
    std::size_t mMatchPosition = 0;
    std::size_t mMatchLength = 0;
    // The position after the node the last insertion matched in full and
    // replaced, or kNone.
    std::size_t mFollower = kNone;
};

// Eight bytes as a big-endian number, so that comparing two such numbers
// orders them as their bytes would be ordered one at a time.
inline std::uint64_t loadBigEndian64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

void TreeEncoder::replaceChild(std::size_t parent, std::size_t oldChild, std::size_t newChild)
{
    auto& slots = mChild[parent];
    slots[slots[kGreater] == oldChild ? kGreater : kSmaller] = static_cast<std::uint16_t>(newChild);
}

// Decides at a node between its two children: ifGreater when the key
// (k1, k2, k3) is greater than the node's (w1, w2, w3), words compared in
// order, otherwise the other value. Which way a key goes is as good as
// random, so the choice is a borrow chain and a conditional move: a branch
// would be mispredicted half the time, and the comparison is the link
// between one node's load and the next. greater and equal tell how the
// keys compared.
inline std::uint64_t chooseChild(std::uint64_t k1, std::uint64_t k2, std::uint64_t k3, std::uint64_t w1,
                                 std::uint64_t w2, std::uint64_t w3, std::uint64_t ifGreater,
                                 std::uint64_t otherwise, bool& greater, bool& equal)
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(QUARVANE_PORTABLE_CODE)
    // w - k borrows exactly when k > w, and leaves zeros where they agree.
    const bool sameLast = w3 == k3;
    asm("cmpq %[k3], %[w3]\n\t"
        "sbbq %[k2], %[w2]\n\t"
        "sbbq %[k1], %[w1]\n\t"
        "cmovc %[x], %[r]"
        : [r] "+r"(otherwise), [w1] "+r"(w1), [w2] "+r"(w2), [c] "=@ccc"(greater)
        : [w3] "r"(w3), [k1] "r"(k1), [k2] "r"(k2), [k3] "r"(k3), [x] "r"(ifGreater)
        : "cc");
    // Combined without a branch, as sameLast is as unpredictable as the side.
    equal = sameLast & ((w1 | w2) == 0);
    return otherwise;
#else
    greater = k1 != w1 ? k1 > w1 : k2 != w2 ? k2 > w2 : k3 > w3;
    equal = k1 == w1 && k2 == w2 && k3 == w3;
    return greater ? ifGreater : otherwise;
#endif
}

// Hangs position r into the tree of its first byte and records the longest
// match met on the way; the earlier of equally long candidates wins. A node
// holding the same 18 bytes is replaced by r, so the tree keeps the newest.
void TreeEncoder::insert(std::size_t r)
{
    // The key's bytes 1…17 as two words and a byte: one comparison of a
    // word finds both how far two keys agree and which one is greater.
    constexpr std::size_t kWord = 8;
    constexpr std::size_t kSecond = 1 + kWord;
    constexpr std::size_t kLast = kMaxMatch - 1;
    static_assert(kSecond + kWord == kLast);
    const std::uint8_t* key = mText.data() + r;

    // Keys do not change while their node is in the tree, and a search ends
    // at the one node holding the same 18 bytes if there is one, with that
    // node as the match. So when the string after the last full match is
    // in the tree with the same bytes as r's, that node is where the walk
    // would end: take its place without walking. Inside long matches (runs,
    // repeated rows) this is most positions.
    if (mFollower != kNone && mParent[mFollower] != kNone
        && std::memcmp(mText.data() + mFollower, key, kMaxMatch) == 0) {
        const std::size_t q = mFollower;
        replace(q, r);
        mMatchLength = kMaxMatch;
        mMatchPosition = q;
        mFollower = (q + 1) & kRingMask;
        return;
    }
    mFollower = kNone;

    const std::uint64_t key1 = loadBigEndian64(key + 1);
    const std::uint64_t key2 = loadBigEndian64(key + kSecond);
    const std::uint64_t key3 = key[kLast];
    mChild[r] = {kNone, kNone};

    // Both children of a node are fetched while its key is compared, so
    // that the comparison only has to pick one of them.
    std::size_t p = kRoots + key[0];
    std::uint64_t next = mChild[p][kGreater];
    bool right = true;
    std::size_t bestLength = 0;
    std::size_t bestPosition = 0;
    while (next != kNone) {
        p = next;
        const std::uint64_t smaller = mChild[p][kSmaller];
        const std::uint64_t greater = mChild[p][kGreater];
        const std::uint8_t* text = mText.data() + p;
        const std::uint64_t w1 = loadBigEndian64(text + 1);
        const std::uint64_t w2 = loadBigEndian64(text + kSecond);
        bool equal;
        next = chooseChild(key1, key2, key3, w1, w2, text[kLast], greater, smaller, right, equal);
        if (equal) {
            // Every node before it agreed in fewer bytes.
            replace(p, r);
            mMatchLength = kMaxMatch;
            mMatchPosition = p;
            mFollower = (p + 1) & kRingMask;
            return;
        }
        // The bytes agreeing, without branches: the first differing word
        // (0 when both agree, and byte 17 differs) gives the count.
        const std::uint64_t d1 = w1 ^ key1;
        const std::uint64_t d2 = w2 ^ key2;
        const std::uint64_t firstAgrees = d1 == 0;
        const std::uint64_t d = d1 ^ ((d1 ^ d2) & (0 - firstAgrees));
        const std::size_t i = 1 + kWord * firstAgrees + static_cast<std::size_t>(std::countl_zero(d | 1)) / 8
            + (d == 0);
        const bool better = i > bestLength;
        bestLength = better ? i : bestLength;
        bestPosition = better ? p : bestPosition;
    }
    mChild[p][right ? kGreater : kSmaller] = static_cast<std::uint16_t>(r);
    mParent[r] = static_cast<std::uint16_t>(p);
    mMatchLength = bestLength;
    mMatchPosition = bestPosition;
}

// Puts r in p's place in the tree and takes p out.
void TreeEncoder::replace(std::size_t p, std::size_t r)
{
    const auto node = static_cast<std::uint16_t>(r);
    mParent[r] = mParent[p];
    mChild[r] = mChild[p];
    // A child slot of "none" is written harmlessly: mParent[kNone] is scratch.
    mParent[mChild[p][kSmaller]] = node;
    mParent[mChild[p][kGreater]] = node;
    replaceChild(mParent[p], p, r);
    mParent[p] = kNone;
}

// Takes position p out of the tree: a node with at most one child gives way
// to that child, one with two to its in-order predecessor.
void TreeEncoder::remove(std::size_t p)
{
    if (mParent[p] == kNone)
        return;
    auto& children = mChild[p];
    std::size_t q;
    if (children[kGreater] == kNone) {
        q = children[kSmaller];
    } else if (children[kSmaller] == kNone) {
        q = children[kGreater];
    } else {
        q = children[kSmaller];
        if (mChild[q][kGreater] != kNone) {
            while (mChild[q][kGreater] != kNone)
                q = mChild[q][kGreater];
            mChild[mParent[q]][kGreater] = mChild[q][kSmaller];
            mParent[mChild[q][kSmaller]] = mParent[q];
            mChild[q][kSmaller] = children[kSmaller];
            mParent[children[kSmaller]] = static_cast<std::uint16_t>(q);
        }
        mChild[q][kGreater] = children[kGreater];
        mParent[children[kGreater]] = static_cast<std::uint16_t>(q);
    }
    mParent[q] = mParent[p];
    replaceChild(mParent[p], p, q);
    mParent[p] = kNone;
}

std::vector<std::uint8_t> TreeEncoder::encode(std::span<const std::uint8_t> input, StatusSink& status)
{
    // Groups between two chances for the user interface to breathe.
    constexpr std::size_t kBreatheGroups = 1024;
    constexpr int kMaxPercent = 100;

    std::vector<std::uint8_t> out;
    // Worst case: every item a literal.
    out.reserve(input.size() + input.size() / kGroupItems + 1);

    // The look-ahead starts at position 0; the 18 positions before it are
    // zeros of the initial ring, so a leading run of zeros already matches.
    std::size_t r = 0;
    std::size_t s = kMaxMatch;
    std::size_t len = std::min(input.size(), kMaxMatch);
    std::size_t consumed = len;
    for (std::size_t i = 0; i < len; ++i)
        put(i, input[i]);
    if (len == 0)
        return out;
    for (std::size_t i = 1; i <= kMaxMatch; ++i)
        insert((r - i) & kRingMask);
    insert(r);

    const std::size_t percentUnit = input.size() / 100;
    int shownPercent = 0;
    std::size_t groups = 0;
    std::array<std::uint8_t, 1 + kMaxGroupBody> code{};
    std::size_t codeSize = 1;
    unsigned mask = 1;
    while (len > 0) {
        mMatchLength = std::min(mMatchLength, len);
        if (mMatchLength < kMinMatch) {
            mMatchLength = 1;
            code[0] |= static_cast<std::uint8_t>(mask);
            code[codeSize++] = mText[r];
        } else {
            code[codeSize++] = static_cast<std::uint8_t>(mMatchPosition);
            code[codeSize++] = static_cast<std::uint8_t>(((mMatchLength - kMinMatch) << kLengthShift)
                                                         | ((mMatchPosition >> 8) & kPositionHighMask));
        }
        if (mask == 1u << (kGroupItems - 1)) {
            out.insert(out.end(), code.begin(), code.begin() + static_cast<std::ptrdiff_t>(codeSize));
            code[0] = 0;
            codeSize = 1;
            mask = 1;
            if (percentUnit > 0) {
                const int percent = static_cast<int>(std::min<std::size_t>(consumed / percentUnit, kMaxPercent));
                if (percent != shownPercent) {
                    shownPercent = percent;
                    status.setProgress(percent);
                }
            }
            if (++groups % kBreatheGroups == 0)
                status.breathe();
        } else {
            mask <<= 1;
        }

        const std::size_t advance = mMatchLength;
        for (std::size_t i = 0; i < advance; ++i) {
            remove(s);
            const bool more = consumed < input.size();
            if (more)
                put(s, input[consumed++]);
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            // Once the input has run out the look-ahead shrinks.
            if (more || --len > 0)
                insert(r);
        }
    }
    if (codeSize > 1)
        out.insert(out.end(), code.begin(), code.begin() + static_cast<std::ptrdiff_t>(codeSize));
    return out;
}

} // namespace

std::size_t decodeInto(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out)
{
    const std::uint8_t* src = stream.data();
    std::uint8_t* dst = out.data();
    const std::size_t total = out.size();
    std::size_t in = 0;
    std::size_t n = 0;
    while (n < total) {
        if (in == stream.size())
            throwEndsEarly(n, total);
        unsigned flags = src[in++];
        if (stream.size() - in >= kFastGroupBody && total - n >= kFastGroupRoom) {
            // Enough stream and room for any group: no checks per item.
            if (flags == kAllLiterals) {
                std::memcpy(dst + n, src + in, kGroupItems);
                in += kGroupItems;
                n += kGroupItems;
                continue;
            }
            if (flags == 0) {   // eight references (runs, repeated rows)
                for (std::size_t item = 0; item < kGroupItems; ++item) {
                    const Reference ref = readReference(src[in], src[in + 1]);
                    in += kReferenceSize;
                    copyFast(dst, n, distanceOf(n, ref.position), ref.length);
                    n += ref.length;
                }
                continue;
            }
            // Each turn takes the literals up to the next reference in
            // one eight-byte move (the bytes past them are written over
            // by what follows), then that reference.
            std::size_t left = kGroupItems;
            for (;;) {
                const auto literals = static_cast<std::size_t>(std::countr_one(flags));
                move8(dst + n, src + in);
                n += literals;
                in += literals;
                left -= literals;
                if (left == 0)
                    break;
                flags >>= literals + 1;
                const Reference ref = readReference(src[in], src[in + 1]);
                in += kReferenceSize;
                copyFast(dst, n, distanceOf(n, ref.position), ref.length);
                n += ref.length;
                if (--left == 0)
                    break;
            }
        } else if (!decodeGroupCareful(flags, stream, in, out, n)) {
            throwEndsEarly(n, total);
        }
    }
    return in;
}

std::vector<std::uint8_t> decode(std::span<const std::uint8_t> stream, std::size_t unpackedSize)
{
    std::vector<std::uint8_t> out(unpackedSize);
    decodeInto(stream, out);
    return out;
}

void decodeFile(File& in, std::uint64_t streamLength, std::size_t unpackedSize, File& out)
{
    BlockReader reader(in, streamLength);
    const auto ring = std::make_unique<std::array<std::uint8_t, kRingSize>>();
    std::size_t w = 0;
    std::size_t done = 0;
    // Stores a decoded byte and writes the ring out whenever it fills.
    auto emit = [&](std::uint8_t byte) {
        (*ring)[w] = byte;
        w = (w + 1) & kRingMask;
        ++done;
        if (w == 0)
            out.write(*ring);
    };
    auto next = [&]() {
        std::uint8_t byte;
        if (!reader.next(byte))
            throwEndsEarly(done, unpackedSize);
        return byte;
    };
    unsigned flags = 0;
    while (done < unpackedSize) {
        flags >>= 1;
        // The high byte's ones count the items of a group down.
        if (!(flags & 0x100))
            flags = next() | 0xFF00u;
        if (flags & 1) {
            emit(next());
        } else {
            const std::uint8_t a = next();
            const Reference ref = readReference(a, next());
            for (std::size_t k = 0; k < ref.length && done < unpackedSize; ++k)
                emit((*ring)[(ref.position + k) & kRingMask]);
        }
    }
    out.write(std::span(*ring).first(w));
}

std::vector<std::uint8_t> peekDecode(std::span<const std::uint8_t> stream)
{
    stream = stream.first(std::min(stream.size(), kPeekInput));
    std::vector<std::uint8_t> out(kPeekOutput);
    std::size_t in = 0;
    std::size_t n = 0;
    while (n < out.size() && in < stream.size()) {
        const unsigned flags = stream[in++];
        if (!decodeGroupCareful(flags, stream, in, out, n))
            break;
    }
    out.resize(n);
    return out;
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> input, StatusSink& status)
{
    ProgressScope progress(status, kCompressingCaption);
    // The tree and ring take about 30 KB: too much for the stack of a worker thread.
    return std::make_unique<TreeEncoder>()->encode(input, status);
}

void encodeFile(const std::string& sourcePath, const std::string& targetPath, StatusSink& status)
{
    const auto data = readWholeFile(sourcePath, war::kMaxUnpackedSize);
    const auto stream = encode(data, status);
    SaveFile target(targetPath);
    target.file().write(stream);
    target.commit();
}

} // namespace quarvane::codec
