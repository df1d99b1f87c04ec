// Files as RAII handles, and the few file-system operations the program
// needs. Every failure throws SystemError with the system's own text.
#pragma once

#include <cstddef>
#include <cstdint>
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

private:
    explicit File(int fd) : mFd(fd) {}
    int mFd = -1;
};

// A file written under a temporary name in the target's folder and renamed
// over the target only by commit(). Dropping it uncommitted removes the
// temporary file, so an existing target is never left half written.
class SaveFile {
public:
    explicit SaveFile(const std::string& targetPath);
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile();

    File& file() { return mFile; }
    const std::string& temporaryPath() const { return mTempPath; }
    // Closes the file and renames it over the target; throws SystemError.
    void commit();

private:
    std::string mTargetPath;
    std::string mTempPath;
    File mFile;
    bool mCommitted = false;
};

bool fileExists(const std::string& path);
// Removes path; throws SystemError unless it did not exist.
void removeFile(const std::string& path);
// Renames from to to, replacing to. Across file systems it copies to a
// temporary name beside to, renames that, then removes from.
void renameFile(const std::string& from, const std::string& to);
// The absolute, normalised form of path (no symlinks resolved).
std::string absolutePath(const std::string& path);
// The whole content of a file; throws SystemError.
std::vector<std::uint8_t> readWholeFile(const std::string& path);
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

} // namespace quarvane
