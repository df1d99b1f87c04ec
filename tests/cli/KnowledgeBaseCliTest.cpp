// `list --knw default`: the word stands for the knowledge base shipped beside
// the program (the build puts it beside the test programs too; the ctest
// cli.ListWithTheShippedKnowledgeBase runs the real quarvane-cli).

#include "CliRun.h"

#include "archive/Settings.h"
#include "base/ShippedFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane::test {
namespace {

TEST(KnowledgeBaseCliTest, DefaultMeansTheShippedFileAndAnyOtherSpellingIsAPath)
{
    const std::string shipped = findShippedFile(runningProgramDir(), kDefaultKnowledgeBaseName);
    if (!std::filesystem::exists(shipped))
        GTEST_SKIP() << "no knowledge base beside the test program (" << shipped << "); the build copies it there";

    ScratchDir dir;
    const std::string archive = dir.file("maindat.war");
    writeFile(archive, buildArchive({storedEntry(bytesOf("hello")), storedEntry(bytesOf("world"))}));

    const CliResult plain = runCli({"list", archive});
    const CliResult byWord = runCli({"list", archive, "--knw", "default"});
    const CliResult byPath = runCli({"list", archive, "--knw", shipped});
    ASSERT_EQ(byWord.status, 0) << byWord.err;
    EXPECT_EQ(byWord.err, "");
    EXPECT_EQ(byWord.out, byPath.out);
    EXPECT_NE(byWord.out, plain.out);   // the shipped maindat.war section names these entries

    // A file that happens to be called "default" is reached through its folder.
    const std::string own = dir.file("default");
    writeFile(own, bytesOf("KNWB\n[maindat.war]\n0=CMT,Greeting\n"));
    const CliResult named = runCli({"list", archive, "--knw", own});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.out.find(" Greeting\n"), std::string::npos) << named.out;
}

} // namespace
} // namespace quarvane::test
