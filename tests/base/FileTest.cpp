#include "base/Error.h"
#include "base/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace quarvane {
namespace {

using test::bytesOf;

TEST(File, OpenFailureCarriesTheSystemText)
{
    test::ScratchDir dir;
    try {
        File::open(dir.file("missing"), FileMode::Read);
        FAIL();
    } catch (const SystemError& e) {
        EXPECT_STREQ(e.what(), "No such file or directory");
    }
    EXPECT_THROW(File::open(dir.path().string(), FileMode::Read), SystemError) << "a folder is not a file";
}

TEST(SaveFile, ReplacesTheTargetOnlyOnCommit)
{
    test::ScratchDir dir;
    const std::string target = dir.file("target");
    test::writeFile(target, bytesOf("old"));
    {
        SaveFile save(target);
        save.file().write(bytesOf("half"));
        // dropped without commit
    }
    EXPECT_EQ(test::readFile(target), bytesOf("old"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
    {
        SaveFile save(target);
        save.file().write(bytesOf("new"));
        save.commit();
    }
    EXPECT_EQ(test::readFile(target), bytesOf("new"));
}

TEST(SaveFile, NewFilesGetTheUsualMode)
{
    test::ScratchDir dir;
    const mode_t mask = ::umask(022);
    writeWholeFile(dir.file("fresh"), bytesOf("x"));
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "not the private mode of a temporary file";
}

TEST(RenameFile, ReplacesTheTarget)
{
    test::ScratchDir dir;
    test::writeFile(dir.file("a"), bytesOf("A"));
    test::writeFile(dir.file("b"), bytesOf("B"));
    renameFile(dir.file("a"), dir.file("b"));
    EXPECT_FALSE(fileExists(dir.file("a")));
    EXPECT_EQ(test::readFile(dir.file("b")), bytesOf("A"));
    EXPECT_THROW(renameFile(dir.file("a"), dir.file("c")), SystemError);
}

TEST(PrivateDirectory, IsCreatedOrTightenedToOwnerOnlyAndRefusesNonFolders)
{
    test::ScratchDir dir;
    const std::string fresh = dir.file("a/b/work");
    makePrivateDirectory(fresh);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    const std::string loose = dir.file("loose");
    std::filesystem::create_directory(loose);
    ::chmod(loose.c_str(), 0777);
    makePrivateDirectory(loose);
    ASSERT_EQ(::stat(loose.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "an existing folder is tightened";

    test::writeFile(dir.file("plain"), bytesOf("x"));
    EXPECT_THROW(makePrivateDirectory(dir.file("plain")), SystemError);
    std::filesystem::create_directory_symlink(fresh, dir.file("link"));
    EXPECT_THROW(makePrivateDirectory(dir.file("link")), SystemError) << "a link could point anywhere";
}

} // namespace
} // namespace quarvane
