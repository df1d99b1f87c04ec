// The encoder's bit-level pieces against the test reader: Huffman code
// lengths, the header's byte and 16-bit trees (with the decoder's memory of
// recent values), and palette chunks.
#include "SmackerEncoderTestDecoder.h"

#include "smacker/SmackerCoding.h"

#include <gtest/gtest.h>

#include <numeric>

namespace quarvane::test {
namespace {

using namespace smacker;

// Adds 2^-length over every symbol that has a code. A complete prefix code gives exactly 1, and a
// code with unused leaves gives less.
double kraftSum(const std::vector<int>& lengths)
{
    double sum = 0;
    for (int length : lengths)
        if (length > 0)
            sum += std::ldexp(1.0, -length);
    return sum;
}

// Fibonacci counts make Huffman's tree as deep as it can get: without a limit, n symbols would
// need codes n − 1 bits long. For n below 2 the result still holds two counts.
std::vector<std::uint64_t> fibonacciCounts(std::size_t n)
{
    std::vector<std::uint64_t> counts{1, 1};
    while (counts.size() < n)
        counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
    return counts;
}

TEST(SmackerEncoderCoding, HuffmanLengthsAreCompleteAndWithinTheLimit)
{
    struct Case {
        const char* name;
        std::vector<std::uint64_t> counts;
        int limit;
        int longest;   // the longest code expected, at most the limit
    };
    // 256 equal counts give a balanced tree, so every code is 8 bits.
    std::vector<std::uint64_t> uniform(256, 5);
    // Huffman merges 1 + 3, then 3 + 4, then 7 + 9, which gives lengths 1, 2, 3 and 3 to the
    // counts 9, 3, 3 and 1, so the longest code is 3.
    std::vector<std::uint64_t> withGaps{0, 9, 0, 3, 3, 0, 1};
    const Case cases[] = {
        {"uniform_256_are_8_bits", uniform, 24, 8},
        {"skewed_counts_cut_to_the_limit", fibonacciCounts(40), 12, 12},
        {"unused_symbols_get_no_code", withGaps, 24, 3},
        {"two_symbols_one_bit", {4, 1}, 24, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> lengths = huffmanLengths(c.counts, c.limit);
        EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), c.longest);
        EXPECT_DOUBLE_EQ(kraftSum(lengths), 1.0);
        // Symbols with a count of 0 get length 0, and every symbol that is used gets a length.
        for (std::size_t i = 0; i < lengths.size(); ++i)
            EXPECT_EQ(lengths[i] == 0, c.counts[i] == 0) << "symbol " << i;
    }
    // A single used symbol gets no bits at all, so every length is 0. The Kraft check above is
    // left out here because the sum is 0.
    EXPECT_EQ(huffmanLengths(std::vector<std::uint64_t>{0, 7, 0}, 24), (std::vector<int>{0, 0, 0}));
}

TEST(SmackerEncoderCoding, ByteTreeReadsBackWithItsCodes)
{
    // Only the first 256 Fibonacci counts are used for deep. They would need codes far longer than
    // the reader allows unless the writer limits them.
    std::vector<std::uint64_t> skewed = fibonacciCounts(256);
    std::array<std::uint64_t, 256> one{};
    one[0x5A] = 9;
    std::array<std::uint64_t, 256> few{};
    few[1] = 10;
    few[200] = 1;
    few[255] = 3;
    std::array<std::uint64_t, 256> deep{};
    std::copy(skewed.begin(), skewed.end(), deep.begin());
    // The cases are one symbol, three scattered symbols, and a tree that must be cut to its depth
    // limit.
    for (const auto& counts : {one, few, deep}) {
        BitWriter out;
        const PrefixCode code = writeByteTree(out, counts);
        std::vector<std::size_t> message;
        // Each used symbol is written twice, in ascending order, after the tree.
        for (std::size_t s = 0; s < 256; ++s)
            if (counts[s] > 0)
                message.insert(message.end(), {s, s});
        for (std::size_t s : message)
            code.write(out, s);
        const std::vector<std::uint8_t> bytes = out.finish();
        TestBitReader in(bytes);
        // The tree and the codes share one bit stream, so the reader must stop reading the tree
        // exactly where the first code begins.
        const TestTree tree = readByteTree(in);
        EXPECT_LE(tree.maxDepth, 24);   // the decoder refuses trees deeper than 27
        for (std::size_t s : message)
            EXPECT_EQ(tree.decode(in), s);
    }
}

TEST(SmackerEncoderCoding, ValueTreeDecodesTheValuesThroughRecentOnes)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> values;
    };
    std::vector<std::uint16_t> wide;
    std::uint32_t seed = 7;
    // A linear congruential generator gives values across the whole 16-bit range. Every third
    // value repeats the value two places back (or 1 at the start), so the recent-value memory
    // still gets hits.
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        wide.push_back(static_cast<std::uint16_t>(i % 3 == 0 ? wide.size() > 2 ? wide[wide.size() - 2] : 1 : seed >> 16));
    }
    const Case cases[] = {
        {"repeats_use_recent_values", {5, 5, 7, 5, 9, 7, 9, 9, 5, 0x1234, 7, 0x1234}},
        // Every pairing of the used bytes is a literal: an escape needs a
        // byte of its own.
        {"every_pair_of_bytes_taken", {0x0301, 0x0302, 0x0401, 0x0402, 0x0301, 0x0302, 0x0301}},
        // Zeros only: the emptied memory already holds 0, no literal at all.
        {"only_recent_values", {0, 0, 0}},
        {"single_literal", {0xBEEF}},
        {"wide_values", wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> counts(kTreeSymbols, 0);
        RecentValues recent;
        std::vector<std::uint32_t> symbols;
        for (std::uint16_t v : c.values) {
            // symbolFor also updates the memory, so the symbols depend on the order of the values.
            // The decoder must see them in that same order.
            symbols.push_back(recent.symbolFor(v));
            ++counts[symbols.back()];
        }
        // The tree is built from the symbol counts of this exact message.
        const ValueTree tree(counts);
        ASSERT_TRUE(tree.used());
        BitWriter out;
        tree.write(out);
        for (std::uint32_t s : symbols)
            tree.writeSymbol(out, s);
        const std::vector<std::uint8_t> bytes = out.finish();
        TestBitReader in(bytes);
        TestValueTree read;
        read.read(in);
        ASSERT_TRUE(read.present);
        // The decoder finds its table entries within the size announced.
        EXPECT_LE(read.tree.nodes.size() * 4, tree.tableSize());
        for (std::uint16_t v : c.values)
            EXPECT_EQ(read.decode(in), v);
    }
}

TEST(SmackerEncoderCoding, UnusedValueTreeIsOneAbsentBit)
{
    // With no symbol used, the tree writes only its presence bit.
    const ValueTree tree(std::vector<std::uint64_t>(kTreeSymbols, 0));
    BitWriter out;
    tree.write(out);
    EXPECT_FALSE(tree.used());
    EXPECT_EQ(out.bitCount(), 1u);
    // The single 0 bit is padded to one whole 0 byte.
    EXPECT_EQ(out.finish(), std::vector<std::uint8_t>{0});
}

TEST(SmackerEncoderCoding, PaletteChunkRebuildsTheNextPalette)
{
    Palette6 ramp{};
    // Components stay within 0 to 63, the 6-bit range of Palette6.
    for (std::size_t i = 0; i < 256; ++i)
        ramp[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>(63 - i % 64)};
    Palette6 shifted{};
    for (std::size_t i = 0; i < 256; ++i)
        shifted[i] = ramp[(i + 10) % 256];
    Palette6 fewChanged = ramp;
    fewChanged[3] = {1, 2, 3};
    fewChanged[200] = {63, 0, 63};
    struct Case {
        const char* name;
        Palette6 previous;
        Palette6 next;
        std::size_t largest;   // bytes
    };
    // The largest size for each case is its bound in bytes: two skips take 4, and a first palette
    // takes 256 × 3 colour bytes plus 4.
    const Case cases[] = {
        {"unchanged_is_two_skips", ramp, ramp, 4},
        {"first_palette_written_out", Palette6{}, ramp, 256 * 3 + 4},
        {"moved_colours_are_copied", ramp, shifted, 20},
        {"few_changes_few_bytes", ramp, fewChanged, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> chunk = encodePaletteChunk(c.previous, c.next);
        // The chunk is padded to a multiple of 4 bytes.
        EXPECT_EQ(chunk.size() % 4, 0u);
        EXPECT_LE(chunk.size(), c.largest);
        TestPalette palette;
        for (std::size_t i = 0; i < 256; ++i)
            palette[i] = c.previous[i];
        // The reader must consume the whole chunk and no more, starting from the previous palette.
        EXPECT_EQ(applyPaletteChunk(palette, chunk), chunk.size());
        for (std::size_t i = 0; i < 256; ++i)
            EXPECT_EQ(palette[i], c.next[i]) << "colour " << i;
    }
}

} // namespace
} // namespace quarvane::test
