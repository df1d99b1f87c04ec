/*
 * Tests writing a statistics file that lists the archive's entries, one line each: index, decimal
 * size, hex size, and a checksum of the decoded content. With checksums on, each entry is decoded
 * through the archive's file and progress is reported. With them off, only the entry table is
 * used. The output goes through a temporary file, so a failure leaves any earlier target
 * unchanged. Error messages name the file that failed.
 */
#include "archive/Stats.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

namespace quarvane {
namespace {

using test::Bytes;

TEST(StatsChecksum, XorsEachByteShiftedByItsPositionModulo24)
{
    struct Case { const char* name; Bytes bytes; std::uint32_t sum; };
    // For "abc", the bytes 0x61, 0x62 and 0x63 are shifted by 0, 1 and 2, giving 0x61, 0xC4 and
    // 0x18C, which XOR to 0x129. Twenty-five ones set bits 0 to 23 (0xFFFFFF), and then byte 24
    // shifts by 0 again, which clears bit 0 and gives 0xFFFFFE.
    const Case cases[] = {
        {"empty", {}, 0},
        {"abc", test::bytesOf("abc"), 0x129},
        {"top_bit_at_position_23", [] { Bytes b(24, 0); b[23] = 0xFF; return b; }(), 0x7F800000},
        {"position_24_shifts_by_0_again", Bytes(25, 1), 0x00FFFFFE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statsChecksum(c.bytes), c.sum) << c.name;
}

// A compressed entry that claims 100 bytes but whose stream ends after 24
// literals: its first bytes can be peeked, the whole content cannot be read.
Bytes truncatedCompressedEntry()
{
    // A four-byte entry header: size 100 in the low bytes, and flag 0x20 (compressed) in the top
    // byte.
    Bytes b = {100, 0, 0, 0x20};
    for (int group = 0; group < 3; ++group) {
        b.push_back(0xFF);   // eight literals follow
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<std::uint8_t>('a' + i));
    }
    return b;
}

class StatsTest : public ::testing::Test {
protected:
    void openArchive(const std::vector<test::EntrySpec>& specs)
    {
        test::writeFile(archivePath(), test::buildArchive(specs));
        archive.open(archivePath());
    }

    std::string archivePath() const { return dir.file("maindat.war"); }
    std::string targetPath() const { return dir.file("stats.txt"); }
    std::string written() const
    {
        const Bytes b = test::readFile(targetPath());
        return std::string(b.begin(), b.end());
    }
    std::string header() const { return "# stats for \"" + archivePath() + "\"\n"; }

    test::ScratchDir dir;
    WarArchive archive;
};

TEST_F(StatsTest, ListsSizesAndChecksumsOfTheDecodedContent)
{
    // 300 bytes with a 300-byte entry confirm that sizes above 255 are printed correctly.
    Bytes big(300);   // 0, 1, …, 255, 0, 1, …
    std::iota(big.begin(), big.end(), std::uint8_t{0});
    openArchive({
        test::storedEntry(test::bytesOf("abc")),
        test::emptySlot(),                    // disabled: size 1
        test::compressedEntry(big),
        test::storedEntry(test::bytesOf("x")),  // size 1 is not read
        test::rawEntry({1, 2}),               // headerless: size 1
    });

    // Entries of size 1 are listed with checksum 0 and are not read, so progress reports only
    // entries 0 and 2.
    std::vector<int> progress;
    writeArchiveStats(archive, true, targetPath(), [&](int n) { progress.push_back(n); });
    EXPECT_EQ(written(), header()
            + "000          3 ($       3) $00000129\n"
            + "001          1 ($       1) $00000000\n"
            + "002        300 ($     12C) $5F9E3772\n"
            + "003          1 ($       1) $00000000\n"
            + "004          1 ($       1) $00000000\n");
    EXPECT_EQ(progress, (std::vector<int>{0, 2}));
}

TEST_F(StatsTest, PlainFormNeverReadsTheArchive)
{
    openArchive({test::storedEntry(test::bytesOf("abc")), test::rawEntry(truncatedCompressedEntry())});
    // Not even its file: the plain form works from the entry table alone.
    std::filesystem::remove(archivePath());

    // With checksums off, the callback is never called, and the size shown is the 100 the header
    // claims.
    bool called = false;
    writeArchiveStats(archive, false, targetPath(), [&](int) { called = true; });
    EXPECT_EQ(written(), header()
            + "000          3 ($       3) $00000000\n"
            + "001        100 ($      64) $00000000\n");
    EXPECT_FALSE(called);
}

TEST_F(StatsTest, UnreadableEntryStopsAndLeavesTheTargetAlone)
{
    openArchive({test::storedEntry(test::bytesOf("abc")), test::rawEntry(truncatedCompressedEntry())});
    test::writeFile(targetPath(), test::bytesOf("old"));
    // Entry 1's stream ends before its claimed 100 bytes, so decoding throws and the error names
    // the entry.
    try {
        writeArchiveStats(archive, true, targetPath());
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "error in 1");
    }
    EXPECT_EQ(written(), "old");
    // Only the archive and the old target remain, so no temporary file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);   // no temporary left
}

TEST_F(StatsTest, FileFailuresNameTheFile)
{
    openArchive({test::storedEntry(test::bytesOf("abc"))});
    const std::string badTarget = dir.file("no-such-folder/stats.txt");
    try {
        // The target's folder does not exist, so the write fails and the error names the target.
        writeArchiveStats(archive, false, badTarget);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Error writing file \"" + badTarget + "\" : No such file or directory");
    }

    std::filesystem::remove(archivePath());
    try {
        // With the archive file removed, checksums cannot be read. The error names the archive,
        // and no target is created.
        writeArchiveStats(archive, true, targetPath());
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Error opening file \"" + archivePath() + "\" : No such file or directory");
    }
    EXPECT_FALSE(std::filesystem::exists(targetPath()));
}

} // namespace
} // namespace quarvane
