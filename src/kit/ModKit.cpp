/*
 * Unpacks a WAR archive into a mod-kit folder and packs such a folder back into an archive. unpack
 * reads the whole archive file and writes each entry as a converted file where its kind converts
 * back, else as decoded bytes, else as stored bytes. Map pictures are queued on MapPictures, and
 * each slot's file, format, hashes and layout go into a JSON manifest. pack reads that manifest
 * and reuses the source archive's stored bytes for files whose hash is unchanged. It converts the
 * rest back, takes files dropped into empty slots and assembles a new archive, or writes the
 * source bytes when nothing changed. unpackArchive puts the folder back on failure, and packFolder
 * turns JSON type errors into Error.
 */
#include "kit/ModKit.h"

#include "archive/ExtractFormats.h"
#include "archive/KnowledgeBase.h"
#include "archive/Rebuild.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Sha256.h"
#include "base/Text.h"
#include "base/WorkFolder.h"
#include "kit/Conversions.h"
#include "kit/MapPictures.h"
#include "maps/PudView.h"
#include "mpq/ContainedArchive.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>

namespace quarvane::kit {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Written as the manifest's top-level "format" value.
constexpr int kManifestVersion = 1;
// The file is the entry's stored bytes, header included: entries without
// a header, and entries whose data cannot be decoded.
constexpr const char* kStoredFormat = "stored";
// The file is the entry's content, decoded.
constexpr const char* kBytesFormat = "bin";
// The extension of files holding an entry's decoded content, whose manifest format is
// kBytesFormat.
constexpr const char* kBytesExtension = ".bin";

// pack reads this back through entryTypeFromCode, falling back to EntryType::Unknown for a code it
// does not know.
std::string kindCode(EntryType kind)
{
    const auto code = knowledgeBaseCode(kind);
    return code.empty() ? std::string("unknown") : std::string(code);
}

// The bytes of an entry as stored, taken from the whole archive file: from
// its offset over its stored size, as far as the file holds them.
Bytes storedBytes(std::span<const std::uint8_t> archive, const TWarEntry& entry)
{
    // An entry without data, with a non-positive stored size or starting at or past the file's end
    // yields no bytes.
    if (!entry.hasData() || entry.storedSize <= 0 || static_cast<std::uint64_t>(entry.offset) >= archive.size())
        return {};
    const auto at = static_cast<std::size_t>(entry.offset);
    // Clipped to the file: with a 1000-byte archive, offset 900 and stored size 200, only 100
    // bytes come back.
    const auto size = std::min(static_cast<std::size_t>(entry.storedSize), archive.size() - at);
    return Bytes(archive.begin() + static_cast<std::ptrdiff_t>(at),
        archive.begin() + static_cast<std::ptrdiff_t>(at + size));
}

// Content as an entry stores it: its header word, then the content as it
// is or compressed.
Bytes storedForm(std::span<const std::uint8_t> content, bool compress)
{
    return makeNewEntry(content, compress).storedBytes();
}

std::string fileHash(const std::string& path)
{
    // The cap is the largest stream plus its entry header, so the largest stored entry written as
    // a file can be read whole.
    return sha256Hex(readWholeFile(path, war::kMaxStreamSize + war::kEntryHeaderSize));
}

void writeText(const std::string& path, const std::string& text)
{
    writeWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The slot number a file put into the folder names: "NNN-…" or "NNN.…".
std::optional<int> slotOfName(const std::string& name)
{
    // Examples: "017-foo.png" gives 17 and "12.bin" gives 12. "abc", "42" (no separator after the
    // digits) and "123456.x" (six digits) give none.
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
        ++digits;
    // At most five digits, enough for any slot number up to 65535.
    if (digits == 0 || digits > 5 || digits == name.size() || (name[digits] != '-' && name[digits] != '.'))
        return std::nullopt;
    return std::stoi(name.substr(0, digits));
}

const json& member(const json& object, const char* key, const std::string& where)
{
    // Throws an Error that names where (the manifest's path) and the missing key.
    const auto it = object.find(key);
    if (it == object.end())
        throw Error(where + ": the manifest lacks \"" + key + "\"");
    return *it;
}

json readManifest(const fs::path& folder)
{
    const std::string path = (folder / kManifestName).string();
    Bytes bytes;
    try {
        // The manifest is read with a 64 MiB cap.
        bytes = readWholeFile(path, 64u << 20);
    } catch (const SystemError& e) {
        throw Error("Cannot read the manifest " + inQuotes(path) + " : " + e.what());
    }
    // Parsed without exceptions: a syntax error yields a discarded value, checked next.
    json manifest = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        throw Error(inQuotes(path) + " is not a manifest the mod kit wrote (not a JSON object)");
    const json& entries = member(manifest, "entries", path);
    // Only "entries" is checked here; pack checks each entry's members as it uses them.
    if (!entries.is_array() || entries.size() > war::kMaxEntries)
        throw Error(inQuotes(path) + ": \"entries\" is not a list of at most 65535 slots");
    return manifest;
}

// The archive header: id, count, the word after it.
Bytes assemble(std::array<std::uint8_t, war::kHeaderSize> header, const std::vector<std::optional<Bytes>>& slots)
{
    // The header up to the count, the new slot count, then the rest of the header.
    ByteWriter out;
    out.bytes(std::span(header).first(war::kCountOffset));
    out.u16le(static_cast<std::uint16_t>(slots.size()));
    out.bytes(std::span(header).subspan(war::kCountOffset + 2));
    // Offsets are counted in 64 bits so that running past 4 GB is caught before the cast to 32
    // bits.
    std::uint64_t at = war::kOffsetTableStart + war::kOffsetSize * slots.size();
    for (const auto& slot : slots) {
        // An absent slot gets kNoData. A present slot with no bytes gets the offset of whatever
        // follows it, e.g. slots of 10, 0 and 20 bytes start at T, T+10 and T+10.
        out.u32le(slot ? static_cast<std::uint32_t>(at) : war::kNoData);
        if (slot)
            at += slot->size();
        if (at > 0xFFFFFFFFull)
            throw Error("The packed archive would be larger than 4 GB, which its offsets cannot hold");
    }
    // Data follows the table in slot order, matching the offsets counted above.
    for (const auto& slot : slots)
        if (slot)
            out.bytes(*slot);
    return out.take();
}

void writeAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    // A SystemError becomes an Error naming the path.
    try {
        writeWholeFile(path, bytes);
    } catch (const SystemError& e) {
        throw Error("Cannot write " + inQuotes(path) + " : " + e.what());
    }
}

} // namespace

namespace {

// What a failed or cancelled unpack leaves: a folder it made, or one that
// was empty, goes back to how it was; a folder that held files keeps them
// (those of an earlier unpack stay where this one did not reach).
class UnpackTarget {
public:
    // Records the folder's state before unpack creates or writes anything in it.
    explicit UnpackTarget(const fs::path& folder) : mFolder(folder)
    {
        std::error_code ec;
        mExisted = fs::is_directory(folder, ec);
        mWasEmpty = !mExisted || fs::is_empty(folder, ec);
    }

    void undo() const
    {
        // A folder that held files is left as it is, partial output included.
        if (!mWasEmpty)
            return;
        std::error_code ec;
        if (!mExisted) {
            // A folder unpack created goes with all it holds.
            fs::remove_all(mFolder, ec);
            return;
        }
        // A folder that existed empty keeps itself but loses its contents; errors go to ec, so
        // undo never throws while the first exception is rethrown.
        for (const auto& item : fs::directory_iterator(mFolder, ec))
            fs::remove_all(item.path(), ec);   // a link goes, not what it points at
    }

private:
    fs::path mFolder;
    bool mExisted = false;
    bool mWasEmpty = true;
};

UnpackReport unpack(const std::string& archivePath, const std::string& folder, const UnpackOptions& options,
    StatusSink& status)
{
    WarArchive archive;
    archive.open(archivePath);
    // Stays empty without a knowledge base or when no section applied.
    std::string section;   // the knowledge-base section that named the entries
    if (!options.knowledgeBase.empty()) {
        KnowledgeBaseReport report;
        loadKnowledgeBase(options.knowledgeBase, options.section, archive, report);
        if (report.appliedSection)
            section = report.sections[*report.appliedSection];
    }
    const fs::path dir(folder);
    std::error_code ec;
    // Its error is only reported if the folder is still missing afterwards.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir))
        throw Error("Cannot create folder " + inQuotes(folder) + (ec ? " : " + ec.message() : ""));

    // file serves readEntry's decoding; whole serves the stored bytes, the source hash and the
    // manifest's size.
    File file = openArchiveFile(archive.path(), FileMode::Read);
    const Bytes whole = readWholeFile(archive.path(), std::uint64_t{1} << 32);
    std::array<std::uint8_t, war::kHeaderSize> header{};
    // A file shorter than the header leaves the rest zero.
    std::copy_n(whole.begin(), std::min(whole.size(), header.size()), header.begin());

    UnpackReport report;
    // Caches each palette entry so pictures sharing one read it once.
    EntryPalettes palettes(archive);
    json entries = json::array();
    // The maps' pictures are drawn on worker threads while the other
    // entries are written; each is taken in turn once all are queued, its
    // note put where the map's entry stands among the notes.
    struct PendingPicture {
        std::size_t job;
        std::size_t item;
        std::size_t noteAt;
        int number;
        std::string name;
    };
    // Declared after archive, so its destructor stops the workers before the archive they read
    // goes.
    MapPictures maps(archive);
    std::vector<PendingPicture> pictures;
    const ProgressScope progress(status, kUnpackCaption);
    const std::size_t count = archive.entries().size();
    for (const TWarEntry& entry : archive.entries()) {
        // Progress by entry number, e.g. entry 50 of 200 is 25 percent.
        status.setProgress(
            static_cast<int>(100 * static_cast<std::size_t>(entry.number) / std::max<std::size_t>(count, 1)));
        // May throw Cancelled, which unpackArchive answers by undoing the folder.
        status.breathe();
        json item = {{"number", entry.number}, {"kind", kindCode(entry.kind)}};
        // Only number and kind: pack treats this slot as absent unless a file is put into the
        // folder for it.
        if (!entry.hasData()) {
            entries.push_back(item);
            continue;
        }
        const Bytes stored = storedBytes(whole, entry);
        item["compressed"] = entry.isCompressed();
        // Recorded even for empty stored bytes; pack tells a present slot without bytes from an
        // absent one by "stored".
        item["stored"] = {{"size", stored.size()}, {"sha256", sha256Hex(stored)}};
        if (stored.empty()) {
            entries.push_back(item);
            continue;
        }
        std::string name;
        std::string formatName = kStoredFormat;
        json layout = json::object();
        const auto note = [&](const std::string& why) {
            report.notes.push_back(format("Entry #%d: %s; written as its stored bytes", entry.number, why.c_str()));
        };
        // Decoding is tried only for entries with a header that are not cut off; a read error is
        // noted and the stored bytes are written instead.
        std::optional<Bytes> content;
        if (entry.hasHeader() && !entry.damaged) {
            try {
                content = readEntry(file, entry, entry.isCompressed());
            } catch (const Error& e) {
                note(e.what());
            }
        } else if (entry.damaged) {
            note("the archive ends inside it");
        }
        if (content) {
            // The default when content was decoded: the raw content as a .bin file.
            formatName = kBytesFormat;
            name = extract::suggestedFileName(entry, kBytesExtension);
            const KindConversion* conversion = conversionFor(entry.kind);
            // Kinds without a way back stay as bytes, so pack can always rebuild them.
            if (conversion && conversion->convertsBack()) {
                const FileFormat& format = conversion->unpackFormat();
                const std::string converted = extract::suggestedFileName(entry, format.extension);
                ToFileOptions to;
                // The manifest records the palette index, or "grayscale" when the entry links to
                // no palette the archive holds.
                if (conversion->usesPalette) {
                    const auto index = palettes.indexFor(entry);
                    item["palette"] = index ? json(*index) : json("grayscale");
                    try {
                        if (index)
                            to.palette = palettes.palette(*index);
                    } catch (const Error&) {
                        // a broken palette entry leaves its pictures gray
                    }
                }
                try {
                    // toFile's layout is kept in the manifest because fromFile needs it to make
                    // the entry again.
                    layout = conversion->toFile(*content, format, to, (dir / converted).string());
                    name = converted;
                    formatName = format.name;
                } catch (const Error& e) {
                    report.notes.push_back(
                        quarvane::format("Entry #%d: %s; written as its bytes", entry.number, e.what()));
                } catch (const Cancelled&) {
                    report.notes.push_back(
                        quarvane::format("Entry #%d: not converted; written as its bytes", entry.number));
                }
            }
            // The bytes file is written only when no converted file took its place.
            if (formatName == kBytesFormat)
                writeAtomically((dir / name).string(), *content);
            // Each map also gets a picture, drawn in the background; content is moved into the job
            // and not used after.
            if (entry.kind == EntryType::Pud) {
                const std::string picture = extract::suggestedFileName(entry, ".png");
                // item is the index this entry will take once pushed below, and noteAt the count
                // of notes so far, so a failure note lands after this entry's own.
                pictures.push_back({maps.add(std::move(*content), (dir / picture).string()), entries.size(),
                    report.notes.size(), entry.number, picture});
            }
        } else {
            // No decoded content: the stored bytes, header included, with format "stored".
            name = extract::suggestedFileName(entry, ".stored");
            writeAtomically((dir / name).string(), stored);
        }
        item["file"] = name;
        item["format"] = formatName;
        // The hash of the file as written is how pack later tells whether it was edited.
        item["sha256"] = fileHash((dir / name).string());
        if (!layout.empty())
            item["layout"] = layout;
        entries.push_back(item);
        ++report.files;
    }

    // Each inserted note moves later insertion points by one: failures at noteAt 3 and 5 go in at
    // 3 and 6.
    std::size_t notesAdded = 0;
    for (const PendingPicture& picture : pictures) {
        // A map that could not be drawn only adds a note; the unpack goes on.
        const std::string error = maps.wait(picture.job);
        if (error.empty()) {
            entries[picture.item]["picture"] = picture.name;
            ++report.files;
        } else {
            report.notes.insert(report.notes.begin() + static_cast<std::ptrdiff_t>(picture.noteAt + notesAdded++),
                format("Entry #%d: map not drawn: %s", picture.number, error.c_str()));
        }
    }

    // The source's size, hash and eight header bytes let pack recognise the same archive and
    // rebuild its header.
    json manifest = {{"format", kManifestVersion},
        {"source",
            {{"path", options.sourceName.empty() ? absolutePath(archive.path()) : options.sourceName},
                {"size", whole.size()}, {"sha256", sha256Hex(whole)},
                {"header", json(std::vector<int>(header.begin(), header.end()))}, {"section", section}}},
        {"entries", entries}};
    // Dumped with one-space indentation and a final newline.
    writeText((dir / kManifestName).string(), manifest.dump(1) + "\n");
    status.setProgress(100);
    return report;
}

} // namespace

UnpackReport unpackArchive(const std::string& archivePath, const std::string& folder, const UnpackOptions& options,
    StatusSink& status)
{
    // Taken before unpack, so undo knows whether the folder existed and was empty.
    const UnpackTarget target(folder);
    try {
        return unpack(archivePath, folder, options, status);
    } catch (...) {
        target.undo();
        throw;
    }
}

void writeMapPicture(const WarArchive& archive, std::span<const std::uint8_t> pud, const std::string& path)
{
    UnitDataChoice choice;
    // Each call builds its own view from pud, and may run on MapPictures' worker threads.
    const PreparedPud view = preparePudView(pud, archive, choice);
    writeMapPng(view, true, path);
}

namespace {

PackReport pack(const std::string& folder, const std::string& outPath, const PackOptions& options,
    StatusSink& status)
{
    const fs::path dir(folder);
    // readManifest has checked that "entries" exists and is a list, so the lookup below finds it.
    const json manifest = readManifest(dir);
    const std::string manifestPath = (dir / kManifestName).string();
    const json& source = member(manifest, "source", manifestPath);
    const json& entries = manifest["entries"];

    PackReport report;
    report.entries = static_cast<int>(entries.size());
    report.section = source.value("section", std::string());

    // The source archive, when it is still the one unpacked.
    const std::string baseName = !options.base.empty() ? options.base : source.value("path", std::string());
    // An archive unpacked from inside an MPQ archive (CONTAINER::INNER) is
    // read from a working copy.
    std::optional<WorkFolder> work;
    std::optional<ContainedArchive> contained;
    std::string basePath = baseName;
    // A path that is not a file may name an archive inside an MPQ archive; if extracting it fails,
    // the note below says the source was not found.
    if (!baseName.empty() && !fileExists(baseName))
        if (const auto inside = mpq::splitContainerPath(baseName)) {
            try {
                work.emplace(WorkFolder::create(WorkFolder::defaultRoot()));
                contained.emplace(ContainedArchive::extract(*inside, work->path()));
                basePath = contained->path();
            } catch (const std::exception&) {
                // not there any more: noted below
            }
        }
    // The packed archive must not replace the MPQ archive the source was taken from.
    if (contained && sameFile(contained->container(), outPath))
        throw Error("Refusing to write the packed archive over the MPQ archive " + inQuotes(contained->container())
            + "; give another name.");
    std::optional<WarArchive> base;
    Bytes baseBytes;   // the source archive's file, when it is the one unpacked
    if (!basePath.empty() && fileExists(basePath)) {
        // Nor may it replace the source archive, which is still to be read from.
        if (sameFile(basePath, outPath))
            throw Error("Refusing to write the packed archive over its source archive " + inQuotes(baseName)
                + "; give another name.");
        Bytes whole = readWholeFile(basePath, std::uint64_t{1} << 32);
        // Stored bytes are reused only when the file matches the recorded hash; otherwise every
        // file is converted back.
        if (sha256Hex(whole) == source.value("sha256", std::string())) {
            base.emplace();
            base->open(basePath);
            baseBytes = std::move(whole);
            report.sourceUsed = true;
        } else {
            report.notes.push_back("The source archive " + inQuotes(baseName)
                + " is not the one unpacked: every file is converted back, and bytes may differ.");
        }
    } else {
        report.notes.push_back("The source archive "
            + inQuotes(baseName.empty() ? std::string("(none named)") : baseName) + " was not found: every file is converted back, and bytes may differ.");
    }

    std::array<std::uint8_t, war::kHeaderSize> header{};
    const json& headerBytes = member(source, "header", manifestPath);
    // Exactly eight values, as unpack wrote them.
    if (!headerBytes.is_array() || headerBytes.size() != header.size())
        throw Error(manifestPath + ": \"header\" is not the archive's eight header bytes");
    for (std::size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<std::uint8_t>(headerBytes[i].get<int>());

    // Files put into the folder for slots that are empty.
    std::map<int, std::string> added;
    {
        // A slot is empty when the manifest records neither stored bytes nor a file; files named
        // for other slots are ignored.
        std::map<int, bool> empty;
        for (const json& e : entries)
            if (!e.contains("stored") && !e.contains("file"))
                empty[e.value("number", -1)] = true;
        for (const auto& f : fs::directory_iterator(dir)) {
            if (!f.is_regular_file())
                continue;
            const std::string name = f.path().filename().string();
            if (const auto slot = slotOfName(name); slot && empty.count(*slot)) {
                // Two files such as "017-a.png" and "017.b" for one empty slot are refused, not
                // chosen between.
                if (added.count(*slot))
                    throw Error(format("Two files are put into the empty slot %d: %s and %s", *slot,
                        inQuotes(added[*slot]).c_str(), inQuotes(name).c_str()));
                added[*slot] = name;
            }
        }
    }

    const ProgressScope progress(status, kPackCaption);
    std::vector<std::optional<Bytes>> slots;
    // Stays true only while every slot comes from the recognised source.
    bool allKept = report.sourceUsed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        status.setProgress(static_cast<int>(100 * i / std::max<std::size_t>(entries.size(), 1)));
        status.breathe();
        const json& e = entries[i];
        const int number = static_cast<int>(i);
        // Slots must be listed 0, 1, 2 … so a slot's position is its number.
        if (e.value("number", -1) != number)
            throw Error(format("%s: slot %d is listed out of order", manifestPath.c_str(), number));
        const auto file = e.find("file");
        // Slots without a file: a file put into the folder is stored uncompressed; otherwise a
        // present slot without bytes, or an absent one.
        if (file == e.end()) {
            if (const auto it = added.find(number); it != added.end()) {
                const std::string path = (dir / it->second).string();
                slots.emplace_back(storedForm(readWholeFile(path, war::kMaxUnpackedSize), false));
                ++report.added;
                allKept = false;
            } else if (e.contains("stored")) {
                slots.emplace_back(Bytes{});   // present, without bytes
            } else {
                slots.emplace_back(std::nullopt);
            }
            continue;
        }
        const std::string name = file->get<std::string>();
        // Any ".." is refused, even inside a name like "a..b.png".
        if (name.empty() || fs::path(name).is_absolute() || name.find("..") != std::string::npos)
            throw Error(format("%s: slot %d names the file %s, which is not inside the folder", manifestPath.c_str(),
                number, inQuotes(name).c_str()));
        const std::string path = (dir / name).string();
        if (!fileExists(path))
            throw Error(inQuotes(name) + ": the manifest names this file for entry #" + std::to_string(number)
                + ", but it is missing");
        // An unchanged file of a recognised source takes the source's exact stored bytes, so lossy
        // or reordered conversions do not alter it.
        const bool unchanged = fileHash(path) == e.value("sha256", std::string());
        const bool stored = e.contains("stored");
        if (unchanged && base && stored && number < static_cast<int>(base->entries().size())) {
            slots.emplace_back(storedBytes(baseBytes, base->entries()[static_cast<std::size_t>(number)]));
            ++report.kept;
            continue;
        }
        allKept = false;
        // A missing format is read as decoded bytes.
        const std::string formatName = e.value("format", std::string(kBytesFormat));
        try {
            if (formatName == kStoredFormat) {
                // A "stored" file is used as the slot's bytes, header and all.
                slots.emplace_back(readWholeFile(path, war::kMaxStreamSize + war::kEntryHeaderSize));
            } else {
                Bytes content;
                if (formatName == kBytesFormat) {
                    content = readWholeFile(path, war::kMaxUnpackedSize);
                } else {
                    const EntryType kind =
                        entryTypeFromCode(e.value("kind", std::string())).value_or(EntryType::Unknown);
                    const KindConversion* conversion = conversionFor(kind);
                    const FileFormat* format = conversion ? conversion->format(formatName) : nullptr;
                    if (!format || !conversion->fromFile)
                        throw Error("the manifest's format \"" + formatName + "\" does not convert back");
                    content = conversion->fromFile(path, *format, e.value("layout", json::object()));
                }
                // Content is stored again, compressed when the entry was, so the bytes may differ
                // from the original.
                slots.emplace_back(storedForm(content, e.value("compressed", false)));
            }
        } catch (const SystemError& err) {
            throw Error(inQuotes(name) + ": " + err.what());
        } catch (const Error& err) {
            throw Error(inQuotes(name) + ": " + err.what());
        }
        ++report.converted;
    }

    // Nothing changed: the source archive itself, byte for byte.
    Bytes out;
    // When every slot was kept and the count matches, the source file is written unchanged.
    if (allKept && base && entries.size() == base->entries().size())
        out = std::move(baseBytes);
    else
        out = assemble(header, slots);
    writeAtomically(outPath, out);
    status.setProgress(100);
    return report;
}

} // namespace

PackReport packFolder(const std::string& folder, const std::string& outPath, const PackOptions& options,
    StatusSink& status)
{
    // json exceptions come from values of the wrong type read with get or value.
    try {
        return pack(folder, outPath, options, status);
    } catch (const json::exception& e) {
        // A value of the wrong type where the manifest wants a number, a
        // text or a list.
        throw Error(inQuotes((fs::path(folder) / kManifestName).string()) + " is damaged: " + e.what());
    }
}

} // namespace quarvane::kit
