/*
 * Checks campaign templates and the data files built from them. A template holds description lines
 * and patches, each naming an archive, an entry number, an action, a compress flag and a source
 * file. writeTemplate and readTemplate convert templates to and from text grouped by archive, and
 * sortPatches orders a patch list by one column. buildDataFile reads each source through the
 * function it is given and packs an index entry followed by one entry per patch, which WarArchive
 * can open.
 */
#include "campaign/Campaign.h"

#include "archive/DirectIO.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quarvane::campaign {
namespace {

using quarvane::test::bytesOf;
using quarvane::test::errorOf;

// Files by name for the build: the content is the name repeated.
Bytes fakeFile(const std::string& path)
{
    // The name "missing" fails the way an absent file would, giving the error a build must report.
    if (path == "missing")
        throw SystemError("No such file or directory", 2);
    Bytes out;
    // Eight copies of the name give each content a known length: "units" yields 40 bytes.
    for (int i = 0; i < 8; ++i)
        out.insert(out.end(), path.begin(), path.end());
    return out;
}

// Arguments come in a different order from TWCMEntry's fields, with the action last so it can
// default to Replace.
TWCMEntry patch(std::string archive, int entry, bool compress, std::string file, Action action = Action::Replace)
{
    return {std::move(archive), action, entry, compress, std::move(file)};
}

std::uint32_t u32At(const Bytes& b, std::size_t at)
{
    return loadU32le(b.data() + at);
}

TEST(CampaignTemplateTest, SaveAndOpenRoundTrip)
{
    CampaignTemplate c;
    c.description = {"My campaign", "", "  second line"};
    c.patches = {patch("SFXDAT.SUD", 3, false, "/data/sound one.wav"),
        patch("MAINDAT.WAR", 278, false, "/data/units.dat"),
        patch("MAINDAT.WAR", 12, true, "/data/x", Action::InsertAfter)};
    const std::string text = writeTemplate(c);
    // The text puts MAINDAT.WAR before SFXDAT.SUD although the SFXDAT.SUD patch is listed first.
    // Each patch line holds the action letter and entry number, then C for compressed or U, and
    // the source path.
    EXPECT_EQ(text, std::string(kTemplateHeader) + "\n"
                    "\nDesc:My campaign\nDesc:\nDesc:  second line\n"
                    "\n[MAINDAT.WAR]\nR,278=U,/data/units.dat\nA,12=C,/data/x\n"
                    "\n[SFXDAT.SUD]\nR,3=U,/data/sound one.wav\n");

    test::ScratchDir dir;
    saveTemplate(dir.file("c.wct"), c);
    const CampaignTemplate back = openTemplate(dir.file("c.wct"));
    EXPECT_EQ(back.description, c.description);
    std::vector<TWCMEntry> expected = c.patches;
    // openTemplate gives patches back in archive order, so the original list is sorted the same
    // way before comparing.
    sortPatches(expected, SortColumn::Archive);
    EXPECT_EQ(back.patches, expected);
}

TEST(CampaignTemplateTest, ReadingLines)
{
    CampaignTemplate c;
    // The reader accepts a CRLF line end, "desc:" in lower case after blanks, text after a
    // section's closing bracket, and B for InsertBefore. It also drops the blanks around a patch
    // line.
    readTemplate("; note\r\n  desc:lower case\n[MUDDAT.CUD] trailing\n  B,-1=C,C:\\WAR2\\A.DAT  \n\n# x\n", c);
    EXPECT_EQ(c.description, std::vector<std::string>{"lower case"});
    ASSERT_EQ(c.patches.size(), 1u);
    EXPECT_EQ(c.patches[0], patch("MUDDAT.CUD", -1, true, "C:\\WAR2\\A.DAT", Action::InsertBefore));

    struct Case {
        const char* name;
        std::string text;
        std::string message;
        int line;
        std::size_t patchesKept;
    } const cases[] = {
        {"line_before_any_section", "Desc:x\nR,1=U,a\n", "No archive specified.", 2, 0},
        {"second_letter_neither_c_nor_u", "[A]\nR,1=U,a\nR,2=X,b\n", "invalid line: \"R,2=X,b\"", 3, 1},
        {"unknown_action", "[A]\nX,1=U,a\n", "invalid line: \"X,1=U,a\"", 2, 0},
        {"no_number", "[A]\nR,=U,a\n", "invalid line: \"R,=U,a\"", 2, 0},
        {"number_not_integer", "[A]\nR,1x=U,a\n", "invalid line: \"R,1x=U,a\"", 2, 0},
        {"no_comma_after_letter", "[A]\nR,1=Ua\n", "invalid line: \"R,1=Ua\"", 2, 0},
        {"section_not_closed", "[A\n", "invalid line: \"[A\"", 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CampaignTemplate t;
        try {
            readTemplate(k.text, t);
            ADD_FAILURE() << "no error";
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.what(), k.message);
            EXPECT_EQ(e.line(), k.line);
        }
        // patchesKept shows that patches read before the failing line stay in the template;
        // reported line numbers count from 1.
        EXPECT_EQ(t.patches.size(), k.patchesKept);
    }
}

// Every prefix of a template, and the template with each byte replaced:
// a read either gives patches or fails with a line number inside the text.
TEST(CampaignTemplateTest, CorruptionSweep)
{
    // The text has seven lines. Replacing a byte with '\n' can split one line into two, so any
    // reported line number stays between 1 and 8.
    const std::string good = "# c\nDesc:x\n[MAINDAT.WAR]\nR,278=U,a\nB,1=C,b\n[S]\nA,-1=U,c\n";
    const auto check = [](const std::string& text) {
        CampaignTemplate c;
        try {
            readTemplate(text, c);
        } catch (const TemplateError& e) {
            EXPECT_GE(e.line(), 1);
            EXPECT_LE(e.line(), 8);
        }
    };
    for (std::size_t len = 0; len <= good.size(); ++len)
        check(good.substr(0, len));
    for (std::size_t i = 0; i < good.size(); ++i)
        for (const char c : {'\0', '[', ']', '=', ',', '\n', '\xFF'}) {
            std::string bad = good;
            bad[i] = c;
            check(bad);
        }
}

TEST(CampaignTemplateTest, SortingByColumns)
{
    std::vector<TWCMEntry> p = {patch("b.war", 5, false, "Zeta"), patch("A.WAR", 9, true, "alpha"),
        patch("c.war", 1, true, "Mid", Action::InsertBefore)};
    // Each sort starts from the order the previous one left.
    const auto order = [&](SortColumn column) {
        sortPatches(p, column);
        std::string names;
        for (const TWCMEntry& e : p)
            names += e.archiveName.substr(0, 1);
        return names;
    };
    EXPECT_EQ(order(SortColumn::Archive), "Abc");
    EXPECT_EQ(order(SortColumn::Entry), "cbA");
    // The file sort ignores case: alpha, Mid, Zeta gives "Acb", where plain byte order would put
    // lower-case alpha last.
    EXPECT_EQ(order(SortColumn::File), "Acb");
    // The InsertBefore patch comes first; the two Replace patches stay in the order the file sort
    // left them.
    EXPECT_EQ(order(SortColumn::Action), "cAb");
    // Only that the single uncompressed patch lands last is checked; the order of the two
    // compressed ones is not.
    EXPECT_EQ(order(SortColumn::Compress).substr(2), "b");
}

TEST(CampaignDataFileTest, OnePatchLayout)
{
    CampaignTemplate c;
    c.patches = {patch("MAINDAT.WAR", 278, false, "units")};
    const Bytes d = buildDataFile(c, fakeFile);
    EXPECT_EQ(u32At(d, 0), 25u);
    // Two entries: the index and the one patch.
    EXPECT_EQ(loadU16le(d.data() + 4), 2);
    // Entry offsets start at byte 8, one 4-byte word per entry, so with 2 entries the index begins
    // at 16.
    const std::size_t index = 8 + 4 * 2;
    EXPECT_EQ(u32At(d, 8), index);
    // The 47 bytes break down as 12 for "WCM ", its length 4 and a count word. Then 8 for the NAME
    // tag and length, 11 for "MAINDAT.WAR", 8 for the SUBS tag and length, and 8 for its one pair.
    const std::uint32_t indexSize = 12 + 8 + 11 + 8 + 8;
    // Each entry starts with a 4-byte size: 47 for the index here, and 40 for the patch below.
    EXPECT_EQ(u32At(d, index), indexSize);
    const std::size_t content = index + 4;
    EXPECT_EQ(std::string(d.begin() + content, d.begin() + content + 4), "WCM ");
    EXPECT_EQ(u32At(d, content + 4), 4u);
    EXPECT_EQ(u32At(d, content + 8), 1u);
    EXPECT_EQ(std::string(d.begin() + content + 12, d.begin() + content + 16), "NAME");
    EXPECT_EQ(std::string(d.begin() + content + 20, d.begin() + content + 31), "MAINDAT.WAR");
    EXPECT_EQ(std::string(d.begin() + content + 31, d.begin() + content + 35), "SUBS");
    EXPECT_EQ(u32At(d, content + 39), 0x40000000u + 278);
    // The pair's second word, 1, is the data-file entry holding this patch's content.
    EXPECT_EQ(u32At(d, content + 43), 1u);
    // The second entry follows the index at 20 + 47 = 67.
    EXPECT_EQ(u32At(d, 12), content + indexSize);
    EXPECT_EQ(u32At(d, content + indexSize), 40u);
    // The patch is not compressed, so its source bytes follow the size word unchanged.
    EXPECT_EQ(Bytes(d.begin() + content + indexSize + 4, d.end()), fakeFile("units"));
}

TEST(CampaignDataFileTest, GroupsDescriptionAndOurArchiveReadsIt)
{
    CampaignTemplate c;
    c.description = {"Hi"};
    c.patches = {patch("SFXDAT.SUD", 7, true, "sound"), patch("MAINDAT.WAR", 2, false, "b"),
        patch("MAINDAT.WAR", 1, true, "a", Action::InsertBefore)};
    test::ScratchDir dir;
    const std::string path = dir.file("c.wcd");
    writeWholeFile(path, buildDataFile(c, fakeFile));

    WarArchive archive;
    archive.open(path);
    ASSERT_EQ(archive.entries().size(), 4u);
    File file = openArchiveFile(path, FileMode::Read);
    const Bytes index = readEntry(file, archive.entries()[0], true);
    // MAINDAT.WAR's group comes first even though SFXDAT.SUD's patch was listed first. Its two
    // pairs keep template order and point at entries 1 and 2. The description line becomes a
    // 5-byte READ block ending in CR, LF and a zero byte.
    const Bytes expectedIndex = [] {
        ByteWriter w;
        const auto tag = [&](std::string_view t, std::uint32_t n) {
            w.bytes(bytesOf(t));
            w.u32le(n);
        };
        tag("WCM ", 4);
        w.u16le(1);
        w.u16le(0);
        tag("READ", 5);
        w.bytes(Bytes{'H', 'i', 13, 10, 0});
        tag("NAME", 11);
        w.bytes(bytesOf("MAINDAT.WAR"));
        tag("SUBS", 16);
        w.u32le(0x40000000u + 2);
        w.u32le(1);
        w.u32le(0x00000000u + 1);
        w.u32le(2);
        tag("NAME", 10);
        w.bytes(bytesOf("SFXDAT.SUD"));
        tag("SUBS", 8);
        w.u32le(0x40000000u + 7);
        w.u32le(3);
        return w.take();
    }();
    EXPECT_EQ(index, expectedIndex);
    EXPECT_EQ(readEntry(file, archive.entries()[1], true), fakeFile("b"));
    EXPECT_EQ(readEntry(file, archive.entries()[2], true), fakeFile("a"));
    EXPECT_EQ(readEntry(file, archive.entries()[3], true), fakeFile("sound"));
}

TEST(CampaignDataFileTest, RefusedBuilds)
{
    CampaignTemplate none;
    CampaignTemplate missing;
    missing.patches = {patch("MAINDAT.WAR", 1, false, "missing")};
    CampaignTemplate negative;
    negative.patches = {patch("MAINDAT.WAR", -1, false, "a")};
    CampaignTemplate tooMany;
    // The patch count is rejected at war::kMaxEntries, 65535, since the limit for patches is one
    // fewer.
    tooMany.patches.assign(war::kMaxEntries, patch("MAINDAT.WAR", 1, false, "a"));
    EXPECT_EQ(errorOf([&] { buildDataFile(none, fakeFile); }), "The campaign has no patches to build.");
    EXPECT_EQ(errorOf([&] { buildDataFile(missing, fakeFile); }),
        "Error opening input file \"missing\" : No such file or directory");
    EXPECT_EQ(errorOf([&] { buildDataFile(negative, fakeFile); }),
        "The patch of \"a\" for MAINDAT.WAR has the entry number -1, outside 0 to 1073741823.");
    EXPECT_EQ(errorOf([&] { buildDataFile(tooMany, fakeFile); }),
        "The campaign has 65535 patches; a data file holds at most 65534.");

    // A failed build leaves an existing output as it was.
    test::ScratchDir dir;
    const std::string out = dir.file("old.wcd");
    test::writeFile(out, bytesOf("old"));
    // Only that some error occurs is checked here; the point is that out keeps its old contents.
    EXPECT_NE(errorOf([&] { buildDataFileTo(out, missing); }), "(no error)");
    EXPECT_EQ(test::readFile(out), bytesOf("old"));
}

} // namespace
} // namespace quarvane::campaign
