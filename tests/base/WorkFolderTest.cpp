#include "base/WorkFolder.h"

#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace quarvane {
namespace {

namespace fs = std::filesystem;

TEST(WorkFolder, EachProgramHasItsOwnAndRemovesItAtTheEnd)
{
    test::ScratchDir dir;
    const std::string root = dir.file("work");
    std::string firstPath;
    {
        WorkFolder first = WorkFolder::create(root);
        WorkFolder second = WorkFolder::create(root);
        firstPath = first.path();
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(fs::path(first.path()).parent_path(), fs::path(root));
        struct stat st {};
        ASSERT_EQ(::stat(first.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);

        // Same working-file names, different files: the second program's
        // start does not touch the first one's unsaved work.
        test::writeFile(first.path() + "/Quarvane.war", test::bytesOf("first"));
        test::writeFile(second.path() + "/Quarvane.war", test::bytesOf("second"));
        WorkFolder third = WorkFolder::create(root);
        EXPECT_EQ(test::readFile(first.path() + "/Quarvane.war"), test::bytesOf("first"));
    }
    EXPECT_FALSE(fs::exists(firstPath));
    EXPECT_TRUE(fs::is_empty(root));
}

TEST(WorkFolder, AKeptFolderStaysUntilTheNextStart)
{
    test::ScratchDir dir;
    const std::string root = dir.file("work");
    std::string kept;
    {
        WorkFolder folder = WorkFolder::create(root);
        kept = folder.path();
        test::writeFile(kept + "/Quarvane.tmp", test::bytesOf("debug"));
        folder.keep();
    }
    EXPECT_TRUE(fs::exists(kept + "/Quarvane.tmp"));
    // Its program has ended: the next one removes it, but nothing else.
    test::writeFile(root + "/notes.txt", test::bytesOf("mine"));
    WorkFolder next = WorkFolder::create(root);
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(root + "/notes.txt"));
}

} // namespace
} // namespace quarvane
