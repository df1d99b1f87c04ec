#include "archive/DirectIO.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace quarvane {
namespace {

using test::errorOf;

using test::Bytes;
using test::bytesOf;


class DirectIOTest : public ::testing::Test {
protected:
    DirectIOTest()
    {
        path = dir.file("maindat.war");
        // Entry 0 has 10 bytes of room, entry 1 none (no data), entry 2 six
        // bytes up to the end of the file.
        original = test::buildArchive({test::storedEntry(bytesOf("0123456789")), test::emptySlot(),
            test::storedEntry(bytesOf("abcdef"))});
        test::writeFile(path, original);
    }

    test::ScratchDir dir;
    std::string path;
    Bytes original;
};

TEST_F(DirectIOTest, RoomEndsAtTheNextEntryOrTheEndOfTheFile)
{
    const std::string tooSmall = "Entry in \"" + path
        + "\" is too small for direct save. Do a regular import (uncompressed), then try again.";
    EXPECT_EQ(errorOf([&] { directSave(path, 0, Bytes(11, 'x'), 0); }), tooSmall);
    EXPECT_EQ(errorOf([&] { directSave(path, 2, Bytes(7, 'x'), 0); }), tooSmall);
    EXPECT_EQ(test::readFile(path), original) << "a refused save leaves the archive untouched";

    directSave(path, 0, Bytes(10, 'x'), 0);
    directSave(path, 2, Bytes(6, 'y'), 0);
    EXPECT_EQ(directLoad(path, 0), Bytes(10, 'x'));
    EXPECT_EQ(directLoad(path, 2), Bytes(6, 'y'));
}

TEST_F(DirectIOTest, SmallerSaveKeepsTheStoredSizeAndReadsBackExactly)
{
    directSave(path, 0, bytesOf("hey"), 0);
    WarArchive archive;
    archive.open(path);
    const auto& e = archive.entries()[0];
    EXPECT_EQ(e.storedSize, 14);
    EXPECT_EQ(e.unpackedSize, 3);
    extractEntry(archive, e, false, dir.file("out"));
    EXPECT_EQ(test::readFile(dir.file("out")), bytesOf("hey"));
    EXPECT_EQ(directLoad(path, 0), bytesOf("hey"));
}

TEST_F(DirectIOTest, TheRestOfTheOldRoomKeepsItsBytes)
{
    directSave(path, 0, bytesOf("hey"), 0);
    Bytes expected = original;
    expected[20] = 3;   // entry 0's header: three bytes now
    expected[24] = 'h';
    expected[25] = 'e';
    expected[26] = 'y';
    EXPECT_EQ(test::readFile(path), expected) << "only the header and the new bytes change; \"3456789\" stays";
}

// Real archives do not always keep their entries in table order, and some
// entries share their data. The room ends at the nearest larger offset.
TEST_F(DirectIOTest, RoomFollowsTheFileOrderNotTheTableOrder)
{
    // Entry 0's data lies after entry 1's; entry 2 shares entry 1's offset.
    Bytes image;
    ByteWriter w;
    w.u32le(0x18);
    w.u16le(3);
    w.u16le(0);
    w.u32le(30);
    w.u32le(20);
    w.u32le(20);
    w.u32le(6);   // at 20, 6 bytes of room up to 30
    w.bytes(bytesOf("AAAAAA"));
    w.u32le(4);   // at 30, 4 bytes of room up to the end
    w.bytes(bytesOf("BBBB"));
    image = w.take();
    test::writeFile(path, image);

    const std::string tooSmall = "Entry in \"" + path
        + "\" is too small for direct save. Do a regular import (uncompressed), then try again.";
    EXPECT_EQ(errorOf([&] { directSave(path, 0, Bytes(5, 'x'), 0); }), tooSmall) << "entry 0 ends at the file's end";
    EXPECT_EQ(errorOf([&] { directSave(path, 1, Bytes(7, 'x'), 0); }), tooSmall) << "entry 1 ends at entry 0";
    EXPECT_EQ(test::readFile(path), image);
    directSave(path, 0, Bytes(4, 'x'), 0);
    directSave(path, 2, Bytes(6, 'y'), 0);   // the duplicate offset does not cut the room to nothing
    EXPECT_EQ(directLoad(path, 0), Bytes(4, 'x'));
    EXPECT_EQ(directLoad(path, 1), Bytes(6, 'y')) << "entries 1 and 2 share their bytes";
}

TEST_F(DirectIOTest, CompressedSaveCannotBeLoadedDirectly)
{
    const Bytes content(30, 'z');   // compresses to 6 bytes, within the 10 of room
    directSaveCompressed(path, 0, content);
    EXPECT_EQ(errorOf([&] { directLoad(path, 0); }), "Cannot direct load compressed entry.");
    WarArchive archive;
    archive.open(path);
    File file = File::open(path, FileMode::Read);
    EXPECT_EQ(readEntry(file, archive.entries()[0], true), content);
}

TEST_F(DirectIOTest, EntriesWithoutRoomAreRefused)
{
    const std::string quotedPath = "\"" + path + "\"";
    EXPECT_EQ(errorOf([&] { directSave(path, 3, bytesOf("x"), 0); }), quotedPath + " has only 3 entries.");
    EXPECT_EQ(errorOf([&] { directLoad(path, 3); }), quotedPath + " has only 3 entries.");
    EXPECT_EQ(errorOf([&] { directSave(path, 1, bytesOf("x"), 0); }),
        "Entry #1 in " + quotedPath + " has no data of its own to overwrite.");
    EXPECT_EQ(test::readFile(path), original);

    // A header that claims more than the room holds.
    Bytes image = original;
    image[20] = 200;
    test::writeFile(path, image);
    EXPECT_EQ(errorOf([&] { directLoad(path, 0); }), "Entry #0 claims 200 bytes but holds only 10.");
    EXPECT_EQ(errorOf([&] { directSaveFile(path, 0, dir.file("none"), 0); }),
        "Error opening input file \"" + dir.file("none") + "\" : No such file or directory");
}

} // namespace
} // namespace quarvane
