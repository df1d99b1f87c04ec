#include "base/WorkFolder.h"

#include "base/Error.h"
#include "base/File.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvane {

namespace {

namespace fs = std::filesystem;

// A folder being made by another program that has not taken its lock yet
// is left alone for this long.
constexpr auto kLockGrace = std::chrono::minutes(1);

int openLock(const std::string& folder, int flags)
{
    const std::string lock = (fs::path(folder) / WorkFolder::kLockName).string();
    return ::open(lock.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Whether the program that made folder no longer runs: nobody holds its lock.
bool abandoned(const fs::path& folder)
{
    const int fd = openLock(folder.string(), 0);
    if (fd < 0) {
        std::error_code ec;
        const auto age = fs::file_time_type::clock::now() - fs::last_write_time(folder, ec);
        return !ec && age > kLockGrace;
    }
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

void removeAbandoned(const std::string& root)
{
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(root, ec)) {
        const std::string name = item.path().filename().string();
        if (name.rfind(WorkFolder::kPrefix, 0) != 0)
            continue;
        struct stat st {};
        if (::lstat(item.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (abandoned(item.path())) {
            std::error_code ignored;
            fs::remove_all(item.path(), ignored);
        }
    }
}

} // namespace

WorkFolder WorkFolder::create(const std::string& root)
{
    makePrivateDirectory(root);
    removeAbandoned(root);
    std::string pattern = (fs::path(root) / (std::string(kPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))   // mode 0700
        throwSystemError();
    const int fd = openLock(pattern, O_CREAT | O_EXCL);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
        throw SystemError(systemErrorText(code), code);
    }
    return WorkFolder(pattern, fd);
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
