/*
 * Builds the pieces a Smacker header and its frames are written from: a bit writer that fills each
 * byte from the lowest bit up, Huffman code lengths capped at a maximum depth, canonical prefix
 * codes with each code's bits reversed for the decoder's tree walk, the 16-bit value trees, and
 * palette chunks. A ValueTree takes symbol counts, maps the three recent-value symbols onto escape
 * values, and builds one code over its leaves. write() then emits the tree, and writeSymbol()
 * codes symbols through the symbol-to-leaf index. codeFor gives a lone used symbol a leaf of its
 * own, with a code of no bits.
 */
#include "smacker/SmackerCoding.h"

#include <algorithm>
#include <queue>

namespace quarvane::smacker {

void BitWriter::put(std::uint32_t bits, int count)
{
    if (count == 0)
        return;
    // A count of 32 is masked apart because 1u << 32 is undefined. Fewer than 8 bits are pending
    // on entry, so at most 39 bits are held, which fits the 64-bit accumulator.
    mAccumulator |= static_cast<std::uint64_t>(bits & (count == 32 ? 0xFFFFFFFFu : ((1u << count) - 1u))) << mPending;
    mPending += count;
    // Whole bytes leave at once: 5 bits pending plus 6 new makes 11, so one byte is written and 3
    // bits stay.
    while (mPending >= 8) {
        mBytes.push_back(static_cast<std::uint8_t>(mAccumulator));
        mAccumulator >>= 8;
        mPending -= 8;
    }
}

std::vector<std::uint8_t> BitWriter::finish()
{
    // The last partial byte's unused high bits are zero, because the accumulator only ever gets
    // masked bits.
    if (mPending > 0)
        mBytes.push_back(static_cast<std::uint8_t>(mAccumulator));
    mAccumulator = 0;
    mPending = 0;
    return std::move(mBytes);
}

namespace {

// Huffman's construction; the depth of each used symbol.
std::vector<int> huffmanDepths(const std::vector<std::uint64_t>& weights)
{
    const std::size_t n = weights.size();
    // n leaves need at most n-1 internal nodes, so 2n entries hold the whole tree.
    std::vector<std::size_t> parent(2 * n, 0);
    using Item = std::pair<std::uint64_t, std::size_t>;
    // This is a min-heap on weight. Equal weights pop in index order, because the pair compares
    // its second member next.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    for (std::size_t i = 0; i < n; ++i)
        queue.emplace(weights[i], i);
    std::size_t next = n;
    while (queue.size() > 1) {
        const Item a = queue.top();
        queue.pop();
        const Item b = queue.top();
        queue.pop();
        parent[a.second] = next;
        parent[b.second] = next;
        queue.emplace(a.first + b.first, next);
        ++next;
    }
    // Callers pass at least two weights, so at least one node was made, and the last node made is
    // the root.
    const std::size_t root = next - 1;
    std::vector<int> depth(next, 0);
    // Every node is made after both its children, so walking indices downward sets a parent's
    // depth before its children read it.
    for (std::size_t node = next - 1; node-- > 0;)
        depth[node] = node == root ? 0 : depth[parent[node]] + 1;
    depth.resize(n);
    return depth;
}

} // namespace

std::vector<int> huffmanLengths(std::span<const std::uint64_t> counts, int maxLength)
{
    std::vector<int> lengths(counts.size(), 0);
    std::vector<std::size_t> used;
    std::vector<std::uint64_t> weights;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0) {
            used.push_back(i);
            weights.push_back(counts[i]);
        }
    // With no used symbols, or one, every length stays 0.
    if (used.size() < 2)
        return lengths;
    for (;;) {
        const std::vector<int> depths = huffmanDepths(weights);
        // If the code is too deep, each weight is halved, or'd with 1 and tried again. Weights
        // never fall below 1, and once all are 1 the depth is the ceiling of log2 of the used
        // count.
        if (*std::max_element(depths.begin(), depths.end()) <= maxLength) {
            for (std::size_t i = 0; i < used.size(); ++i)
                lengths[used[i]] = depths[i];
            return lengths;
        }
        // Too deep: flatten the counts and build again.
        for (std::uint64_t& w : weights)
            w = (w >> 1) | 1;
    }
}

PrefixCode::PrefixCode(std::vector<int> codeLengths) : lengths(std::move(codeLengths))
{
    bits.assign(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] > 0)
            order.push_back(i);
    // No lengths: one symbol at most, whose leaf codeFor() adds to order.
    if (order.empty())
        return;
    // A stable sort keeps symbols of equal length in symbol order, which the canonical assignment
    // needs.
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
    // Canonical codes, first branch in the highest bit; then turned round
    // so that the first branch is the lowest bit.
    std::uint32_t code = 0;
    int length = lengths[order.front()];
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t symbol = order[i];
        // When the length grows, the code is shifted left. For lengths A=1, B=2, C=2 this gives
        // codes 0, 10 and 11, stored reversed as 0, 01 and 11.
        code <<= (lengths[symbol] - length);
        length = lengths[symbol];
        std::uint32_t reversed = 0;
        for (int b = 0; b < length; ++b)
            reversed |= ((code >> (length - 1 - b)) & 1u) << b;
        bits[symbol] = reversed;
        ++code;
    }
}

namespace {

// A code for counts; a single used symbol becomes the one leaf.
PrefixCode codeFor(std::span<const std::uint64_t> counts, int maxLength)
{
    PrefixCode code(huffmanLengths(counts, maxLength));
    // With one used symbol, huffmanLengths gave all lengths 0. That symbol's length stays 0, so
    // write() puts no bits for it.
    if (code.order.empty())
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] > 0) {
                code.order.push_back(i);
                break;
            }
    return code;
}

// The byte trees' codes stay well inside the decoder's limit on their depth.
constexpr int kByteCodeLimit = 24;
constexpr int kValueCodeLimit = 32;

} // namespace

PrefixCode writeByteTree(BitWriter& out, std::span<const std::uint64_t, 256> counts)
{
    PrefixCode code = codeFor(counts, kByteCodeLimit);
    code.writeTree(out, [](BitWriter& w, std::size_t symbol) { w.put(static_cast<std::uint32_t>(symbol), 8); });
    // This closing 0 bit follows the byte tree's leaves.
    out.putBit(false);
    return code;
}

ValueTree::ValueTree(std::span<const std::uint64_t> symbolCounts)
{
    // This table marks each literal, so that no escape value can equal one.
    std::vector<bool> literal(0x10000, false);
    std::array<bool, 256> lowUsed{};
    std::array<bool, 256> highUsed{};
    std::array<bool, 3> recentUsed{};
    for (std::size_t s = 0; s < symbolCounts.size() && s < kTreeSymbols; ++s) {
        if (symbolCounts[s] == 0)
            continue;
        mUsed = true;
        if (s < kRecent0) {
            literal[s] = true;
            lowUsed[s & 0xFF] = true;
            highUsed[s >> 8] = true;
        } else {
            recentUsed[s - kRecent0] = true;
        }
    }
    if (!mUsed)
        return;

    // The three escape values mark the leaves that stand for recent values;
    // none may be a literal. A used one should be made of bytes the byte
    // trees hold already.
    const auto firstTrue = [](const std::array<bool, 256>& set) {
        const auto it = std::find(set.begin(), set.end(), true);
        return it == set.end() ? 0 : static_cast<int>(it - set.begin());
    };
    // An empty byte set gets byte 0, so that the fallback below always has a low byte to pair
    // with.
    if (std::find(lowUsed.begin(), lowUsed.end(), true) == lowUsed.end())
        lowUsed[0] = true;
    if (std::find(highUsed.begin(), highUsed.end(), true) == highUsed.end())
        highUsed[0] = true;
    std::vector<bool> taken = literal;
    // Each used recent slot takes the first untaken value whose two bytes are already used. This
    // adds no leaves to the byte trees.
    for (int i = 0; i < 3; ++i) {
        if (!recentUsed[static_cast<std::size_t>(i)])
            continue;
        int found = -1;
        for (int high = 0; high < 256 && found < 0; ++high) {
            if (!highUsed[static_cast<std::size_t>(high)])
                continue;
            for (int low = 0; low < 256; ++low)
                if (lowUsed[static_cast<std::size_t>(low)] && !taken[static_cast<std::size_t>(high << 8 | low)]) {
                    found = high << 8 | low;
                    break;
                }
        }
        // Every combination of used bytes is taken, so the first unused high byte is added and
        // paired with the lowest used low byte.
        if (found < 0) {
            // Every pair of used bytes is a literal: one more high byte.
            const auto freeHigh = std::find(highUsed.begin(), highUsed.end(), false);
            const int high = static_cast<int>(freeHigh - highUsed.begin());
            highUsed[static_cast<std::size_t>(high)] = true;
            found = high << 8 | firstTrue(lowUsed);
        }
        taken[static_cast<std::size_t>(found)] = true;
        mEscapes[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(found);
    }
    // Unused escapes never become leaves. They only have to differ from each other and from
    // literals, so they count down from 0xFFFF.
    for (int i = 0, candidate = 0xFFFF; i < 3; ++i) {
        if (recentUsed[static_cast<std::size_t>(i)])
            continue;
        while (taken[static_cast<std::size_t>(candidate)])
            --candidate;
        taken[static_cast<std::size_t>(candidate)] = true;
        mEscapes[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(candidate);
    }

    // Leaves follow symbol order, and mSymbolIndex records each symbol's leaf position.
    std::vector<std::uint64_t> leafCounts;
    mSymbolIndex.assign(kTreeSymbols, 0);
    for (std::size_t s = 0; s < symbolCounts.size() && s < kTreeSymbols; ++s) {
        if (symbolCounts[s] == 0)
            continue;
        const std::uint32_t value = s < kRecent0 ? static_cast<std::uint32_t>(s) : mEscapes[s - kRecent0];
        mSymbolIndex[s] = static_cast<std::uint32_t>(mLeaves.size());
        mLeaves.push_back(value);
        leafCounts.push_back(symbolCounts[s]);
        // Byte counts rise once per leaf, not once per occurrence, because the byte trees only
        // code each leaf's bytes once, inside the tree.
        ++mLowCounts[value & 0xFF];
        ++mHighCounts[value >> 8];
    }
    mCode = codeFor(leafCounts, kValueCodeLimit);
}

void ValueTree::write(BitWriter& out) const
{
    // This is the tree's present bit; an absent tree ends here.
    out.putBit(mUsed);
    if (!mUsed)
        return;
    // These are the present bits of the low and high byte trees, which are written before the
    // escapes.
    out.putBit(true);
    const PrefixCode low = writeByteTree(out, mLowCounts);
    out.putBit(true);
    const PrefixCode high = writeByteTree(out, mHighCounts);
    for (std::uint16_t escape : mEscapes)
        out.put(escape, 16);
    // Each leaf is written as its low byte, then its high byte, through the byte codes just
    // written.
    mCode.writeTree(out, [&](BitWriter& w, std::size_t leaf) {
        low.write(w, mLeaves[leaf] & 0xFF);
        high.write(w, mLeaves[leaf] >> 8);
    });
    out.putBit(false);
}

std::uint32_t ValueTree::tableSize() const
{
    // Every node and leaf takes one entry; the decoder adds room for the
    // three recent values itself.
    const std::size_t entries = mUsed ? 2 * mLeaves.size() - 1 : 1;
    return static_cast<std::uint32_t>(4 * (entries + 3));
}

std::vector<std::uint8_t> encodePaletteChunk(const Palette6& previous, const Palette6& next)
{
    constexpr std::size_t kColours = 256;
    constexpr std::size_t kSkipMax = 128;
    constexpr std::size_t kCopyMax = 64;
    constexpr std::uint8_t kSkip = 0x80;
    constexpr std::uint8_t kCopy = 0x40;
    // The size counts 4-byte units.
    std::vector<std::uint8_t> out{0};   // the size byte, set at the end
    std::size_t i = 0;
    while (i < kColours) {
        std::size_t same = 0;
        // A skip run is capped at 128, so its byte 0x80 | (n-1) stays within 0x80–0xFF.
        while (i + same < kColours && same < kSkipMax && next[i + same] == previous[i + same])
            ++same;
        if (same > 0) {
            out.push_back(static_cast<std::uint8_t>(kSkip | (same - 1)));
            i += same;
            continue;
        }
        std::size_t best = 0;
        std::size_t bestFrom = 0;
        // Every start in previous is tried for the longest copy of at most 64 entries. A strict
        // greater-than keeps the earliest start among equals.
        for (std::size_t from = 0; from < kColours; ++from) {
            std::size_t run = 0;
            while (i + run < kColours && from + run < kColours && run < kCopyMax
                && next[i + run] == previous[from + run])
                ++run;
            if (run > best) {
                best = run;
                bestFrom = from;
            }
        }
        if (best > 0) {
            out.push_back(static_cast<std::uint8_t>(kCopy | (best - 1)));
            out.push_back(static_cast<std::uint8_t>(bestFrom));
            i += best;
            continue;
        }
        // This is a literal colour of three 6-bit components. Its first byte has its top two bits
        // clear, so it cannot be read as a skip or a copy.
        out.insert(out.end(), next[i].begin(), next[i].end());
        ++i;
    }
    while (out.size() % 4 != 0)
        out.push_back(0);
    // A chunk of 7 bytes is padded to 8, giving a size byte of 2. Even 256 literals (769 bytes,
    // 772 padded) give 193, which fits in a byte.
    out[0] = static_cast<std::uint8_t>(out.size() / 4);
    return out;
}

} // namespace quarvane::smacker
