// Files as RAII handles, and the few file-system operations the program
// needs. Every failure throws SystemError with the system's own text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

enum class FileMode {
    Read,       // existing file, read only
    ReadWrite,  // existing file, read and write in place
    Create,     // create or truncate, write only
};

// An open file. The destructor closes it; close() closes early and reports
// a failure that the destructor would have to swallow.
class File {
public:
    // Opens path; throws SystemError ("No such file or directory" …).
    static File open(const std::string& path, FileMode mode);

    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return mFd >= 0; }
    // Reads up to buffer.size() bytes; fewer only at the end of the file.
    std::size_t read(std::span<std::uint8_t> buffer);
    // Reads up to buffer.size() bytes at an absolute position without moving
    // the file position; fewer only at the end of the file.
    std::size_t readAt(std::uint64_t pos, std::span<std::uint8_t> buffer);
    // Writes every byte or throws.
    void write(std::span<const std::uint8_t> data);
    void seek(std::uint64_t pos);
    std::uint64_t tell() const;
    std::uint64_t size() const;
    void close();

    // Forces the written bytes to the disk; throws SystemError.
    void sync();

private:
    friend class SaveFile;
    explicit File(int fd) : mFd(fd) {}
    int mFd = -1;
};

// A file written under a temporary name in the target's folder and renamed
// over the target only by commit(). Dropping it uncommitted, or a failed
// commit, removes the temporary file, so an existing target is never left
// half written. Every save that replaces a file goes through it:
// - a target that is a symbolic link stays a link; the file it points at
//   is replaced;
// - the new file gets the replaced file's mode (and owner and group where
//   the process may set them); a new file gets the mode a plain create
//   gives under the user's umask;
// - the file is written through the descriptor that created it, flushed to
//   the disk before the rename, and the folder is flushed after it;
// - an existing file the user may not write is refused, and a folder;
// - a target that is not a regular file (a device, a pipe, /dev/stdout) is
//   written through, as cp does, and a file with other hard links is
//   written over in place, so that its other names see the new content.
//   Both wait in a file without a name until commit() copies them over;
//   until then the target is not even opened.
class SaveFile {
public:
    // Creates the temporary file beside the target (the target that links
    // resolve to), or for a target written through, in TMPDIR. Throws
    // SystemError ("Permission denied" for a file the user may not write).
    explicit SaveFile(const std::string& targetPath);
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile();

    File& file() { return mFile; }
    // The file that commit() replaces or writes: the target with its links
    // resolved (for a target written through, the path as given).
    const std::string& targetPath() const { return mTargetPath; }
    // Flushes and closes the file and renames it over the target, or copies
    // it into a target written in place; throws SystemError (the temporary
    // file is gone then).
    void commit();

private:
    void copyIntoTarget();
    // A target written in place or through has no named temporary file.
    bool writesInPlace() const { return mTempPath.empty(); }

    std::string mTargetPath;
    std::string mTempPath;   // empty when the file has no name
    File mFile;
    bool mCommitted = false;
};

// Gathers many small writes to a file into few large ones. write() copies
// into the buffer and passes it on whenever it fills; flush() passes on the
// rest and must be called before the file is committed or closed (the
// destructor drops what is left, since it could not report a failure).
class BufferedWriter {
public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{256} << 10;

    explicit BufferedWriter(File& file, std::size_t capacity = kDefaultCapacity);
    // Throws SystemError.
    void write(std::span<const std::uint8_t> data);
    void flush();

private:
    File& mFile;
    std::vector<std::uint8_t> mBuffer;
    std::size_t mUsed = 0;
};

bool fileExists(const std::string& path);

// Which file a path names: its device and inode, with links followed.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at path; nullopt when there is none.
std::optional<FileIdentity> fileIdentity(const std::string& path);
// Whether a and b name the same existing file (by device and inode, so a
// link or a second path to the file counts as the same).
bool sameFile(const std::string& a, const std::string& b);
// path with every symbolic link along it resolved, also where the last link
// points at a file that does not exist yet. Throws SystemError for a loop of
// links.
std::string resolveLinks(const std::string& path);
// Removes path; throws SystemError unless it did not exist.
void removeFile(const std::string& path);
// Renames from to to, replacing to (the file it points at, when to is a
// link), and flushes the folder. Across file systems it copies through a
// SaveFile beside to, then removes from; so it does onto a target that a
// SaveFile writes in place or through. Throws SystemError; to is then as it
// was.
void renameFile(const std::string& from, const std::string& to);
// The absolute, normalised form of path (no symlinks resolved).
std::string absolutePath(const std::string& path);
// The whole content of a file of at most maxBytes, the limit of the format
// the caller reads. Throws SystemError when the file cannot be read, and
// Error naming the file when it holds more than maxBytes or is a device or
// another file without a size (a pipe is read up to the limit).
std::vector<std::uint8_t> readWholeFile(const std::string& path, std::uint64_t maxBytes);
// Opens path; a failure throws Error "<prefix> \"<path>\" : <system text>",
// the form every message about a file that cannot be opened takes.
File openFileOrFail(const std::string& path, FileMode mode, std::string_view prefix);

// Makes path a folder only its owner can enter (mode 0700), creating it and
// its missing parents. An existing folder of ours gets mode 0700; a path
// that is not a real folder (a file, a symbolic link) or belongs to another
// user is refused with SystemError.
void makePrivateDirectory(const std::string& path);
// Writes data to path through a SaveFile.
void writeWholeFile(const std::string& path, std::span<const std::uint8_t> data);

// The system call that renames a file, replaceable so that tests can make
// it fail (EXDEV for the copy path, another errno for a failed rename).
// Returns 0 or -1 with errno set, as rename() does.
using RenameCall = int (*)(const char* from, const char* to);
// Sets the call; nullptr restores the system's. For tests only.
void setRenameCallForTests(RenameCall call);

} // namespace quarvane
