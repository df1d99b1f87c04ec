#include "base/File.h"

#include "base/Error.h"
#include "base/Text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvane {

namespace {

constexpr mode_t kNewFileMode = 0666; // narrowed by the user's umask
constexpr int kMaxLinks = 40;          // as many as the system follows
constexpr int kTempNameTries = 100;
constexpr std::size_t kCopyBlock = 64 * 1024;

RenameCall gRenameCall = nullptr;

int renameCall(const char* from, const char* to)
{
    return gRenameCall ? gRenameCall(from, to) : ::rename(from, to);
}

std::string folderOf(const std::string& path)
{
    const auto folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Makes a rename or a new file in folder durable. A folder that cannot be
// flushed (some file systems refuse) changes nothing for the caller.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A name no file has yet, created exclusively beside target. The kernel
// applies the umask to the mode, so no process-wide umask is touched.
int createTemporary(const std::string& target, std::string& name, mode_t mode = kNewFileMode)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> counter = 0;   // files are saved from several threads
    std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull
        ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&name));
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull + (++counter);
        std::string suffix(6, ' ');
        std::uint64_t bits = seed ^ static_cast<std::uint64_t>(::time(nullptr));
        for (char& c : suffix) {
            c = kLetters[bits % (sizeof(kLetters) - 1)];
            bits /= sizeof(kLetters) - 1;
        }
        name = target + "." + suffix;
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST && errno != EINTR)
            throwSystemError();
    }
    throw SystemError(systemErrorText(EEXIST), EEXIST);
}

// The folder for files that belong to no folder of the user's: TMPDIR, else
// /tmp.
std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::string(folder) : std::string("/tmp");
}

// A file without a name in folder, for bytes on their way elsewhere. Its
// name goes at once, so nothing is left behind however the program ends.
int createAnonymous(const std::string& folder)
{
    std::string name;
    const int fd = createTemporary((std::filesystem::path(folder) / "quarvane").string(), name, S_IRUSR | S_IWUSR);
    ::unlink(name.c_str());
    return fd;
}

std::string resolveLinksNoting(const std::string& path, bool* throughProc);

// Writes the whole content of from, from its start, into to at to's
// position; returns the number of bytes.
std::uint64_t copyContent(File& from, File& to)
{
    std::vector<std::uint8_t> block(kCopyBlock);
    std::uint64_t done = 0;
    while (const std::size_t n = from.readAt(done, block)) {
        to.write(std::span(block).first(n));
        done += n;
    }
    return done;
}

// How a save reaches an existing target.
enum class SaveWay {
    Replace,        // a new file renamed over it (or the target does not exist yet)
    WriteThrough,   // a device, a pipe or an open file of the process (/dev/stdout): opened and written, as cp does
    WriteInPlace,   // a file with other hard links: overwritten, so that every name sees the new content
};

// Decides how path is saved to and resolves its links into resolved (the
// path as given for WriteThrough, which the system follows when opening
// it). A folder, and a file the user may not write, are refused here,
// before anything is written.
SaveWay saveWayOf(const std::string& path, std::string& resolved)
{
    bool throughProc = false;
    resolved = resolveLinksNoting(path, &throughProc);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return SaveWay::Replace;
    if (S_ISDIR(st.st_mode))
        throw SystemError(systemErrorText(EISDIR), EISDIR);
    // Replacing needs only the folder's permission; the file's own is what
    // the user set, and the shell honours it too.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        throwSystemError();
    // A link through /proc (/dev/stdout, /dev/fd/N) names a file the
    // process has open, which may be shared with others or appended to:
    // it is written, never replaced.
    if (!S_ISREG(st.st_mode) || throughProc) {
        resolved = path;
        return SaveWay::WriteThrough;
    }
    return st.st_nlink > 1 ? SaveWay::WriteInPlace : SaveWay::Replace;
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

void File::sync()
{
    if (::fsync(mFd) != 0 && errno != EINVAL)   // EINVAL: a file that cannot be synced, such as a pipe
        throwSystemError();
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

SaveFile::SaveFile(const std::string& targetPath)
{
    switch (saveWayOf(targetPath, mTargetPath)) {
    case SaveWay::WriteThrough:
        // The target's folder may be /dev, or not the user's to write.
        mFile = File(createAnonymous(temporaryFolder()));
        return;
    case SaveWay::WriteInPlace:
        mFile = File(createAnonymous(folderOf(mTargetPath)));
        return;
    case SaveWay::Replace:
        break;
    }
    const int fd = createTemporary(mTargetPath, mTempPath);
    mFile = File(fd);
    // The new file takes the place of the old one: owner and group first
    // (changing them may clear set-id bits), then the mode.
    struct stat st {};
    if (::stat(mTargetPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not allowed to give the file away: keep at least the group,
            // else the file stays the user's own.
            if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            }
        }
        if (::fchmod(fd, st.st_mode & 07777) != 0) {
            const int code = errno;
            mFile = File();
            ::unlink(mTempPath.c_str());
            throw SystemError(systemErrorText(code), code);
        }
    }
}

SaveFile::~SaveFile()
{
    if (!mCommitted) {
        mFile = File();
        if (!mTempPath.empty())
            ::unlink(mTempPath.c_str());
    }
}

void SaveFile::copyIntoTarget()
{
    // Opened only now: a save that fails or is dropped never touches the
    // target, and the reader of a pipe sees nothing of it.
    int fd;
    do {
        fd = ::open(mTargetPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwSystemError();
    File target(fd);
    const std::uint64_t done = copyContent(mFile, target);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throwSystemError();
    if (S_ISREG(st.st_mode)) {
        // Written over rather than truncated first, so that the old blocks
        // are reused; whatever lay past the new end goes now.
        if (::ftruncate(fd, static_cast<off_t>(done)) != 0)
            throwSystemError();
        target.sync();
    }
    target.close();
}

void SaveFile::commit()
{
    try {
        if (writesInPlace()) {
            copyIntoTarget();
            mFile.close();
        } else {
            mFile.sync();
            mFile.close();
            if (renameCall(mTempPath.c_str(), mTargetPath.c_str()) != 0)
                throwSystemError();
        }
    } catch (...) {
        mFile = File();
        if (!mTempPath.empty())
            ::unlink(mTempPath.c_str());
        mCommitted = true;   // nothing left for the destructor
        throw;
    }
    mCommitted = true;
    if (!writesInPlace())
        syncFolder(folderOf(mTargetPath));
}

BufferedWriter::BufferedWriter(File& file, std::size_t capacity) : mFile(file), mBuffer(std::max<std::size_t>(capacity, 1))
{
}

void BufferedWriter::write(std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        // A piece larger than the buffer goes straight through once the
        // buffer is empty.
        if (mUsed == 0 && data.size() >= mBuffer.size()) {
            mFile.write(data);
            return;
        }
        const std::size_t n = std::min(data.size(), mBuffer.size() - mUsed);
        std::copy_n(data.begin(), n, mBuffer.begin() + static_cast<std::ptrdiff_t>(mUsed));
        mUsed += n;
        data = data.subspan(n);
        if (mUsed == mBuffer.size())
            flush();
    }
}

void BufferedWriter::flush()
{
    if (mUsed == 0)
        return;
    const std::size_t n = mUsed;
    mUsed = 0;
    mFile.write(std::span(mBuffer).first(n));
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool sameFile(const std::string& a, const std::string& b)
{
    const auto first = fileIdentity(a);
    return first && first == fileIdentity(b);
}

namespace {

// resolveLinks, also telling whether a link on the way lies in /proc.
std::string resolveLinksNoting(const std::string& path, bool* throughProc)
{
    std::filesystem::path current(path);
    for (int links = 0; links <= kMaxLinks; ++links) {
        // The folders on the way are resolved by the system; only the last
        // part may be a link to a file that is not there yet.
        std::error_code ec;
        const auto folder = current.has_parent_path() ? current.parent_path() : std::filesystem::path(".");
        const auto realFolder = std::filesystem::canonical(folder, ec);
        if (!ec)
            current = realFolder / current.filename();
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current.string();
        if (throughProc && current.string().starts_with("/proc/"))
            *throughProc = true;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0)
            throwSystemError();
        target.resize(static_cast<std::size_t>(n));
        const std::filesystem::path next(target);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw SystemError(systemErrorText(ELOOP), ELOOP);
}

} // namespace

std::string resolveLinks(const std::string& path)
{
    return resolveLinksNoting(path, nullptr);
}

void setRenameCallForTests(RenameCall call)
{
    gRenameCall = call;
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
    std::string target;
    if (saveWayOf(to, target) == SaveWay::Replace) {
        if (renameCall(from.c_str(), target.c_str()) == 0) {
            syncFolder(folderOf(target));
            return;
        }
        if (errno != EXDEV)
            throwSystemError();
    }
    // Across file systems, and onto a target that is written rather than
    // replaced, the content is copied.
    {
        SaveFile copy(target);
        File source = File::open(from, FileMode::Read);
        copyContent(source, copy.file());
        copy.commit();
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

std::vector<std::uint8_t> readWholeFile(const std::string& path, std::uint64_t maxBytes)
{
    const auto tooLarge = [&] {
        return Error(inQuotes(path) + " is larger than " + std::to_string(maxBytes) + " bytes");
    };
    // Judged before opening: opening a device can have effects of its own,
    // and one such as /dev/zero never ends. A pipe ends, and is read up to
    // the limit.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISFIFO(st.st_mode))
        throw Error(inQuotes(path) + " is not a regular file");
    File file = File::open(path, FileMode::Read);
    const std::uint64_t size = file.size();
    if (size > maxBytes)
        throw tooLarge();
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(size) + 1);   // the byte that finds the end
    data.resize(static_cast<std::size_t>(size));
    std::size_t done = file.read(data);
    // The size is only a hint: a pipe reports none, and a file may grow.
    constexpr std::size_t kChunk = 64 * 1024;
    while (done == data.size()) {
        if (done > maxBytes)
            throw tooLarge();
        data.resize(done + static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, maxBytes - done)) + 1);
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
