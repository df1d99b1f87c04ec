// MPQ archives made by StormLib's own writer: listing with and without a
// listfile, reading back through both compressions, extraction, damaged
// files, and a WAR archive taken out of one.
#include "mpq/ContainedArchive.h"
#include "mpq/MpqArchive.h"

#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/Text.h"
#include "support/MpqFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::MpqCompression;

// A WAR archive of 200 entries: its offset table reaches past the first
// bytes a listing looks at.
Bytes warArchive()
{
    // Every entry is three bytes and starts with its own index (mod 256), so contents differ; the
    // archive id is 1000.
    std::vector<test::EntrySpec> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back(test::storedEntry(Bytes{static_cast<std::uint8_t>(i), 1, 2}));
    return test::buildArchive(entries, 0x19, 1000);
}

// Returns size zero bytes with prefix copied to the front; the prefix must be no longer than size.
Bytes withPrefix(std::string_view prefix, std::size_t size)
{
    Bytes bytes(size, 0);
    std::copy(prefix.begin(), prefix.end(), bytes.begin());
    return bytes;
}

// One file to store: its name, its bytes, the kind detection should report, and the compression
// used to write it.
struct Sample {
    const char* name;
    Bytes content;
    mpq::ContentKind kind;
    MpqCompression compression;
};

// One file of every kind, stored three ways.
std::vector<Sample> samples()
{
    // A repeating pattern that starts with no known signature, so it is reported as Other; for
    // example, i = 300 gives 2101, stored as 53.
    Bytes other(6000);
    for (std::size_t i = 0; i < other.size(); ++i)
        other[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    // The order matters: without a listfile, files are numbered in this order, so index 0 is the
    // WAR archive and index 6 is War2.exe. Prefixes that hold NUL bytes are passed as string_views
    // of length 16 so the copy does not stop at the first NUL.
    return {
        {"Support\\Tomes\\Tome.1", warArchive(), mpq::ContentKind::War, MpqCompression::Pkware},
        {"Sounds\\click.wav", withPrefix(std::string_view("RIFF\x24\0\0\0WAVEfmt ", 16), 300),
            mpq::ContentKind::Wav, MpqCompression::Zlib},
        {"Movies\\intro.smk", withPrefix("SMK2", 5000), mpq::ContentKind::Smk, MpqCompression::None},
        {"Maps\\garden.pud", withPrefix(std::string_view("TYPE\x0a\0\0\0WAR2 MAP", 16), 400), mpq::ContentKind::Pud,
            MpqCompression::Pkware},
        {"Music\\war1.xmi", withPrefix(std::string_view("FORM\0\0\0\x0eXDIRINFO", 16), 64), mpq::ContentKind::Xmi,
            MpqCompression::Zlib},
        {"readme.txt", test::bytesOf("Warcraft II\r\nBattle.net Edition\r\n"), mpq::ContentKind::Txt,
            MpqCompression::Zlib},
        {"War2.exe", other, mpq::ContentKind::Other, MpqCompression::Pkware},
    };
}

std::vector<test::MpqFileSpec> specsOf(const std::vector<Sample>& files)
{
    std::vector<test::MpqFileSpec> specs;
    for (const Sample& s : files)
        specs.push_back({s.name, s.content, s.compression});
    return specs;
}

class MpqArchiveTest : public ::testing::Test {
protected:
    // Writes every sample into an MPQ at name in the scratch directory, with or without a
    // listfile, and returns the path.
    std::string make(const std::string& name, bool listfile)
    {
        const std::string path = dir.file(name);
        test::writeMpq(path, specsOf(samples()), listfile);
        return path;
    }

    test::ScratchDir dir;
};

TEST_F(MpqArchiveTest, ListfileNamesEachFileWithItsSizeAndKindAndEveryCompressionReadsBack)
{
    // The 1 << 20 passed to read is the most bytes the file may hold.
    const MpqArchive archive = MpqArchive::open(make("War2Dat.mpq", true));
    const auto expected = samples();
    ASSERT_EQ(archive.files().size(), expected.size());
    for (const Sample& s : expected) {
        SCOPED_TRACE(s.name);
        const MpqFileInfo info = archive.find(s.name);
        EXPECT_EQ(info.name, s.name);
        EXPECT_TRUE(info.named);
        EXPECT_EQ(info.size, s.content.size());
        EXPECT_STREQ(mpq::kindName(info.kind), mpq::kindName(s.kind));
        EXPECT_EQ(archive.read(s.name, 1 << 20), s.content);
    }
    // As MPQ names are: without regard to case, "/" as "\".
    EXPECT_EQ(archive.read("support/tomes/TOME.1", 1 << 20), expected[0].content);
    EXPECT_EQ(test::errorOf([&] { archive.read("Support/Tomes/Tome.5", 1 << 20); }),
        "No file named \"Support/Tomes/Tome.5\" in \"" + dir.file("War2Dat.mpq") + "\"");
    // War2.exe holds 6000 bytes, more than the limit of 100, so the read is refused and the
    // message gives both numbers.
    EXPECT_EQ(test::errorOf([&] { archive.read("War2.exe", 100); }),
        "\"War2.exe\" in \"" + dir.file("War2Dat.mpq") + "\" holds 6000 bytes, more than the 100 it may have here");
}

TEST_F(MpqArchiveTest, WithoutListfileFilesAreNumberedWithTheExtensionOfTheirContent)
{
    const MpqArchive archive = MpqArchive::open(make("install.exe", false));
    const auto expected = samples();
    ASSERT_EQ(archive.files().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const MpqFileInfo& info = archive.files()[i];
        SCOPED_TRACE(expected[i].name);
        // The index is zero-padded to eight digits, followed by the extension of the detected
        // kind; for example, index 0 gives File00000000.war.
        EXPECT_EQ(info.name, format("File%08zu.%s", i, mpq::kindExtension(expected[i].kind)));
        EXPECT_FALSE(info.named);
        EXPECT_EQ(archive.read(info.name, 1 << 20), expected[i].content);
    }
    EXPECT_EQ(archive.files()[0].name, "File00000000.war");
    EXPECT_EQ(archive.files()[6].name, "File00000006.xxx");
    // A name the archive holds though no listfile names it still opens.
    const MpqFileInfo tome = archive.find("support/tomes/tome.1");
    EXPECT_EQ(tome.kind, mpq::ContentKind::War);
    EXPECT_EQ(tome.size, expected[0].content.size());
}

TEST_F(MpqArchiveTest, ExtractWritesOneFileAndAllFilesUnderSafeNames)
{
    const std::string path = dir.file("names.mpq");
    test::writeMpq(path, {
        {"Data\\a.txt", test::bytesOf("a")},
        {"..\\..\\escape.txt", test::bytesOf("b")},
        {"C:\\absolute\\c.txt", test::bytesOf("c")},
        {"\\leading\\d.txt", test::bytesOf("d")},
        {"mixed/e.txt", test::bytesOf("e")},
    });
    const MpqArchive archive = MpqArchive::open(path);
    // The name given differs in case and separator from the stored "Data\\a.txt" and still finds
    // it.
    archive.extract("data/A.TXT", dir.file("one.txt"));
    EXPECT_EQ(test::readFile(dir.file("one.txt")), test::bytesOf("a"));

    test::StatusRecorder status;
    // Each stored name is turned into a safe relative path under "all": ".." parts, drive letters
    // and leading separators are dropped, and "\\" becomes "/".
    const MpqExtractReport report = archive.extractAll(dir.file("all"), status);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(report.written, 5);
    const std::pair<const char*, const char*> written[] = {{"Data/a.txt", "a"}, {"escape.txt", "b"},
        {"absolute/c.txt", "c"}, {"leading/d.txt", "d"}, {"mixed/e.txt", "e"}};
    for (const auto& [name, content] : written)
        EXPECT_EQ(test::readFile(dir.file("all/" + std::string(name))), test::bytesOf(content)) << name;
    // "..\\..\\escape.txt" was written inside "all", not two levels above it.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.txt"));
    EXPECT_EQ(status.progressEnded, 1);

    // Two backslashes alone and ".." alone both become empty, "." parts and empty parts are
    // dropped, and "C:" is removed.
    const std::pair<const char*, const char*> paths[] = {{"..\\..\\x", "x"}, {"C:\\y\\z", "y/z"}, {"a\\.\\b", "a/b"},
        {"\\\\", ""}, {"..", ""}, {"a//b", "a/b"}};
    for (const auto& [name, relative] : paths)
        EXPECT_EQ(mpq::safeRelativePath(name), relative) << name;
}

// Damaged files are refused with a message naming the file, before or by
// StormLib, and never crash it.
TEST_F(MpqArchiveTest, DamagedArchivesAreRefusedWithAMessage)
{
    const std::string good = make("good.mpq", true);
    const Bytes bytes = test::readFile(good);
    // The test reads the hash table position, hash table size and block table size from the header
    // at these offsets, so the expected messages can name them.
    const auto hashPos = loadU32le(bytes.data() + 16);
    const auto hashCount = loadU32le(bytes.data() + 24);
    const auto blockCount = loadU32le(bytes.data() + 28);
    // Returns a copy of the good file with value written little-endian at offset at.
    const auto patched = [&](std::size_t at, std::uint32_t value) {
        Bytes b = bytes;
        b[at] = static_cast<std::uint8_t>(value);
        b[at + 1] = static_cast<std::uint8_t>(value >> 8);
        b[at + 2] = static_cast<std::uint8_t>(value >> 16);
        b[at + 3] = static_cast<std::uint8_t>(value >> 24);
        return b;
    };
    struct Case {
        const char* what;
        Bytes content;
        std::string message;   // after the quoted file name
    };
    // The truncated case ends the file 8 bytes into the hash table, so the table starts inside the
    // file but ends past it. In the last case only byte 14 becomes nonzero (0x40, that is 64), the
    // shift the message shows.
    const Case cases[] = {
        {"empty_file", {}, "is not an MPQ archive"},
        {"garbage_header", test::bytesOf(std::string(600, 'x')), "is not an MPQ archive"},
        {"header_cut_short", Bytes(bytes.begin(), bytes.begin() + 20), "is damaged: its header at offset 0 is cut short by the end of the file"},
        {"truncated_before_its_tables", Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(hashPos + 8)),
            format("is damaged: its hash table (%u entries at offset %u) ends past the end of the file", hashCount,
                hashPos)},
        {"hash_table_size_past_the_end", patched(24, 0x10000000),
            format("is damaged: its hash table (268435456 entries at offset %u) ends past the end of the file", hashPos)},
        {"block_table_position_past_the_end", patched(20, 0xFFFFFFF0),
            format("is damaged: its block table (%u entries at offset 4294967280) ends past the end of the file",
                blockCount)},
        {"impossible_sector_size", patched(12, 0x00400000), "is damaged: its sector size (512 << 64) is impossible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::string(c.what) + ".mpq");
        test::writeFile(path, c.content);
        EXPECT_EQ(test::errorOf([&] { MpqArchive::open(path); }), "\"" + path + "\" " + c.message);
    }
    // A file that does not exist gives "Cannot open file" rather than a message about damage.
    EXPECT_EQ(test::errorOf([&] { MpqArchive::open(dir.file("missing.mpq")); }),
        "Cannot open file \"" + dir.file("missing.mpq") + "\" : No such file or directory");
}

// Every byte flipped and every length cut: opening, listing and reading end
// in a value or an Error.
TEST_F(MpqArchiveTest, CorruptionSweepEndsInAValueOrAnError)
{
    const std::string good = dir.file("small.mpq");
    test::writeMpq(good, {{"a.txt", test::bytesOf("hello, hello, hello"), MpqCompression::Zlib},
                             {"b.bin", Bytes(700, 9), MpqCompression::Pkware}});
    const Bytes bytes = test::readFile(good);
    const std::string path = dir.file("sweep.mpq");
    // Opens the file and reads every listed file, ignoring each Error. The test fails only if
    // something other than an Error comes out, or the program crashes.
    const auto exercise = [&](const Bytes& content) {
        test::writeFile(path, content);
        try {
            const MpqArchive archive = MpqArchive::open(path);
            for (const MpqFileInfo& file : archive.files()) {
                try {
                    archive.read(file.name, 1 << 20);
                } catch (const Error&) {
                }
            }
        } catch (const Error&) {
        }
    };
    // For each position i, the test runs one copy with byte i XORed with 0xA5 and one copy cut to
    // its first i bytes; the cut copies run from empty up to one byte short of the whole file.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        Bytes flipped = bytes;
        flipped[i] ^= 0xA5;
        exercise(flipped);
        exercise(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(i)));
    }
}

// Files StormLib would misread are refused before it reads them: it stops
// the program on a compressed piece that names LZMA (a compression of later
// archives), and reads a sector table whose first offset claims more room
// into a buffer of the table's own length.
TEST_F(MpqArchiveTest, FilesStormLibWouldMisreadAreRefused)
{
    // The first file follows the 32-byte header: its two sector offsets
    // (8, and the end of its one sector), then the sector, which starts with
    // the byte that names its compression (2, zlib).
    constexpr std::size_t kFirstOffset = 32;
    // The byte after the two 4-byte sector offsets, which holds the first sector's compression.
    constexpr std::size_t kMask = 32 + 8;
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t was;
        std::uint8_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"lzma_compression", kMask, 0x02, 0x12, "names a compression the game's archives never use"},
        {"first_sector_offset_past_the_table", kFirstOffset, 8, 12, "has a damaged sector table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::string(c.what) + ".mpq");
        // Without a listfile the archive holds this one file, so the patch offsets above point
        // into it.
        test::writeMpq(path, {{"a.txt", test::bytesOf(std::string(100, 'a')), MpqCompression::Zlib}}, false);
        Bytes bytes = test::readFile(path);
        // Checks the expected byte before patching, so the test stops if the writer lays the file
        // out differently.
        ASSERT_EQ(bytes[c.at], c.was);
        bytes[c.at] = c.value;
        test::writeFile(path, bytes);
        // Opening and listing still work; the damage shows up only when the file is read.
        const MpqArchive archive = MpqArchive::open(path);
        ASSERT_EQ(archive.files().size(), 1u);
        EXPECT_EQ(test::errorOf([&] { archive.read(archive.files()[0].name, 1000); }),
            "\"" + path + "\" is damaged: the file at index 0 " + c.reason);
    }
}

// The listfile is read only once its encrypted sector table passed the
// checks; a damaged one leaves the files with numbered names.
TEST_F(MpqArchiveTest, DamagedListfileLeavesTheFilesNumbered)
{
    const std::string path = make("War2.mpq", true);
    // The listfile's byte offset in the MPQ, taken straight from StormLib so the test can damage
    // its first byte.
    ULONGLONG listfileAt = 0;
    {
        HANDLE mpq = nullptr;
        HANDLE listfile = nullptr;
        ASSERT_TRUE(SFileOpenArchive(path.c_str(), 0, MPQ_OPEN_READ_ONLY, &mpq));
        ASSERT_TRUE(SFileOpenFileEx(mpq, LISTFILE_NAME, SFILE_OPEN_FROM_MPQ, &listfile));
        ASSERT_TRUE(SFileGetFileInfo(listfile, SFileInfoByteOffset, &listfileAt, sizeof listfileAt, nullptr));
        SFileCloseFile(listfile);
        SFileCloseArchive(mpq);
    }
    Bytes bytes = test::readFile(path);
    // Flipping a bit here damages the start of the listfile's stored data, where its encrypted
    // sector table begins.
    bytes.at(static_cast<std::size_t>(listfileAt)) ^= 0x40;
    test::writeFile(path, bytes);
    const MpqArchive archive = MpqArchive::open(path);
    ASSERT_EQ(archive.files().size(), samples().size());
    EXPECT_EQ(archive.files()[0].name, "File00000000.war");
    EXPECT_FALSE(archive.files()[0].named);
    // Lookup by the real name still works after the listing falls back to numbered names.
    EXPECT_EQ(archive.read("Support\\Tomes\\Tome.1", 1 << 20), samples()[0].content);
}

TEST_F(MpqArchiveTest, ContainedArchiveIsAWorkingCopyReadLikeTheFileOutside)
{
    const std::string mpqPath = make("install.exe", false);
    const std::string work = dir.file("work");
    fs::create_directory(work);
    std::string working;
    {
        // The part after the first "::" names a file in the MPQ; extract copies that file into
        // work, named after the last part of the name as it was given.
        const ContainedArchive contained =
            ContainedArchive::extract(*mpq::splitContainerPath(mpqPath + "::support/tomes/tome.1"), work);
        working = contained.path();
        EXPECT_EQ(fs::path(working).filename(), "tome.1");
        EXPECT_EQ(contained.displayName(), mpqPath + "::support/tomes/tome.1");
        EXPECT_EQ(test::readFile(working), warArchive());
        // shown swaps the working copy's path in a message for the display name, so users see the
        // path inside the MPQ.
        EXPECT_EQ(contained.shown("Error reading file \"" + working + "\" : x"),
            "Error reading file \"" + mpqPath + "::support/tomes/tome.1\" : x");
        WarArchive archive;
        archive.open(working);
        EXPECT_EQ(archive.entries().size(), 200u);
        EXPECT_EQ(archive.archiveId(), 1000);
    }
    // Once contained goes out of scope, the working copy is deleted and work is left empty.
    EXPECT_FALSE(fs::exists(working));
    EXPECT_TRUE(fs::is_empty(work));

    EXPECT_EQ(test::errorOf([&] { ContainedArchive::extract({mpqPath, "Support/Tomes/Tome.9"}, work); }),
        "No file named \"Support/Tomes/Tome.9\" in \"" + mpqPath + "\"");
    // A failed extract leaves no partial file behind.
    EXPECT_TRUE(fs::is_empty(work));

    struct Split {
        std::string text;
        bool contained;
        const char* container;
        const char* inner;
    };
    // The text is split at the first "::"; an empty container or an empty inner name means the
    // path is not inside a container.
    const Split splits[] = {{"install.exe::Support\\Tomes\\Tome.1", true, "install.exe", "Support\\Tomes\\Tome.1"},
        {"a.mpq::b::c", true, "a.mpq", "b::c"}, {"maindat.war", false, "", ""}, {"::inner", false, "", ""},
        {"a.mpq::", false, "", ""}};
    for (const Split& s : splits) {
        const auto split = mpq::splitContainerPath(s.text);
        ASSERT_EQ(split.has_value(), s.contained) << s.text;
        if (split) {
            EXPECT_EQ(split->container, s.container);
            EXPECT_EQ(split->inner, s.inner);
        }
    }
}

} // namespace
} // namespace quarvane
