/*
 * Runs "campaign check" and "campaign build" on small template (.wct) files written into a scratch
 * folder. The first test shows that relative patch names resolve against the template's folder. It
 * also shows that check lists MAINDAT.WAR before SFXDAT.SUD even though the template gives them
 * the other way round, and that build writes an archive whose last entry holds the patch. The
 * other tests cover messages that name the bad template line or the missing file. They also cover
 * the refusal of patches that are not regular files or are larger than war::kMaxUnpackedSize, with
 * no output file left in each failing case.
 */
#include "CliRun.h"

#include "archive/DirectIO.h"
#include "archive/WarArchive.h"
#include "base/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace quarvane::test {
namespace {

TEST(CampaignCliTest, ChecksAndBuildsWithPathsFromTheTemplatesFolder)
{
    ScratchDir dir;
    writeFile(dir.file("units.dat"), bytesOf("unit data"));
    // The template names units.dat with no folder, yet the expected output shows the full path in
    // the scratch folder.
    writeFile(dir.file("c.wct"), bytesOf("Desc:Demo\n[SFXDAT.SUD]\nR,3=C,units.dat\n[MAINDAT.WAR]\nR,278=U,units.dat\n"));
    const std::string units = dir.file("units.dat");

    // The C mode of the SFXDAT.SUD line shows as CMP in the row; the U line of MAINDAT.WAR has no
    // marker.
    const CliResult check = runCli({"campaign", "check", dir.file("c.wct")});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "Desc: Demo\n"
                         "MAINDAT.WAR  replace          278     " + units + "\n"
                         "SFXDAT.SUD   replace            3 CMP " + units + "\n");

    const std::string out = dir.file("c.wcd");
    const CliResult build = runCli({"campaign", "build", dir.file("c.wct"), "-o", out});
    ASSERT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(build.out, "Campaign Data File successfully created. \"" + out + "\": 2 patches\n");
    // The built file opens as an archive with three entries for two patches. Entry 2 gives back
    // the patch contents unchanged.
    WarArchive archive;
    archive.open(out);
    ASSERT_EQ(archive.entries().size(), 3u);
    File file = openArchiveFile(out, FileMode::Read);
    EXPECT_EQ(readEntry(file, archive.entries()[2], true), bytesOf("unit data"));
}

TEST(CampaignCliTest, ErrorsNameTheLineOrTheFile)
{
    ScratchDir dir;
    // Q is not an accepted mode after "R,1=". The line number 3 counts the comment line too.
    writeFile(dir.file("bad.wct"), bytesOf("# c\n[MAINDAT.WAR]\nR,1=Q,x\n"));
    writeFile(dir.file("gone.wct"), bytesOf("[MAINDAT.WAR]\nR,1=U,/nonexistent/gone.dat\n"));
    const std::string out = dir.file("out.wcd");
    const CliResult bad = runCli({"campaign", "check", dir.file("bad.wct")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Error: \"" + dir.file("bad.wct") + "\", line 3: invalid line: \"R,1=Q,x\"\n");

    // check and build report the same missing patch in different words, and only build's message
    // carries the system's error text.
    const CliResult check = runCli({"campaign", "check", dir.file("gone.wct")});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err, "File not found: \"/nonexistent/gone.dat\"\n");
    const CliResult build = runCli({"campaign", "build", dir.file("gone.wct"), "-o", out});
    EXPECT_EQ(build.status, 1);
    EXPECT_EQ(build.err, "Error opening input file \"/nonexistent/gone.dat\" : No such file or directory\n");
    EXPECT_FALSE(fileExists(out));
}

TEST(CampaignCliTest, APatchNoEntryCanHoldIsRefusedByName)
{
    ScratchDir dir;
    const std::string big = dir.file("big.dat");
    writeFile(big, {});
    // One byte over the largest size an entry can hold. resize_file sets the length without the
    // test writing the bytes itself.
    std::filesystem::resize_file(big, war::kMaxUnpackedSize + 1);
    const std::string out = dir.file("c.wcd");
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/zero", "Error: \"/dev/zero\" is not a regular file\n"},
        {big, "Error: \"" + big + "\" is larger than 16777215 bytes\n"},
    };
    for (const auto& [patch, message] : cases) {
        // The template is rewritten on each pass, naming the patch by its absolute path.
        writeFile(dir.file("c.wct"), bytesOf("[MAINDAT.WAR]\nR,1=U," + patch + "\n"));
        const CliResult build = runCli({"campaign", "build", dir.file("c.wct"), "-o", out});
        EXPECT_EQ(build.status, 1);
        EXPECT_EQ(build.err, message);
        EXPECT_FALSE(fileExists(out));
    }
}

} // namespace
} // namespace quarvane::test
