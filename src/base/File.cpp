#include "base/File.h"

#include "base/Error.h"
#include "base/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvane {

namespace {

constexpr mode_t kNewFileMode = 0666; // narrowed by the user's umask

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

File File::open(const std::string& path, FileMode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case FileMode::Read: flags |= O_RDONLY; break;
    case FileMode::ReadWrite: flags |= O_RDWR; break;
    case FileMode::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwSystemError();
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw SystemError(systemErrorText(EISDIR), EISDIR);
    }
    return File(fd);
}

File::File(File&& other) noexcept : mFd(other.mFd)
{
    other.mFd = -1;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (mFd >= 0)
            ::close(mFd);
        mFd = other.mFd;
        other.mFd = -1;
    }
    return *this;
}

File::~File()
{
    if (mFd >= 0)
        ::close(mFd);
}

namespace {

// Fills buffer by repeated calls of readSome(destination, length, done),
// which returns what one system call gave; stops early only at the end of
// the file.
template <typename ReadSome>
std::size_t readFully(std::span<std::uint8_t> buffer, ReadSome readSome)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = readSome(buffer.data() + done, buffer.size() - done, done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError();
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

std::size_t File::read(std::span<std::uint8_t> buffer)
{
    return readFully(buffer, [this](std::uint8_t* to, std::size_t n, std::size_t) { return ::read(mFd, to, n); });
}

std::size_t File::readAt(std::uint64_t pos, std::span<std::uint8_t> buffer)
{
    return readFully(buffer, [this, pos](std::uint8_t* to, std::size_t n, std::size_t done) {
        return ::pread(mFd, to, n, static_cast<off_t>(pos + done));
    });
}

void File::write(std::span<const std::uint8_t> data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(mFd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError();
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::seek(std::uint64_t pos)
{
    if (::lseek(mFd, static_cast<off_t>(pos), SEEK_SET) < 0)
        throwSystemError();
}

std::uint64_t File::tell() const
{
    const off_t pos = ::lseek(mFd, 0, SEEK_CUR);
    if (pos < 0)
        throwSystemError();
    return static_cast<std::uint64_t>(pos);
}

std::uint64_t File::size() const
{
    struct stat st {};
    if (::fstat(mFd, &st) != 0)
        throwSystemError();
    return static_cast<std::uint64_t>(st.st_size);
}

void File::close()
{
    if (mFd < 0)
        return;
    const int fd = mFd;
    mFd = -1;
    if (::close(fd) != 0)
        throwSystemError();
}

SaveFile::SaveFile(const std::string& targetPath) : mTargetPath(targetPath)
{
    std::string pattern = targetPath + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throwSystemError();
    mTempPath = pattern;
    // mkstemp makes the file private; give it the mode a plain create would,
    // or the mode of the file it replaces.
    struct stat st {};
    const mode_t mode = ::stat(targetPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : (kNewFileMode & ~currentUmask());
    ::fchmod(fd, mode);
    ::close(fd);
    mFile = File::open(mTempPath, FileMode::Create);
}

SaveFile::~SaveFile()
{
    if (!mCommitted) {
        mFile = File();
        ::unlink(mTempPath.c_str());
    }
}

void SaveFile::commit()
{
    mFile.close();
    if (::rename(mTempPath.c_str(), mTargetPath.c_str()) != 0)
        throwSystemError();
    mCommitted = true;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

File openFileOrFail(const std::string& path, FileMode mode, std::string_view prefix)
{
    try {
        return File::open(path, mode);
    } catch (const SystemError& e) {
        throw Error(std::string(prefix) + " " + inQuotes(path) + " : " + e.what());
    }
}

void makePrivateDirectory(const std::string& path)
{
    constexpr mode_t kPrivate = S_IRWXU;
    std::error_code ec;
    const std::filesystem::path folder(path);
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(path.c_str(), kPrivate) != 0 && errno != EEXIST)
        throwSystemError();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throwSystemError();
    if (!S_ISDIR(st.st_mode))
        throw SystemError(std::strerror(ENOTDIR), ENOTDIR);
    if (st.st_uid != ::geteuid())
        throw SystemError(std::strerror(EPERM), EPERM);
    if ((st.st_mode & 07777) != kPrivate && ::chmod(path.c_str(), kPrivate) != 0)
        throwSystemError();
}

void removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throwSystemError();
}

void renameFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return;
    if (errno != EXDEV)
        throwSystemError();
    {
        SaveFile target(to);
        File source = File::open(from, FileMode::Read);
        std::vector<std::uint8_t> block(64 * 1024);
        while (const std::size_t n = source.read(block))
            target.file().write(std::span(block).first(n));
        target.commit();
    }
    removeFile(from);
}

std::string absolutePath(const std::string& path)
{
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    return abs.lexically_normal().string();
}

std::vector<std::uint8_t> readWholeFile(const std::string& path)
{
    File file = File::open(path, FileMode::Read);
    // The size is only a hint: pipes and special files report none.
    std::vector<std::uint8_t> data(file.size());
    std::size_t done = file.read(data);
    constexpr std::size_t kChunk = 64 * 1024;
    while (done == data.size()) {
        data.resize(done + kChunk);
        const std::size_t n = file.read(std::span(data).subspan(done));
        done += n;
        if (n == 0)
            break;
    }
    data.resize(done);
    return data;
}

void writeWholeFile(const std::string& path, std::span<const std::uint8_t> data)
{
    SaveFile out(path);
    out.file().write(data);
    out.commit();
}

} // namespace quarvane
