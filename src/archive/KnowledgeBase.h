// The knowledge base: a text file (".knw") that names the entries of known
// archives. Line 1 begins with "KNWB". Every later line is trimmed; a line
// "[name]" starts the section for the archive file called name (compared
// case-insensitively); inside it "#" and ";" start comments, and each other
// line names entries:
//
//     first[-last]=CODE[,field…],description      e.g.  7-9=IMG,191,Title screen
//
// Numbers are decimal or "$"-hexadecimal. CODE is a three-letter type code;
// the image-like codes take the entry number of their palette, the three
// parts of a terrain tileset (MMI, MMT, TMI) take the palette and the
// numbers of the two other parts. The description is the rest of the line.
//
// When the section is the archive's own file name and no section has that
// name, the archive id in the archive's header picks the section of the
// game's archive of that id (kArchiveIdSections), so that a renamed copy
// ("Tome.1" of the Battle.net edition's CD, "War Data" of the Mac's) or an
// archive taken out of an MPQ archive is named as the archive it is.
//
// Nothing of the file is kept in memory: a load re-reads it and writes its
// results into the archive's entries.
#pragma once

#include "base/Status.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

class WarArchive;

namespace knw {

constexpr std::string_view kMagic = "KNWB";
constexpr const char* kFileFilter = "Knowledge Base (*.knw)|*.knw|All files (*.*)|*.*";
// The first item of the section menu; as a section name it matches no
// section, so every entry shows its detection result.
constexpr const char* kNoSection = "<none>";
constexpr const char* kLoadingStatus = "Loading knowledge base";
constexpr const char* kUnknownCodesWarning =
    "1 or more unknown entries were encountered in the knowledge base (and ignored).";

// The game's archives by the archive id in their header's bytes 6-7.
struct ArchiveIdSection {
    std::uint16_t id;
    const char* section;
};
constexpr ArchiveIdSection kArchiveIdSections[] = {
    {1000, "maindat.war"},
    {2000, "snddat.war"},
    {3000, "rezdat.war"},
    {4000, "strdat.war"},
    {5000, "sfxdat.sud"},
    {6000, "muddat.cud"},
};

} // namespace knw

// The section of the game's archive with that id; empty for another id.
std::string_view sectionForArchiveId(std::uint16_t id);

// What a load found, filled in as the load goes, so that it is complete up
// to the point of a failure too.
struct KnowledgeBaseReport {
    // Every section header of the file, in file order (the names between the
    // brackets, spelled as in the file), for the section menu.
    std::vector<std::string> sections;
    // The index into sections of the section that was applied, if any.
    std::optional<std::size_t> appliedSection;
    // The applied section had lines with a code the program does not know;
    // they were ignored. The caller warns once with knw::kUnknownCodesWarning.
    bool unknownCodes = false;
    // The 1-based number of the last line read.
    int lastLine = 0;
};

// Loads the knowledge base at kbPath into archive's entries.
//
// First every entry gets its detection result back (kind, palette entry and
// description; the tileset links are kept), then the section named
// sectionName is applied; an empty sectionName means the archive's own file
// name (or, when no section has that name, the section of the archive's
// id; see above). A missing section is no error: the entries keep their
// detection results. report is filled only when the load succeeds.
//
// Throws Error with the user's message:
//   "Error opening file \"<kbPath>\" : <system text>" (nothing changed), or
//   "Error reading file \"<kbPath>\" : <reason>\nLast line processed in
//   knowledge base was #<n>". On every failure the entries, and report,
//   stay as they were.
void loadKnowledgeBase(const std::string& kbPath, std::string_view sectionName, WarArchive& archive,
    KnowledgeBaseReport& report, StatusSink& status = silentStatus());

} // namespace quarvane
