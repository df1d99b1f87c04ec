// The knowledge base the program ships, checked as data: every section loads
// cleanly and links only to entries of the right kind, and the sections for
// the game's own archives agree with the table of facts about those archives
// (kept outside the repository; those checks skip when it is absent).

#include "archive/EntryType.h"
#include "archive/KnowledgeBase.h"
#include "archive/WarArchive.h"
#include "base/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace quarvane {
namespace {

// More entries than any of the game's archives holds, so that no line of a
// section is cut off at the archive's end.
constexpr int kRoomyEntryCount = 600;
constexpr int kMaindatEntryCount = 528;
constexpr std::string_view kUnidentified = "Unidentified";
constexpr std::string_view kMacEdition = "Mac";

std::string shippedKnowledgeBase()
{
    return std::filesystem::path(QUARVANE_TEST_DATA "/../../data/Dav131.knw").lexically_normal().string();
}

std::optional<std::filesystem::path> factsDir()
{
    const std::filesystem::path dir(QUARVANE_SHARED_KB);
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec))
        return dir;
    return std::nullopt;
}

#define SKIP_WITHOUT_FACTS()                                                                                        \
    if (!factsDir())                                                                                               \
    GTEST_SKIP() << "the table of facts about the game's archives is not at " QUARVANE_SHARED_KB                   \
                    "; only the checks that need the shipped file alone ran"

// The rows of a tab-separated file after its header, as cells.
std::vector<std::vector<std::string>> readTable(const std::filesystem::path& path)
{
    const test::Bytes bytes = test::readFile(path.string());
    const std::vector<std::string> lines = splitLines(std::string(bytes.begin(), bytes.end()));
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        std::vector<std::string> cells;
        std::istringstream in(lines[i]);
        for (std::string cell; std::getline(in, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

// One row of the entries table: an entry or a run of same-kind entries.
struct Fact {
    std::string archive;
    int first = 0;
    int last = 0;
    std::string code;
    std::string palette;   // an entry number, "-" for none, or "archive:N" for another archive's palette
    std::string links;     // "mmi,mmt,tmi" or "-"
    std::string description;

    bool identified() const { return !startsWith(description, kUnidentified); }
};

std::vector<Fact> readFacts()
{
    std::vector<Fact> facts;
    for (const auto& cells : readTable(*factsDir() / "warcraft2-entries.tsv")) {
        EXPECT_GE(cells.size(), 7u);
        if (cells.size() < 7)
            continue;
        facts.push_back({cells[0], toInt(cells[1]), toInt(cells[2]), cells[3], cells[4], cells[5], cells[6]});
    }
    return facts;
}

// The entry count of each archive: one more than the highest entry any
// edition uses; the Mac expansion's figure where it differs.
struct ArchiveSize {
    int count = 0;
    int macCount = 0;
};

std::map<std::string, ArchiveSize> readArchiveSizes()
{
    constexpr std::size_t kHighestInExpansion = 5;
    std::map<std::string, ArchiveSize> sizes;
    for (const auto& cells : readTable(*factsDir() / "warcraft2-archives.tsv")) {
        if (cells.size() <= kHighestInExpansion)
            continue;
        // "103 (Mac expansion: 110)" or "527"
        const std::string& text = cells[kHighestInExpansion];
        ArchiveSize size;
        size.count = toInt(text.substr(0, text.find(' '))) + 1;
        size.macCount = size.count;
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos)
            size.macCount = toInt(trim(text.substr(colon + 1, text.find(')') - colon - 1))) + 1;
        sizes[cells[0]] = size;
    }
    return sizes;
}

// The table archive a section is for: its name is the archive's file name,
// alone or followed by the edition in brackets.
std::optional<std::string> archiveOfSection(const std::string& section,
    const std::map<std::string, ArchiveSize>& sizes)
{
    for (const auto& [name, size] : sizes)
        if (iequals(section, name) || (section.size() > name.size() && iequals(section.substr(0, name.size()), name)
                                          && section.substr(name.size(), 2) == " ("))
            return name;
    return std::nullopt;
}

bool takesPalette(EntryType type)
{
    switch (type) {
    case EntryType::Img:
    case EntryType::Gfx:
    case EntryType::Gfu:
    case EntryType::Gfa:
    case EntryType::Gua:
    case EntryType::Crs:
        return true;
    default:
        return false;
    }
}

bool isTilesetPart(EntryType type)
{
    return type == EntryType::Mmi || type == EntryType::Mmt || type == EntryType::Tmi;
}

class ShippedKnowledgeBaseTest : public ::testing::Test {
protected:
    // Builds and opens an archive called name with count one-byte entries.
    void openArchive(const std::string& name, int count)
    {
        std::vector<test::EntrySpec> specs;
        for (int i = 0; i < count; ++i)
            specs.push_back(test::storedEntry(test::Bytes{static_cast<std::uint8_t>(i)}));
        test::writeFile(dir.file(name), test::buildArchive(specs));
        archive.open(dir.file(name));
        ASSERT_EQ(archive.entries().size(), static_cast<std::size_t>(count));
    }

    KnowledgeBaseReport load(std::string_view section)
    {
        KnowledgeBaseReport report;
        loadKnowledgeBase(shippedKnowledgeBase(), section, archive, report);
        return report;
    }

    std::vector<std::string> sections()
    {
        return load(knw::kNoSection).sections;
    }

    // The entries the last load named (all others show the detection text).
    std::vector<const TWarEntry*> named() const
    {
        std::vector<const TWarEntry*> result;
        for (const TWarEntry& e : archive.entries())
            if (e.description != e.guessDescription)
                result.push_back(&e);
        return result;
    }

    const TWarEntry& at(std::int32_t n) const { return archive.entries().at(static_cast<std::size_t>(n)); }

    test::ScratchDir dir;
    WarArchive archive;
};

TEST_F(ShippedKnowledgeBaseTest, EverySectionLoadsCleanlyAndLinksOnlyToEntriesOfTheRightKind)
{
    openArchive("links.war", kRoomyEntryCount);
    const std::vector<std::string> all = sections();
    ASSERT_FALSE(all.empty());
    for (const std::string& section : all) {
        SCOPED_TRACE("section [" + section + "]");
        const KnowledgeBaseReport report = load(section);
        EXPECT_FALSE(report.unknownCodes);
        ASSERT_TRUE(report.appliedSection);
        EXPECT_FALSE(named().empty());
        for (const TWarEntry* e : named()) {
            SCOPED_TRACE("entry " + std::to_string(e->number));
            if (!takesPalette(e->kind) && !isTilesetPart(e->kind))
                continue;
            ASSERT_GE(e->paletteEntry, 0);
            ASSERT_LT(e->paletteEntry, kRoomyEntryCount);
            EXPECT_EQ(at(e->paletteEntry).kind, EntryType::Pal) << "palette link " << e->paletteEntry;
            if (isTilesetPart(e->kind)) {
                EXPECT_EQ(at(e->miniInfoEntry).kind, EntryType::Mmi);
                EXPECT_EQ(at(e->mapTilesEntry).kind, EntryType::Mmt);
                EXPECT_EQ(at(e->tileInfoEntry).kind, EntryType::Tmi);
            }
        }
    }
}

TEST_F(ShippedKnowledgeBaseTest, SectionsForTheGamesArchivesStayWithinTheirEntryCounts)
{
    SKIP_WITHOUT_FACTS();
    const auto sizes = readArchiveSizes();
    ASSERT_FALSE(sizes.empty());
    openArchive("counts.war", kRoomyEntryCount);
    std::set<std::string> covered;
    for (const std::string& section : sections()) {
        const auto name = archiveOfSection(section, sizes);
        if (!name)
            continue;
        SCOPED_TRACE("section [" + section + "]");
        covered.insert(*name);
        const ArchiveSize size = sizes.at(*name);
        const int count = section.find(kMacEdition) != std::string::npos ? size.macCount : size.count;
        load(section);
        for (const TWarEntry* e : named())
            EXPECT_LT(e->number, count) << e->description;
    }
    // Every archive of the table has a section of its own.
    EXPECT_EQ(covered.size(), sizes.size());
}

TEST_F(ShippedKnowledgeBaseTest, EveryCodeOfTheFactsAppears)
{
    SKIP_WITHOUT_FACTS();
    std::set<std::string> wanted;
    for (const Fact& f : readFacts())
        wanted.insert(f.code);
    ASSERT_FALSE(wanted.empty());

    openArchive("codes.war", kRoomyEntryCount);
    std::set<std::string> written;
    for (const std::string& section : sections()) {
        load(section);
        for (const TWarEntry* e : named())
            written.insert(std::string(knowledgeBaseCode(e->kind)));
    }
    for (const std::string& code : wanted)
        EXPECT_TRUE(written.contains(code)) << code << " is in the facts but named by no section";
}

TEST_F(ShippedKnowledgeBaseTest, MaindatSectionTypesEachEntryAsTheFactsSay)
{
    SKIP_WITHOUT_FACTS();
    openArchive("MAINDAT.WAR", kMaindatEntryCount);
    const KnowledgeBaseReport report = load({});   // the section the archive's file name picks
    ASSERT_TRUE(report.appliedSection);
    EXPECT_FALSE(report.unknownCodes);

    std::size_t identified = 0;
    for (const Fact& f : readFacts()) {
        if (f.archive != "maindat.war")
            continue;
        for (int n = f.first; n <= f.last; ++n) {
            SCOPED_TRACE("entry " + std::to_string(n) + ": " + f.description);
            ASSERT_LT(n, kMaindatEntryCount);
            const TWarEntry& e = at(n);
            if (!f.identified()) {
                // Left out, so the program's guess shows.
                EXPECT_EQ(e.kind, e.guessKind);
                EXPECT_EQ(e.description, e.guessDescription);
                continue;
            }
            ++identified;
            EXPECT_EQ(knowledgeBaseCode(e.kind), f.code);
            EXPECT_NE(e.description, e.guessDescription);
            if (takesPalette(e.kind) || isTilesetPart(e.kind)) {
                if (f.palette.find(':') != std::string::npos)
                    // The palette lives in another archive: the link names a
                    // palette of this one instead.
                    EXPECT_EQ(at(e.paletteEntry).kind, EntryType::Pal);
                else
                    EXPECT_EQ(e.paletteEntry, toInt(f.palette));
            }
            if (isTilesetPart(e.kind)) {
                const std::string links = std::to_string(e.miniInfoEntry) + "," + std::to_string(e.mapTilesEntry)
                    + "," + std::to_string(e.tileInfoEntry);
                EXPECT_EQ(links, f.links);
            }
        }
    }
    // Nothing beyond the identified entries is named.
    EXPECT_EQ(named().size(), identified);
    EXPECT_GT(identified, 0u);
}

// Each archive id the program knows names a section of the shipped file, and
// it is the id the table of facts gives for that archive.
TEST_F(ShippedKnowledgeBaseTest, ArchiveIdsNameSectionsOfTheGamesArchives)
{
    openArchive("ids.war", kRoomyEntryCount);
    const std::vector<std::string> all = sections();
    for (const knw::ArchiveIdSection& known : knw::kArchiveIdSections) {
        SCOPED_TRACE(known.section);
        EXPECT_NE(std::find(all.begin(), all.end(), known.section), all.end());
    }
    SKIP_WITHOUT_FACTS();
    std::size_t checked = 0;
    for (const auto& cells : readTable(*factsDir() / "warcraft2-archives.tsv")) {
        ASSERT_GE(cells.size(), 2u);
        // "1000 (0x03E8)"
        const int id = toInt(cells[1].substr(0, cells[1].find(' ')));
        EXPECT_EQ(sectionForArchiveId(static_cast<std::uint16_t>(id)), cells[0]);
        ++checked;
    }
    EXPECT_EQ(checked, std::size(knw::kArchiveIdSections));
}

} // namespace
} // namespace quarvane
