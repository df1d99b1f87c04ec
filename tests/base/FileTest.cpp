#include "base/Error.h"
#include "base/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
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
    EXPECT_EQ(test::errorOf([&] { File::open(dir.path().string(), FileMode::Read); }), "Is a directory")
        << "a folder is not a file";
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

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::size_t filesIn(const test::ScratchDir& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

// Makes every rename fail with one errno while it lives.
class FailingRename {
public:
    explicit FailingRename(int code)
    {
        sCode = code;
        setRenameCallForTests([](const char*, const char*) {
            errno = sCode;
            return -1;
        });
    }
    ~FailingRename() { setRenameCallForTests(nullptr); }

private:
    static inline int sCode = 0;
};

// Fails only the first rename with EXDEV, as a rename from the working folder
// on tmpfs to the user's disk does; the copy's own rename then succeeds.
class CrossDeviceOnce {
public:
    CrossDeviceOnce()
    {
        sUsed = false;
        setRenameCallForTests([](const char* from, const char* to) {
            if (!sUsed) {
                sUsed = true;
                errno = EXDEV;
                return -1;
            }
            return ::rename(from, to);
        });
    }
    ~CrossDeviceOnce() { setRenameCallForTests(nullptr); }

private:
    static inline bool sUsed = false;
};

TEST(SaveFile, KeepsTheModeOfTheFileItReplaces)
{
    test::ScratchDir dir;
    const std::string target = dir.file("script.sh");
    test::writeFile(target, bytesOf("old"));
    ::chmod(target.c_str(), 0750);
    writeWholeFile(target, bytesOf("new"));
    EXPECT_EQ(modeOf(target), 0750u);
    EXPECT_EQ(test::readFile(target), bytesOf("new"));
}

TEST(SaveFile, ReplacesTheFileALinkPointsAtAndKeepsTheLink)
{
    test::ScratchDir dir;
    std::filesystem::create_directory(dir.file("real"));
    const std::string real = dir.file("real/maindat.war");
    test::writeFile(real, bytesOf("old"));
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink("real/maindat.war", dir.file("link.war"));
    writeWholeFile(dir.file("link.war"), bytesOf("new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.war")));
    EXPECT_EQ(test::readFile(real), bytesOf("new"));
    EXPECT_EQ(modeOf(real), 0640u);

    // A link to a file that does not exist yet makes that file.
    std::filesystem::create_symlink("real/fresh.war", dir.file("dangling.war"));
    writeWholeFile(dir.file("dangling.war"), bytesOf("made"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.war")));
    EXPECT_EQ(test::readFile(dir.file("real/fresh.war")), bytesOf("made"));
}

TEST(SaveFile, AFailedRenameLeavesTheTargetAndNoTemporaryFile)
{
    test::ScratchDir dir;
    const std::string target = dir.file("target");
    test::writeFile(target, bytesOf("old"));
    {
        FailingRename failing(EIO);
        SaveFile save(target);
        save.file().write(bytesOf("new"));
        EXPECT_EQ(test::errorOf([&] { save.commit(); }), systemErrorText(EIO));
    }
    EXPECT_EQ(test::readFile(target), bytesOf("old"));
    EXPECT_EQ(filesIn(dir), 1u) << "the temporary file is gone";
}

TEST(RenameFile, ReplacesTheTargetInBothWays)
{
    for (const bool acrossDevices : {false, true}) {
        SCOPED_TRACE(acrossDevices ? "copy across file systems" : "plain rename");
        test::ScratchDir dir;
        test::writeFile(dir.file("a"), bytesOf("A"));
        test::writeFile(dir.file("b"), bytesOf("B"));
        ::chmod(dir.file("b").c_str(), 0604);
        std::filesystem::create_symlink("b", dir.file("link"));
        {
            std::optional<CrossDeviceOnce> crossing;
            if (acrossDevices)
                crossing.emplace();
            renameFile(dir.file("a"), dir.file("link"));
        }
        EXPECT_FALSE(fileExists(dir.file("a")));
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
        EXPECT_EQ(test::readFile(dir.file("b")), bytesOf("A"));
        if (acrossDevices) {
            EXPECT_EQ(modeOf(dir.file("b")), 0604u) << "the copy takes the replaced file's mode";
        }
        EXPECT_EQ(filesIn(dir), 2u) << "no temporary file left";
    }
}

TEST(RenameFile, FailuresLeaveBothFiles)
{
    test::ScratchDir dir;
    test::writeFile(dir.file("a"), bytesOf("A"));
    test::writeFile(dir.file("b"), bytesOf("B"));
    {
        FailingRename failing(EACCES);
        EXPECT_EQ(test::errorOf([&] { renameFile(dir.file("a"), dir.file("b")); }), systemErrorText(EACCES));
    }
    {
        // Across file systems the copy's own rename fails too.
        FailingRename failing(EXDEV);
        EXPECT_EQ(test::errorOf([&] { renameFile(dir.file("a"), dir.file("b")); }), systemErrorText(EXDEV));
    }
    EXPECT_EQ(test::readFile(dir.file("a")), bytesOf("A"));
    EXPECT_EQ(test::readFile(dir.file("b")), bytesOf("B"));
    EXPECT_EQ(filesIn(dir), 2u);
    EXPECT_EQ(test::errorOf([&] { renameFile(dir.file("missing"), dir.file("c")); }), "No such file or directory");
}

TEST(SameFile, DecidesByTheFileNotThePath)
{
    test::ScratchDir dir;
    test::writeFile(dir.file("a"), bytesOf("A"));
    test::writeFile(dir.file("b"), bytesOf("A"));
    std::filesystem::create_symlink("a", dir.file("link"));
    std::filesystem::create_hard_link(dir.file("a"), dir.file("hard"));
    EXPECT_TRUE(sameFile(dir.file("a"), dir.file("link")));
    EXPECT_TRUE(sameFile(dir.file("a"), dir.file("hard")));
    EXPECT_TRUE(sameFile(dir.file("a"), dir.path().string() + "/./a"));
    EXPECT_FALSE(sameFile(dir.file("a"), dir.file("b"))) << "equal content is not the same file";
    EXPECT_FALSE(sameFile(dir.file("missing"), dir.file("missing")));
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
    EXPECT_EQ(test::errorOf([&] { makePrivateDirectory(dir.file("plain")); }), "Not a directory");
    std::filesystem::create_directory_symlink(fresh, dir.file("link"));
    EXPECT_EQ(test::errorOf([&] { makePrivateDirectory(dir.file("link")); }), "Not a directory")
        << "a link could point anywhere";
}

} // namespace
} // namespace quarvane
