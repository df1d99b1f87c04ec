// `list --knw default`: the word stands for the knowledge base shipped beside
// the program. (The listing of the demo archive with the real shipped file
// runs as the ctest cli.ListWithTheShippedKnowledgeBase, since only the
// installed or built program has the file beside it.)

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
    if (std::filesystem::exists(shipped))
        GTEST_SKIP() << "a knowledge base lies beside the test program (" << shipped << ")";

    ScratchDir dir;
    const std::string archive = dir.file("maindat.war");
    writeFile(archive, buildArchive({storedEntry(bytesOf("hello"))}));

    // Missing here: the message names the place a user would put the file.
    const CliResult missing = runCli({"list", archive, "--knw", "default"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Error: Error opening file \"" + shipped + "\" : No such file or directory\n");

    // A file that happens to be called "default" is reached through its folder.
    const std::string own = dir.file("default");
    writeFile(own, bytesOf("KNWB\n[maindat.war]\n0=CMT,Greeting\n"));
    const CliResult named = runCli({"list", archive, "--knw", own});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.out.find(" Greeting\n"), std::string::npos) << named.out;
}

} // namespace
} // namespace quarvane::test
