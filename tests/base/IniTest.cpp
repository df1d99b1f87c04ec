/*
 * Checks IniFile: parsing text into sections and keys, looking them up without regard to case,
 * typed reads with fallbacks, and writes that change only the lines they touch. toString must give
 * back the parsed text byte for byte. So comments, blanks, line ends and unrecognised lines all
 * survive parsing and reappear in the expected outputs below. Writes refuse anything that would
 * not parse back the same, and load and save tie the object to a file on disk.
 */
#include "base/Ini.h"

#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane {
namespace {

// Holds one of each line kind the parser must keep. These are a comment before any section, a '#'
// comment between keys, a key padded with blanks, an empty value, a $-prefixed hex value and a
// line with no '=' that is neither key nor section. The final blank line lets later tests see
// where appended lines land.
constexpr const char* kSample =
    "; settings of the program\n"
    "[Options]\n"
    "DecompAlways=1\n"
    "# a comment between keys\n"
    "  AskForPal = 0  \n"
    "\n"
    "[Environment]\n"
    "LoadFile=C:\\WAR2\\DATA\\MAINDAT.WAR\n"
    "SaveFile=\n"
    "Size=$1F\n"
    "stray text without an equals sign\n"
    "\n";

TEST(IniFile, LooksUpSectionsAndKeysWithoutRegardToCase)
{
    const IniFile ini = IniFile::parse(kSample);
    EXPECT_EQ(ini.value("options", "DECOMPALWAYS"), "1");
    EXPECT_EQ(ini.value("OPTIONS", "askforpal"), "0");   // blanks around key and value dropped
    EXPECT_EQ(ini.value("environment", "loadfile"), "C:\\WAR2\\DATA\\MAINDAT.WAR");
    EXPECT_EQ(ini.value("Environment", "SaveFile"), "");  // present but empty
    EXPECT_EQ(ini.value("Environment", "DecompAlways"), std::nullopt);  // key of another section
    EXPECT_EQ(ini.value("Missing", "LoadFile"), std::nullopt);
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Options", "Environment"}));
    EXPECT_EQ(ini.keys("options"), (std::vector<std::string>{"DecompAlways", "AskForPal"}));
}

TEST(IniFile, TypedReadsFallBackOnMissingOrUnparsableValues)
{
    const IniFile ini = IniFile::parse(
        "[S]\n"
        "One=1\nZero=0\nSeven=7\nHex=$1F\nNegative=-12\nWord=yes\nEmpty=\nHuge=99999999999\n");
    // readBool takes any nonzero integer as true, so "Seven" and "Negative" read true. "Word" and
    // "Empty" are not integers and give the fallback. "Huge" does not fit in an int, so readInt
    // falls back to -1 for it.
    struct Case { const char* key; bool boolValue; int intValue; };
    // Fallbacks true and -1 show where the value was not taken.
    const Case cases[] = {
        {"One", true, 1}, {"Zero", false, 0}, {"Seven", true, 7}, {"Hex", true, 31},
        {"Negative", true, -12}, {"Word", true, -1}, {"Empty", true, -1}, {"Huge", true, -1},
        {"Missing", true, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.readBool("S", c.key, true), c.boolValue) << c.key;
        EXPECT_EQ(ini.readInt("S", c.key, -1), c.intValue) << c.key;
    }
    // With the fallback false, the unparsable "Word" reads false, showing the true above came from
    // the fallback and not from the text.
    EXPECT_FALSE(ini.readBool("S", "Word", false));
    // An empty value still counts as present, so readString returns it rather than the fallback,
    // unlike readInt above.
    EXPECT_EQ(ini.readString("S", "Empty", "fallback"), "");
    EXPECT_EQ(ini.readString("S", "Missing", "fallback"), "fallback");
}

TEST(IniFile, RoundTripKeepsCommentsSpellingAndUnknownLines)
{
    const IniFile ini = IniFile::parse(kSample);
    EXPECT_EQ(ini.toString(), kSample);
}

TEST(IniFile, WritesReplaceInPlaceAndAppendAtTheEndOfTheSection)
{
    IniFile ini = IniFile::parse(kSample);
    // Only the value changes: the line keeps the file's own spelling "AskForPal" and its blanks,
    // and true is written as 1.
    ini.writeBool("OPTIONS", "askforpal", true);   // keeps the file's spelling and blanks
    // The new key goes after the section's last non-blank line, so the blank line between Options
    // and Environment stays where it was.
    ini.writeInt("Options", "NewNumber", -5);       // after the section's last non-blank line
    ini.writeString("environment", "SaveFile", "out.bin");
    // kSample already ends in a blank line, so no further blank line is added before [Extra].
    ini.writeString("Extra", "Key", "value");       // a new section at the end
    EXPECT_EQ(ini.toString(),
        "; settings of the program\n"
        "[Options]\n"
        "DecompAlways=1\n"
        "# a comment between keys\n"
        "  AskForPal = 1  \n"
        "NewNumber=-5\n"
        "\n"
        "[Environment]\n"
        "LoadFile=C:\\WAR2\\DATA\\MAINDAT.WAR\n"
        "SaveFile=out.bin\n"
        "Size=$1F\n"
        "stray text without an equals sign\n"
        "\n"
        "[Extra]\n"
        "Key=value\n");
}

TEST(IniFile, NewSectionsAreSeparatedByABlankLine)
{
    IniFile ini;
    ini.writeString("A", "x", "1");
    ini.writeString("B", "y", "2");
    // "a" matches the existing section "A", so z joins x there and [B] stays after it. A blank
    // line is inserted before [B] because the text did not end in one.
    ini.writeString("a", "z", "3");
    EXPECT_EQ(ini.toString(), "[A]\nx=1\nz=3\n\n[B]\ny=2\n");
}

TEST(IniFile, KeepsCrLfLineEndsAndAByteOrderMark)
{
    // The byte order mark before "[S]" is kept in the output and not read as part of the section
    // name. The appended line takes the file's CRLF ending.
    const std::string text = "\xEF\xBB\xBF[S]\r\nKey=1\r\n";
    IniFile ini = IniFile::parse(text);
    EXPECT_EQ(ini.value("s", "key"), "1");
    ini.writeString("S", "Other", "2");
    EXPECT_EQ(ini.toString(), "\xEF\xBB\xBF[S]\r\nKey=1\r\nOther=2\r\n");
}

TEST(IniFile, KeyValueLinesBeforeTheFirstSectionBelongToNoSection)
{
    // Keys before the first section are not reachable even through the empty section name, yet
    // toString still writes them back.
    const IniFile ini = IniFile::parse("Loose=1\n[S]\nKey=2\n");
    EXPECT_EQ(ini.value("", "Loose"), std::nullopt);
    EXPECT_EQ(ini.value("S", "Key"), "2");
    EXPECT_EQ(ini.toString(), "Loose=1\n[S]\nKey=2\n");
}

TEST(IniFile, RefusesWhatCouldNotBeReadBack)
{
    struct Case { const char* section; const char* key; const char* value; const char* message; };
    const Case cases[] = {
        {"S", "Key", "two\nlines", "The value of \"Key\" cannot be written to an ini file: it holds a line break"},
        {"S", "a=b", "v", "\"a=b\" cannot be written as an ini key"},
        {"S", ";Key", "v", "\";Key\" cannot be written as an ini key"},
        {"S", "", "v", "\"\" cannot be written as an ini key"},
        {"S]", "Key", "v", "\"S]\" cannot be written as an ini section name"},
        {"", "Key", "v", "\"\" cannot be written as an ini section name"},
    };
    for (const auto& c : cases) {
        IniFile ini;
        try {
            ini.writeString(c.section, c.key, c.value);
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Each refused write throws before changing anything, so the ini stays empty.
        EXPECT_EQ(ini.toString(), "");
    }
}

TEST(IniFile, LoadAndSave)
{
    test::ScratchDir dir;
    const std::string path = dir.file("Quarvane.ini");

    // A missing file is an empty ini; saving creates it.
    IniFile ini = IniFile::load(path);
    // A missing file loads as an empty ini rather than raising an error.
    EXPECT_EQ(ini.toString(), "");
    ini.writeString("Environment", "LoadFile", "maindat.war");
    ini.save(path);
    EXPECT_EQ(IniFile::load(path).value("Environment", "LoadFile"), "maindat.war");

    // Other failures are not taken for a missing file.
    EXPECT_EQ(test::errorOf([&] { IniFile::load(dir.path().string()); }), "Is a directory");
    // save does not create a missing parent folder; the system's message comes through errorOf
    // unchanged.
    EXPECT_EQ(test::errorOf([&] { ini.save(dir.file("no-such-folder/x.ini")); }), "No such file or directory");
}

} // namespace
} // namespace quarvane
