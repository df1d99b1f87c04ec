#include "base/WorkFolder.h"

#include "base/Error.h"
#include "base/File.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvane {

namespace {

namespace fs = std::filesystem;

// A folder is made under a name of this prefix, takes its lock, and only
// then is renamed to its kPrefix name: a folder under a kPrefix name whose
// lock nobody holds is abandoned, whatever the clock says.
constexpr const char* kStartingPrefix = "starting-";

// A folder left under a starting name (its program ended while starting),
// or one under its proper name without a lock file, is removed once it is
// this old; a younger one may still be on its way.
constexpr auto kLockGrace = std::chrono::minutes(1);

void (*gStartingHook)() = nullptr;

int openLock(const std::string& folder, int flags)
{
    const std::string lock = (fs::path(folder) / WorkFolder::kLockName).string();
    return ::open(lock.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool olderThanGrace(const fs::path& folder)
{
    std::error_code ec;
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(folder, ec);
    return !ec && age > kLockGrace;
}

// Removes folder if the program that made it no longer runs: nobody holds
// its lock. The lock is taken first and held while the folder goes, and it
// must still be the folder's own lock file then.
void removeIfAbandoned(const fs::path& folder, bool starting)
{
    std::error_code ignored;
    if (starting && !olderThanGrace(folder))
        return;
    const int fd = openLock(folder.string(), 0);
    if (fd < 0) {
        if (olderThanGrace(folder))
            fs::remove_all(folder, ignored);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat held {};
        struct stat named {};
        const std::string lock = (folder / WorkFolder::kLockName).string();
        if (::fstat(fd, &held) == 0 && ::lstat(lock.c_str(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino)
            fs::remove_all(folder, ignored);
    }
    ::close(fd);
}

void removeAbandoned(const std::string& root)
{
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(root, ec)) {
        const std::string name = item.path().filename().string();
        const bool starting = name.rfind(kStartingPrefix, 0) == 0;
        if (!starting && name.rfind(WorkFolder::kPrefix, 0) != 0)
            continue;
        struct stat st {};
        if (::lstat(item.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        removeIfAbandoned(item.path(), starting);
    }
}

// Gives a starting folder a free name of its own under kPrefix. The name
// comes from the starting one, which mkdtemp made unique.
std::string publish(const std::string& root, const std::string& starting)
{
    const std::string unique = fs::path(starting).filename().string().substr(std::string(kStartingPrefix).size());
    const std::string published = (fs::path(root) / (WorkFolder::kPrefix + unique)).string();
    if (::renameat2(AT_FDCWD, starting.c_str(), AT_FDCWD, published.c_str(), RENAME_NOREPLACE) != 0)
        throwSystemError();
    return published;
}

} // namespace

WorkFolder WorkFolder::create(const std::string& root)
{
    makePrivateDirectory(root);
    removeAbandoned(root);
    std::string starting = (fs::path(root) / (std::string(kStartingPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(starting.data()))   // mode 0700
        throwSystemError();
    const int fd = openLock(starting, O_CREAT | O_EXCL);
    const int openError = errno;
    if (gStartingHook)
        gStartingHook();
    std::string published;
    try {
        if (fd < 0)
            throw SystemError(systemErrorText(openError), openError);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            throwSystemError();
        published = publish(root, starting);
    } catch (const SystemError&) {
        if (fd >= 0)
            ::close(fd);
        std::error_code ignored;
        fs::remove_all(starting, ignored);
        throw;
    }
    return WorkFolder(published, fd);
}

std::string WorkFolder::defaultRoot()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && fs::path(runtime).is_absolute())
        return (fs::path(runtime) / "quarvane" / "work").string();
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        temp = "/tmp";
    // A folder of the user's own right in the shared folder: the check that
    // it is theirs and private covers the whole path below the shared one.
    return (temp / ("quarvane-" + std::to_string(::geteuid()))).string();
}

void WorkFolder::setStartingHookForTests(void (*hook)())
{
    gStartingHook = hook;
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : mPath(std::move(other.mPath)), mLockFd(other.mLockFd), mKeep(other.mKeep)
{
    other.mLockFd = -1;
    other.mPath.clear();
}

WorkFolder::~WorkFolder()
{
    if (mPath.empty())
        return;
    if (!mKeep) {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    if (mLockFd >= 0)
        ::close(mLockFd);
}

} // namespace quarvane
