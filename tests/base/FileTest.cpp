/*
 * Exercises the file layer: opening files, BufferedWriter, the SaveFile commit-or-discard save,
 * writeWholeFile, readWholeFile, renameFile, sameFile and makePrivateDirectory. Each test works in
 * its own ScratchDir and checks the result through the file system: content, mode, inode identity,
 * and that no temporary file is left. Failing renames are simulated through setRenameCallForTests,
 * installed by FailingRename and CrossDeviceOnce for the length of a scope. Pipes, device nodes,
 * links and a child process that becomes the user nobody show which targets are written in place
 * rather than replaced.
 */
#include "base/Error.h"
#include "base/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
        // The message is the system's errno text, with no path or prefix added.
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
    // A SaveFile dropped without commit must leave only the original in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
    {
        SaveFile save(target);
        save.file().write(bytesOf("new"));
        save.commit();
    }
    EXPECT_EQ(test::readFile(target), bytesOf("new"));
}

TEST(BufferedWriter, PassesOnWholeBuffersAndKeepsTheOrderOfEveryPiece)
{
    // Pieces smaller than, as large as and larger than the buffer, and
    // pieces that straddle its end; the file sees only full buffers until
    // the flush.
    constexpr std::size_t kCapacity = 8;
    struct Case {
        const char* name;
        std::vector<std::size_t> pieces;
        std::vector<std::uint64_t> sizesSeen;   // the file's size after each piece
    };
    const Case cases[] = {
        {"small_pieces_wait", {3, 4}, {0, 0}},
        {"filling_the_buffer_passes_it_on", {3, 5, 1}, {0, 8, 8}},
        {"straddling_piece", {6, 5}, {0, 8}},
        {"large_piece_with_an_empty_buffer_goes_straight", {20, 2}, {20, 20}},
        {"large_piece_after_a_small_one", {2, 20}, {0, 22}},
        {"empty_piece", {0, 1}, {0, 0}},
    };
    // Each case gets a fresh folder and file, so file sizes start at 0.
    for (const auto& c : cases) {
        test::ScratchDir dir;
        const std::string path = dir.file("out");
        File file = File::open(path, FileMode::Create);
        BufferedWriter out(file, kCapacity);
        test::Bytes want;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            test::Bytes piece(c.pieces[i]);
            for (auto& b : piece)
                b = static_cast<std::uint8_t>(want.size() + (&b - piece.data()));
            out.write(piece);
            want.insert(want.end(), piece.begin(), piece.end());
            // With capacity 8, {6, 5} leaves 6 buffered, then fills to 8 and passes those on,
            // keeping 3; {2, 20} passes on all 22 at once.
            EXPECT_EQ(file.size(), c.sizesSeen[i]) << c.name << " piece " << i;
        }
        out.flush();
        file.close();
        EXPECT_EQ(test::readFile(path), want) << c.name;
    }
}

TEST(SaveFile, NewFilesGetTheUsualMode)
{
    test::ScratchDir dir;
    // With umask 022 a file made with the usual 0666 ends up 0644; the old mask is restored right
    // after.
    const mode_t mask = ::umask(022);
    writeWholeFile(dir.file("fresh"), bytesOf("x"));
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "not the private mode of a temporary file";
}

// User and group id used for the user nobody in the root-only test.
constexpr uid_t kNobody = 65534;

// Keeps the permission and special bits (07777) and drops the file type bits.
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
    // The lambda captures nothing, so the errno it sets is kept in a static member that must be
    // set before the hook is installed.
    explicit FailingRename(int code)
    {
        sCode = code;
        setRenameCallForTests([](const char*, const char*) {
            errno = sCode;
            return -1;
        });
    }
    // Removes the hook, so renames after the scope are real again.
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
        // Only the first call fails; later calls go to the real rename, so the fallback copy can
        // land.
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
        // The error is the system's text for the errno the hook set.
        EXPECT_EQ(test::errorOf([&] { save.commit(); }), systemErrorText(EIO));
    }
    EXPECT_EQ(test::readFile(target), bytesOf("old"));
    EXPECT_EQ(filesIn(dir), 1u) << "the temporary file is gone";
}

// Reads a pipe to its end on a thread of its own. The reading end is
// opened at once, so that a writer never waits for it; a pipe whose name
// was replaced by a file then reads as empty instead of hanging.
class PipeReader {
public:
    // O_NONBLOCK lets opening the read end of a FIFO return without a writer; the flag is cleared
    // at once so that later reads block.
    explicit PipeReader(const std::string& path) : mFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        EXPECT_GE(mFd, 0);
        ::fcntl(mFd, F_SETFL, ::fcntl(mFd, F_GETFL) & ~O_NONBLOCK);
    }
    ~PipeReader() { ::close(mFd); }
    void start()
    {
        // A pipe that no writer has opened yet reads as ended: wait for
        // data (or for the end after a writer) before each read. Linux
        // reports the hang-up only once a writer has come and gone.
        mThread = std::thread([this] {
            std::uint8_t block[4096];
            for (;;) {
                // Waits with no timeout; an EINTR goes round the loop again, and any other poll
                // error ends the thread.
                pollfd ready{mFd, POLLIN, 0};
                if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                    return;
                const ssize_t n = ::read(mFd, block, sizeof block);
                // End of file or an error stops reading; mBytes is only touched by the thread
                // until finish joins it.
                if (n <= 0)
                    return;
                mBytes.insert(mBytes.end(), block, block + n);
            }
        });
    }
    test::Bytes finish()
    {
        // Join before returning, since the thread writes mBytes until the writer closes.
        mThread.join();
        return mBytes;
    }

private:
    int mFd;
    std::thread mThread;
    test::Bytes mBytes;
};

TEST(SaveFile, WritesThroughAPipeOnCommitOnly)
{
    test::ScratchDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PipeReader reader(fifo);
    {
        // A save dropped without commit must send nothing into the pipe.
        SaveFile dropped(fifo);
        dropped.file().write(bytesOf("half"));
    }
    // More than a pipe holds, so the copy must wait for the reader.
    test::Bytes content(200 * 1024);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7);
    // The reader starts only after the dropped save, so any bytes it sent would show in the
    // result.
    reader.start();
    {
        SaveFile save(fifo);
        save.file().write(content);
        save.commit();
    }
    EXPECT_EQ(reader.finish(), content) << "the dropped save wrote nothing, the committed one everything";
    struct stat st {};
    // lstat rather than stat, so a FIFO replaced by a link or a file would show.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still a pipe";
    EXPECT_EQ(filesIn(dir), 1u);
}

TEST(SaveFile, WritesThroughADeviceAndLeavesItADevice)
{
    test::ScratchDir dir;
    const std::string device = dir.file("null");
    // Making a device node needs privileges, so without them the test is skipped.
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device here (" << systemErrorText(errno) << ")";
    writeWholeFile(device, bytesOf("swallowed"));
    struct stat st {};
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "still the device, not a file";
    // The same device numbers as made, so the node was not replaced by another.
    EXPECT_EQ(st.st_rdev, ::makedev(1, 3));
    EXPECT_EQ(filesIn(dir), 1u);
    // A link through /proc names the process's own open file: written
    // there, as the shell redirected it, never replaced.
    const std::string log = dir.file("log");
    test::writeFile(log, bytesOf("a longer old content"));
    // O_APPEND stands for a shell redirection; the file must still end up holding just "new", so
    // it is truncated and written in place.
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto before = fileIdentity(log);
    writeWholeFile("/proc/self/fd/" + std::to_string(fd), bytesOf("new"));
    ::close(fd);
    // Same identity before and after, so the file was written, not replaced.
    EXPECT_EQ(fileIdentity(log), before);
    EXPECT_EQ(test::readFile(log), bytesOf("new"));
}

TEST(SaveFile, WritesAFileWithOtherLinksInPlace)
{
    // Runs once through writeWholeFile and once through renameFile, which must both write into the
    // hard-linked file rather than swap in a new one.
    for (const bool byRename : {false, true}) {
        SCOPED_TRACE(byRename ? "renameFile" : "SaveFile");
        test::ScratchDir dir;
        const std::string target = dir.file("maindat.war");
        test::writeFile(target, bytesOf("the old, longer content"));
        std::filesystem::create_hard_link(target, dir.file("backup.war"));
        const auto before = fileIdentity(target);
        {
            SaveFile dropped(target);
            dropped.file().write(bytesOf("half"));
        }
        EXPECT_EQ(test::readFile(target), bytesOf("the old, longer content"));
        if (byRename) {
            test::writeFile(dir.file("rebuilt"), bytesOf("new"));
            renameFile(dir.file("rebuilt"), target);
        } else {
            writeWholeFile(target, bytesOf("new"));
        }
        // Same identity before and after: the link count is kept by writing into the existing
        // file.
        EXPECT_EQ(fileIdentity(target), before) << "the same file, written in place";
        EXPECT_EQ(test::readFile(dir.file("backup.war")), bytesOf("new")) << "the other link sees the new content";
        // The target, its hard link, and nothing else: the rebuilt source was consumed.
        EXPECT_EQ(filesIn(dir), 2u) << "no temporary file left";
    }
}

// The save of a file owned by the user nobody, mode 0444, in nobody's own
// folder, made by a child process that has become nobody. Returns the
// error's message.
std::string saveAsNobody(const std::string& target)
{
    int channel[2];
    // The child's message travels back through this pipe, since the child cannot report to the
    // test framework.
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string message = "cannot become nobody";
        // The group is set first, because after setuid the process no longer has the privilege to
        // change it.
        if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
            message = test::errorOf([&] { writeWholeFile(target, bytesOf("new")); });
        const ssize_t written = ::write(channel[1], message.data(), message.size());
        ::_exit(written < 0 ? 1 : 0);
    }
    ::close(channel[1]);
    std::string message;
    char block[256];
    ssize_t n;
    // Reads until the child's write end closes, then reaps the child so it leaves no zombie.
    while ((n = ::read(channel[0], block, sizeof block)) > 0)
        message.append(block, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return message;
}

TEST(SaveFile, RefusesAFileTheUserMayNotWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as the user nobody";
    test::ScratchDir dir;
    const std::string folder = dir.file("nobody");
    std::filesystem::create_directory(folder);
    // Nobody owns the folder, so a temporary file and a rename there would succeed; the refusal
    // must come from the target's own mode.
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ::chmod(dir.path().c_str(), 0755);
    const std::string target = folder + "/palette.pal";
    test::writeFile(target, bytesOf("old"));
    ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);

    // A child that cannot become nobody would report "cannot become nobody", which fails this
    // compare.
    EXPECT_EQ(saveAsNobody(target), "Permission denied");
    EXPECT_EQ(test::readFile(target), bytesOf("old"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mode and group are unchanged, so the file was not swapped for a new one.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";

    // Root may write it, as the shell lets root.
    writeWholeFile(target, bytesOf("root's"));
    EXPECT_EQ(test::readFile(target), bytesOf("root's"));
    EXPECT_EQ(modeOf(target), 0444u);
}

TEST(ReadWholeFile, TakesTheCallersLimitAndOnlyFilesWithAnEnd)
{
    test::ScratchDir dir;
    const std::string four = dir.file("four");
    test::writeFile(four, bytesOf("1234"));
    EXPECT_EQ(readWholeFile(four, 4), bytesOf("1234"));
    EXPECT_EQ(test::errorOf([&] { readWholeFile(four, 3); }), "\"" + four + "\" is larger than 3 bytes");
    // A device with no end is refused before any read, even with a limit.
    EXPECT_EQ(test::errorOf([&] { readWholeFile("/dev/zero", 1000); }), "\"/dev/zero\" is not a regular file");
    EXPECT_EQ(test::errorOf([&] { readWholeFile(dir.file("missing"), 4); }), "No such file or directory");

    // A pipe has no size: it is read up to the limit.
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::size_t length : {std::size_t{10}, std::size_t{100}}) {
        // Opening the FIFO for writing blocks until readWholeFile opens it for reading.
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            const test::Bytes data(length, 'x');
            // Both lengths are far below PIPE_BUF, so each write is atomic.
            EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(length));   // one write: all or nothing
            ::close(fd);
        });
        // The EXPECT inside runs only when no error is thrown, that is, for the 10-byte write.
        const std::string error = test::errorOf([&] { EXPECT_EQ(readWholeFile(fifo, 10).size(), 10u); });
        writer.join();
        EXPECT_EQ(error, length > 10 ? "\"" + fifo + "\" is larger than 10 bytes" : "(no error)");
    }
}

TEST(RenameFile, ReplacesTheTargetInBothWays)
{
    for (const bool acrossDevices : {false, true}) {
        SCOPED_TRACE(acrossDevices ? "copy across file systems" : "plain rename");
        test::ScratchDir dir;
        test::writeFile(dir.file("a"), bytesOf("A"));
        test::writeFile(dir.file("b"), bytesOf("B"));
        ::chmod(dir.file("b").c_str(), 0604);
        // Renaming onto the link must replace the file the link points at and keep the link.
        std::filesystem::create_symlink("b", dir.file("link"));
        {
            // The hook is installed only for the cross-device pass and removed when the scope
            // ends.
            std::optional<CrossDeviceOnce> crossing;
            if (acrossDevices)
                crossing.emplace();
            renameFile(dir.file("a"), dir.file("link"));
        }
        EXPECT_FALSE(fileExists(dir.file("a")));
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
        EXPECT_EQ(test::readFile(dir.file("b")), bytesOf("A"));
        if (acrossDevices) {
            // The copy path must take b's 0604 mode; a plain rename keeps a's own mode, so only
            // this pass checks it.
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
        // A plain failing rename reports the errno's text and keeps both files.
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
    // A missing source fails with the system text and no path.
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
    // A path with "/./" in it still names the same file.
    EXPECT_TRUE(sameFile(dir.file("a"), dir.path().string() + "/./a"));
    EXPECT_FALSE(sameFile(dir.file("a"), dir.file("b"))) << "equal content is not the same file";
    // A file that does not exist is not the same as anything, even itself.
    EXPECT_FALSE(sameFile(dir.file("missing"), dir.file("missing")));
}

TEST(PrivateDirectory, IsCreatedOrTightenedToOwnerOnlyAndRefusesNonFolders)
{
    test::ScratchDir dir;
    // The parents a and b do not exist beforehand.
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
    // The link points at a real private folder, yet it is refused.
    std::filesystem::create_directory_symlink(fresh, dir.file("link"));
    EXPECT_EQ(test::errorOf([&] { makePrivateDirectory(dir.file("link")); }), "Not a directory")
        << "a link could point anywhere";
}

} // namespace
} // namespace quarvane
