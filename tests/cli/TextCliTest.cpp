/*
 * Drives the `text` subcommand through `runCli` against one three-string table. The table reaches
 * the command in three ways: stored in an archive, compressed in an archive, and as a plain file.
 * `SetUp` builds the table with `textEntry` and writes all three copies before each test. Each
 * test then checks the exact stdout and stderr for listing, showing, setting, exporting and
 * importing. The last test checks that every refused command exits with status 1, creates no
 * output file and leaves the archive byte for byte as it was.
 */
#include "CliRun.h"

#include "base/ByteReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quarvane::test {
namespace {

// Lays out a text entry as a little-endian u16 string count, one u16 start offset per string, then
// each string followed by a zero byte. For the fixture's three strings of 11, 9 and 256 bytes, the
// offsets are 8, 20 and 30, and the entry is 287 bytes long.
Bytes textEntry(const std::vector<Bytes>& strings)
{
    ByteWriter out;
    out.u16le(static_cast<std::uint16_t>(strings.size()));
    // The first string begins right after the count and the offset table: 2 bytes for the count
    // plus 2 per string.
    std::size_t at = 2 + 2 * strings.size();
    for (const Bytes& s : strings) {
        out.u16le(static_cast<std::uint16_t>(at));
        // The `+ 1` accounts for the zero byte written after each string in the second loop.
        at += s.size() + 1;
    }
    for (const Bytes& s : strings) {
        out.bytes(s);
        out.u8(0);
    }
    return out.take();
}

std::string textOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Every byte value once, in the last of three strings.
Bytes everyByte()
{
    // The first value is 0, so this string starts with a zero byte that is not its end. The
    // listing below shows entries beyond it, so the tool does not find a string's length from its
    // first zero byte.
    Bytes all;
    for (int v = 0; v < 256; ++v)
        all.push_back(static_cast<std::uint8_t>(v));
    return all;
}

// An archive with the same table stored at entry 1 and compressed at entry
// 2, and the table as a file of its own.
class TextCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second string holds two high bytes and a literal '<'. The expected listing shows the
        // high bytes as accented letters and the '<' as the control word `<ABRK>`.
        table = textEntry({bytesOf("Abcde\nFghij"), bytesOf("Gold: \x80\x99<"), everyByte()});
        archive = dir.file("texts.war");
        // Entry 0 holds only "xx", which gives the `not_a_text_entry` failure below.
        writeFile(archive, buildArchive({storedEntry(bytesOf("xx")), storedEntry(table), compressedEntry(table)}));
        entryFile = dir.file("table.bin");
        writeFile(entryFile, table);
        out = dir.file("out.bin");
    }

    ScratchDir dir;
    Bytes table;
    std::string archive;
    std::string entryFile;
    std::string out;
};

TEST_F(TextCliTest, ListsAndShowsFromFilesAndArchives)
{
    // The same table must list and show identically whether it comes stored, compressed or from a
    // plain file.
    for (const std::string& entry : {archive + "#1", archive + "#2", entryFile}) {
        SCOPED_TRACE(entry);
        const CliResult list = runCli({"text", "list", entry});
        EXPECT_EQ(list.status, 0) << list.err;
        // The third string's listing is cut short with "...". It also shows that byte 0 lists as
        // `<0>`, bytes 1 to 6 as `<C0>` to `<C5>`, and LF and CR by name.
        EXPECT_EQ(list.out, "1: Abcde<LF>Fghij\n2: Gold: \u00C7\u00D6<ABRK>\n"
                            "3: <0><C0><C1><C2><C3><C4><C5><7><8><9><LF><11><12><CR>...\n");
        const CliResult show = runCli({"text", "show", entry, "1"});
        // `show` starts a new output line after each `<LF>`, while `list` keeps a string on one
        // line.
        EXPECT_EQ(show.out, "Abcde<LF>\nFghij\n");
        EXPECT_EQ(show.err, "");
    }
    // String 3 contains a zero byte. `show` still succeeds, but it warns on stderr.
    const CliResult zero = runCli({"text", "show", entryFile, "3"});
    EXPECT_EQ(zero.status, 0);
    EXPECT_EQ(zero.err, "This text contains <0> characters - make sure you don't delete these !\n");
}

TEST_F(TextCliTest, SetReplacesOneStringAndMovesTheRest)
{
    // The lowercase `<c1>` is accepted. The real newline right after `<LF>` adds no byte, as the
    // expected `greeting` shows.
    const CliResult r = runCli({"text", "set", archive + "#2", "1", "<c1>Gr\u00FC\u00DFe<c0><LF>\nnext", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // The new first string is 12 bytes against the old 11, so the entry grows by exactly one byte
    // and the later offsets move with it.
    EXPECT_EQ(r.out, "String 1: 12 bytes\nSaved \"" + out + "\" (" + std::to_string(table.size() + 1) + " bytes)\n");
    // `<c1>` and `<c0>` become bytes 2 and 1, `<LF>` becomes 10, and the two non-ASCII letters
    // become 129 and 225.
    const Bytes greeting = {2, 'G', 'r', 129, 225, 'e', 1, 10, 'n', 'e', 'x', 't'};
    EXPECT_EQ(readFile(out), textEntry({greeting, bytesOf("Gold: \x80\x99<"), everyByte()}));
}

TEST_F(TextCliTest, ExportAndImportRoundTripEveryByte)
{
    const std::string txt = dir.file("table.txt");
    const CliResult ex = runCli({"text", "export", archive + "#2", "-o", txt});
    ASSERT_EQ(ex.status, 0) << ex.err;
    EXPECT_EQ(ex.out, "Wrote 3 strings to \"" + txt + "\"\n");
    const std::string exported = textOf(readFile(txt));
    EXPECT_TRUE(exported.starts_with("Abcde<LF>Fghij\nGold: \u00C7\u00D6<ABRK>\n<0><C0>")) << exported;

    const CliResult same = runCli({"text", "import", archive + "#2", txt, "-o", out});
    ASSERT_EQ(same.status, 0) << same.err;
    // Importing the unchanged export must rebuild the original entry byte for byte.
    EXPECT_EQ(readFile(out), table);

    // Edited in a Windows editor: a byte order mark, CR LF line ends.
    std::string edited = "\xEF\xBB\xBF" "Abcde<LF>Fghij\r\nSilber: \u00C4<ABRK>\r\n" + exported.substr(exported.rfind("<0>"));
    writeFile(txt, bytesOf(edited));
    const CliResult changed = runCli({"text", "import", entryFile, txt, "-o", out});
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_TRUE(changed.out.starts_with("Changed 1 of 3 strings\n")) << changed.out;
    EXPECT_EQ(readFile(out), textEntry({bytesOf("Abcde\nFghij"), bytesOf("Silber: \x8E<"), everyByte()}));
}

TEST_F(TextCliTest, FailuresSayWhyAndWriteNothing)
{
    const std::string txt = dir.file("bad.txt");
    writeFile(dir.file("two.txt"), bytesOf("a\nb\n"));
    writeFile(txt, bytesOf("a\nb\nc<Z>\n"));
    const std::string badEntry = dir.file("bad.bin");
    // The count is 2 and the offsets are 6 and 40. The string bytes occupy offsets 6 and 7 only,
    // so the second offset lies outside them.
    writeFile(badEntry, Bytes{2, 0, 6, 0, 40, 0, 'a', 0});
    const Bytes archiveBefore = readFile(archive);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } const cases[] = {
        {"invalid_control_word", {"text", "set", entryFile, "2", "x<b>y", "-o", out},
            "Error reconverting text: Invalid control word: <B> in line 1.\n"},
        {"invalid_character_on_second_line", {"text", "set", entryFile, "2", "ok\nx\ty", "-o", out},
            "Error reconverting text: Invalid character at line 2, position 2.\n"},
        {"string_number_out_of_range", {"text", "set", entryFile, "4", "x", "-o", out},
            "Error: string number 4 is out of range (1 to 3)\n"},
        {"import_line_names_file_line", {"text", "import", entryFile, txt, "-o", out},
            "Error reconverting text: Invalid control word: <Z> in line 3.\n"},
        {"import_line_count", {"text", "import", entryFile, dir.file("two.txt"), "-o", out},
            "Error: \"" + dir.file("two.txt") + "\" has 2 lines, but the entry holds 3 strings.\n"},
        {"offsets_outside_entry", {"text", "list", badEntry},
            "Error: String 2 starts at offset 40, outside the entry's strings (6 to 7).\n"},
        {"not_a_text_entry", {"text", "list", archive + "#0"},
            "Error: The text entry counts 30840 strings, but its 2 bytes cannot hold their 61680-byte offset "
            "table.\n"},
        {"over_its_own_archive", {"text", "set", archive + "#1", "1", "x", "-o", archive},
            "Error: Refusing to write the entry over the archive \"" + archive + "\"; give another -o.\n"},
        {"export_over_its_own_archive_by_another_name",
            {"text", "export", archive + "#1", "-o",
                dir.path().string() + "/./" + std::filesystem::path(archive).filename().string()},
            "Error: Refusing to write the entry over the archive \"" + archive + "\"; give another -o.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // No case may create the output file, even partly.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Whole-file check that none of the cases, including the two aimed at the archive itself,
    // changed it.
    EXPECT_EQ(readFile(archive), archiveBefore);
}

} // namespace
} // namespace quarvane::test
