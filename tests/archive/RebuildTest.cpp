/*
 * Exercises rebuilding a war archive with one entry replaced, inserted, or deleted. The rebuild is
 * checked four ways: its exact byte layout, the entries read back from the output, the limits that
 * make it refuse, and how a finished rebuild is moved from the working file to its target. Each
 * rebuild reads the fixture's source archive and writes to a separate output, so the source is
 * never altered. The working-file tests run rebuildArchiveToFile and then placeRebuiltArchive, in
 * that order, as the editor does.
 */
#include "archive/Codec.h"
#include "archive/Rebuild.h"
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


// Fixture holding a scratch directory and a source archive whose middle slot is empty, so every
// mode can be tested against a gap.
class RebuildTest : public ::testing::Test {
protected:
    RebuildTest()
    {
        source = dir.file("source.war");
        // Three slots: a stored "zero", an empty slot, and a stored "two". The two numbers become
        // the header's first four bytes and its last two bytes, as the layout test shows.
        test::writeFile(source, test::buildArchive({test::storedEntry(bytesOf("zero")), test::emptySlot(),
                                    test::storedEntry(bytesOf("two"))},
                                    0xA1B2C3D4, 0x5566));
    }
    // Rebuilds the source into out.war and returns the file's bytes. The inner scope closes the
    // File before the read, so everything written is on disk by then.
    Bytes rebuild(RebuildMode mode, int selected, const NewEntry& entry)
    {
        const std::string out = dir.file("out.war");
        {
            File file = File::open(out, FileMode::Create);
            rebuildArchive(source, mode, selected, entry, file);
        }
        return test::readFile(out);
    }
    // The contents of the rebuilt archive's entries, as read back.
    std::vector<Bytes> contents()
    {
        // Reopens the output as an archive, so the check goes through the same entry table and
        // decoder that real use goes through.
        WarArchive archive;
        archive.open(dir.file("out.war"));
        File file = File::open(archive.path(), FileMode::Read);
        std::vector<Bytes> result;
        for (const auto& e : archive.entries())
            result.push_back(readEntry(file, e, e.isCompressed()));
        return result;
    }

    test::ScratchDir dir;
    std::string source;
};

TEST_F(RebuildTest, ReplacingEntryZeroWritesTheExactLayout)
{
    const Bytes image = rebuild(RebuildMode::Replace, 0, makeNewEntry(bytesOf("new!!"), false));
    // The header is written little-endian: the four-byte value, the entry count 3, then the
    // two-byte value.
    Bytes expected = {0xD4, 0xC3, 0xB2, 0xA1, 3, 0, 0x66, 0x55};
    // The offsets follow the 8-byte header and the 3 four-byte offsets, so the first entry starts
    // at 8 + 12 = 20. Entry 0 takes 4 + 5 = 9 bytes, which puts the next entry at 29. The empty
    // slot takes no bytes, so it shares offset 29 with entry 2.
    for (std::uint32_t offset : {20u, 29u, 29u}) {
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    }
    // Each stored entry starts with a four-byte little-endian size followed by its bytes.
    const Bytes entry0 = {5, 0, 0, 0, 'n', 'e', 'w', '!', '!'};
    const Bytes entry2 = {3, 0, 0, 0, 't', 'w', 'o'};
    expected.insert(expected.end(), entry0.begin(), entry0.end());
    expected.insert(expected.end(), entry2.begin(), entry2.end());
    EXPECT_EQ(image, expected) << "the empty slot becomes a zero-length entry at a real position";
}

TEST_F(RebuildTest, EveryModePutsTheNewEntryInItsPlace)
{
    struct Case {
        const char* name;
        RebuildMode mode;
        int selected;
        std::vector<Bytes> contents;
    };
    const Bytes n = bytesOf("N");
    const Bytes zero = bytesOf("zero"), two = bytesOf("two");
    // An InsertBefore at index 3, one past the last slot, appends. Replacing the empty slot fills
    // it. Delete drops a slot, and the remaining entries keep their order.
    const Case cases[] = {
        {"insert_before_first", RebuildMode::InsertBefore, 0, {n, zero, {}, two}},
        {"insert_before_last", RebuildMode::InsertBefore, 2, {zero, {}, n, two}},
        {"insert_before_the_end_appends", RebuildMode::InsertBefore, 3, {zero, {}, two, n}},
        {"insert_after_last", RebuildMode::InsertAfter, 2, {zero, {}, two, n}},
        {"insert_after_first", RebuildMode::InsertAfter, 0, {zero, n, {}, two}},
        {"replace_empty_slot", RebuildMode::Replace, 1, {zero, n, two}},
        {"delete_first", RebuildMode::Delete, 0, {{}, two}},
        {"delete_last", RebuildMode::Delete, 2, {zero, {}}},
    };
    for (const auto& c : cases) {
        // Each case rebuilds from the unchanged source, so the cases do not depend on each other.
        rebuild(c.mode, c.selected, makeNewEntry(n, false));
        EXPECT_EQ(contents(), c.contents) << c.name;
    }
}

TEST_F(RebuildTest, CompressedReplacementReadsBackExactly)
{
    // Values repeat in the range 0 to 12, which makes the content compressible and the compressed
    // path worth testing.
    Bytes content(5000);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>((i * i) % 13);
    rebuild(RebuildMode::Replace, 2, makeNewEntry(content, true));
    WarArchive archive;
    archive.open(dir.file("out.war"));
    const auto& e = archive.entries()[2];
    // Flag 0x20 marks the entry as compressed. unpackedSize keeps the size before compression,
    // 5000.
    EXPECT_EQ(e.flags, 0x20);
    EXPECT_EQ(e.unpackedSize, 5000);
    EXPECT_EQ(contents()[2], content);
}

TEST_F(RebuildTest, RefusesWhatItCannotBuild)
{
    const NewEntry n = makeNewEntry(bytesOf("N"), false);
    // The valid indices for Replace and Delete are 0 to 2, so both 3 and -1 are refused.
    EXPECT_EQ(errorOf([&] { rebuild(RebuildMode::Replace, 3, n); }), "There is no entry #3 in an archive of 3 entries");
    EXPECT_EQ(errorOf([&] { rebuild(RebuildMode::Delete, -1, n); }), "There is no entry #-1 in an archive of 3 entries");
    EXPECT_EQ(errorOf([&] { makeNewEntryFromFile(dir.file("nope.bin"), false); }),
        "File not found: " + dir.file("nope.bin"));
    // One byte over the limit: 16777215 + 1 = 16777216.
    const Bytes huge(war::kMaxUnpackedSize + 1);
    EXPECT_EQ(errorOf([&] { makeNewEntry(huge, false); }),
        "A file of 16777216 bytes is too large for an archive entry (at most 16777215 bytes)");

    // A file far too large is refused from its size, before it is read.
    const std::string sparse = dir.file("sparse.bin");
    {
        File file = File::open(sparse, FileMode::Create);
        // Seeking to 64 GiB and writing one byte gives a sparse file of 68719476736 + 1 =
        // 68719476737 bytes, which never needs that much disk space.
        file.seek(std::uint64_t{64} << 30);
        file.write(bytesOf("x"));
    }
    EXPECT_EQ(errorOf([&] { makeNewEntryFromFile(sparse, false); }),
        "A file of 68719476737 bytes is too large for an archive entry (at most 16777215 bytes)");
}

TEST_F(RebuildTest, RefusesTheEntryAfterTheLast)
{
    // Every slot is filled, so any insert would go past the most entries an archive can hold.
    std::vector<test::EntrySpec> slots(war::kMaxEntries, test::emptySlot());
    test::writeFile(source, test::buildArchive(slots));
    const NewEntry n = makeNewEntry(bytesOf("N"), false);
    EXPECT_EQ(errorOf([&] { rebuild(RebuildMode::InsertAfter, 7, n); }),
        "The archive already holds 65535 entries, the most it can");
    EXPECT_NO_THROW(rebuild(RebuildMode::Replace, 7, n)) << "replacing keeps the count";
}

// An archive on a sparse file: entry 0 holds 4 GB of zeros, and the entry
// inserted after it would start where no offset can point.
TEST_F(RebuildTest, RefusesAnArchiveItsOffsetsCannotAddress)
{
    Bytes head = test::buildArchive({test::rawEntry({})});
    test::writeFile(source, head);
    {
        File file = File::open(source, FileMode::ReadWrite);
        // Writing 3 bytes at 2^32 - 8 makes the file 2^32 - 5 bytes long. Entry 0 runs to that
        // end, so the entry inserted after it lands at the edge of 32-bit offsets.
        file.seek((std::uint64_t{1} << 32) - 8);
        file.write(bytesOf("end"));
    }
    // Output goes to /dev/null, so the test never needs another 4 GB on disk.
    File nowhere = File::open("/dev/null", FileMode::ReadWrite);
    EXPECT_EQ(errorOf([&] {
        rebuildArchive(source, RebuildMode::InsertAfter, 0, makeNewEntry(bytesOf("N"), false), nowhere);
    }),
        "The rebuilt archive would be larger than an archive's offsets can address");
}

TEST_F(RebuildTest, TheWorkingArchiveIsReplacedOnlyByACompleteRebuild)
{
    const std::string working = dir.file("Quarvane.war");
    test::writeFile(working, bytesOf("earlier result"));
    const NewEntry n = makeNewEntry(bytesOf("N"), false);
    // The failed rebuild must leave the earlier result in the working file untouched.
    EXPECT_EQ(errorOf([&] { rebuildArchiveToFile(source, RebuildMode::Replace, 9, n, working); }),
        "There is no entry #9 in an archive of 3 entries");
    EXPECT_EQ(test::readFile(working), bytesOf("earlier result"));

    rebuildArchiveToFile(source, RebuildMode::Replace, 1, n, working);
    WarArchive archive;
    archive.open(working);
    EXPECT_EQ(archive.entries().size(), 3u);

    // The open archive is the working file itself (it stays after a
    // cancelled save, and can be opened): the rebuild would read what it
    // truncated. Refused, however the path is spelt.
    const Bytes before = test::readFile(working);
    // The symlink checks that the source is matched against the working file by what it points to,
    // not by how its path is written.
    std::filesystem::create_symlink(working, dir.file("link.war"));
    for (const std::string& spelling : {working, dir.file("link.war")}) {
        EXPECT_EQ(errorOf([&] { rebuildArchiveToFile(spelling, RebuildMode::Replace, 1, n, working); }),
            "The open archive is the working file \"" + working
                + "\" that import and delete write their result to. Copy it to another name and open the copy.");
        EXPECT_EQ(test::readFile(working), before);
    }
}

// The game's own archives hold an entry whose offset is impossible. Its
// neighbours are copied whole; it becomes an empty entry.
TEST_F(RebuildTest, ImpossibleOffsetsBecomeEmptyEntries)
{
    Bytes image = test::buildArchive({test::storedEntry(bytesOf("zero")), test::storedEntry(bytesOf("one")),
        test::storedEntry(bytesOf("two")), test::storedEntry(bytesOf("three"))});
    // The offset table starts after the 8-byte header, so slot n's offset sits at 8 + 4n. Entry 1
    // now points past the file's end and entry 2 points inside the header.
    storeU32le(image.data() + 8 + 4 * 1, 5000);   // past the end of the file
    storeU32le(image.data() + 8 + 4 * 2, 0);      // inside the header
    test::writeFile(source, image);

    File out = File::open(dir.file("out.war"), FileMode::Create);
    const RebuildReport report = rebuildArchive(source, RebuildMode::Replace, 3, makeNewEntry(bytesOf("N"), false), out);
    out.close();
    // The report lists every entry turned empty, in ascending order.
    EXPECT_EQ(report.emptiedEntries, (std::vector<int>{1, 2}));
    EXPECT_EQ(contents(), (std::vector<Bytes>{bytesOf("zero"), {}, {}, bytesOf("N")}));
}

TEST_F(RebuildTest, PlacingTheResult)
{
    const std::string working = dir.file("Quarvane.war");
    test::writeFile(working, bytesOf("rebuilt"));

    // A target that is the working file itself is refused.
    EXPECT_EQ(errorOf([&] { placeRebuiltArchive(working, working, source); }),
        "Please select another filename. \"" + working + "\" is used by the editor.");
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(errorOf([&] { placeRebuiltArchive(working, dir.file("folder"), source); }),
        "Error deleting existing file \"" + dir.file("folder") + "\"");

    // It returns false when the target is not the open archive. The working file is moved, not
    // copied, so it no longer exists afterwards.
    EXPECT_FALSE(placeRebuiltArchive(working, dir.file("copy.war"), source));
    EXPECT_EQ(test::readFile(dir.file("copy.war")), bytesOf("rebuilt"));
    EXPECT_FALSE(fileExists(working));

    test::writeFile(working, bytesOf("again"));
    // It returns true when the target is the open archive, here reached through a "." component in
    // the path.
    EXPECT_TRUE(placeRebuiltArchive(working, source, dir.path().string() + "/./source.war"))
        << "the open archive itself, however its path is spelt";
    EXPECT_EQ(test::readFile(source), bytesOf("again"));

    // A link to the open archive, or a second name of it, is the open archive.
    std::filesystem::create_symlink(source, dir.file("link.war"));
    test::writeFile(working, bytesOf("linked"));
    EXPECT_TRUE(placeRebuiltArchive(working, dir.file("link.war"), source));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.war"))) << "the link stays a link";
    EXPECT_EQ(test::readFile(source), bytesOf("linked"));
    // A hard link is a second name for the same file, so it also counts as the open archive.
    std::filesystem::create_hard_link(source, dir.file("hard.war"));
    test::writeFile(working, bytesOf("second name"));
    EXPECT_TRUE(placeRebuiltArchive(working, dir.file("hard.war"), source));

    // The earlier call moved the working file away, so this rename has no file to move.
    EXPECT_EQ(errorOf([&] { placeRebuiltArchive(working, dir.file("x.war"), source); }),
        "Error renaming file \"" + working + "\" to \"" + dir.file("x.war") + "\"")
        << "the working file is gone";
}

} // namespace
} // namespace quarvane
