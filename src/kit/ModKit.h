// The mod kit: an archive unpacked into a folder of ordinary files that any
// program edits (indexed PNG, MIDI, UTF-8 text, JASC palettes, the maps'
// PUD files, the rest as its decoded bytes), with a manifest,
// "archive.json", that says how to pack the folder back into an archive.
//
// The manifest: {"format": 1, "source": {"path", "size", "sha256",
// "header": [8 bytes], "section": the knowledge-base section that named
// the entries}, "entries": [{"number", "kind", "compressed",
// "stored": {"size", "sha256"}, "file", "format", "sha256", "layout",
// "palette", "picture"}]}. "file" is absent for a slot without data (add
// one to fill the slot; a file named "NNN-…" or "NNN.…" put in the folder
// for an empty slot NNN is taken as well); "sha256" is the file as
// written, so pack tells an edited file from an untouched one; "picture"
// names a map's picture, which is not packed back; "palette" the palette
// entry a picture was written with ("grayscale" when none). Pack reads a
// picture's colour indices, not its colours: an edited picture stays
// indexed on the game's palette.
#pragma once

#include "archive/EntryType.h"
#include "base/Status.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvane {
class WarArchive;
}

namespace quarvane::kit {

constexpr const char* kManifestName = "archive.json";
constexpr const char* kUnpackCaption = "Unpacking archive";
constexpr const char* kPackCaption = "Packing folder";

struct UnpackOptions {
    std::string knowledgeBase;   // a knowledge base to type and name the entries; empty: none
    std::string section;         // its section; empty: by the archive's file name
    // The name the manifest records for the source, for an archive read
    // from a working copy (CONTAINER::INNER for one inside an MPQ archive);
    // empty: the archive's own path.
    std::string sourceName;
};

struct UnpackReport {
    int files = 0;                        // files written (map pictures included)
    std::vector<std::string> notes;       // "Entry #12: … ; written as its bytes"
};

// Unpacks the archive at archivePath into folder (created when missing;
// files of an earlier unpack there are replaced). Each entry that holds
// data becomes one file named by its number and knowledge-base name
// ("045-footman.png"); an entry whose conversion fails is written as its
// decoded bytes (".bin") and noted. Progress goes to status, which may
// cancel (Cancelled). Throws Error for an archive that cannot be read or a
// folder that cannot be written. A failed or cancelled unpack takes back a
// folder it made and empties one that was empty; a folder that held files
// keeps them.
UnpackReport unpackArchive(const std::string& archivePath, const std::string& folder, const UnpackOptions& options,
    StatusSink& status = silentStatus());

// Draws a map (PUD bytes) with its units, tiles and sprites from archive,
// into an indexed PNG at path. Throws Error.
void writeMapPicture(const WarArchive& archive, std::span<const std::uint8_t> pud, const std::string& path);

struct PackOptions {
    // The source archive to take untouched entries from (a file, or
    // CONTAINER::INNER); empty: the manifest's.
    std::string base;
};

struct PackReport {
    int entries = 0;       // slots in the packed archive
    int kept = 0;          // entries whose stored bytes came from the source archive
    int converted = 0;     // entries made again from their files
    int added = 0;         // files put into slots that were empty
    bool sourceUsed = false;
    std::string section;   // the knowledge-base section that named the entries at unpack; empty: none
    std::vector<std::string> notes;   // "The source archive … was not found: …; bytes may differ"
};

// Packs folder (with its manifest) into an archive at outPath, written
// through the replacement routine: nothing is written when any file is
// bad. An entry whose file is unchanged keeps its stored bytes from the
// source archive (when that archive is there and still the one unpacked);
// a changed file is converted back and compressed when the entry was. The
// archive at outPath must not be the source archive. Throws Error naming
// the file at fault; Cancelled when status cancels.
PackReport packFolder(const std::string& folder, const std::string& outPath, const PackOptions& options,
    StatusSink& status = silentStatus());

} // namespace quarvane::kit
