/*
 * Tests that tileset packing drops unused megatiles and renumbers them, merges minitiles that are
 * copies or mirror images at each pack factor, and draws every megatile the same after packing. It
 * also checks the size warning, the refusals, cancelling, factor names and saving the three output
 * files. Recorder stands in for the monitor that PackTileset reports through: it records status
 * texts, progress and counts, answers the size question, and can cancel at a chosen breath. The
 * fixtures are built by hand with unpackedWith and transformed, or taken from the shared sample
 * tilesets and unpacked.
 */
#include "maps/Pack.h"

#include "base/Error.h"
#include "support/TestSupport.h"
#include "support/TilesetFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace quarvane {
namespace {

using test::Bytes;
using test::errorOf;

// Records what a packing reports; answers the size question as told.
struct Recorder : PackMonitor {
    // Each status line is kept in order so a test can check the whole sequence of phases, or that
    // the last one is "Aborted".
    void setStatus(std::string_view text) override { texts.emplace_back(text); }
    void setProgress(int percent) override { progress.push_back(percent); }
    void showCounts(const PackCounts& c) override { counts.push_back(c); }
    // Counts each time the packing asks whether to go on past the size limit. The answer comes
    // from goOn, which defaults to going on.
    bool goOnTooLarge() override
    {
        ++tooLargeAsked;
        return goOn;
    }
    void breathe() override
    {
        // With cancelAt left at 0 the && stops before breaths is touched, so nothing is counted
        // and nothing is thrown. With cancelAt 5, the fifth call throws Cancelled from inside the
        // packing.
        if (cancelAt > 0 && ++breaths == cancelAt)
            throw Cancelled();
    }

    std::vector<std::string> texts;
    std::vector<int> progress;
    std::vector<PackCounts> counts;
    int tooLargeAsked = 0;
    bool goOn = true;
    int cancelAt = 0;
    int breaths = 0;
};

// An unpacked tileset of 17 megatiles: megatile 16 has the given minitiles
// in its first cells (the other references 0); group 1 variant 0 names it.
Tileset unpackedWith(const std::vector<Bytes>& cells)
{
    // There are 32 mapping bytes per megatile, holding 16 two-byte references, and 1024 minitile
    // bytes per megatile, holding 16 minitiles of 64 bytes. Megatile 16's data therefore starts at
    // byte 512 of the mapping and byte 16384 of the minitiles.
    Bytes mapping(17 * 32, 0);
    Bytes minitiles(17 * 1024, 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Cell i of megatile 16 gets reference 1024 + 4 i with no mirroring bits, and its pixels
        // go to byte 16384 + 64 i. Minitiles step by 4 in a reference because the low two bits
        // hold the mirroring.
        test::putU16(mapping, 16 * 32 + 2 * i, static_cast<std::uint16_t>(64 * 16 + 4 * i));
        std::copy(cells[i].begin(), cells[i].end(), minitiles.begin() + static_cast<std::ptrdiff_t>(16 * 1024 + 64 * i));
    }
    // Two groups of 42 bytes each. Setting group 1's first word to 16 makes its variant 0 name
    // megatile 16, so packing keeps that megatile.
    Bytes groups(2 * 42, 0);
    test::putU16(groups, 42, 16);
    return makeTileset(test::samplePalette(), mapping, minitiles, groups);
}

// Builds a minitile whose pixel (x, y) is taken from a at sourceIndex(x, y). For example, 8 (7 -
// y) + x turns the minitile upside down, and 63 - 8 y - x turns it half a turn.
Bytes transformed(const Bytes& a, const std::function<int(int x, int y)>& sourceIndex)
{
    Bytes b(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            b[static_cast<std::size_t>(8 * y + x)] = a[static_cast<std::size_t>(sourceIndex(x, y))];
    return b;
}

TEST(PackTest, ComparisonCodeIgnoresMirroring)
{
    const Bytes a = test::patternMinitile(1);
    // The comparison code weights each pixel by its distance from the edges, and those weights are
    // the same under a vertical flip, a horizontal flip and a half turn. A mirrored minitile
    // therefore gets the same code as the original.
    const auto code = [](const Bytes& b) { return ComparisonCode(std::span<const std::uint8_t, 64>(b.data(), 64)); };
    EXPECT_EQ(code(Bytes(64, 1)), 384 + 96 + 64) << "the weights 4 min(y, 7 - y) + min(x, 7 - x) + 1 summed";
    EXPECT_EQ(code(transformed(a, [](int x, int y) { return 8 * (7 - y) + x; })), code(a));
    EXPECT_EQ(code(transformed(a, [](int x, int y) { return 8 * y + 7 - x; })), code(a));
    EXPECT_EQ(code(transformed(a, [](int x, int y) { return 63 - 8 * y - x; })), code(a));
}

TEST(PackTest, FactorsMergeMirroredMinitiles)
{
    const Bytes a = test::patternMinitile(1);
    const Bytes upsideDown = transformed(a, [](int x, int y) { return 8 * (7 - y) + x; });
    const Bytes leftRight = transformed(a, [](int x, int y) { return 8 * y + 7 - x; });
    const Bytes turned = transformed(a, [](int x, int y) { return 63 - (8 * y + x); });
    struct Case {
        const char* name;
        Bytes other;
        PackFactor factor;
        std::optional<std::uint16_t> mergedAs;   // the second cell's new reference, when merged
    };
    // Each case pairs a second cell with a factor and names what its reference must become: 1024
    // plus the mirroring bits (1 upside down, 2 left to right, 3 turned) when it merges into the
    // first minitile. A case with no merge expects the second minitile to keep its own slot.
    const Case cases[] = {
        {"none_merges_nothing", a, PackFactor::None, std::nullopt},
        {"low_merges_a_copy", a, PackFactor::Low, 1024},
        {"low_leaves_upside_down", upsideDown, PackFactor::Low, std::nullopt},
        {"medium_merges_upside_down", upsideDown, PackFactor::Medium, 1024 | 1},
        {"medium_leaves_left_right", leftRight, PackFactor::Medium, std::nullopt},
        {"high_merges_left_right", leftRight, PackFactor::High, 1024 | 2},
        {"maximum_merges_left_right", leftRight, PackFactor::Maximum, 1024 | 2},
        {"high_leaves_turned", turned, PackFactor::High, std::nullopt},
        {"maximum_merges_turned", turned, PackFactor::Maximum, 1024 | 3},
        {"uniform_matches_as_a_copy", Bytes(64, 9), PackFactor::Maximum, std::nullopt},
    };
    for (const Case& c : cases) {
        // Two uniform minitiles look the same under every mirroring, so the merge must choose the
        // plain copy, with no mirroring bits.
        const bool uniform = c.other == Bytes(64, 9);
        const Tileset t = unpackedWith({uniform ? Bytes(64, 9) : a, c.other});
        Recorder monitor;
        const PackedTileset out = PackTileset(t, {true, c.factor}, monitor);
        // Reads the little-endian reference words for cells 1 and 0 of megatile 16 out of the
        // packed mapping.
        const std::uint16_t second = static_cast<std::uint16_t>(out.miniMapping[16 * 32 + 2] | (out.miniMapping[16 * 32 + 3] << 8));
        const std::uint16_t first = static_cast<std::uint16_t>(out.miniMapping[16 * 32] | (out.miniMapping[16 * 32 + 1] << 8));
        EXPECT_EQ(first, 1024) << c.name;
        if (uniform) {
            EXPECT_EQ(second, 1024) << c.name << ": a uniform minitile's copy merges unmirrored";
            continue;
        }
        // Unmerged, the second cell stays at reference 1028, the next minitile. The minitile data
        // is the untouched first 16384 bytes plus either one 64-byte minitile (merged) or two
        // (unmerged).
        EXPECT_EQ(second, c.mergedAs.value_or(1028)) << c.name;
        EXPECT_EQ(out.minitiles.size(), 16384u + (c.mergedAs ? 64u : 128u)) << c.name;
        // Whatever merged, the megatile looks as before.
        const Tileset packed = makeTileset(t.palette, out.miniMapping, out.minitiles, out.groups);
        EXPECT_EQ(composeMegatile(packed, 16), composeMegatile(t, 16)) << c.name;
    }
}

TEST(PackTest, RemovingUnusedMegatilesRenumbers)
{
    // Megatiles 16..40 exist; the groups name 30 and 20 (and 30 again);
    // 0 words stay 0.
    Tileset t = unpackTileset(test::sampleTileset(41, 2, 8));
    // Only three group words are set, and every other word is zero. The lone byte at offset 32 of
    // group 1 is expected back unchanged in the packed groups.
    std::fill(t.groups.begin(), t.groups.end(), 0);
    test::putU16(t.groups, 0, 30);
    test::putU16(t.groups, 42 + 2 * 15, 20);
    test::putU16(t.groups, 42 + 2 * 3, 30);
    t.groups[42 + 32] = 0xAB;
    Recorder monitor;
    const PackedTileset out = PackTileset(t, {true, PackFactor::None}, monitor);
    EXPECT_EQ(out.miniMapping.size(), 18u * 32u);
    Bytes groups(2 * 42, 0);
    // The kept megatiles are renumbered from 16 in order of their old numbers, not in order of
    // first mention: 20 becomes 16 and 30 becomes 17, even though group 0 names 30 first. That
    // gives 18 megatiles, hence 18 × 32 mapping bytes.
    test::putU16(groups, 0, 17);
    test::putU16(groups, 42 + 2 * 15, 16);
    test::putU16(groups, 42 + 2 * 3, 17);
    groups[42 + 32] = 0xAB;
    EXPECT_EQ(out.groups, groups);
    // Factor none: 32 minitiles numbered from 1024 on, without gaps.
    EXPECT_EQ(out.minitiles.size(), 32u * 64u + 16384u);
    const Tileset packed = makeTileset(t.palette, out.miniMapping, out.minitiles, out.groups);
    EXPECT_EQ(composeMegatile(packed, 16), composeMegatile(t, 20));
    EXPECT_EQ(composeMegatile(packed, 17), composeMegatile(t, 30));
    EXPECT_EQ(packed.ref(16, 0), 1024);
    // The last cell of the second kept megatile is the 32nd minitile. Its index is 31, so its
    // reference is 1024 + 4 × 31, with no gaps from the dropped megatiles.
    EXPECT_EQ(packed.ref(17, 15), 1024 + 4 * 31);
    // The first 256 minitiles (16384 bytes) and the first 16 megatiles' mapping (512 bytes) pass
    // through packing unchanged.
    EXPECT_TRUE(std::equal(out.minitiles.begin(), out.minitiles.begin() + 16384, t.minitiles.begin()));
    EXPECT_TRUE(std::equal(out.miniMapping.begin(), out.miniMapping.begin() + 512, t.miniMapping.begin()));

    EXPECT_EQ(monitor.texts, (std::vector<std::string>{"Counting unused tiles", "Removing unused tiles",
                                 "Building temporary Minitile Mapping Info", "Counting used Minitiles",
                                 "Rebuilding Minitile Mapping Info", "Building Map Minitiles"}));
    ASSERT_FALSE(monitor.counts.empty());
    const PackCounts& last = monitor.counts.back();
    EXPECT_EQ(last.megatiles, 2);
    // Megatiles 16 to 40 make 25 at the start, holding 25 × 16 = 400 minitile references. The
    // reported size equals the packed minitile bytes.
    EXPECT_EQ(last.megatilesAtStart, 25);
    EXPECT_EQ(last.minitiles, 32);
    EXPECT_EQ(last.minitilesAtStart, 25 * 16);
    EXPECT_EQ(last.size, 32u * 64u + 16384u);

    // Kept: every megatile stays at its number, the groups unchanged.
    const PackedTileset kept = PackTileset(t, {false, PackFactor::None}, monitor);
    EXPECT_EQ(kept.miniMapping.size(), t.miniMapping.size());
    EXPECT_EQ(kept.groups, t.groups);
    EXPECT_EQ(kept.minitiles.size(), 25u * 16u * 64u + 16384u);
}

TEST(PackTest, PackingAtEachFactorKeepsThePictures)
{
    // The sample uses 24 patterns under all four mirrorings.
    const Tileset original = test::sampleTileset(40, 12, 24);
    const Tileset unpacked = unpackTileset(original);
    // Stronger factors never make the minitile data larger, and at maximum the 24 patterns remain,
    // once each, after the 256 leading minitiles.
    std::size_t previous = SIZE_MAX;
    for (const auto factor : {PackFactor::None, PackFactor::Low, PackFactor::Medium, PackFactor::High,
             PackFactor::Maximum}) {
        Recorder monitor;
        const PackedTileset out = PackTileset(unpacked, {false, factor}, monitor);
        const Tileset packed = makeTileset(original.palette, out.miniMapping, out.minitiles, out.groups);
        for (int k = 0; k < 40; ++k)
            ASSERT_EQ(composeMegatile(packed, k), composeMegatile(original, k)) << static_cast<int>(factor) << " " << k;
        EXPECT_LE(out.minitiles.size(), previous);
        previous = out.minitiles.size();
        if (factor == PackFactor::Maximum) {
            EXPECT_EQ(out.minitiles.size(), 16384u + 24u * 64u) << "every pattern once";
        }
        if (factor != PackFactor::None) {
            EXPECT_EQ(monitor.progress.back(), 100);
        }
    }
}

TEST(PackTest, SizeWarningFromThe3840thMinitile)
{
    // 240 megatiles of 16 minitiles each: 3840 minitiles (packed at none,
    // so none merge).
    const Tileset t = unpackTileset(test::sampleTileset(256, 2, 4));
    struct Case {
        const char* name;
        bool dropOneReference;
        bool goOn;
        int asked;
        bool cancelled;
    };
    const Case cases[] = {
        {"3839_do_not_ask", true, false, 0, false},
        {"3840_ask_and_answer_no_goes_on", false, true, 1, false},
        {"3840_ask_and_any_other_answer_cancels", false, false, 1, true},
    };
    for (const Case& c : cases) {
        Tileset input = t;
        if (c.dropOneReference)
            test::putU16(input.miniMapping, 255 * 32 + 30, 0);
        Recorder monitor;
        monitor.goOn = c.goOn;
        bool cancelled = false;
        try {
            // The packing asks once when the count reaches 3840. If goOnTooLarge returns false,
            // Cancelled propagates out and "Aborted" is the last status.
            const PackedTileset out = PackTileset(input, {false, PackFactor::None}, monitor);
            EXPECT_EQ(out.minitiles.size(), c.dropOneReference ? 262144u - 64u : 262144u) << c.name;
        } catch (const Cancelled&) {
            cancelled = true;
        }
        EXPECT_EQ(monitor.tooLargeAsked, c.asked) << c.name;
        EXPECT_EQ(cancelled, c.cancelled) << c.name;
        if (c.cancelled) {
            EXPECT_EQ(monitor.texts.back(), "Aborted") << c.name;
        }
    }
}

TEST(PackTest, RefusalsAndCancel)
{
    const Tileset packed = test::sampleTileset(40, 12, 24);
    Recorder monitor;
    // The sample tileset is taken as given here, not unpacked, and packing it is refused.
    EXPECT_EQ(errorOf([&] { PackTileset(packed, {true, PackFactor::Maximum}, monitor); }),
        "Cannot process already packed tileset.");

    Tileset dangling = unpackTileset(packed);
    // Byte 4 of group 3's 42 bytes is its third word. Setting it to 40 points one past the last of
    // the 40 megatiles.
    test::putU16(dangling.groups, 42 * 3 + 4, 40);
    EXPECT_EQ(errorOf([&] { PackTileset(dangling, {true, PackFactor::Maximum}, monitor); }),
        "Tile group 3 names megatile 40; the tileset has 40 megatiles.");

    Tileset beyond = unpackTileset(packed);
    // Byte 6 is cell 3 of megatile 39. Reference 0x8000 shifted past the two mirroring bits names
    // minitile 8192, far past the 640 that 40 megatiles of 16 hold.
    test::putU16(beyond.miniMapping, 39 * 32 + 6, 0x8000);
    EXPECT_EQ(errorOf([&] { PackTileset(beyond, {false, PackFactor::Low}, monitor); }),
        "Megatile 39 refers to minitile 8192; the Map Minitiles hold 640 minitiles.");

    Recorder cancelling;
    // The fifth breath cancels partway through the packing, and the monitor still ends on
    // "Aborted".
    cancelling.cancelAt = 5;
    EXPECT_THROW(PackTileset(unpackTileset(packed), {true, PackFactor::Maximum}, cancelling), Cancelled);
    EXPECT_EQ(cancelling.texts.back(), "Aborted");
}

TEST(PackTest, FactorNamesAndSaving)
{
    // Names are matched without regard to case, as "Maximum" shows, but an abbreviation such as
    // "max" gives no factor.
    EXPECT_EQ(parsePackFactor("none"), PackFactor::None);
    EXPECT_EQ(parsePackFactor("Maximum"), PackFactor::Maximum);
    EXPECT_EQ(parsePackFactor("max"), std::nullopt);

    test::ScratchDir dir;
    const PackedTileset parts{{1, 2}, {3}, {4, 5, 6}};
    savePackedTileset(parts, {dir.file("a"), dir.file("b"), dir.file("c")});
    EXPECT_EQ(test::readFile(dir.file("c")), (Bytes{4, 5, 6}));
    const std::string bad = dir.file("no/such/folder");
    // A path whose folder does not exist fails to open, and the message quotes the path and the
    // system's reason.
    EXPECT_EQ(errorOf([&] { savePackedTileset(parts, {dir.file("a"), bad, dir.file("c")}); }),
        "Error: Cannot open output file \"" + bad + "\" : No such file or directory");

    // A file that cannot be written, told before packing or at the end,
    // leaves all three as they were; so do files opened and dropped
    // unwritten, as a cancelled packing drops them.
    const PackedTileset other{{9}, {9}, {9}};
    EXPECT_EQ(errorOf([&] { savePackedTileset(other, {dir.file("a"), dir.file("b"), bad}); }),
        "Error: Cannot open output file \"" + bad + "\" : No such file or directory");
    {
        PackedTilesetFiles dropped({dir.file("a"), dir.file("b"), dir.file("new")});
    }
    EXPECT_EQ(test::readFile(dir.file("a")), (Bytes{1, 2}));
    EXPECT_EQ(test::readFile(dir.file("b")), (Bytes{3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

} // namespace
} // namespace quarvane
