/*
 * Drives the "ai" command group of the tool against a scratch copy of the demo archive, and checks
 * each command's exit status, messages and written bytes. SetUp writes a fresh copy of the archive
 * for each test, and the commands reach the AI entry through the ARCHIVE#277 form. Names come from
 * the shipped AIEd.ini, and include files come from the data folder. Where a command writes a
 * file, the expected bytes come from calling the library directly (compileAiSource,
 * analyseAiEntry, replaceAi), so the tool's output is compared with the library's. Within a test,
 * later commands read the files that earlier ones wrote.
 */
#include "cli/Cli.h"
#include "CliRun.h"

#include "DemoAi.h"
#include "DemoArchive.h"
#include "support/DemoFixture.h"
#include "ai/AiCompiler.h"
#include "ai/AiEdit.h"
#include "ai/AiEntry.h"
#include "base/ByteReader.h"
#include "base/IntFormat.h"
#include "base/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace quarvane::test {
namespace {

using Result = CliResult;

// The demo archive (AIs at entry 277) and the AIEd.ini and aidefs.inc the
// program ships.
class AiCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // gtest builds a new fixture for every test, so each test starts from the unmodified demo
        // bytes, even after a command has written into the archive.
        archive = dir.file("demo.war");
        writeFile(archive, test::demoArchiveBytes());
    }

    Result run(std::vector<std::string> args) { return runCli(std::move(args)); }

    // The "#N" suffix points a command at entry N inside the archive file rather than at the file
    // as a whole.
    std::string inArchive() const { return archive + "#277"; }

    ScratchDir dir;
    std::string archive;
    // QUARVANE_TEST_DATA is a string literal joined to the suffix. lexically_normal removes the
    // "/../.." steps, so the paths built from it are plain folder paths.
    const std::string data = std::filesystem::path(QUARVANE_TEST_DATA "/../../data").lexically_normal().string();
    const std::string ini = data + "/AIEd.ini";
};

TEST_F(AiCliTest, ListsOneAi)
{
    // "--ai 1" limits the listing to one AI. Its header line gives the number, the quoted name and
    // an offset in $hex.
    const auto all = run({"ai", "list", inArchive(), "--ini", ini, "--ai", "1"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(startsWith(all.out, "AI 1 \"Passive\", header at $"));
    EXPECT_NE(all.out.find("aggr_low                      ; Low aggressiveness\n"), std::string::npos);
    EXPECT_NE(all.out.find(";----  These Items are only used by the selected AI\n"), std::string::npos);
    EXPECT_NE(all.out.find("rate_0 disabled"), std::string::npos);

    // "--rates" with "--style 2" shows the name as "AI 1 - Passive" and leaves out the item lines,
    // so aggr_low must be absent.
    const auto rates = run({"ai", "list", inArchive(), "--ini", ini, "--ai", "1", "--rates", "--style", "2"});
    ASSERT_EQ(rates.status, 0) << rates.err;
    EXPECT_TRUE(startsWith(rates.out, "AI 1 \"AI 1 - Passive\""));
    EXPECT_EQ(rates.out.find("aggr_low"), std::string::npos);

    // AI 40 under "--v12" is a failed command, status 1, not a usage error, status 2.
    const auto old = run({"ai", "list", inArchive(), "--ini", ini, "--ai", "40", "--v12"});
    EXPECT_EQ(old.status, 1);
    EXPECT_EQ(old.err, "Error: AI 40 is not a valid AI of the entry.\n");
}

TEST_F(AiCliTest, SourceCompileReplaceAndSet)
{
    const std::string src = dir.file("ai5.src"), block = dir.file("ai5.blk"), out = dir.file("277.bin");
    // The round trip starts from source the tool itself wrote, so the compile that follows has to
    // succeed.
    ASSERT_EQ(run({"ai", "source", inArchive(), "5", "-o", src, "--ini", ini, "--orc"}).status, 0);
    const auto compiled = run({"ai", "compile", src, "-o", block, "--include-dir", data});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    const Bytes blockBytes = readFile(block);
    const Bytes source = readFile(src);
    // Compiling the same lines with the scratch folder and the data folder as include paths must
    // give exactly the block the command saved.
    EXPECT_EQ(blockBytes,
        ai::compileAiSource(splitLines(std::string(source.begin(), source.end())), {dir.path().string(), data}));
    EXPECT_EQ(compiled.out, format("Compiled data: %zu bytes\nSaved %s (%zu bytes)\n", blockBytes.size(),
                                inQuotes(block).c_str(), blockBytes.size()));

    const auto replaced = run({"ai", "replace", inArchive(), "0", block, "-o", out});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    const Bytes entry = demo::aiEntry();
    // The expected entry is the demo AI entry with AI 0 replaced by the compiled AI 5 block,
    // computed straight from the library.
    const Bytes expected = ai::replaceAi(entry, ai::analyseAiEntry(entry, false), 0, blockBytes);
    EXPECT_EQ(readFile(out), expected);
    EXPECT_EQ(replaced.out, format("Replaced AI 0; entry #277: %zu bytes (* modified *)\nSaved %s (%zu bytes)\n",
                                expected.size(), inQuotes(out).c_str(), expected.size()));
    // Re-analysing the written entry checks that the first kAiCount records are still valid after
    // the replacement.
    const auto records = ai::analyseAiEntry(expected, false);
    for (const auto& r : std::span(records).first(ai::kAiCount))
        EXPECT_TRUE(r.valid);

    // The rate table of AI 0 now is AI 5's: set its first rate, and only it.
    const std::string at = formatIntegers("$%.4X", {records[0].rates});
    const auto set = run({"ai", "set", out, "--at", at, "65535", "-o", out});
    ASSERT_EQ(set.status, 0) << set.err;
    Bytes changed = expected;
    // 65535 is written as two 0xFF bytes at the rate's offset. Comparing the whole file proves no
    // other byte moved.
    changed[records[0].rates] = 0xFF;
    changed[records[0].rates + 1u] = 0xFF;
    EXPECT_EQ(readFile(out), changed);
    // 65536 and a 20-digit number too large for 64 bits get the same range message, and neither
    // run alters the file, as the check below shows.
    EXPECT_EQ(run({"ai", "set", out, "--at", at, "65536", "-o", out}).err,
        "Error: Value 65536 is out of range (0 to 65535).\n");
    EXPECT_EQ(run({"ai", "set", out, "--at", at, "99999999999999999999", "-o", out}).err,
        "Error: Value 99999999999999999999 is out of range (0 to 65535).\n");
    EXPECT_EQ(readFile(out), changed);
}

// Every command that reads ARCHIVE#277 and writes -o refuses the archive
// itself as the output, however it is named, before reading anything.
TEST_F(AiCliTest, RefusesToWriteTheEntryOverItsArchive)
{
    const Bytes before = readFile(archive);
    // The same file named through "/./", so the refusal cannot rely on comparing the path strings.
    const std::string again = dir.path().string() + "/./demo.war";
    // The replace case names a block file that does not exist. Getting the refusal instead of a
    // read error shows that the output is checked before any input is read.
    const std::vector<std::string> commands[] = {
        {"ai", "set", inArchive(), "--at", "$00CE", "1000", "-o", archive},
        {"ai", "replace", inArchive(), "0", dir.file("missing.blk"), "-o", again},
        {"ai", "source", inArchive(), "5", "-o", again, "--ini", ini},
    };
    for (const auto& args : commands) {
        // Labels any failure with the subcommand name.
        SCOPED_TRACE(args[1]);
        const auto r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
            "Error: Refusing to write the entry over the archive " + inQuotes(archive) + "; give another -o.\n");
    }
    // Three refused commands leave the archive byte-for-byte as it was.
    EXPECT_EQ(readFile(archive), before);
}

TEST_F(AiCliTest, CompileErrorsShowTheLine)
{
    const std::string src = dir.file("new.src");
    // The generated skeleton fails to compile at line #6. The message quotes that line, tab
    // included, and no block file is left behind.
    ASSERT_EQ(run({"ai", "skeleton", "-o", src}).status, 0);
    const auto failed = run({"ai", "compile", src, "-o", dir.file("new.blk"), "--include-dir", data});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(startsWith(failed.err, "Error compiling (line #6): Syntax error:\n\"\treset_land")) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.blk")));
}

} // namespace
} // namespace quarvane::test
