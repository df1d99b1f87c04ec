// The pieces of a Smacker film below the encoder: the bit writer, the
// Huffman trees as the header stores them, and palette chunks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quarvane::smacker {

// Bits packed from the lowest bit of each byte up, as Smacker reads them.
class BitWriter {
public:
    // Writes the count lowest bits of bits, lowest first; count ≤ 32.
    void put(std::uint32_t bits, int count);
    void putBit(bool bit) { put(bit ? 1u : 0u, 1); }
    std::size_t bitCount() const { return mBytes.size() * 8 + static_cast<std::size_t>(mPending); }
    // The bytes, the last one filled up with zero bits.
    std::vector<std::uint8_t> finish();

private:
    std::vector<std::uint8_t> mBytes;
    std::uint64_t mAccumulator = 0;
    int mPending = 0;
};

// The code lengths of a Huffman code for counts (0 for a symbol of count 0),
// none longer than maxLength. A single used symbol gets length 0: Smacker's
// trees then hold one leaf and its code takes no bits.
std::vector<int> huffmanLengths(std::span<const std::uint64_t> counts, int maxLength);

// A prefix code over symbols 0 … n-1, canonical for the lengths, with each
// code stored in the order the decoder walks the tree (first branch in the
// lowest bit).
struct PrefixCode {
    std::vector<std::uint32_t> bits;
    std::vector<int> lengths;

    explicit PrefixCode(std::vector<int> codeLengths);
    void write(BitWriter& out, std::size_t symbol) const { out.put(bits[symbol], lengths[symbol]); }
    // The tree in Smacker's form: 1 and both branches for a node, 0 and the
    // leaf for a leaf, in order; writeLeaf writes a leaf's symbol.
    template <typename WriteLeaf>
    void writeTree(BitWriter& out, WriteLeaf writeLeaf) const;

    // The used symbols in the order the tree stores them.
    std::vector<std::size_t> order;
};

// Writes one of the header's byte trees (the low or high bytes of a 16-bit
// tree's values) for counts of the 256 bytes: the tree, then the closing 0
// bit. Returns the code.
PrefixCode writeByteTree(BitWriter& out, std::span<const std::uint64_t, 256> counts);

// Values of a 16-bit tree as the coder sees them: a literal value, or one of
// the three most recent values the decoder remembers (kRecent0 + i).
constexpr std::uint32_t kRecent0 = 0x10000;
constexpr std::size_t kTreeSymbols = 0x10003;

// The decoder's memory of recent values in one 16-bit tree, emptied at each
// frame: the symbol a value is coded as, then the update the decoder makes.
class RecentValues {
public:
    std::uint32_t symbolFor(std::uint16_t value)
    {
        std::uint32_t symbol = value;
        for (std::uint32_t i = 0; i < 3; ++i)
            if (mValues[i] == value) {
                symbol = kRecent0 + i;
                break;
            }
        if (value != mValues[0]) {
            mValues[2] = mValues[1];
            mValues[1] = mValues[0];
            mValues[0] = value;
        }
        return symbol;
    }

private:
    std::array<std::uint16_t, 3> mValues{};
};

// One of the header's four 16-bit trees, built from how often each symbol
// occurs. write() puts it in the header (the present bit included); an
// unused tree is written as absent.
class ValueTree {
public:
    explicit ValueTree(std::span<const std::uint64_t> symbolCounts);
    bool used() const { return mUsed; }
    void write(BitWriter& out) const;
    void writeSymbol(BitWriter& out, std::uint32_t symbol) const { mCode.write(out, mSymbolIndex[symbol]); }
    // The allocation size the header announces for the tree.
    std::uint32_t tableSize() const;

private:
    bool mUsed = false;
    std::vector<std::uint32_t> mLeaves;            // literal values, or kRecent0 + i
    std::vector<std::uint32_t> mSymbolIndex;       // symbol → leaf
    std::array<std::uint16_t, 3> mEscapes{};
    PrefixCode mCode{{}};
    std::array<std::uint64_t, 256> mLowCounts{};
    std::array<std::uint64_t, 256> mHighCounts{};
};

// A palette as Smacker stores it: 6 bits per component.
using Palette6 = std::array<std::array<std::uint8_t, 3>, 256>;

// The 8-bit component the decoder shows for a 6-bit one.
constexpr std::uint8_t expandComponent(int six)
{
    return static_cast<std::uint8_t>((six << 2) | (six >> 4));
}

// The palette chunk that turns previous into next: runs kept in place are
// skipped, runs found elsewhere in previous are copied, the rest is written
// out; the size byte first, padded to a multiple of 4 bytes.
std::vector<std::uint8_t> encodePaletteChunk(const Palette6& previous, const Palette6& next);

template <typename WriteLeaf>
void PrefixCode::writeTree(BitWriter& out, WriteLeaf writeLeaf) const
{
    // order holds the leaves left to right; a node's two branches are the
    // leaves whose code has a 0, then a 1, at the node's depth. Depth is at
    // most 32, so the recursion stays shallow.
    const auto walk = [&](const auto& self, std::size_t begin, std::size_t end, int depth) -> void {
        if (end - begin == 1 && lengths[order[begin]] == depth) {
            out.putBit(false);
            writeLeaf(out, order[begin]);
            return;
        }
        out.putBit(true);
        std::size_t split = begin;
        while (split < end && ((bits[order[split]] >> depth) & 1u) == 0)
            ++split;
        self(self, begin, split, depth + 1);
        self(self, split, end, depth + 1);
    };
    if (!order.empty())
        walk(walk, 0, order.size(), 0);
}

} // namespace quarvane::smacker
