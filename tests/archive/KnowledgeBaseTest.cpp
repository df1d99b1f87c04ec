/*
 * Tests how a knowledge-base text file is applied to an opened WAR archive. The fixture builds a
 * 14-entry archive, writes the text to a scratch file and calls loadKnowledgeBase, then compares
 * each entry's kind, palette, links and description with what detection guessed. The rules under
 * test are a "KNWB" first line, bracketed section headers matched without regard to case, single
 * numbers or N-M ranges (with "$" for hex), codes that require extra fields, and errors that name
 * the last line read. Each load replaces the previous load's results and fills a
 * KnowledgeBaseReport only when it succeeds.
 */
#include "archive/KnowledgeBase.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane {
namespace {

using test::Bytes;

// SetUp builds and asserts this count; entries 2 to 13 get a one-byte content equal to their
// index, which keeps every entry's content distinct.
constexpr int kEntryCount = 14;
// Detection gives this description to entry 1 and kPalGuess's to entry 0; tests compare against
// them to show that a later load restored the guesses.
constexpr const char* kImgGuess = "guess: IMG (raw picture data)";
constexpr const char* kPalGuess = "guess: PAL (image palette)";

// An archive "MainDat.War" of 14 entries: 0 detected as a palette, 1 as a
// raw picture (palette -1), the others unrecognised; each entry's stored
// content is distinct.
class KnowledgeBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<test::EntrySpec> specs;
        // Entry 0: 768 bytes of one value, which detection takes as a palette.
        specs.push_back(test::storedEntry(Bytes(768, 7)));
        // Entry 1: eight bytes that detection takes as a raw picture with palette -1.
        specs.push_back(test::storedEntry(Bytes{2, 0, 2, 0, 1, 2, 3, 4}));
        for (int i = 2; i < kEntryCount; ++i)
            specs.push_back(test::storedEntry(Bytes{static_cast<std::uint8_t>(i)}));
        test::writeFile(dir.file("MainDat.War"), test::buildArchive(specs));
        // If the entry count is wrong, ASSERT_EQ ends SetUp, so no test indexes entries that do
        // not exist.
        archive.open(dir.file("MainDat.War"));
        ASSERT_EQ(archive.entries().size(), static_cast<std::size_t>(kEntryCount));
    }

    // Writes text as the knowledge base and loads it.
    KnowledgeBaseReport load(const std::string& text, std::string_view section = {})
    {
        // Every call overwrites the same file, so a second load in one test reads only the new
        // text.
        test::writeFile(kbPath(), test::bytesOf(text));
        KnowledgeBaseReport report;
        // An empty section lets the archive's file name choose the section. An Error from a
        // failing load passes through to the caller.
        loadKnowledgeBase(kbPath(), section, archive, report);
        return report;
    }

    // Loads text, which has to fail, and returns the message.
    std::string loadError(const std::string& text)
    {
        // Only Error is caught. The "(no error)" result makes an unexpected success show up as a
        // readable mismatch instead of a throw.
        try {
            load(text);
        } catch (const Error& e) {
            return e.what();
        }
        return "(no error)";
    }

    std::string kbPath() const { return dir.file("test.knw"); }
    // at() throws on a bad index instead of reading out of range.
    const TWarEntry& entry(int n) const { return archive.entries().at(static_cast<std::size_t>(n)); }

    // Passes when the entry still holds exactly what detection guessed, meaning nothing from the
    // knowledge base was applied to it.
    void expectDetected(int n) const
    {
        const TWarEntry& e = entry(n);
        EXPECT_EQ(e.kind, e.guessKind) << "entry " << n;
        EXPECT_EQ(e.paletteEntry, e.guessPaletteEntry) << "entry " << n;
        EXPECT_EQ(e.description, e.guessDescription) << "entry " << n;
    }

    test::ScratchDir dir;
    WarArchive archive;
};

// The range 7-9 includes both ends; entries 6 and 10 on either side stay as detected.
TEST_F(KnowledgeBaseTest, RangeLineSetsTypePaletteAndDescriptionOfEachEntry)
{
    // The header differs from the archive's file name only in case.
    const KnowledgeBaseReport report = load("KNWB\n[maindat.war]\n7-9=IMG,191,Title screen\n");
    for (int n : {7, 8, 9}) {
        EXPECT_EQ(entry(n).kind, EntryType::Img) << n;
        EXPECT_EQ(entry(n).paletteEntry, 191) << n;
        EXPECT_EQ(entry(n).description, "Title screen") << n;
    }
    expectDetected(6);
    expectDetected(10);
    EXPECT_EQ(report.sections, std::vector<std::string>{"maindat.war"});
    EXPECT_EQ(report.appliedSection, 0u);
    EXPECT_FALSE(report.unknownCodes);
    // The three lines are counted; the final newline does not add a fourth.
    EXPECT_EQ(report.lastLine, 3);
}

TEST_F(KnowledgeBaseTest, RangePastTheLastEntryStopsThere)
{
    // $FFFF is hex, and the range is cut off at the last entry, 13. Entry 40 does not exist, so
    // its line is skipped without an error.
    load("KNWB\n[MAINDAT.WAR]\n12-$FFFF=PUD,Maps\n40=WAV,Beyond the end\n");
    EXPECT_EQ(entry(12).kind, EntryType::Pud);
    EXPECT_EQ(entry(13).kind, EntryType::Pud);
    EXPECT_EQ(entry(13).description, "Maps");
    expectDetected(11);
}

TEST_F(KnowledgeBaseTest, CommentsBlankLinesAndSurroundingBlanksChangeNothing)
{
    // Blanks around headers and lines are trimmed, and lines that start with ";" or "#" are
    // ignored.
    load("KNWB\n"
         "  [maindat.war]  \n"
         "; 2=PUD,commented out\n"
         "# 3=PUD,commented out\n"
         "\n"
         "   \t\n"
         "   4=WAV,Sound of a horn  \n");
    expectDetected(2);
    expectDetected(3);
    EXPECT_EQ(entry(4).kind, EntryType::Wav);
    EXPECT_EQ(entry(4).description, "Sound of a horn");
}

TEST_F(KnowledgeBaseTest, DescriptionIsTheRestOfTheLineAsItStands)
{
    struct Case { const char* line; int entry; EntryType kind; int palette; const char* description; };
    // The description is the text after the last required field, kept verbatim with commas, "="
    // and leading blanks. PUD takes no palette, so "-5" becomes its description and the palette
    // stays 0. "$10" gives palette 16, "$6" gives entry 6, and lower-case codes are accepted.
    const Case cases[] = {
        {"3=IMG,$10,Left-hand side, part = 2", 3, EntryType::Img, 16, "Left-hand side, part = 2"},
        {"4=PUD,-5", 4, EntryType::Pud, 0, "-5"},
        {"5=pal,", 5, EntryType::Pal, 0, ""},
        {"2=WAV,  Blanks after the comma stay", 2, EntryType::Wav, 0, "  Blanks after the comma stay"},
        {"$6=gua,0,Lower-case code", 6, EntryType::Gua, 0, "Lower-case code"},
    };
    for (const auto& c : cases) {
        load(std::string("KNWB\n[maindat.war]\n") + c.line + "\n");
        EXPECT_EQ(entry(c.entry).kind, c.kind) << c.line;
        EXPECT_EQ(entry(c.entry).paletteEntry, c.palette) << c.line;
        EXPECT_EQ(entry(c.entry).description, c.description) << c.line;
    }
}

TEST_F(KnowledgeBaseTest, TilesetPartsLinkToEachOtherAndThemselves)
{
    // Each of the three tileset parts names the palette and the other two parts. Every part then
    // gets all three link fields, with its own slot pointing to itself: 10=MMI with 11,12 gives
    // mini 10, map tiles 11 and tile info 12.
    load("KNWB\n[maindat.war]\n"
         "10=MMI,2,11,12,Summer part 1\n"
         "11=MMT,2,10,12,Summer part 2\n"
         "12=TMI,2,10,11,Summer part 3\n");
    for (int n : {10, 11, 12}) {
        EXPECT_EQ(entry(n).paletteEntry, 2) << n;
        EXPECT_EQ(entry(n).miniInfoEntry, 10) << n;
        EXPECT_EQ(entry(n).mapTilesEntry, 11) << n;
        EXPECT_EQ(entry(n).tileInfoEntry, 12) << n;
    }
    EXPECT_EQ(entry(10).kind, EntryType::Mmi);
    EXPECT_EQ(entry(10).description, "Summer part 1");
    EXPECT_EQ(entry(11).kind, EntryType::Mmt);
    EXPECT_EQ(entry(12).kind, EntryType::Tmi);

    // A load that does not name the entries keeps the links; a line with
    // another code clears them.
    load("KNWB\n[maindat.war]\n11=PUD,Now a map\n");
    EXPECT_EQ(entry(10).miniInfoEntry, 10);
    EXPECT_EQ(entry(10).tileInfoEntry, 12);
    expectDetected(10);
    EXPECT_EQ(entry(11).miniInfoEntry, 0);
    EXPECT_EQ(entry(11).mapTilesEntry, 0);
    EXPECT_EQ(entry(11).tileInfoEntry, 0);
}

TEST_F(KnowledgeBaseTest, SecondLoadShowsOnlyTheNewResults)
{
    // Sets entries 0, 1 and 7 to 9, so the next load can show them going back to their guesses.
    load("KNWB\n[maindat.war]\n0=CMT,Not a palette after all\n1=IMG,0,Picture\n7-9=IMG,191,Title screen\n");
    EXPECT_EQ(entry(0).kind, EntryType::Cmt);
    EXPECT_EQ(entry(1).paletteEntry, 0);

    // Names only entry 3, so every entry the first load set returns to its detected values,
    // including palette -1 for entry 1.
    load("KNWB\n[maindat.war]\n3=STR,Texts\n");
    EXPECT_EQ(entry(0).kind, EntryType::Pal);
    EXPECT_EQ(entry(0).description, kPalGuess);
    EXPECT_EQ(entry(1).kind, EntryType::Img);
    EXPECT_EQ(entry(1).paletteEntry, -1);
    EXPECT_EQ(entry(1).description, kImgGuess);
    for (int n : {7, 8, 9})
        expectDetected(n);
    EXPECT_EQ(entry(3).kind, EntryType::Str);
}

TEST_F(KnowledgeBaseTest, UnknownCodesAreIgnoredAndReportedOnlyFromTheAppliedSection)
{
    // XYZ, "IMG " with a trailing blank, and WAR all count as unknown codes. Their entries stay as
    // detected and the known line still applies.
    KnowledgeBaseReport report = load("KNWB\n[maindat.war]\n2=XYZ,Whatever\n3=IMG ,5,Blank after the code\n"
                                      "4=WAR,Nested archive\n5=PUD,Known\n");
    EXPECT_TRUE(report.unknownCodes);
    for (int n : {2, 3, 4})
        expectDetected(n);
    EXPECT_EQ(entry(5).kind, EntryType::Pud);

    // An unknown code under a section that is not applied sets no flag.
    report = load("KNWB\n[other.war]\n2=XYZ,Whatever\n[maindat.war]\n5=PUD,Known\n");
    EXPECT_FALSE(report.unknownCodes);
}

TEST_F(KnowledgeBaseTest, ChoosesTheSectionAndCollectsEveryHeader)
{
    // "[x]" is the shortest header; "[]" and "[open" are not headers and are not listed. The
    // second MAINDAT.WAR header is listed but not applied again.
    const std::string text = "KNWB\n"
                             "[maindat.war]\n2=PUD,From maindat\n"
                             "[Other.war]\n2=WAV,From other\n"
                             "[x]\n"      // shortest header
                             "[]\n"       // too short to be a header
                             "[open\n"    // no closing bracket
                             "[MAINDAT.WAR]\n3=PUD,Second copy\n";
    const std::vector<std::string> all = {"maindat.war", "Other.war", "x", "MAINDAT.WAR"};

    // The section asked for matches "Other.war" without regard to case, so appliedSection is its
    // index, 1.
    KnowledgeBaseReport report = load(text, "OTHER.WAR");
    EXPECT_EQ(report.sections, all);
    EXPECT_EQ(report.appliedSection, 1u);
    EXPECT_EQ(entry(2).kind, EntryType::Wav);

    // A repeated header is listed but not applied a second time.
    report = load(text);
    EXPECT_EQ(report.sections, all);
    EXPECT_EQ(report.appliedSection, 0u);
    EXPECT_EQ(entry(2).kind, EntryType::Pud);
    expectDetected(3);

    // Neither kNoSection nor a name with no header applies any section, but all headers are still
    // reported.
    for (const char* name : {knw::kNoSection, "missing.war"}) {
        report = load(text, name);
        EXPECT_EQ(report.sections, all) << name;
        EXPECT_EQ(report.appliedSection, std::nullopt) << name;
        expectDetected(2);
        expectDetected(3);
    }
}

TEST_F(KnowledgeBaseTest, AnyBracketLineEndsTheSection)
{
    // "[not a header" is not listed as a section, but it still ends the applied one, so entry 3 is
    // left alone.
    load("KNWB\n[maindat.war]\n2=PUD,Applied\n[not a header\n3=PUD,Not applied\n");
    EXPECT_EQ(entry(2).kind, EntryType::Pud);
    expectDetected(3);
}

TEST_F(KnowledgeBaseTest, ReadsCrLfFiles)
{
    // The "\r" before each "\n" is dropped; the blank fourth line is counted, so lastLine is 4.
    const KnowledgeBaseReport report = load("KNWB\r\n[maindat.war]\r\n7=IMG,191,Title screen\r\n\r\n");
    EXPECT_EQ(entry(7).description, "Title screen");
    EXPECT_EQ(report.lastLine, 4);
}

TEST_F(KnowledgeBaseTest, FailuresNameTheReasonAndTheLastLineRead)
{
    const std::string prefix = "Error reading file \"" + kbPath() + "\" : ";
    const std::string head = "KNWB\n[maindat.war]\n";
    struct Case { std::string text; std::string reason; int line; };
    const Case cases[] = {
        {"", "This is not a knowledge base.", 1},
        {"knwb\n[maindat.war]\n", "This is not a knowledge base.", 1},
        {" KNWB\n", "This is not a knowledge base.", 1},
        {head + "7 IMG,191,No equals sign\n", "Invalid line in knowledge base.", 3},
        {head + "7=PUD\n", "Invalid line in knowledge base.", 3},
        {head + "7=IMG,Title screen\n", "IMG entry requires palette info.", 3},
        {head + "7=gfx,Title screen\n", "GFX entry requires palette info.", 3},
        {head + "7=GFU,Title\n", "GFU entry requires palette info.", 3},
        {head + "7=GFA,Title\n", "GFA entry requires palette info.", 3},
        {head + "7=GUA,Title\n", "GUA entry requires palette info.", 3},
        {head + "7=CRS,Pointer\n", "CRS entry requires palette info.", 3},
        {head + "10=MMI,2,11,Summer\n", "MMI entry requires info about PAL, MMT and TMI.", 3},
        {head + "11=MMT,2,Summer\n", "MMT entry requires info about PAL, MMI and TMI.", 3},
        {head + "12=TMI,Summer\n", "TMI entry requires info about PAL, MMI and MMT.", 3},
        {head + "seven=PUD,Map\n", "'seven' is not a valid integer value", 3},
        {head + "-3=PUD,Map\n", "'' is not a valid integer value", 3},
        {head + "7-x=PUD,Map\n", "'x' is not a valid integer value", 3},
        {head + "7=IMG,$zz,Title\n", "'$zz' is not a valid integer value", 3},
        {head + "7=IMG,99999999999,Title\n", "'99999999999' is not a valid integer value", 3},
        {head + "; comment\n\n2=PUD,Fine\n7=IMG,Title\n", "IMG entry requires palette info.", 6},
    };
    for (const auto& c : cases) {
        const std::string expected =
            prefix + c.reason + "\nLast line processed in knowledge base was #" + std::to_string(c.line);
        EXPECT_EQ(loadError(c.text), expected) << c.text;
    }
}

// A knowledge base that fails half way changes nothing: the names of the
// one loaded before stay, not a mixture of the two.
TEST_F(KnowledgeBaseTest, AFailureLeavesTheEntriesAsTheyWere)
{
    load("KNWB\n[maindat.war]\n5=PUD,Before\n");
    test::writeFile(kbPath(), test::bytesOf("KNWB\n[a.war]\n9=IMG,bad\n[maindat.war]\n5=PUD,Set\n7=IMG,bad\n[z]\n"));
    KnowledgeBaseReport report;
    // Marks the report so the test can show that a failing load leaves it unchanged.
    report.sections = {"kept"};
    EXPECT_EQ(test::errorOf([&] { loadKnowledgeBase(kbPath(), "", archive, report); }),
        "Error reading file \"" + kbPath()
            + "\" : IMG entry requires palette info.\nLast line processed in knowledge base was #6");
    // Entry 5 keeps "Before" rather than "Set", so the failed load's earlier lines never reached
    // the entries.
    EXPECT_EQ(entry(5).kind, EntryType::Pud);
    EXPECT_EQ(entry(5).description, "Before");
    EXPECT_EQ(report.sections, std::vector<std::string>{"kept"});
}

TEST_F(KnowledgeBaseTest, MissingFileChangesNothing)
{
    load("KNWB\n[maindat.war]\n5=PUD,Set\n");
    KnowledgeBaseReport report;
    const std::string missing = dir.file("missing.knw");
    try {
        loadKnowledgeBase(missing, "", archive, report);
        FAIL();
    } catch (const Error& e) {
        // A file that cannot be opened gives "Error opening file" rather than "Error reading
        // file", and leaves the earlier load's entries in place.
        EXPECT_EQ(std::string(e.what()), "Error opening file \"" + missing + "\" : No such file or directory");
    }
    EXPECT_EQ(entry(5).kind, EntryType::Pud);
}

TEST_F(KnowledgeBaseTest, ShowsItsStatusWhileLoadingAndClearsItAfterAFailure)
{
    // One text loads and one fails. Either way the status goes to "Loading knowledge base", is
    // then cleared to "", and busyDepth returns to 0.
    for (const char* text : {"KNWB\n", "nothing\n"}) {
        test::writeFile(kbPath(), test::bytesOf(text));
        test::StatusRecorder status;
        KnowledgeBaseReport report;
        try {
            loadKnowledgeBase(kbPath(), "", archive, report, status);
        } catch (const Error&) {
        }
        EXPECT_EQ(status.texts, (std::vector<std::string>{"Loading knowledge base", ""})) << text;
        EXPECT_EQ(status.busyDepth, 0) << text;
    }
}

// Without a section of the archive's file name, the archive id in the
// header's bytes 6-7 picks the section; a section of the file's name, or
// one asked for, still wins.
TEST(KnowledgeBaseArchiveIdTest, IdPicksTheSectionOnlyWhenNoneHasTheFileName)
{
    // Four sections, each setting entry 0's description to a word that tells which section was
    // applied.
    const std::string kb = "KNWB\n[maindat.war]\n0=CMT,main\n[rezdat.war]\n0=CMT,rez\n[strdat.war]\n0=CMT,str\n"
                           "[muddat.cud]\n0=CMT,mud\n";
    struct Case {
        const char* what;
        const char* fileName;
        std::uint16_t id;
        const char* section;   // asked for; empty: the file's name
        const char* description;
    };
    const Case cases[] = {
        {"tome_1_of_the_battle_net_cd", "Tome.1", 1000, "", "main"},
        {"copy_read_from_an_mpq", "archive", 3000, "", "rez"},
        {"mac_name_with_a_space", "War Movies", 6000, "", "mud"},
        {"file_name_wins_over_the_id", "rezdat.war", 1000, "", "rez"},
        {"section_asked_for_wins", "Tome.1", 1000, "strdat.war", "str"},
        {"unknown_id_names_nothing", "Tome.1", 1234, "", ""},
        {"id_of_an_archive_without_a_section", "Tome.3", 2000, "", ""},
        {"demo_archive_id_zero", "copy.war", 0, "", ""},
    };
    test::ScratchDir dir;
    test::writeFile(dir.file("kb.knw"), test::bytesOf(kb));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(c.fileName);
        // Each case writes a one-entry archive carrying the case's id, under the case's file name.
        test::writeFile(path, test::buildArchive({test::storedEntry(Bytes{1, 2, 3})}, 0x19, c.id));
        WarArchive archive;
        archive.open(path);
        EXPECT_EQ(archive.archiveId(), c.id);
        KnowledgeBaseReport report;
        loadKnowledgeBase(dir.file("kb.knw"), c.section, archive, report);
        EXPECT_EQ(archive.entries().at(0).description, std::string(c.description));
        // A section counts as applied exactly when a description is expected.
        EXPECT_EQ(report.appliedSection.has_value(), *c.description != '\0');
        // All four headers are listed whichever section applies.
        EXPECT_EQ(report.sections.size(), 4u);
    }
}

} // namespace
} // namespace quarvane
