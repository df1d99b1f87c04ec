/*
 * Checks reading and writing the program's settings through an IniFile: defaults for missing
 * values, case-insensitive names, and a write followed by a read giving back equal Settings. It
 * also covers the lists kept newest-first (recent archives and remembered archive sections), the
 * "x/y/w/h/letter" window placement string, and the working files placed in the program folder.
 * readSettings takes the program folder, which is used to build the paths of default files.
 */
#include "archive/Settings.h"

#include "base/Ini.h"

#include <gtest/gtest.h>

namespace quarvane {
namespace {

TEST(Settings, MissingValuesGetTheirDefaults)
{
    // An empty IniFile yields every default. Help and knowledge-base paths are built from the
    // program folder.
    const Settings s = readSettings(IniFile(), "/opt/quarvane");
    EXPECT_FALSE(s.decompAlways);
    EXPECT_FALSE(s.autoloadKnwB);
    EXPECT_FALSE(s.askForPal);
    EXPECT_EQ(s.helpFile, "/opt/quarvane/help/index.html");
    EXPECT_EQ(s.loadFile, "") << "no Windows default on this platform";
    EXPECT_EQ(s.saveFile, "");
    EXPECT_EQ(s.knwFile, "/opt/quarvane/Dav131.knw");
    EXPECT_EQ(s.smkPlay, "");
    EXPECT_EQ(s.smkPlayOpts, "");
    EXPECT_EQ(s.maindatwar, "");
    EXPECT_TRUE(s.useLoadedMaindat);
    EXPECT_EQ(s.mainWin, "");
    EXPECT_EQ(s.soundFont, "") << "empty: the system's soundfont";
    // defaultSettings is given the folder with a trailing slash and still yields the same paths,
    // so the join adds no second slash.
    EXPECT_EQ(s, defaultSettings("/opt/quarvane/"));

    // A Windows path a settings file already holds is kept as it is.
    const Settings stored = readSettings(
        IniFile::parse("[Environment]\nLoadFile=C:\\WAR2\\DATA\\MAINDAT.WAR\nMaindatwar=D:\\maindat.war\n"), "/x");
    EXPECT_EQ(stored.loadFile, "C:\\WAR2\\DATA\\MAINDAT.WAR");
    EXPECT_EQ(stored.maindatwar, "D:\\maindat.war");
}

TEST(Settings, ReadsTheFileWithoutRegardToCaseAndFallsBackOnBadBooleans)
{
    // Section and key names match whatever their case. "maybe" is not a boolean, so AutoloadKnwB
    // keeps its default of false.
    const IniFile ini = IniFile::parse(
        "[options]\n"
        "decompalways=1\n"
        "AutoloadKnwB=maybe\n"
        "[ENVIRONMENT]\n"
        "UseLoadedMaindat=0\n"
        "KnwFile=/data/mine.knw\n"
        "SaveFile=\n");
    const Settings s = readSettings(ini, "/opt/quarvane");
    EXPECT_TRUE(s.decompAlways);
    EXPECT_FALSE(s.autoloadKnwB);
    EXPECT_FALSE(s.useLoadedMaindat);
    EXPECT_EQ(s.knwFile, "/data/mine.knw");
    EXPECT_EQ(s.saveFile, "");
}

TEST(Settings, WriteThenReadGivesTheSameSettingsUnderTheExactNames)
{
    Settings s = defaultSettings("/opt/quarvane");
    s.decompAlways = true;
    s.askForPal = true;
    s.loadFile = "/games/war2/maindat.war";
    s.smkPlay = "/usr/bin/smackplay";
    s.smkPlayOpts = "-fullscreen";
    s.useLoadedMaindat = false;
    s.mainWin = "10/20/640/480/X";
    s.soundFont = "/music/fonts/GeneralUser GS.sf2";
    s.recentArchives = {"/games/a.war", "/games/b.sud"};

    // The write keeps the comment, overwrites DecompAlways in place, and adds the keys that are
    // missing.
    IniFile ini = IniFile::parse("; kept\n[Options]\nDecompAlways=0\n");
    writeSettings(ini, s);
    EXPECT_EQ(readSettings(IniFile::parse(ini.toString()), "/elsewhere"), s);
    // All eight File slots are written, with the unused ones left empty, so that stale entries
    // from an earlier file are overwritten.
    EXPECT_EQ(ini.toString(),
        "; kept\n"
        "[Options]\n"
        "DecompAlways=1\n"
        "AutoloadKnwB=0\n"
        "AskForPal=1\n"
        "\n"
        "[Environment]\n"
        "HelpFile=/opt/quarvane/help/index.html\n"
        "LoadFile=/games/war2/maindat.war\n"
        "SaveFile=\n"
        "KnwFile=/opt/quarvane/Dav131.knw\n"
        "SmkPlay=/usr/bin/smackplay\n"
        "SmkPlayOpts=-fullscreen\n"
        "Maindatwar=\n"
        "UseLoadedMaindat=0\n"
        "MainWin=10/20/640/480/X\n"
        "SoundFont=/music/fonts/GeneralUser GS.sf2\n"
        "\n"
        "[Recent]\n"
        "File1=/games/a.war\n"
        "File2=/games/b.sud\n"
        "File3=\n"
        "File4=\n"
        "File5=\n"
        "File6=\n"
        "File7=\n"
        "File8=\n");
}

TEST(Settings, RemembersTheFileDialogsFoldersByKind)
{
    Settings s = defaultSettings("/opt/quarvane");
    IniFile fresh;
    writeSettings(fresh, s);
    // With no folders remembered, no Folders section is written at all.
    EXPECT_EQ(fresh.toString().find("[Folders]"), std::string::npos) << "no dialog used yet: no section";

    s.folders = {{"Graphics", "/games/war2/gfx"}, {settingkey::kLastFolder, "/home/me/My Pictures"}};
    IniFile ini;
    writeSettings(ini, s);
    EXPECT_NE(ini.toString().find("[Folders]\nGraphics=/games/war2/gfx\nLast=/home/me/My Pictures\n"), std::string::npos)
        << ini.toString();
    // Folder entries round-trip in their written order.
    EXPECT_EQ(readSettings(IniFile::parse(ini.toString()), "/opt/quarvane").folders, s.folders);
    // An empty value is no folder.
    EXPECT_TRUE(readSettings(IniFile::parse("[Folders]\nPalette=\n"), "/x").folders.empty());
}

TEST(RecentArchives, NewestFirstWithoutRepeatsAndCapped)
{
    std::vector<std::string> recent;
    // Ten paths are added, but only the eight newest survive, newest first.
    for (int i = 0; i < 10; ++i)
        addRecentArchive(recent, "/a" + std::to_string(i));
    EXPECT_EQ(recent, (std::vector<std::string>{"/a9", "/a8", "/a7", "/a6", "/a5", "/a4", "/a3", "/a2"}));
    // Adding a path already in the list moves it to the front instead of adding a repeat, and the
    // list stays at its cap.
    addRecentArchive(recent, "/a5");
    EXPECT_EQ(recent.size(), kMaxRecentArchives);
    EXPECT_EQ(recent[0], "/a5");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "/a5"), 1);
}

TEST(ArchiveSections, RememberedNewestFirstAndKeptAcrossAWriteAndRead)
{
    Settings s;
    // Twenty archives are added, more than the cap, so the oldest (m0) is dropped. Remembering m5
    // again moves it to the front and gives it its new section.
    for (int i = 0; i < 20; ++i)
        rememberArchiveSection(s, "/mods/m" + std::to_string(i) + ".war", "MAINDAT.WAR");
    rememberArchiveSection(s, "/mods/m5.war", "REZDAT.WAR");
    ASSERT_EQ(s.archiveSections.size(), kMaxArchiveSections);
    EXPECT_EQ(s.archiveSections[0], (std::pair<std::string, std::string>{"/mods/m5.war", "REZDAT.WAR"}));
    EXPECT_EQ(rememberedArchiveSection(s, "/mods/m5.war"), "REZDAT.WAR");
    EXPECT_EQ(rememberedArchiveSection(s, "/mods/m19.war"), "MAINDAT.WAR");
    EXPECT_EQ(rememberedArchiveSection(s, "/mods/m0.war"), "");

    IniFile ini = IniFile::parse("");
    writeSettings(ini, s);
    EXPECT_EQ(readSettings(IniFile::parse(ini.toString()), "/p").archiveSections, s.archiveSections);
    EXPECT_NE(ini.toString().find("[ArchiveSections]\nArchive1=/mods/m5.war\nSection1=REZDAT.WAR\n"), std::string::npos);
}

TEST(MainWin, ParsesOverTheDesignPlacement)
{
    const WindowPlacement design{100, 50, 800, 600, WindowState::Normal};
    struct Case { const char* value; WindowPlacement expected; };
    // A "$" prefix reads the number as hex, so $280 is 640. Fields that are missing keep the
    // design's values. An absent or unknown letter means Normal. Any field that fails to convert
    // (not a number, empty, or too large for an int) gives back the whole design.
    const Case cases[] = {
        {"10/20/640/480/X", {10, 20, 640, 480, WindowState::Maximized}},
        {"10/20/640/480/I", {10, 20, 640, 480, WindowState::Minimized}},
        {"10/20/640/480/N", {10, 20, 640, 480, WindowState::Normal}},
        {"-8/-8/$280/480/X", {-8, -8, 640, 480, WindowState::Maximized}},
        {"10/20/640/480/", {10, 20, 640, 480, WindowState::Normal}},        // missing letter
        {"10/20/640/480/Q", {10, 20, 640, 480, WindowState::Normal}},       // unknown letter
        {"10/20/640/480/1/X", {10, 20, 640, 480, WindowState::Normal}},     // a fifth number is no letter
        {"10/20/X", {10, 20, 800, 600, WindowState::Maximized}},            // fewer numbers keep the design's
        {"", {100, 50, 800, 600, WindowState::Normal}},
        {"10/abc/640/480/X", design},                                       // conversion error
        {"10//640/480/X", design},
        {"10/20/640/99999999999/X", design},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseMainWin(c.value, design), c.expected) << c.value;

    const WindowPlacement maximizedDesign{1, 2, 3, 4, WindowState::Maximized};
    // A failed parse returns the design's state as well, Maximized here, and not Normal.
    EXPECT_EQ(parseMainWin("x/2/3/4/N", maximizedDesign), maximizedDesign);
}

TEST(MainWin, FormatsWhatParseReads)
{
    const WindowPlacement design{};
    // Negative and zero coordinates and every state round-trip through format and parse.
    for (const WindowPlacement p : {WindowPlacement{10, 20, 640, 480, WindowState::Maximized},
             WindowPlacement{-4, 0, 1, 2, WindowState::Minimized}, WindowPlacement{5, 6, 7, 8, WindowState::Normal}})
        EXPECT_EQ(parseMainWin(formatMainWin(p), design), p) << formatMainWin(p);
    EXPECT_EQ(formatMainWin({10, 20, 640, 480, WindowState::Maximized}), "10/20/640/480/X");
}

TEST(WorkingFiles, AreAllListedAndPlacedInTheProgramFolder)
{
    // A program folder with or without a trailing slash gives the same path, and an empty folder
    // gives the bare file name.
    EXPECT_EQ(workfile::kAll.size(), 13u);
    EXPECT_EQ(inProgramDir("/opt/q", workfile::kTemp), "/opt/q/Quarvane.tmp");
    EXPECT_EQ(inProgramDir("/opt/q/", workfile::kViewer[5]), "/opt/q/Quarvane.t05");
    EXPECT_EQ(inProgramDir("", workfile::kCampaign), "Quarvane.wcm");
}

} // namespace
} // namespace quarvane
