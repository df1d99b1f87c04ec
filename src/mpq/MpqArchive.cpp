#include "mpq/MpqArchive.h"

#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <StormLib.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>

namespace quarvane {

namespace fs = std::filesystem;

namespace mpq {

namespace {

// StormLib is loaded when an MPQ archive is first read, not at every start
// of the programs: the functions used, each under its own name.
#define QUARVANE_STORM_FUNCTIONS(X)                                                                               \
    X(SFileOpenArchive) X(SFileCloseArchive) X(SFileOpenFileEx) X(SFileCloseFile) X(SFileGetFileInfo)             \
    X(SFileReadFile) X(SFileAddListFile) X(GetLastError)

struct StormLibrary {
#define QUARVANE_STORM_POINTER(name) decltype(&::name) name = nullptr;
    QUARVANE_STORM_FUNCTIONS(QUARVANE_STORM_POINTER)
#undef QUARVANE_STORM_POINTER
};

constexpr const char* kStormMissing =
    "The MPQ reader (StormLib, %s) could not be loaded. Install StormLib (Debian: libstorm9) to read MPQ archives.";

StormLibrary loadStorm(const char* soName)
{
    // The library stays loaded until the program ends.
    void* handle = ::dlopen(soName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw Error(format(kStormMissing, soName));
    StormLibrary lib;
    bool complete = true;
#define QUARVANE_STORM_LOAD(name)                                                                                 \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                                       \
    complete = complete && lib.name != nullptr;
    QUARVANE_STORM_FUNCTIONS(QUARVANE_STORM_LOAD)
#undef QUARVANE_STORM_LOAD
    if (!complete) {
        ::dlclose(handle);
        throw Error(format(kStormMissing, soName));
    }
    return lib;
}

// The library, loaded on first use; after a failed load the next use tries
// again.
const StormLibrary& storm()
{
    static const StormLibrary lib = loadStorm(QUARVANE_STORMLIB_LIBRARY);
    return lib;
}


struct KindText {
    ContentKind kind;
    const char* name;
    const char* extension;
};

constexpr KindText kKinds[] = {
    {ContentKind::War, "war", "war"},
    {ContentKind::Wav, "wav", "wav"},
    {ContentKind::Smk, "smk", "smk"},
    {ContentKind::Pud, "pud", "pud"},
    {ContentKind::Xmi, "xmi", "xmi"},
    {ContentKind::Txt, "txt", "txt"},
    {ContentKind::Other, "other", "xxx"},
};

const KindText& kindText(ContentKind kind)
{
    for (const KindText& k : kKinds)
        if (k.kind == kind)
            return k;
    return kKinds[std::size(kKinds) - 1];
}

// The ids of the game's WAR archives in their first word: Warcraft II's, and
// the first game's, whose archives have the same layout.
constexpr std::uint32_t kWarIds[] = {0x19, 0x18};

bool textAt(std::span<const std::uint8_t> head, std::size_t at, std::string_view text)
{
    return head.size() >= at + text.size() && std::equal(text.begin(), text.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
        [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// A WAR archive: a known id, and an offset table that fits the file, every
// offset either "no data" or inside the file after the table.
bool isWarArchive(std::span<const std::uint8_t> head, std::uint64_t size)
{
    if (!hasWarId(head))
        return false;
    const std::size_t count = loadU16le(head.data() + war::kCountOffset);
    const std::uint64_t tableEnd = war::kOffsetTableStart + war::kOffsetSize * count;
    if (tableEnd > size || tableEnd > head.size())
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t offset = loadU32le(head.data() + war::kOffsetTableStart + war::kOffsetSize * i);
        if (offset != war::kNoData && (offset < tableEnd || offset > size))
            return false;
    }
    return true;
}

// Plain text: printable characters, white space and bytes of a code page
// above 127, nothing else.
bool isText(std::span<const std::uint8_t> head)
{
    if (head.empty())
        return false;
    return std::all_of(head.begin(), head.end(), [](std::uint8_t b) {
        return b >= 0x20 ? b != 0x7F : b == '\t' || b == '\n' || b == '\r' || b == 0x1A;
    });
}

} // namespace

bool hasWarId(std::span<const std::uint8_t> head)
{
    if (head.size() < war::kHeaderSize)
        return false;
    const std::uint32_t id = loadU32le(head.data());
    return std::find(std::begin(kWarIds), std::end(kWarIds), id) != std::end(kWarIds);
}

const char* kindName(ContentKind kind)
{
    return kindText(kind).name;
}

const char* kindExtension(ContentKind kind)
{
    return kindText(kind).extension;
}

ContentKind detectContentKind(std::span<const std::uint8_t> head, std::uint64_t size)
{
    if (isWarArchive(head, size))
        return ContentKind::War;
    if (textAt(head, 0, "RIFF") && textAt(head, 8, "WAVE"))
        return ContentKind::Wav;
    if (textAt(head, 0, "SMK"))
        return ContentKind::Smk;
    if (textAt(head, 0, "TYPE"))
        return ContentKind::Pud;
    if (textAt(head, 0, "FORM") && textAt(head, 8, "XDIR"))
        return ContentKind::Xmi;
    if (isText(head.first(std::min(head.size(), kPeekSize))))
        return ContentKind::Txt;
    return ContentKind::Other;
}

std::string notAnMpqMessage(const std::string& path)
{
    return inQuotes(path) + " is not an MPQ archive";
}

std::string damagedMessage(const std::string& path, const std::string& reason)
{
    return inQuotes(path) + " is damaged: " + reason;
}

std::string noSuchFileMessage(std::string_view name, const std::string& path)
{
    return "No file named " + inQuotes(name) + " in " + inQuotes(path);
}

std::string archiveName(std::string_view name)
{
    std::string result(name);
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::string safeRelativePath(std::string_view name)
{
    std::string_view rest = name;
    if (rest.size() >= 2 && rest[1] == ':')
        rest.remove_prefix(2);
    fs::path path;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view part = rest.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..")
            path /= std::string(part);
        start = end + 1;
    }
    return path.string();
}

} // namespace mpq

namespace {

// The MPQ header's signature, and the one of the user data block that may
// stand before it and says where the header is. Both are looked for at
// every multiple of kHeaderAlignment, as StormLib does.
constexpr std::uint32_t kHeaderId = 0x1A51504D;     // "MPQ\x1A"
constexpr std::uint32_t kUserDataId = 0x1B51504D;   // "MPQ\x1B"
constexpr std::uint64_t kHeaderAlignment = 512;
constexpr std::size_t kUserDataSize = 16;
constexpr std::size_t kUserDataHeaderOffset = 8;
// The fields of the header that every version has, and where the later
// versions' fields the check reads are.
constexpr std::size_t kHeaderSizeV1 = 32;
constexpr std::size_t kHeaderSizeV2 = 44;
constexpr std::size_t kIdSize = 4;
constexpr std::size_t kHeaderSizeOffset = 4;
constexpr std::size_t kFormatVersionOffset = 12;
constexpr std::size_t kSectorShiftOffset = 14;
constexpr std::size_t kHashTablePosOffset = 16;
constexpr std::size_t kBlockTablePosOffset = 20;
constexpr std::size_t kHashTableSizeOffset = 24;
constexpr std::size_t kBlockTableSizeOffset = 28;
constexpr std::size_t kHiBlockTablePosOffset = 32;
constexpr std::size_t kHashTablePosHiOffset = 40;
constexpr std::size_t kBlockTablePosHiOffset = 42;
constexpr std::uint64_t kTableEntrySize = 16;
constexpr std::uint64_t kHiBlockEntrySize = 2;
// A file sector is 512 << shift bytes; the archives in use have 4 KiB. A
// larger shift than this makes sectors StormLib cannot size.
constexpr unsigned kMaxSectorShift = 15;
constexpr std::size_t kScanBlock = std::size_t{1} << 20;   // a multiple of kHeaderAlignment

// The bytes of a file a listing reads to tell a WAR archive: its header and
// the largest offset table.
constexpr std::uint64_t kWarPeekSize = war::kOffsetTableStart + war::kOffsetSize * war::kMaxEntries;
constexpr std::size_t kCopyPiece = std::size_t{1} << 20;

// The archive's own files, which are not listed.
bool isInternalName(std::string_view name)
{
    return name.size() > 2 && name.front() == '(' && name.back() == ')' && name.find('\\') == std::string_view::npos;
}

// The text of a StormLib error code.
std::string stormErrorText(DWORD code)
{
    switch (code) {
    case ERROR_FILE_CORRUPT: return "its data is damaged";
    case ERROR_BAD_FORMAT: return "its data is not in a form StormLib knows";
    case ERROR_CHECKSUM_ERROR: return "a checksum does not match";
    case ERROR_UNKNOWN_FILE_KEY: return "a file's encryption key cannot be found";
    case ERROR_FILE_INCOMPLETE: return "part of a file is missing";
    case ERROR_HANDLE_EOF: return "the data ends early";
    case ERROR_NOT_SUPPORTED: return "it uses a compression that cannot be read";
    case ERROR_NOT_ENOUGH_MEMORY: return "it asks for more memory than there is";
    default: break;
    }
    if (code < ERROR_BAD_FORMAT)
        return systemErrorText(static_cast<int>(code));
    return format("StormLib error %u", static_cast<unsigned>(code));
}

// Checks that the MPQ header's tables lie inside the file before StormLib
// reads them: StormLib takes the table sizes as they stand, so a damaged
// header would have it read and allocate far past the file. Throws Error.
void checkLayout(File& file, const std::string& path)
{
    const std::uint64_t size = file.size();
    std::vector<std::uint8_t> block(kScanBlock);
    std::optional<std::uint64_t> header;
    for (std::uint64_t at = 0; !header && at < size; at += block.size()) {
        const std::size_t got = file.readAt(at, block);
        for (std::size_t i = 0; i + kIdSize <= got && !header; i += kHeaderAlignment) {
            const std::uint32_t id = loadU32le(block.data() + i);
            if (id == kHeaderId) {
                header = at + i;
            } else if (id == kUserDataId) {
                std::array<std::uint8_t, kUserDataSize> user{};
                if (file.readAt(at + i, user) != user.size())
                    throw Error(mpq::damagedMessage(path, "the file ends inside its user data block"));
                const std::uint64_t target = at + i + loadU32le(user.data() + kUserDataHeaderOffset);
                std::array<std::uint8_t, kIdSize> targetId{};
                if (target < size && file.readAt(target, targetId) == targetId.size()
                    && loadU32le(targetId.data()) == kHeaderId)
                    header = target;
            }
        }
    }
    if (!header)
        throw Error(mpq::notAnMpqMessage(path));

    std::array<std::uint8_t, kHeaderSizeV2> h{};
    const std::size_t got = file.readAt(*header, h);
    if (got < kHeaderSizeV1)
        throw Error(mpq::damagedMessage(path,
            format("its header at offset %llu is cut short by the end of the file",
                static_cast<unsigned long long>(*header))));
    const unsigned version = loadU16le(h.data() + kFormatVersionOffset);
    const unsigned sectorShift = loadU16le(h.data() + kSectorShiftOffset);
    if (sectorShift > kMaxSectorShift)
        throw Error(mpq::damagedMessage(path, format("its sector size (512 << %u) is impossible", sectorShift)));
    // Format 2 and later add the high words of the tables' offsets.
    const bool large = version >= 1 && loadU32le(h.data() + kHeaderSizeOffset) >= kHeaderSizeV2 && got >= kHeaderSizeV2;
    const std::uint64_t hashPos = loadU32le(h.data() + kHashTablePosOffset)
        | (large ? std::uint64_t{loadU16le(h.data() + kHashTablePosHiOffset)} << 32 : 0);
    const std::uint64_t blockPos = loadU32le(h.data() + kBlockTablePosOffset)
        | (large ? std::uint64_t{loadU16le(h.data() + kBlockTablePosHiOffset)} << 32 : 0);
    const std::uint64_t hashCount = loadU32le(h.data() + kHashTableSizeOffset);
    const std::uint64_t blockCount = loadU32le(h.data() + kBlockTableSizeOffset);
    const std::uint64_t room = size - *header;
    const auto checkTable = [&](const char* what, std::uint64_t pos, std::uint64_t count, std::uint64_t entrySize) {
        if (pos > room || count > (room - pos) / entrySize)
            throw Error(mpq::damagedMessage(path,
                format("its %s (%llu entries at offset %llu) ends past the end of the file", what,
                    static_cast<unsigned long long>(count), static_cast<unsigned long long>(*header + pos))));
    };
    checkTable("hash table", hashPos, hashCount, kTableEntrySize);
    checkTable("block table", blockPos, blockCount, kTableEntrySize);
    if (large) {
        const std::uint64_t hiPos = loadU32le(h.data() + kHiBlockTablePosOffset)
            | std::uint64_t{loadU32le(h.data() + kHiBlockTablePosOffset + sizeof(std::uint32_t))} << 32;
        if (hiPos != 0)
            checkTable("high block table", hiPos, blockCount, kHiBlockEntrySize);
    }
}

// The archive's cipher, as the format defines it (StormLib keeps its own to
// itself): the checks read a file's encrypted sector table with it.
constexpr std::uint32_t kCipherSeed = 0x00100001;
constexpr std::size_t kCipherTableSize = 0x500;
constexpr std::size_t kDecryptionRow = 0x400;
constexpr std::uint32_t kSeed2Start = 0xEEEEEEEE;

const std::array<std::uint32_t, kCipherTableSize>& cipherTable()
{
    static const auto table = [] {
        std::array<std::uint32_t, kCipherTableSize> t{};
        std::uint32_t seed = kCipherSeed;
        const auto next = [&] {
            seed = (seed * 125 + 3) % 0x2AAAAB;
            return seed & 0xFFFF;
        };
        for (std::size_t i = 0; i < 0x100; ++i)
            for (std::size_t k = i; k < kCipherTableSize; k += 0x100) {
                const std::uint32_t high = next() << 16;
                t[k] = high | next();
            }
        return t;
    }();
    return table;
}

// Decrypts the whole 32-bit words of bytes with key, in place.
void decrypt(std::span<std::uint8_t> bytes, std::uint32_t key)
{
    std::uint32_t seed2 = kSeed2Start;
    for (std::size_t i = 0; i + sizeof(std::uint32_t) <= bytes.size(); i += sizeof(std::uint32_t)) {
        seed2 += cipherTable()[kDecryptionRow + (key & 0xFF)];
        const std::uint32_t value = loadU32le(bytes.data() + i) ^ (key + seed2);
        key = ((~key << 0x15) + 0x11111111) | (key >> 0x0B);
        seed2 = value + seed2 + (seed2 << 5) + 3;
        for (std::size_t b = 0; b < sizeof(std::uint32_t); ++b)
            bytes[i + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
}

struct ArchiveCloser {
    void operator()(void* handle) const { mpq::storm().SFileCloseArchive(handle); }
};
struct FileCloser {
    void operator()(void* handle) const { mpq::storm().SFileCloseFile(handle); }
};
using FileHandle = std::unique_ptr<void, FileCloser>;

// StormLib's name for the file at an index of its file table, which opens
// that file whatever its name is (or whether it has one).
std::string indexName(std::uint32_t index)
{
    return format("File%08u.xxx", static_cast<unsigned>(index));
}

template <typename T>
bool archiveInfo(HANDLE handle, SFileInfoClass what, T& value)
{
    return mpq::storm().SFileGetFileInfo(handle, what, &value, sizeof value, nullptr);
}

} // namespace

struct MpqArchive::Handle {
    std::unique_ptr<void, ArchiveCloser> archive;
    File file;                     // the same archive, for the checks
    std::uint64_t fileSize = 0;
    std::uint64_t headerOffset = 0;
    std::uint32_t sectorSize = 0;
};

struct MpqArchive::Stored {
    std::uint32_t index = 0;       // in StormLib's file table
    std::uint64_t size = 0;
    std::uint64_t offset = 0;      // of the stored bytes, from the MPQ header
    std::uint32_t storedSize = 0;
    std::uint32_t flags = 0;
    std::uint32_t key = 0;         // of an encrypted file; 0 while unknown
};

MpqArchive::MpqArchive(std::string path, std::unique_ptr<Handle> handle)
    : mPath(std::move(path)), mHandle(std::move(handle))
{
}

MpqArchive::MpqArchive(MpqArchive&&) noexcept = default;
MpqArchive& MpqArchive::operator=(MpqArchive&&) noexcept = default;
MpqArchive::~MpqArchive() = default;

MpqArchive MpqArchive::open(const std::string& path)
{
    auto handle = std::make_unique<Handle>();
    handle->file = openFileOrFail(path, FileMode::Read, "Cannot open file");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw Error(mpq::notAnMpqMessage(path));
    try {
        handle->fileSize = handle->file.size();
        checkLayout(handle->file, path);
    } catch (const SystemError& e) {
        throw Error("Cannot read file " + inQuotes(path) + " : " + e.what());
    }
    // The archive's attributes (checksums and times) are not needed, and
    // every part StormLib does not parse is one a damaged file cannot upset.
    HANDLE raw = nullptr;
    // Nor is the listfile read while the archive opens: it is read once it
    // has been checked like every other file.
    if (!mpq::storm().SFileOpenArchive(path.c_str(), 0, MPQ_OPEN_READ_ONLY | MPQ_OPEN_NO_ATTRIBUTES | MPQ_OPEN_NO_LISTFILE, &raw)) {
        const DWORD code = mpq::storm().GetLastError();
        if (code == ERROR_BAD_FORMAT || code == ERROR_AVI_FILE)
            throw Error(mpq::notAnMpqMessage(path));
        throw Error(mpq::damagedMessage(path, stormErrorText(code)));
    }
    handle->archive.reset(raw);
    if (!archiveInfo(raw, SFileMpqHeaderOffset, handle->headerOffset)
        || !archiveInfo(raw, SFileMpqSectorSize, handle->sectorSize) || handle->sectorSize == 0)
        throw Error(mpq::damagedMessage(path, stormErrorText(mpq::storm().GetLastError())));
    MpqArchive archive(path, std::move(handle));
    archive.loadListfile();
    archive.listFiles();
    return archive;
}

// The entry of the open file at index, with its name (empty when the
// archive has none for it); nullopt for a slot without a file.
std::optional<std::pair<MpqArchive::Stored, std::string>> MpqArchive::entryOf(void* file, std::uint32_t index) const
{
    // StormLib copies the entry with its name behind it, where the entry's
    // name pointer points.
    std::vector<std::uint64_t> buffer((sizeof(TFileEntry) + MAX_PATH) / sizeof(std::uint64_t) + 1);
    const auto bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    TFileEntry entry{};
    if (!mpq::storm().SFileGetFileInfo(file, SFileInfoFileEntry, buffer.data(), bytes, nullptr))
        return std::nullopt;
    std::memcpy(&entry, buffer.data(), sizeof entry);
    if ((entry.dwFlags & MPQ_FILE_EXISTS) == 0)
        return std::nullopt;
    const char* first = reinterpret_cast<const char*>(buffer.data());
    const char* end = first + bytes;
    const char* text = entry.szFileName;
    std::string name = text && text >= first + sizeof entry && text < end
        ? std::string(text, ::strnlen(text, static_cast<std::size_t>(end - text)))
        : std::string();
    DWORD key = 0;
    if ((entry.dwFlags & MPQ_FILE_ENCRYPTED) == 0 || !archiveInfo(file, SFileInfoEncryptionKey, key))
        key = 0;
    return std::pair{Stored{index, entry.dwFileSize, entry.ByteOffset, entry.dwCmpSize, entry.dwFlags, key},
        std::move(name)};
}

void MpqArchive::loadListfile()
{
    HANDLE archive = mHandle->archive.get();
    HANDLE raw = nullptr;
    if (!mpq::storm().SFileOpenFileEx(archive, LISTFILE_NAME, SFILE_OPEN_FROM_MPQ, &raw))
        return;
    std::optional<std::pair<Stored, std::string>> entry;
    {
        const FileHandle file(raw);
        DWORD index = 0;
        if (archiveInfo(raw, SFileInfoFileIndex, index))
            entry = entryOf(raw, index);
    }
    if (!entry)
        return;
    // A damaged listfile leaves the files without their names.
    try {
        checkStored(entry->first, entry->first.size);
    } catch (const Error&) {
        return;
    }
    mpq::storm().SFileAddListFile(archive, nullptr);
}

// The files are taken from StormLib's file table one index at a time, not
// by its search, which reads every file without a name to guess its kind:
// that read would come before the checks of readStored.
void MpqArchive::listFiles()
{
    HANDLE archive = mHandle->archive.get();
    DWORD count = 0;
    if (!archiveInfo(archive, SFileMpqFileTableSize, count))
        throw Error(mpq::damagedMessage(mPath, stormErrorText(mpq::storm().GetLastError())));
    std::vector<std::string> seen;
    for (DWORD i = 0; i < count; ++i) {
        HANDLE raw = nullptr;
        if (!mpq::storm().SFileOpenFileEx(archive, indexName(i).c_str(), SFILE_OPEN_FROM_MPQ, &raw))
            continue;   // a free slot of the table
        const FileHandle file(raw);
        const auto entry = entryOf(raw, i);
        if (!entry)
            continue;
        const auto& [stored, name] = *entry;
        if (isInternalName(name))
            continue;
        // A name the archive holds twice (for two languages) is listed once.
        const std::string upper = toUpper(name);
        if (!name.empty()) {
            if (std::find(seen.begin(), seen.end(), upper) != seen.end())
                continue;
            seen.push_back(upper);
        }
        MpqFileInfo info;
        info.size = stored.size;
        info.kind = detectStored(stored);
        info.named = !name.empty();
        info.name = info.named ? name : format("File%08u.%s", static_cast<unsigned>(i), mpq::kindExtension(info.kind));
        mFiles.push_back(std::move(info));
        mStored.push_back(stored);
    }
}

MpqArchive::Stored MpqArchive::locate(std::string_view name) const
{
    const std::string wanted = mpq::archiveName(name);
    for (std::size_t i = 0; i < mFiles.size(); ++i)
        if (iequals(mFiles[i].name, wanted))
            return mStored[i];
    // A file the listfile does not name, or an archive without one: StormLib
    // finds it by the name's hash.
    HANDLE raw = nullptr;
    if (wanted.empty() || !mpq::storm().SFileOpenFileEx(mHandle->archive.get(), wanted.c_str(), SFILE_OPEN_FROM_MPQ, &raw))
        throw Error(mpq::noSuchFileMessage(name, mPath));
    const FileHandle file(raw);
    DWORD index = 0;
    if (archiveInfo(raw, SFileInfoFileIndex, index))
        for (const Stored& stored : mStored)
            if (stored.index == index)
                return stored;
    throw Error(mpq::noSuchFileMessage(name, mPath));
}

// StormLib trusts what a file's entry and its table of sector offsets say:
// a length that comes out negative (offsets that go backwards, a patch
// file's header longer than the file) reaches its decompressor, which
// stops the program on an assertion, and a stored size larger than the
// buffer it allocates is read into it all the same. What can be checked is
// checked first: the file lies inside the archive, it is no patch file, a
// file stored as it is holds its size, and, where the table can be read (a
// compressed file that is not encrypted), its offsets do not go backwards
// or past the file's stored bytes and its pieces name no compression of
// later archives.
void MpqArchive::checkStored(const Stored& stored, std::uint64_t count) const
{
    const auto damaged = [&](const std::string& why) {
        return Error(mpq::damagedMessage(mPath, "the file at index " + std::to_string(stored.index) + " " + why));
    };
    const std::uint64_t start = mHandle->headerOffset + stored.offset;
    if (start > mHandle->fileSize || stored.storedSize > mHandle->fileSize - start)
        throw damaged("lies past the end of the archive");
    // Incremental patch files came long after this game; StormLib reads a
    // header of its own from their data, whatever their size.
    if ((stored.flags & MPQ_FILE_PATCH_FILE) != 0)
        throw damaged("is marked as an incremental patch file");
    const bool compressed = (stored.flags & MPQ_FILE_COMPRESS_MASK) != 0;
    // A file stored as it is holds exactly its size; StormLib reads what the
    // entry says is stored into a buffer of the file's size.
    if (!compressed && stored.storedSize != stored.size)
        throw damaged(format("holds %u bytes for its %llu", static_cast<unsigned>(stored.storedSize),
            static_cast<unsigned long long>(stored.size)));
    const bool encrypted = (stored.flags & MPQ_FILE_ENCRYPTED) != 0;
    // An encrypted file's key comes from its name; without one StormLib
    // guesses it while reading, and nothing can be checked before.
    if (!compressed || (encrypted && stored.key == 0) || stored.size == 0)
        return;
    // A compressed piece starts with the byte that names its compressions.
    // StormLib's decompressor for these archives stops the program on the
    // one that only later archives use (LZMA) instead of failing.
    const bool maskFirst = (stored.flags & MPQ_FILE_COMPRESS) != 0;
    // An encrypted piece's first word is encrypted with the file's key plus
    // the piece's number.
    const auto checkMask = [&](std::uint64_t at, std::uint64_t length, std::uint32_t piece) {
        std::array<std::uint8_t, sizeof(std::uint32_t)> head{};
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, head.size()));
        if (mHandle->file.readAt(start + at, std::span(head.data(), want)) != want)
            throw damaged("lies past the end of the archive");
        if (encrypted)
            decrypt(std::span(head.data(), want), stored.key + piece);
        if (head[0] == MPQ_COMPRESSION_LZMA)
            throw damaged("names a compression the game's archives never use");
    };
    if ((stored.flags & MPQ_FILE_SINGLE_UNIT) != 0) {
        if (maskFirst && stored.storedSize > 0 && stored.storedSize < stored.size)
            checkMask(0, stored.storedSize, 0);
        return;
    }
    const std::uint64_t sectorCount = (stored.size + mHandle->sectorSize - 1) / mHandle->sectorSize;
    const std::uint64_t tableBytes = (sectorCount + 1) * sizeof(std::uint32_t);
    if (tableBytes > stored.storedSize)
        throw damaged("is too short for its sector table");
    std::vector<std::uint8_t> table(static_cast<std::size_t>(tableBytes));
    if (mHandle->file.readAt(start, table) != table.size())
        throw damaged("lies past the end of the archive");
    if (encrypted)
        decrypt(table, stored.key - 1);
    // The first offset is where the data starts: right after the table
    // (and the entry of the sectors' checksums, where there are some).
    // StormLib takes a larger one for a longer table, and reads it into a
    // buffer of the shorter length.
    const std::uint64_t checksums = (stored.flags & MPQ_FILE_SECTOR_CRC) != 0 ? sizeof(std::uint32_t) : 0;
    if (loadU32le(table.data()) != tableBytes + checksums)
        throw damaged("has a damaged sector table");
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < table.size(); i += sizeof(std::uint32_t)) {
        const std::uint32_t offset = loadU32le(table.data() + i);
        if (offset < previous || offset > stored.storedSize)
            throw damaged("has a damaged sector table");
        previous = offset;
    }
    // The sectors the read reaches: a compressed one is shorter than its
    // part of the file.
    const std::uint64_t reached = std::min(sectorCount, (count + mHandle->sectorSize - 1) / mHandle->sectorSize);
    for (std::uint64_t i = 0; maskFirst && i < reached; ++i) {
        const std::uint32_t begin = loadU32le(table.data() + i * sizeof(std::uint32_t));
        const std::uint32_t end = loadU32le(table.data() + (i + 1) * sizeof(std::uint32_t));
        const std::uint64_t plain = std::min<std::uint64_t>(mHandle->sectorSize, stored.size - i * mHandle->sectorSize);
        if (end > begin && end - begin < plain)
            checkMask(begin, end - begin, static_cast<std::uint32_t>(i));
    }
}

void MpqArchive::readStored(const Stored& stored, std::uint64_t count,
    const std::function<void(std::span<const std::uint8_t>)>& sink) const
{
    const auto fail = [&](DWORD code) {
        return Error(mpq::damagedMessage(mPath,
            "the file at index " + std::to_string(stored.index) + " cannot be read: " + stormErrorText(code)));
    };
    try {
        checkStored(stored, count);
    } catch (const SystemError& e) {
        throw Error("Cannot read file " + inQuotes(mPath) + " : " + e.what());
    }
    HANDLE raw = nullptr;
    if (!mpq::storm().SFileOpenFileEx(mHandle->archive.get(), indexName(stored.index).c_str(), SFILE_OPEN_FROM_MPQ, &raw))
        throw fail(mpq::storm().GetLastError());
    const FileHandle file(raw);
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyPiece)));
    for (std::uint64_t done = 0; done < count;) {
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(count - done, piece.size()));
        DWORD got = 0;
        const bool ok = mpq::storm().SFileReadFile(raw, piece.data(), want, &got, nullptr);
        if (got > want)
            throw fail(ERROR_FILE_CORRUPT);
        if (!ok && got != want)
            throw fail(mpq::storm().GetLastError());
        if (got == 0)
            throw fail(ERROR_HANDLE_EOF);
        sink(std::span(piece.data(), got));
        done += got;
    }
}

mpq::ContentKind MpqArchive::detectStored(const Stored& stored) const
{
    std::vector<std::uint8_t> head;
    const auto collect = [&](std::span<const std::uint8_t> piece) { head.insert(head.end(), piece.begin(), piece.end()); };
    try {
        readStored(stored, std::min<std::uint64_t>(stored.size, mpq::kPeekSize), collect);
        const mpq::ContentKind first = mpq::detectContentKind(head, stored.size);
        // Only an archive's id makes the whole offset table worth reading.
        if (first != mpq::ContentKind::Other || !mpq::hasWarId(head))
            return first;
        head.clear();
        readStored(stored, std::min(stored.size, kWarPeekSize), collect);
        return mpq::detectContentKind(head, stored.size);
    } catch (const Error&) {
        // A file that cannot be read has no kind; reading it says why.
        return mpq::ContentKind::Other;
    }
}

MpqFileInfo MpqArchive::find(std::string_view name) const
{
    const std::string wanted = mpq::archiveName(name);
    for (const MpqFileInfo& file : mFiles)
        if (iequals(file.name, wanted))
            return file;
    const Stored stored = locate(name);
    for (std::size_t i = 0; i < mStored.size(); ++i)
        if (mStored[i].index == stored.index)
            return mFiles[i];
    return {wanted, stored.size, detectStored(stored), true};
}

std::vector<std::uint8_t> MpqArchive::read(std::string_view name, std::uint64_t maxBytes) const
{
    const Stored stored = locate(name);
    if (stored.size > maxBytes)
        throw Error(format("%s in %s holds %llu bytes, more than the %llu it may have here", inQuotes(name).c_str(),
            inQuotes(mPath).c_str(), static_cast<unsigned long long>(stored.size),
            static_cast<unsigned long long>(maxBytes)));
    std::vector<std::uint8_t> content;
    content.reserve(static_cast<std::size_t>(stored.size));
    readStored(stored, stored.size,
        [&](std::span<const std::uint8_t> piece) { content.insert(content.end(), piece.begin(), piece.end()); });
    return content;
}

void MpqArchive::writeStored(const Stored& stored, const std::string& targetPath) const
{
    try {
        SaveFile save(targetPath);
        BufferedWriter out(save.file());
        readStored(stored, stored.size, [&](std::span<const std::uint8_t> piece) { out.write(piece); });
        out.flush();
        save.commit();
    } catch (const SystemError& e) {
        throw Error("Cannot write file " + inQuotes(targetPath) + " : " + e.what());
    }
}

void MpqArchive::extract(std::string_view name, const std::string& targetPath) const
{
    writeStored(locate(name), targetPath);
}

MpqExtractReport MpqArchive::extractAll(const std::string& folder, StatusSink& status) const
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder))
        throw Error("Cannot make the folder " + inQuotes(folder) + " : " + (ec ? ec.message() : "Not a directory"));
    MpqExtractReport report;
    ProgressScope progress(status, mpq::kExtractingCaption);
    for (std::size_t i = 0; i < mFiles.size(); ++i) {
        status.setProgress(static_cast<int>(i * 100 / mFiles.size()));
        status.breathe();
        const std::string& name = mFiles[i].name;
        const std::string relative = mpq::safeRelativePath(name);
        if (relative.empty()) {
            report.failures.push_back(inQuotes(name) + ": the name leaves no file name");
            continue;
        }
        const fs::path target = fs::path(folder) / relative;
        try {
            fs::create_directories(target.parent_path(), ec);
            if (ec)
                throw Error("Cannot make the folder " + inQuotes(target.parent_path().string()) + " : " + ec.message());
            writeStored(mStored[i], target.string());
            ++report.written;
        } catch (const Error& e) {
            report.failures.push_back(inQuotes(name) + ": " + e.what());
        }
    }
    return report;
}

} // namespace quarvane
