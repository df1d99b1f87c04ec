// MPQ archives, the Battle.net edition's containers: its CD's installer
// (install.exe) and Support/Tomes/Tome.1-4 inside it, and an installed
// copy's War2Dat.mpq, War2.mpq and War2Patch.mpq. StormLib reads them;
// this layer checks the file before StormLib sees it, lists the files with
// a kind found from their content, and extracts them through the program's
// own file writing. MPQ archives are only ever read.
#pragma once

#include "base/Status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvane {

class File;

namespace mpq {

// What a file inside an MPQ holds, found from its first bytes.
enum class ContentKind { War, Wav, Smk, Pud, Xmi, Txt, Other };

// The kind's name in listings and in JSON ("war", "wav" … "other").
const char* kindName(ContentKind kind);
// The extension a file of the kind gets when the archive has no name for
// it ("war", "wav" … "xxx").
const char* kindExtension(ContentKind kind);

// The kind of a file of size bytes whose first bytes are head (head may be
// shorter than the file). A WAR archive needs its whole offset table in
// head: see kWarPeekSize.
ContentKind detectContentKind(std::span<const std::uint8_t> head, std::uint64_t size);

// Whether head starts like a WAR archive: a header with one of the game's
// archive ids (only then is the offset table worth reading).
bool hasWarId(std::span<const std::uint8_t> head);

// The first bytes of a file that detectContentKind looks at, except for a
// WAR archive, whose offset table it reads whole.
constexpr std::size_t kPeekSize = 512;

// The file-dialog filter of MPQ archives, in the program's "Text|patterns"
// form: the installed game's archives and the CD's installer.
constexpr const char* kFileFilter = "MPQ archives (*.mpq,*.exe)|*.mpq;*.exe|All files (*.*)|*.*";

// The progress caption of extractAll.
constexpr const char* kExtractingCaption = "Extracting files";

// The messages about an MPQ archive, each naming the file as given.
std::string notAnMpqMessage(const std::string& path);
std::string damagedMessage(const std::string& path, const std::string& reason);
std::string noSuchFileMessage(std::string_view name, const std::string& path);

// A name inside an archive in the archive's own form: "\" between folders.
// "/" is taken as "\" too.
std::string archiveName(std::string_view name);

// A relative path under a folder for a name inside an archive: "\" and "/"
// become folders; a drive ("C:"), leading separators, "." and ".." are
// dropped, so that the path stays inside the folder. Empty when nothing of
// the name is left.
std::string safeRelativePath(std::string_view name);

} // namespace mpq

// One file of an MPQ archive as a listing shows it.
struct MpqFileInfo {
    // The name from the archive's listfile, with "\" between folders; for a
    // file the archive has no name for, "File00000012.wav": its number in
    // the archive and the extension of its kind.
    std::string name;
    std::uint64_t size = 0;   // unpacked size in bytes
    mpq::ContentKind kind = mpq::ContentKind::Other;
    bool named = true;        // false for a numbered name
};

// What extractAll wrote and what it could not.
struct MpqExtractReport {
    int written = 0;
    // One line per file that was not written: its name and why.
    std::vector<std::string> failures;
};

// An MPQ archive open for reading. The file is checked when it opens (its
// header and tables must lie inside the file), and each file inside before
// StormLib reads it (see checkStored); it stays open until the object goes.
class MpqArchive {
public:
    // Opens the archive at path and lists its files (the archive's own
    // "(listfile)", "(attributes)" and "(signature)" are left out). Throws
    // Error: "Cannot open file \"<path>\" : <system text>", notAnMpqMessage
    // or damagedMessage.
    static MpqArchive open(const std::string& path);

    MpqArchive(MpqArchive&&) noexcept;
    MpqArchive& operator=(MpqArchive&&) noexcept;
    ~MpqArchive();

    const std::string& path() const { return mPath; }
    // Every file, in the archive's order.
    const std::vector<MpqFileInfo>& files() const { return mFiles; }

    // The listed file of that name (compared without regard to case, "/"
    // as "\"), or a file the archive holds under that name though its
    // listfile does not name it (its listing, under the numbered name).
    // Throws Error noSuchFileMessage.
    MpqFileInfo find(std::string_view name) const;

    // The file's whole content, at most maxBytes. Throws Error
    // (noSuchFileMessage, damagedMessage, or one naming the limit).
    std::vector<std::uint8_t> read(std::string_view name, std::uint64_t maxBytes) const;

    // Writes the file's content to targetPath through SaveFile: the target
    // is replaced only when every byte was read and written. Throws Error
    // (noSuchFileMessage, damagedMessage, "Cannot write file …").
    void extract(std::string_view name, const std::string& targetPath) const;

    // Writes every listed file into folder (made when missing) under its
    // safeRelativePath. A file that fails is reported and the others are
    // still written. Throws Error only when the folder cannot be made, and
    // Cancelled when the sink cancels.
    MpqExtractReport extractAll(const std::string& folder, StatusSink& status = silentStatus()) const;

private:
    struct Handle;
    MpqArchive(std::string path, std::unique_ptr<Handle> handle);
    struct Stored;
    // The stored form of a name: a listed file's, or one the archive holds
    // unlisted. Throws Error noSuchFileMessage.
    Stored locate(std::string_view name) const;
    // Reads the file's first count bytes (all of them for count = size)
    // into a sink called piece by piece. Throws Error damagedMessage.
    void readStored(const Stored& file, std::uint64_t count,
        const std::function<void(std::span<const std::uint8_t>)>& sink) const;
    // Writes the file's whole content to targetPath through SaveFile;
    // throws Error (damagedMessage, "Cannot write file …").
    void writeStored(const Stored& file, const std::string& targetPath) const;
    // Throws Error damagedMessage for a file StormLib must not read for its
    // first count bytes.
    void checkStored(const Stored& file, std::uint64_t count) const;
    mpq::ContentKind detectStored(const Stored& file) const;
    std::optional<std::pair<Stored, std::string>> entryOf(void* file, std::uint32_t index) const;
    // Gives the files the names of the archive's listfile, once it passed
    // the checks.
    void loadListfile();
    void listFiles();

    std::string mPath;
    std::unique_ptr<Handle> mHandle;
    std::vector<MpqFileInfo> mFiles;
    // Where each file of mFiles lies in StormLib's table, in the same order.
    std::vector<Stored> mStored;
};

} // namespace quarvane
