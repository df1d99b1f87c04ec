// MPQ archives made in the tests by StormLib's own writer, from bytes in
// memory.
#pragma once

#include <StormLib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvane::test {

enum class MpqCompression { None, Zlib, Pkware };

struct MpqFileSpec {
    std::string name;   // with "\" between folders
    std::vector<std::uint8_t> content;
    MpqCompression compression = MpqCompression::Zlib;
};

// Writes an MPQ archive (format 1, 4 KiB sectors) holding files; with
// listfile false it has no "(listfile)", so StormLib knows its files only
// by number. Throws std::runtime_error when StormLib fails.
inline void writeMpq(const std::string& path, const std::vector<MpqFileSpec>& files, bool listfile = true)
{
    SFILE_CREATE_MPQ info{};
    info.cbSize = sizeof info;
    info.dwMpqVersion = MPQ_FORMAT_VERSION_1;
    info.dwStreamFlags = STREAM_PROVIDER_FLAT | BASE_PROVIDER_FILE;
    info.dwFileFlags1 = listfile ? MPQ_FILE_DEFAULT_INTERNAL : 0;
    info.dwSectorSize = 0x1000;
    info.dwMaxFileCount = static_cast<DWORD>(files.size() + 4);
    HANDLE mpq = nullptr;
    std::remove(path.c_str());
    if (!SFileCreateArchive2(path.c_str(), &info, &mpq))
        throw std::runtime_error("SFileCreateArchive2 failed: " + std::to_string(GetLastError()));
    for (const MpqFileSpec& file : files) {
        DWORD flags = MPQ_FILE_REPLACEEXISTING;
        DWORD compression = 0;
        if (file.compression == MpqCompression::Zlib) {
            flags |= MPQ_FILE_COMPRESS;
            compression = MPQ_COMPRESSION_ZLIB;
        } else if (file.compression == MpqCompression::Pkware) {
            flags |= MPQ_FILE_IMPLODE;
            compression = MPQ_COMPRESSION_PKWARE;
        }
        HANDLE handle = nullptr;
        const auto size = static_cast<DWORD>(file.content.size());
        const bool ok = SFileCreateFile(mpq, file.name.c_str(), 0, size, 0, flags, &handle)
            && (size == 0 || SFileWriteFile(handle, file.content.data(), size, compression))
            && SFileFinishFile(handle);
        if (!ok) {
            const DWORD code = GetLastError();
            SFileCloseArchive(mpq);
            throw std::runtime_error("StormLib cannot add " + file.name + ": " + std::to_string(code));
        }
    }
    if (!SFileCloseArchive(mpq))
        throw std::runtime_error("SFileCloseArchive failed: " + std::to_string(GetLastError()));
}

} // namespace quarvane::test
