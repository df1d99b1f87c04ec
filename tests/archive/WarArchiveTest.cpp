/*
 * Checks how WarArchive analyses and reads archive images built by test::buildArchive. An image
 * has an 8-byte header, then a table of 4-byte little-endian entry offsets starting at byte 8,
 * then each entry's data. Each test writes an image into a scratch folder through the fixture and
 * opens it. It then compares the derived entry fields (offset, stored and unpacked sizes, flags,
 * kind, damage) with the numbers that layout implies. Reads go through readEntry on a freshly
 * opened File and extraction through extractEntry, and failures are compared by their message text
 * through errorOf.
 */
#include "archive/Codec.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace quarvane {
namespace {

using test::errorOf;

using test::Bytes;
using test::bytesOf;

// Fixture whose scratch folder lives for one test; every helper works on files inside it.
class WarArchiveTest : public ::testing::Test {
protected:
    // Writes the image under the given name in the scratch folder and returns its full path; a
    // second call with the same name overwrites the earlier file.
    std::string write(const Bytes& image, const std::string& name = "test.war")
    {
        const std::string path = dir.file(name);
        test::writeFile(path, image);
        return path;
    }
    // Every call without a name rewrites test.war, so an archive opened earlier in the same test
    // then points at the new content.
    WarArchive openImage(const Bytes& image)
    {
        WarArchive archive;
        archive.open(write(image));
        return archive;
    }
    // Opens the archive's file anew for each read, so a test that removed or replaced the file
    // sees that change; entries().at throws on an entry number out of range instead of reading
    // past the list.
    Bytes read(const WarArchive& archive, int n, bool decode)
    {
        File file = File::open(archive.path(), FileMode::Read);
        return readEntry(file, archive.entries().at(static_cast<std::size_t>(n)), decode);
    }

    test::ScratchDir dir;
};

TEST_F(WarArchiveTest, AnalysisDerivesSizesAcrossEmptySlots)
{
    const Bytes text = bytesOf("Hello, archive");
    // Four entries make a 16-byte offset table after the 8-byte header, so the first entry's data
    // starts at 24.
    const auto archive = openImage(test::buildArchive({
        test::storedEntry(text),
        test::emptySlot(),
        test::compressedEntry(bytesOf("abcabcabcabc")),
        test::rawEntry({1, 2}),   // too short for a header, at the end of the file
    }));
    const auto& e = archive.entries();
    ASSERT_EQ(e.size(), 4u);

    EXPECT_EQ(e[0].offset, 24);
    // The 4-byte entry header plus the 14 bytes of "Hello, archive"; the size runs to entry 2's
    // offset, past the empty slot's -1.
    EXPECT_EQ(e[0].storedSize, 4 + 14) << "the empty slot does not interrupt the chain";
    EXPECT_EQ(e[0].unpackedSize, 14);
    EXPECT_EQ(e[0].flags, 0);

    EXPECT_EQ(e[1].offset, -1);
    EXPECT_EQ(e[1].storedSize, 0);
    EXPECT_TRUE(e[1].isDisabled());
    EXPECT_EQ(e[1].kind, EntryType::Unknown);
    EXPECT_EQ(e[1].description, "");

    // The stored size counts the 4-byte header plus the six encoded bytes, while the unpacked size
    // is the 12 decoded bytes.
    EXPECT_EQ(e[2].storedSize, 4 + 6);
    EXPECT_EQ(e[2].unpackedSize, 12);
    EXPECT_EQ(e[2].flags, 0x20);
    EXPECT_TRUE(e[2].isCompressed());

    // The last entry has no following offset, so its size runs to the end of the file: only the
    // two raw bytes.
    EXPECT_EQ(e[3].storedSize, 2) << "the last entry runs to the end of the file";
    EXPECT_FALSE(e[3].hasHeader());
    EXPECT_EQ(e[3].unpackedSize, 2) << "the header bytes that could be read";
    EXPECT_EQ(e[3].flags, 0);
}

// A rebuild writes a slot without data as an empty entry at the next
// entry's offset: it has no type, as the slot had none, and nothing read
// for it comes from its neighbour.
TEST_F(WarArchiveTest, EntriesHoldingNothingHaveNoTypeAndNoGuess)
{
    const Bytes palette(768, 1);
    // The two empty raw entries get the same offset as entry 3, so a size or type derived from the
    // bytes at their offset would come from the palette.
    const auto archive = openImage(test::buildArchive({test::storedEntry(bytesOf("one")), test::rawEntry({}),
        test::rawEntry({}), test::storedEntry(palette)}));
    const auto& e = archive.entries();
    ASSERT_EQ(e[3].kind, EntryType::Pal) << "the neighbour is a palette";
    // The 768-byte palette at the shared offset must leave no trace on either empty entry, whether
    // in kind, guess, size or flags.
    for (const std::size_t i : {1u, 2u}) {
        EXPECT_EQ(e[i].offset, e[3].offset);
        EXPECT_TRUE(e[i].isDisabled());
        EXPECT_EQ(e[i].kind, EntryType::Unknown);
        EXPECT_EQ(e[i].guessKind, EntryType::Unknown);
        EXPECT_EQ(e[i].description, "");
        EXPECT_EQ(e[i].guessDescription, "");
        EXPECT_EQ(e[i].unpackedSize, 0);
        EXPECT_EQ(e[i].flags, 0);
    }
}

// The file ends inside entry 1; entry 2 lies wholly past the end.
TEST_F(WarArchiveTest, TruncatedArchiveMarksItsEntriesDamagedAndSaysSo)
{
    const Bytes whole = test::buildArchive({test::storedEntry(bytesOf("first")), test::storedEntry(Bytes(40, 7)),
        test::storedEntry(bytesOf("third"))});
    // The offsets of entries 1 and 2 sit in the table at bytes 12 and 16.
    const std::uint32_t second = loadU32le(whole.data() + 8 + 4), third = loadU32le(whole.data() + 8 + 8);
    // Keeps entry 1's 4-byte header and 6 of its 40 data bytes, so entry 0 ("first", 4 + 5 = 9
    // bytes) stays whole, entry 1 holds 10 bytes, and entry 2 starts past the end.
    const Bytes cut(whole.begin(), whole.begin() + second + 10);
    const auto archive = openImage(cut);
    const auto& e = archive.entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_FALSE(e[0].damaged);
    EXPECT_EQ(e[0].storedSize, 9);
    EXPECT_TRUE(e[1].damaged);
    EXPECT_EQ(e[1].storedSize, 10) << "what the file still holds of it";
    EXPECT_TRUE(e[2].damaged);
    EXPECT_EQ(e[2].storedSize, 0);
    // An entry cut off by truncation is damaged but not disabled, unlike an empty slot.
    EXPECT_FALSE(e[2].isDisabled());
    // The shortfall is measured to entry 2's offset, the highest one the table claims, not to the
    // end of the uncut image.
    EXPECT_EQ(archive.missingBytes(), third - cut.size());
    EXPECT_EQ(archive.truncationWarning(),
        "The archive is " + std::to_string(third - cut.size())
            + " bytes shorter than its offset table claims; 2 entries are damaged");
    EXPECT_EQ(errorOf([&] { read(archive, 2, false); }),
        "Entry #2 has an impossible offset (" + std::to_string(third) + "): it points outside the archive's data");
    // Opening the uncut image rewrites test.war, so this comes after every read of the cut
    // archive.
    EXPECT_EQ(openImage(whole).truncationWarning(), "");
}

TEST_F(WarArchiveTest, EmptyArchiveOpensWithNoEntries)
{
    // An image with no entries holds just the header and an empty table, and still opens.
    const auto archive = openImage(test::buildArchive({}));
    EXPECT_TRUE(archive.isOpen());
    EXPECT_TRUE(archive.entries().empty());
}

TEST_F(WarArchiveTest, CompressedEntryIsDetectedFromItsDecodedBytes)
{
    // Starts with "TYPE" and is padded with zeros to 300 bytes; the stored and compressed copies
    // must be detected alike, so detection looks at decoded content rather than stored bytes.
    Bytes pud = bytesOf("TYPE");
    pud.resize(300, 0);
    const auto archive = openImage(test::buildArchive({test::compressedEntry(pud), test::storedEntry(pud)}));
    for (const auto& entry : archive.entries()) {
        EXPECT_EQ(entry.kind, EntryType::Pud);
        EXPECT_EQ(entry.guessKind, EntryType::Pud);
        EXPECT_EQ(entry.description, "guess: PUD Level");
        EXPECT_EQ(entry.guessDescription, "guess: PUD Level");
        EXPECT_EQ(entry.paletteEntry, 0);
    }
}

TEST_F(WarArchiveTest, ReadEntryGivesContentStreamOrStoredBytes)
{
    const Bytes content = bytesOf("abcabcabcabc");
    const auto archive = openImage(test::buildArchive({
        test::compressedEntry(content), test::storedEntry(content), test::rawEntry({7, 8, 9}), test::emptySlot()}));
    EXPECT_EQ(read(archive, 0, true), content);
    // With decode false, a compressed entry gives its stored size minus the 4-byte header, here 10
    // - 4 = 6 bytes.
    EXPECT_EQ(read(archive, 0, false), (Bytes{0x07, 0x61, 0x62, 0x63, 0x00, 0x60}))
        << "without decoding: the stored size minus the header";
    EXPECT_EQ(read(archive, 1, false), content);
    EXPECT_EQ(read(archive, 2, false), (Bytes{7, 8, 9}));
    // An empty slot reads as no bytes rather than failing.
    EXPECT_EQ(read(archive, 3, false), Bytes{});
}

TEST_F(WarArchiveTest, ExtractWritesTheContent)
{
    const Bytes content = bytesOf("abcabcabcabc");
    const auto archive = openImage(test::buildArchive({test::compressedEntry(content)}));
    test::StatusRecorder status;
    // Passing true decompresses; the recorder shows the status text set to "Decompressing" and
    // then cleared, with every busy mark undone.
    extractEntry(archive, archive.entries()[0], true, dir.file("out.bin"), status);
    EXPECT_EQ(test::readFile(dir.file("out.bin")), content);
    EXPECT_EQ(status.texts, (std::vector<std::string>{"Decompressing", ""}));
    EXPECT_EQ(status.busyDepth, 0);
}

// The game's own archives hold entries whose header claims more than the
// entry holds, and an offset past the end: the analysis lists them, and
// only reading them fails.
TEST_F(WarArchiveTest, BrokenEntriesAreListedAndFailOnlyWhenRead)
{
    // The first three header bytes give the size as 100, but only two data bytes follow.
    Bytes claimsTooMuch = {100, 0, 0, 0, 'a', 'b'};
    // Claims 12 unpacked bytes with flag 0x20 set in byte 3, yet holds only two data bytes.
    Bytes compressedTooShort = {12, 0, 0, 0x20, 0x07, 0x61};
    Bytes image = test::buildArchive({test::rawEntry(claimsTooMuch), test::rawEntry(compressedTooShort),
        test::storedEntry(bytesOf("fine")), test::storedEntry(bytesOf("past")), test::storedEntry(bytesOf("last"))});
    // Overwrites entry 3's offset in the table, which starts at byte 8 with 4 bytes per entry.
    storeU32le(image.data() + 8 + 4 * 3, 0x00100000);   // entry 3: far past the end
    const auto archive = openImage(image);
    const auto& e = archive.entries();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].unpackedSize, 100);
    EXPECT_EQ(e[3].offset, 0x00100000);
    EXPECT_EQ(e[3].unpackedSize, 0);
    // An offset beyond the file would give a negative distance to the end, so the size is held at
    // 0.
    EXPECT_EQ(e[3].storedSize, 0) << "no size is negative";
    EXPECT_TRUE(e[3].hasImpossibleOffset());
    EXPECT_TRUE(e[3].damaged);
    // Entry 2 is "fine" (4 + 4 bytes) and the original entry 3 "past" (4 + 4 bytes) lies before
    // entry 4's offset, which gives 16.
    EXPECT_EQ(e[2].dataSize, 16) << "entry 2 holds what lies up to the next higher offset, entry 4's";
    EXPECT_EQ(e[2].storedSize, 16) << "and is listed so, not up to entry 3's offset past the end";
    EXPECT_FALSE(e[2].damaged);

    EXPECT_EQ(errorOf([&] { read(archive, 0, false); }), "Entry #0 claims 100 bytes but holds only 2");
    EXPECT_EQ(errorOf([&] { read(archive, 1, true); }),
        "Entry #1: The compressed data ends early: 1 of 12 bytes decoded");
    EXPECT_EQ(read(archive, 2, false), bytesOf("fine")) << "a neighbour of the broken entry reads as usual";
    EXPECT_EQ(errorOf([&] { read(archive, 3, false); }),
        "Entry #3 has an impossible offset (1048576): it points outside the archive's data");
    EXPECT_EQ(read(archive, 4, false), bytesOf("last"));
    // Extraction wraps the read error in its own prefix.
    EXPECT_EQ(errorOf([&] { extractEntry(archive, e[0], false, dir.file("x")); }),
        "Error extracting file: Entry #0 claims 100 bytes but holds only 2");
    // The failed extraction leaves no output file behind.
    EXPECT_FALSE(fileExists(dir.file("x")));
}

TEST_F(WarArchiveTest, OffsetsThatGoBackwardsStillReadEachEntry)
{
    // Entry 1's data comes first in the file, so entry 0's derived size is
    // negative and entry 1's runs over entry 0's data.
    Bytes image = test::buildArchive({test::storedEntry(bytesOf("first")), test::storedEntry(bytesOf("second"))});
    // With two entries the table ends at byte 16, so a is 16 and b is a + 9, after "first" and its
    // header.
    const std::uint32_t a = loadU32le(image.data() + 8), b = loadU32le(image.data() + 12);
    Bytes swapped(image.begin(), image.begin() + 16);
    // Entry 1's data ("second", 4 + 6 = 10 bytes) is placed first at a, so entry 0 moves to a +
    // 10.
    storeU32le(swapped.data() + 8, a + 10);
    storeU32le(swapped.data() + 12, a);
    // The appended data matches the rewritten table: entry 1's bytes first, then entry 0's.
    swapped.insert(swapped.end(), image.begin() + b, image.end());
    swapped.insert(swapped.end(), image.begin() + a, image.begin() + b);
    const auto archive = openImage(swapped);
    // Entry 0's derived distance to the next offset would be a - (a + 10) = -10; the listed size
    // is its 4 + 5 bytes instead.
    EXPECT_EQ(archive.entries()[0].storedSize, 9) << "what the entry holds, not the negative distance";
    EXPECT_FALSE(archive.entries()[0].damaged);
    EXPECT_EQ(read(archive, 0, false), bytesOf("first"));
    EXPECT_EQ(read(archive, 1, false), bytesOf("second"));
}

TEST_F(WarArchiveTest, FailedExtractionLeavesAnExistingTargetAlone)
{
    // A header that marks 50 compressed bytes with only three data bytes after it, so decoding
    // fails.
    const auto archive = openImage(test::buildArchive({test::rawEntry({50, 0, 0, 0x20, 0xFF, 1, 2})}));
    test::writeFile(dir.file("keep.bin"), bytesOf("old"));
    // errorOf reports "(no error)" when nothing throws, so any message passes here.
    EXPECT_NE(errorOf([&] { extractEntry(archive, archive.entries()[0], true, dir.file("keep.bin")); }), "(no error)");
    EXPECT_EQ(test::readFile(dir.file("keep.bin")), bytesOf("old"));
}

TEST_F(WarArchiveTest, ExtractReportsWhichFileFailed)
{
    const auto archive = openImage(test::buildArchive({test::storedEntry(bytesOf("x"))}));
    // The missing folders make opening the output fail, and the message names the output file.
    EXPECT_EQ(errorOf([&] { extractEntry(archive, archive.entries()[0], false, dir.file("no/such/dir/out")); }),
        "Error opening output file: No such file or directory");
    // Removing the archive after it was opened shows that extraction opens the input file again by
    // its path.
    removeFile(archive.path());
    EXPECT_EQ(errorOf([&] { extractEntry(archive, archive.entries()[0], false, dir.file("out")); }),
        "Error opening input file: No such file or directory");
}

TEST_F(WarArchiveTest, BadArchivesGiveClearMessagesAndEmptyThePath)
{
    struct Case {
        const char* name;
        Bytes image;
        const char* reason;
    };
    // The second case claims 3 entries in bytes 4 to 7, which needs an 8 + 3 × 4 = 20-byte table,
    // more than the 12 bytes present.
    const Case cases[] = {
        {"shorter_than_header", {1, 2, 3}, "The file holds 3 bytes, too few for the archive header of 8 bytes"},
        {"count_the_file_cannot_hold", {0, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4},
            "The archive claims 3 entries, but the file of 12 bytes cannot hold their offset table (20 bytes)"},
    };
    for (const auto& c : cases) {
        const std::string path = write(c.image, c.name);
        WarArchive archive;
        // Each failure is prefixed with the quoted path, and the archive stays closed.
        EXPECT_EQ(errorOf([&] { archive.open(path); }), "Error reading file \"" + path + "\" : " + c.reason) << c.name;
        EXPECT_FALSE(archive.isOpen()) << c.name;
    }
    WarArchive archive;
    const std::string missing = dir.file("missing.war");
    EXPECT_EQ(errorOf([&] { archive.open(missing); }),
        "Error: Cannot open file \"" + missing + "\" : No such file or directory");
    // A failed open leaves the path empty rather than naming the missing file.
    EXPECT_EQ(archive.path(), "");
}

// Every prefix and every single-byte change of an archive either opens or
// fails with a message, and every entry then reads or fails with a message.
TEST_F(WarArchiveTest, CorruptionSweepNeverCrashes)
{
    // Values repeat in runs of seven, (i / 7) % 5, so the compressed entry has real back
    // references for the changes to hit.
    Bytes pixels(600);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>((i / 7) % 5);
    const Bytes image = test::buildArchive({test::compressedEntry(pixels), test::emptySlot(),
        test::storedEntry(bytesOf("RIFF....WAVEfmt ")), test::rawEntry({1}), test::compressedEntry(bytesOf("TYPE xyz"))});

    const std::string path = dir.file("sweep.war");
    // Only thrown Error counts as a clean failure, whether from open or from a read; a crash or a
    // negative size fails the test.
    auto tryAll = [&](const Bytes& candidate) {
        test::writeFile(path, candidate);
        WarArchive archive;
        try {
            archive.open(path);
        } catch (const Error&) {
            return;
        }
        // Opened once per candidate and shared by every entry's reads.
        File file = File::open(path, FileMode::Read);
        for (const auto& entry : archive.entries()) {
            // The stored size stays non-negative under any corruption.
            EXPECT_GE(entry.storedSize, 0) << "entry " << entry.number;
            try {
                // Decodes compressed entries first and then reads every entry raw, so both paths
                // meet each corrupted image.
                readEntry(file, entry, entry.isCompressed());
                readEntry(file, entry, false);
            } catch (const Error&) {
            }
        }
    };
    // Every prefix from 0 bytes up to the whole image.
    for (std::size_t length = 0; length <= image.size(); ++length)
        tryAll(Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length)));
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Flips the lowest bit, the highest bit, and all eight bits of each byte in turn.
        for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            Bytes changed = image;
            changed[i] ^= mask;
            tryAll(changed);
        }
    }
}

// Real maps made by other people, stored and compressed in one archive:
// every one is detected as a map and reads back byte for byte.
TEST_F(WarArchiveTest, RealMapsAreDetectedAndReadBack)
{
    const auto data = test::sharedDataDir();
    // The test skips when the sample folder is absent, so it never fails for want of files.
    if (!data)
        GTEST_SKIP() << "the folder of third-party sample files is absent";
    std::vector<Bytes> maps;
    for (const auto& file : std::filesystem::directory_iterator(*data / "pud"))
        if (file.path().extension() == ".pud")
            maps.push_back(test::readFile(file.path().string()));
    ASSERT_FALSE(maps.empty());
    std::vector<test::EntrySpec> specs;
    // Map k becomes entries 2k (stored) and 2k + 1 (compressed), so entry.number / 2 finds its
    // source.
    for (const auto& map : maps) {
        specs.push_back(test::storedEntry(map));
        specs.push_back(test::compressedEntry(map));
    }
    const auto archive = openImage(test::buildArchive(specs));
    ASSERT_EQ(archive.entries().size(), 2 * maps.size());
    for (const auto& entry : archive.entries()) {
        EXPECT_EQ(entry.kind, EntryType::Pud) << entry.number;
        // Decoding is asked for both entries; the stored one must come back unchanged.
        EXPECT_EQ(read(archive, entry.number, true), maps[static_cast<std::size_t>(entry.number) / 2]) << entry.number;
    }
}

} // namespace
} // namespace quarvane
