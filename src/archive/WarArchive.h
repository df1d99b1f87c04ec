// The WAR archive (maindat.war and its siblings ".sud", ".cud"): an 8-byte
// header (id, entry count, a word copied unchanged), an offset table of one
// uint32 per entry (0xFFFFFFFF = no data), then the entries' data in table
// order. Each entry starts with a header word: bits 0–23 the unpacked size,
// bits 24–31 a flag byte (0x20 = compressed). Nothing stores an entry's
// stored size: it is the distance to the next present entry, or to the end
// of the file.
#pragma once

#include "archive/EntryType.h"
#include "base/File.h"
#include "base/Status.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvane {


namespace war {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kCountOffset = 4;
// The word after the count: the game's archives keep their archive id
// there (1000 maindat.war, 2000 snddat.war …; see knw::kArchiveIdSections).
constexpr std::size_t kArchiveIdOffset = 6;
constexpr std::size_t kOffsetTableStart = 8;
constexpr std::size_t kOffsetSize = 4;
constexpr std::uint32_t kNoData = 0xFFFFFFFFu;
constexpr std::size_t kEntryHeaderSize = 4;
constexpr std::uint32_t kUnpackedSizeMask = 0x00FFFFFFu;
constexpr std::uint32_t kMaxUnpackedSize = kUnpackedSizeMask;
// The longest compressed stream of the largest entry: the codec spends a
// flag byte on every eight items, and an item is never shorter than a byte.
constexpr std::uint64_t kMaxStreamSize = kMaxUnpackedSize + (kMaxUnpackedSize + 7) / 8;
constexpr int kFlagShift = 24;
constexpr std::uint8_t kCompressedFlag = 0x20;
constexpr std::uint32_t kCompressedHeaderBit = std::uint32_t{kCompressedFlag} << kFlagShift;
constexpr std::size_t kMaxEntries = 0xFFFF;
constexpr std::size_t kPeekSize = 21;          // bytes after the header read for detection
constexpr std::size_t kDecodedPeekSize = 20;   // decoded bytes detection sees of a compressed entry
constexpr std::size_t kCopyBlock = 1024;
// The file-dialog filter of archives, in the program's "Text|patterns" form.
constexpr const char* kFileFilter = "WAR archives (*.war,*.sud,*.cud)|*.war;*.sud;*.cud|All files (*.*)|*.*";

// The status texts of the read operations.
constexpr const char* kAnalyzingStatus = "Analyzing war archive";
constexpr const char* kExtractingStatus = "Extracting";
constexpr const char* kDecompressingStatus = "Decompressing";

} // namespace war

// The archive file's header and offset table as stored, with the stored
// sizes derived from them.
struct ArchiveLayout {
    std::array<std::uint8_t, war::kHeaderSize> header{};   // id, count, the word after it
    std::vector<std::uint32_t> offsets;                    // kNoData for a slot without data
    std::vector<std::int64_t> storedSizes;
    std::vector<std::int64_t> dataSizes;                   // see TWarEntry::dataSize
    std::uint64_t fileSize = 0;

    std::size_t count() const { return offsets.size(); }
    std::uint64_t dataStart() const { return war::kOffsetTableStart + war::kOffsetSize * offsets.size(); }
};

// Opens the archive file at path; throws Error
// "Error: Cannot open file \"<path>\" : <system text>".
File openArchiveFile(const std::string& path, FileMode mode);

// Throws Error when content of size bytes does not fit the 24-bit size of
// an entry header.
void checkEntrySize(std::uint64_t size);

// The prefix of a source file that cannot be opened or read.
constexpr const char* kOpenInputPrefix = "Error opening input file";

// The content of a file that is to become an entry. A file too large for
// an entry is refused (checkEntrySize's error) before any of it is read;
// one that cannot be read gives "Error opening input file \"path\" : …".
std::vector<std::uint8_t> readEntrySourceFile(const std::string& path);

// Reads the header and offset table of an open archive file and derives
// every entry's stored size and data size. Throws Error when the file is
// shorter than its header or its offset table.
ArchiveLayout readArchiveLayout(File& archive);

// One slot of the offset table, as the analysis found it and the knowledge
// base named it.
struct TWarEntry {
    std::int32_t number = 0;
    std::int64_t offset = -1;          // -1: the slot has no data
    // Derived from the offsets; where that does not fit the file (offsets
    // that go backwards or past its end) the bytes the entry holds. Never
    // negative.
    std::int64_t storedSize = 0;
    std::int32_t unpackedSize = 0;     // header bits 0–23, or the header bytes read when fewer than 4
    std::uint8_t flags = 0;            // header bits 24–31
    std::string description;
    std::string guessDescription;
    EntryType kind = EntryType::Unknown;
    EntryType guessKind = EntryType::Unknown;
    std::int32_t paletteEntry = 0;     // -1: none known
    std::int32_t guessPaletteEntry = 0;
    std::int32_t miniInfoEntry = 0;
    std::int32_t mapTilesEntry = 0;
    std::int32_t tileInfoEntry = 0;
    // The bytes the file really holds for the entry. In a well-formed
    // archive this is the stored size. Where offsets do not increase, the
    // derived stored size can be negative or run past the end of the file;
    // the entry then holds what lies up to the next higher offset or the
    // end of the file. -1: the offset points into the archive's header or
    // past its end, so the entry holds nothing that can be read.
    std::int64_t dataSize = 0;
    // The entry cannot be read whole: its offset lies outside the archive's
    // data, or the file ends before the offset table ends the entry.
    bool damaged = false;

    bool hasData() const { return offset >= 0; }
    bool hasHeader() const { return dataSize >= static_cast<std::int64_t>(war::kEntryHeaderSize); }
    bool hasImpossibleOffset() const { return dataSize < 0; }
    bool isCompressed() const { return hasHeader() && flags == war::kCompressedFlag; }
    bool isDisabled() const { return storedSize == 0 && !damaged; }
};

// The opened archive: its path and entry table. The file itself is opened
// by path for each operation and closed again.
class WarArchive {
public:
    // Analyses the archive at path, replacing what this object held. The
    // list is cleared first; on failure the path is emptied, the entries
    // read so far stay, and Error is thrown with the user's message:
    // "Error: Cannot open file \"<path>\" : <system text>" or
    // "Error reading file \"<path>\" : <reason>".
    void open(const std::string& path, StatusSink& status = silentStatus());

    // Forgets the archive and its entries.
    void clear();

    // How many bytes the file lacks of what its offset table claims (an
    // offset past the end of the file); 0 for a whole archive.
    std::uint64_t missingBytes() const { return mMissingBytes; }
    // The warning a truncated archive deserves, for a status bar or the
    // command line's error output: "The archive is N bytes shorter than its
    // offset table claims; M entries are damaged". Empty for a whole archive.
    std::string truncationWarning() const;

    const std::string& path() const { return mPath; }
    bool isOpen() const { return !mPath.empty(); }
    // The archive id in the header's bytes 6-7; 0 before an archive opens.
    std::uint16_t archiveId() const { return mArchiveId; }
    std::vector<TWarEntry>& entries() { return mEntries; }
    const std::vector<TWarEntry>& entries() const { return mEntries; }

    // The knowledge-base section applied last; empty for "the archive's own
    // file name".
    const std::string& knowledgeSection() const { return mKnowledgeSection; }
    void setKnowledgeSection(std::string name) { mKnowledgeSection = std::move(name); }

private:
    std::string mPath;
    std::vector<TWarEntry> mEntries;
    std::string mKnowledgeSection;
    std::uint64_t mMissingBytes = 0;
    std::uint16_t mArchiveId = 0;
};

// Reads an entry's content from archive, an open handle of the archive
// file. With decode (only for compressed entries) the content is decoded;
// without it a compressed entry yields its stream without the header. The
// length is the unpacked size for an entry with a header, the data size
// for one without. Throws Error naming the entry when its offset is
// impossible or it holds fewer bytes than its header claims.
std::vector<std::uint8_t> readEntry(File& archive, const TWarEntry& entry, bool decode,
    StatusSink& status = silentStatus());

// Opens the archive by path and writes the entry's content to targetPath,
// which is replaced only when the whole content was written. Throws Error:
// "Error opening input file: …", "Error opening output file: …" or
// "Error extracting file: …".
void extractEntry(const WarArchive& archive, const TWarEntry& entry, bool decode, const std::string& targetPath,
    StatusSink& status = silentStatus());

} // namespace quarvane
