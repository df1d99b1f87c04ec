#include "base/WorkFolder.h"

#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Another program starts while this one's folder is on its way: made, its
// lock file there, but not locked yet.
class StartsMeanwhile {
public:
    explicit StartsMeanwhile(const std::string& root)
    {
        sRoot = root;
        sOther.reset();
        WorkFolder::setStartingHookForTests([] {
            WorkFolder::setStartingHookForTests(nullptr);
            sOther = std::make_unique<WorkFolder>(WorkFolder::create(sRoot));
        });
    }
    ~StartsMeanwhile()
    {
        WorkFolder::setStartingHookForTests(nullptr);
        sOther.reset();
    }
    const WorkFolder* other() const { return sOther.get(); }

private:
    static inline std::string sRoot;
    static inline std::unique_ptr<WorkFolder> sOther;
};

TEST(WorkFolder, AFolderOnItsWayOrLockedIsNeverTakenForAbandoned)
{
    test::ScratchDir dir;
    const std::string root = dir.file("work");
    {
        StartsMeanwhile meanwhile(root);
        WorkFolder mine = WorkFolder::create(root);
        ASSERT_NE(meanwhile.other(), nullptr);
        EXPECT_TRUE(fs::exists(fs::path(mine.path()) / WorkFolder::kLockName)) << "the other start removed it";
        EXPECT_TRUE(fs::exists(meanwhile.other()->path()));
        EXPECT_NE(mine.path(), meanwhile.other()->path());
    }

    // A folder whose lock another program holds stays; once it lets go, the
    // next start removes it.
    const fs::path held = fs::path(root) / (std::string(WorkFolder::kPrefix) + "held");
    fs::create_directory(held);
    const int lock = ::open((held / WorkFolder::kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    WorkFolder::create(root);
    EXPECT_TRUE(fs::exists(held));
    ::close(lock);
    WorkFolder::create(root);
    EXPECT_FALSE(fs::exists(held));
    EXPECT_TRUE(fs::is_empty(root));
}

// The root of a program without its own: the private runtime folder where
// there is one, else a folder of the user's own in the temporary folder;
// either way the working folder made there is the user's alone.
TEST(WorkFolder, DefaultRootIsPrivateToTheUser)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> runtime = saved ? std::optional<std::string>(saved) : std::nullopt;
    test::ScratchDir dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(WorkFolder::defaultRoot(), (dir.path() / "quarvane" / "work").string());
    {
        const WorkFolder folder = WorkFolder::create(WorkFolder::defaultRoot());
        for (const fs::path& path : {fs::path(WorkFolder::defaultRoot()), fs::path(folder.path())})
            EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all) << path;
    }
    ::setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
    EXPECT_EQ(WorkFolder::defaultRoot(),
        (fs::temp_directory_path() / ("quarvane-" + std::to_string(::geteuid()))).string());
    if (runtime)
        ::setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace quarvane
