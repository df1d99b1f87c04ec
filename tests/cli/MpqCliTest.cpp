// The MPQ commands, and an archive inside an MPQ archive (CONTAINER::INNER)
// wherever a command reads an archive.
#include "CliRun.h"

#include "base/ByteReader.h"
#include "base/Text.h"
#include "base/WorkFolder.h"
#include "support/DemoFixture.h"
#include "support/MpqFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace quarvane::test {
namespace {

namespace fs = std::filesystem;

// The demo archive with the main archive's id in its header.
Bytes mainArchive()
{
    Bytes bytes = demoArchiveBytes();
    bytes[6] = 1000 & 0xFF;
    bytes[7] = 1000 >> 8;
    return bytes;
}

std::string shippedKnowledgeBase()
{
    return fs::path(QUARVANE_TEST_DATA "/../../data/Dav131.knw").lexically_normal().string();
}

// install.exe as some copies of the Battle.net edition's CD have it: no
// listfile, the main archive as Support\Tomes\Tome.1 among other files.
class MpqCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installer = dir.file("install.exe");
        writeMpq(installer,
            {{"Support\\Tomes\\Tome.1", mainArchive(), MpqCompression::Pkware},
                {"Support\\Tomes\\Tome.9", bytesOf("not an archive"), MpqCompression::Zlib},
                {"Movies\\intro.smk", bytesOf("SMK2 a film"), MpqCompression::None}},
            false);
        tome = installer + "::support/tomes/tome.1";
    }

    ScratchDir dir;
    std::string installer;
    std::string tome;
};

TEST_F(MpqCliTest, ListAndExtractTheFilesOfAnMpq)
{
    const CliResult json = runCli({"mpq", "list", installer, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(format(R"([
        {"name": "File00000000.war", "size": %zu, "kind": "war"},
        {"name": "File00000001.txt", "size": 14, "kind": "txt"},
        {"name": "File00000002.smk", "size": 11, "kind": "smk"}])", mainArchive().size())));
    const CliResult table = runCli({"mpq", "list", installer});
    EXPECT_EQ(table.out, format("%10zu  war    File00000000.war\n", mainArchive().size())
            + "        14  txt    File00000001.txt\n        11  smk    File00000002.smk\n");

    // By the numbered name, and by the name the archive has for it.
    for (const std::string name : {"File00000000.war", "Support/Tomes/Tome.1", "SUPPORT\\TOMES\\TOME.1"}) {
        const CliResult one = runCli({"mpq", "extract", installer, name, "-o", dir.file("tome.war")});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(readFile(dir.file("tome.war")), mainArchive()) << name;
    }
    const CliResult all = runCli({"mpq", "extract", installer, "--all", "-o", dir.file("all")});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "Extracted 3 files into \"" + dir.file("all") + "\"\n");
    EXPECT_EQ(readFile(dir.file("all/File00000002.smk")), bytesOf("SMK2 a film"));

    struct Failure {
        std::vector<std::string> args;
        std::string message;
    };
    const Failure failures[] = {
        {{"mpq", "extract", installer, "Support/Tomes/Tome.5", "-o", dir.file("x")},
            "Error: No file named \"Support/Tomes/Tome.5\" in \"" + installer + "\"\n"},
        {{"mpq", "extract", installer, "-o", dir.file("x")},
            "Error: Give the NAME of a file inside the archive, or --all\n"},
        {{"mpq", "list", dir.file("tome.war")}, "Error: \"" + dir.file("tome.war") + "\" is not an MPQ archive\n"},
    };
    for (const Failure& f : failures) {
        const CliResult r = runCli(f.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, f.message);
    }
}

// The archive inside reads as the same file outside: the listing with the
// shipped knowledge base (by the archive's id inside, by its file name
// outside), an entry, and an entry as ARCHIVE#N.
TEST_F(MpqCliTest, ArchiveInsideAnMpqReadsAsTheSameFileOutside)
{
    const std::string outside = dir.file("maindat.war");
    writeFile(outside, mainArchive());
    const CliResult in = runCli({"list", tome, "--knw", shippedKnowledgeBase()});
    const CliResult out = runCli({"list", outside, "--knw", shippedKnowledgeBase()});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(in.out, out.out);
    EXPECT_NE(in.out.find("Forest palette"), std::string::npos);
    const CliResult inJson = runCli({"list", tome, "--json"});
    EXPECT_EQ(inJson.out, runCli({"list", outside, "--json"}).out);

    ASSERT_EQ(runCli({"extract", tome, "480", "-o", dir.file("in.str")}).status, 0);
    ASSERT_EQ(runCli({"extract", outside, "480", "-o", dir.file("out.str")}).status, 0);
    EXPECT_EQ(readFile(dir.file("in.str")), readFile(dir.file("out.str")));
    // A map drawn with the archive's tilesets and sprites.
    ASSERT_EQ(runCli({"extract", tome, "220", "-o", dir.file("map.pud")}).status, 0);
    const CliResult drawn = runCli({"pud", "render", dir.file("map.pud"), "--archive", tome, "-o", dir.file("in.bmp")});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    ASSERT_EQ(runCli({"pud", "render", dir.file("map.pud"), "--archive", outside, "-o", dir.file("out.bmp")}).status, 0);
    EXPECT_EQ(readFile(dir.file("in.bmp")), readFile(dir.file("out.bmp")));
    const CliResult texts = runCli({"text", "list", tome + "#480"});
    ASSERT_EQ(texts.status, 0) << texts.err;
    EXPECT_EQ(texts.out, runCli({"text", "list", outside + "#480"}).out);
}

// Nothing writes into the MPQ: a write in place is refused, as is an output
// that is the MPQ file; a new file is written. Messages name the archive as
// typed, never its working copy.
TEST_F(MpqCliTest, ArchiveInsideAnMpqIsOnlyRead)
{
    const Bytes before = readFile(installer);
    writeFile(dir.file("new.bin"), bytesOf("new content"));
    const CliResult inPlace = runCli({"direct-save", tome, "2", dir.file("new.bin")});
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(inPlace.err, "Error: \"" + tome
            + "\" is inside an MPQ archive, which is only read: write the changed archive to a new file (-o), or "
              "extract it first with \"mpq extract\"\n");
    const CliResult overMpq = runCli({"replace", tome, "2", dir.file("new.bin"), "-o", installer});
    EXPECT_EQ(overMpq.status, 1);
    EXPECT_EQ(overMpq.err, "Error: Refusing to write over the MPQ archive \"" + dir.file("install.exe")
            + "\" that holds \"" + tome + "\"; give another -o.\n");
    const CliResult entryOverMpq = runCli({"text", "export", tome + "#480", "-o", installer});
    EXPECT_EQ(entryOverMpq.status, 1);
    EXPECT_EQ(entryOverMpq.err,
        "Error: Refusing to write the entry over the MPQ archive \"" + installer + "\"; give another -o.\n");
    EXPECT_EQ(readFile(installer), before);

    const CliResult rebuilt = runCli({"replace", tome, "2", dir.file("new.bin"), "-o", dir.file("new.war")});
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
    ASSERT_EQ(runCli({"extract", dir.file("new.war"), "2", "-o", dir.file("back.bin")}).status, 0);
    EXPECT_EQ(readFile(dir.file("back.bin")), bytesOf("new content"));

    const std::string notWar = installer + "::Support/Tomes/Tome.9";
    const CliResult damaged = runCli({"list", notWar});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, "Error reading file \"" + notWar
            + "\" : The archive claims 28257 entries, but the file of 14 bytes cannot hold their offset table "
              "(113036 bytes)\n");
    const CliResult missing = runCli({"list", installer + "::Support/Tomes/Tome.5"});
    EXPECT_EQ(missing.err, "Error: No file named \"Support/Tomes/Tome.5\" in \"" + installer + "\"\n");
    const CliResult entryMissing = runCli({"text", "list", notWar + "#3"});
    EXPECT_EQ(entryMissing.status, 1);
    EXPECT_EQ(entryMissing.err.find(WorkFolder::defaultRoot()), std::string::npos) << entryMissing.err;
    EXPECT_NE(entryMissing.err.find(notWar), std::string::npos) << entryMissing.err;
}

} // namespace
} // namespace quarvane::test
