/*
 * Tests the archive commands of the tool against a four-entry archive that SetUp builds in memory.
 * The entries are a 15-byte stored entry, a slot without data, a compressed entry whose content
 * starts like a WAVE file, and a 17-byte stored entry. Expected bytes come from codec::encode and
 * the test helpers, and expected offsets are worked out from the encoded stream's size, so no test
 * depends on the compressor's exact output. Later tests check exit statuses 1 and 2, writing a
 * single output to standard output with "-", and that the Named command tree reads every command
 * line exactly as the Whole tree does.
 */
#include "cli/Cli.h"
#include "CliRun.h"

#include "archive/Codec.h"
#include "archive/HexDump.h"
#include "archive/KnowledgeBase.h"
#include "archive/Settings.h"
#include "base/Text.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <span>
#include <string>
#include <vector>

namespace quarvane::test {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

using Result = CliResult;

// The content of the compressed entry: a WAVE file's first bytes, so the
// analysis names it from the decoded content.
Bytes waveContent()
{
    // RIFF, a little-endian chunk size of 0x5C (92 = 100 - 8), then "WAVEfmt ". The sv literal
    // keeps the embedded zero bytes, which a plain char pointer would cut off.
    Bytes b = bytesOf("RIFF\x5C\0\0\0WAVEfmt "sv);
    // Padding to 100 bytes makes the entry's unpacked size 100, which list prints as 100, or as 64
    // in hex.
    b.resize(100, 'x');
    return b;
}

const Bytes kHello = bytesOf("hello, archive!");     // 15 bytes, stored
// 17 bytes, one more than a 16-byte dump row, so the dump has a second row holding only G.
const Bytes kSeventeen = bytesOf("0123456789ABCDEFG");

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive = dir.file("maindat.war");
        // Entry 0 occupies 19 bytes from offset 24, so entry 2, after the empty slot, starts at 24
        // + 19 = 43.
        writeFile(archive, buildArchive({storedEntry(kHello), emptySlot(), compressedEntry(waveContent()),
                               storedEntry(kSeventeen)}));
    }

    Result run(std::vector<std::string> args) { return runCli(std::move(args)); }

    std::vector<std::string> lines(const std::string& text) { return splitLines(text); }

    // A failed run is recorded as a test failure before parse is attempted on its output.
    nlohmann::json listJson(const std::string& path)
    {
        const auto r = run({"list", path, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        return nlohmann::json::parse(r.out);
    }

    ScratchDir dir;
    std::string archive;
};

// Entries: 0 stored at 24 (19 bytes), 1 without data, 2 compressed at 43,
// 3 stored after it.
TEST_F(CliTest, ListPrintsTheRowsUnderTheHexToggles)
{
    // The stored size of the compressed entry is its stream plus 4 bytes. The 15-byte entry 0
    // showing 19 stored bytes has the same 4-byte difference.
    const auto streamSize = static_cast<int>(codec::encode(waveContent()).size()) + 4;
    const int offset3 = 43 + streamSize;
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> rows;
    };
    // "--hex" is a 5-bit mask, 0 to 31. With 0, every column is decimal and entry 2's flags show
    // as CMP. With $1F the sizes turn hex too (19 becomes 13, 100 becomes 64). The default shows
    // hex offsets and flags with decimal sizes.
    const Case cases[] = {
        {{},
            {"    0:   00000018       19       15  00 ", "    1:   disabled        0   ",
                format("    2:   0000002b %8d      100  20 guess: WAVE Audio", streamSize),
                format("    3:   %.8x       21       17  00 ", offset3)}},
        {{"--hex", "0"},
            {"    0:         24       19       15  ", "    1:   disabled        0   ",
                format("    2:         43 %8d      100 CMP guess: WAVE Audio", streamSize),
                format("    3: %10d       21       17  ", offset3)}},
        {{"--hex", "$1F"},
            {"    0:   00000018       13        f  00 ", "    1:   disabled        0   ",
                format("    2:   0000002b %8x       64  20 guess: WAVE Audio", streamSize),
                format("    3:   %.8x       15       11  00 ", offset3)}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"list", archive};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Labels a failure with the "--hex" value, or "default".
        EXPECT_EQ(lines(r.out), c.rows) << (c.options.empty() ? "default" : c.options[1]);
        EXPECT_EQ(r.err, "");
    }

    // 32 is one past the largest 5-bit mask, so list fails with status 1.
    const auto bad = run({"list", archive, "--hex", "32"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Error: --hex 32 is out of range (0 to 31)\n");
}

// Cut inside entry 2: entry 3 lies past the end of the file.
TEST_F(CliTest, TruncatedArchiveIsListedWithoutNegativeSizesAndAWarning)
{
    Bytes image = readFile(archive);
    // Cutting the file at 50 bytes ends it inside entry 2, which starts at 43, so entries 2 and 3
    // both lie partly or wholly past the end.
    image.resize(50);
    const std::string cut = dir.file("cut.war");
    writeFile(cut, image);
    // Entry 3's offset is read from the intact archive, and the shortfall in the warning is that
    // offset minus 50.
    const auto offset3 = static_cast<unsigned>(listJson(archive)[3]["offset"]);
    const std::string warning = format("Warning: The archive is %u bytes shorter than its offset table claims; "
                                       "2 entries are damaged\n",
        offset3 - 50);
    // Every command that opens the archive says so, not only list.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list", cut}, {"dump", cut, "0"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, warning) << args[0];
    }
    const auto rows = lines(run({"list", cut}).out);
    ASSERT_EQ(rows.size(), 4u);
    // Only the first 28 characters are compared. They show "damaged" where a stored size computed
    // past the end of the file would otherwise appear.
    EXPECT_EQ(rows[2].substr(0, 28), "    2:   0000002b  damaged  ");
    EXPECT_EQ(rows[3], format("    3:   %.8x  damaged   ", offset3));
}

TEST_F(CliTest, ListAppliesTheKnowledgeBaseAndWarnsOfUnknownCodes)
{
    const auto kb = dir.file("test.knw");
    // Only the [maindat.war] section, matching the archive's name, applies by default. ZZZ is an
    // unknown code, which brings the warning on standard error.
    writeFile(kb, bytesOf("KNWB\n[other]\n0=PUD,Wrong section\n[maindat.war]\n0=PUD,Greeting\n3=ZZZ,Bad code\n"));
    const auto r = run({"list", archive, "--knw", kb});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out).at(0), "    0:   00000018       19       15  00 Greeting");
    EXPECT_EQ(r.err, std::string(knw::kUnknownCodesWarning) + "\n");

    // "--section" selects a section by name, here the one the default ignores.
    const auto other = run({"list", archive, "--knw", kb, "--section", "other", "--json"});
    EXPECT_EQ(nlohmann::json::parse(other.out)[0]["description"], "Wrong section");
}

TEST_F(CliTest, ListJsonHasEveryFieldAndMinusOneForASlotWithoutData)
{
    const auto rows = listJson(archive);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : rows[0].items())
        keys.push_back(key);
    // Sorting the keys makes the check independent of the JSON object's key order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"damaged", "description", "flags", "kind", "mapTilesEntry",
                        "miniInfoEntry", "number", "offset", "paletteEntry", "storedSize", "tileInfoEntry",
                        "unpackedSize"}));
    EXPECT_EQ(rows[0]["offset"], 24);
    EXPECT_EQ(rows[0]["storedSize"], 19);
    // A slot without data has offset -1 and stored size 0 rather than an offset inside the file.
    EXPECT_EQ(rows[1]["offset"], -1);
    EXPECT_EQ(rows[1]["storedSize"], 0);
    EXPECT_EQ(rows[2]["flags"], 0x20);
    EXPECT_EQ(rows[2]["kind"], 3);
    EXPECT_EQ(rows[2]["unpackedSize"], 100);
    EXPECT_EQ(rows[2]["description"], "guess: WAVE Audio");
}

TEST_F(CliTest, ExtractDecodesUnlessRaw)
{
    const auto target = dir.file("two.bin");
    auto r = run({"extract", archive, "2", "-o", target});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(target), waveContent());

    // "$2" is entry 2 in hex form. "--raw" writes the stored stream without decoding it.
    r = run({"extract", archive, "$2", "-o", target, "--raw"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(target), codec::encode(waveContent()));
}

TEST_F(CliTest, ExtractAllWritesTheGoodEntriesAndReportsTheBrokenOne)
{
    // Entry 1 claims 1000 bytes but its stream ends after three.
    Bytes broken = {0xE8, 0x03, 0x00, 0x20, 0xFF, 'a', 'b'};
    // A stored entry that begins with a PUD header, so extract gives its file a .pud extension.
    Bytes pud = bytesOf("TYPE\x0A\0WAR2 MAP\0\0"sv);
    writeFile(archive, buildArchive({storedEntry(kHello), rawEntry(broken), emptySlot(), storedEntry(pud)}));
    // The nested folder does not exist beforehand, so "extract --all" must create it.
    const auto folder = dir.path() / "out" / "nested";

    const auto r = run({"extract", archive, "--all", "-o", folder.string()});
    // One broken entry makes the run fail with status 1, yet the good entries are still written
    // and the error takes a single line.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Entry #1: The compressed data ends early: 2 of 1000 bytes decoded\n");
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(readFile((folder / "0").string()), kHello);
    EXPECT_EQ(readFile((folder / "3.pud").string()), pud);
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(folder))
        names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    // No file is left for the broken entry 1 or for the empty slot 2.
    EXPECT_EQ(names, (std::vector<std::string>{"0", "3.pud"}));
}

TEST_F(CliTest, DashWritesTheOneOutputFileToStandardOutput)
{
    // With "-" the entry's bytes go to standard output and the progress message moves to standard
    // error.
    auto r = run({"extract", archive, "2", "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytesOf(r.out), waveContent());
    EXPECT_EQ(r.err, "Extracted entry #2 to \"-\"\n") << "the messages keep out of the data";

    writeFile(dir.file("in.bin"), waveContent());
    r = run({"compress", dir.file("in.bin"), "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytesOf(r.out), codec::encode(waveContent()));

    // A command that fails writes nothing there; one that writes a folder
    // cannot write to it.
    writeFile(dir.file("packed"), codec::encode(waveContent()));
    // Asking for 101 bytes from a 100-byte stream fails, and nothing reaches standard output even
    // though "-" was the target.
    r = run({"decompress", dir.file("packed"), "-", "--size", "101"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(startsWith(r.err, "Error: The compressed data ends early")) << r.err;
    r = run({"extract", archive, "--all", "-o", "-"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: "s + cli::kFolderToStandardOutput + "\n");
    // No file literally named "-" is created in the working folder.
    EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(CliTest, DumpPrintsSixteenBytesARow)
{
    const auto r = run({"dump", archive, "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each row has an 8-digit hex offset, 16 bytes in pairs, and then the bytes as text. The short
    // last row is padded so its text lines up with the rows above.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{
                                "00000000: 3031 3233 3435 3637 3839 4142 4344 4546   0123456789ABCDEF",
                                "00000010: 47                                        G",
                            }));

    const auto raw = run({"dump", archive, "2", "--raw"});
    // With "--raw" the dump covers the encoded stream, so the row count follows the encoded size.
    EXPECT_EQ(lines(raw.out).size(), hexdump::rowCount(codec::encode(waveContent()).size()));
}

TEST_F(CliTest, CompressAndDecompressRoundTrip)
{
    const Bytes content = waveContent();
    writeFile(dir.file("in.bin"), content);
    ASSERT_EQ(run({"compress", dir.file("in.bin"), dir.file("packed")}).status, 0);
    EXPECT_EQ(readFile(dir.file("packed")), codec::encode(content));   // the stream alone, no header

    const auto r = run({"decompress", dir.file("packed"), dir.file("back.bin"), "--size", "100"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.file("back.bin")), content);

    // One byte more than the stream holds is an error, not a padded result.
    const auto tooLong = run({"decompress", dir.file("packed"), dir.file("back.bin"), "--size", "101"});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_TRUE(startsWith(tooLong.err, "Error: The compressed data ends early")) << tooLong.err;
}

TEST_F(CliTest, CompressRefusesWhatNoEntryCanHold)
{
    const auto tooBig = dir.file("in.bin");
    writeFile(tooBig, {});
    // 16777216 is one past 16777215, the largest unpacked size an entry can hold, so compress
    // refuses it before writing anything.
    std::filesystem::resize_file(tooBig, 16777216);
    const auto r = run({"compress", tooBig, dir.file("packed")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: --size 16777216 is out of range (0 to 16777215)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("packed")));
    // decompress with the same size gives the identical message.
    EXPECT_EQ(run({"decompress", tooBig, dir.file("packed"), "--size", "16777216"}).err, r.err);
}

TEST_F(CliTest, ReplaceOverTheArchiveItself)
{
    writeFile(dir.file("new.bin"), bytesOf("NEW CONTENT"));
    // Unlike the ai commands, replace may write over its own input archive.
    const auto r = run({"replace", archive, "0", dir.file("new.bin"), "-o", archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Replaced entry #0 with \"" + dir.file("new.bin") + "\"; saved \"" + archive + "\"\n");

    const auto listed = lines(run({"list", archive}).out);
    ASSERT_EQ(listed.size(), 4u);
    // NEW CONTENT is 11 bytes and is stored as 15, the same 4-byte difference as before, while
    // entry 3 still extracts intact after the rewrite.
    EXPECT_EQ(listed[0], "    0:   00000018       15       11  00 ");
    EXPECT_EQ(run({"extract", archive, "3", "-o", dir.file("three")}).status, 0);
    EXPECT_EQ(readFile(dir.file("three")), kSeventeen);
}

TEST_F(CliTest, InsertsAndDeletesChangeTheCountAndSaySo)
{
    writeFile(dir.file("new.bin"), bytesOf("inserted"));
    struct Case {
        std::vector<std::string> args;
        std::size_t count;
        std::size_t newAt;   // where "inserted" lands, or npos
        std::string note;
    };
    const auto npos = std::string::npos;
    // With four entries, "insert-before 4" appends at the end, "insert-after 3" also lands at 4,
    // and delete leaves three entries.
    const Case cases[] = {
        {{"insert-before", archive, "1", dir.file("new.bin")}, 5, 1,
            "Note: the former entry #1 and the entries after it are now numbered one higher."},
        {{"insert-before", archive, "4", dir.file("new.bin"), "--compress"}, 5, 4,
            "Note: the former entry #4 and the entries after it are now numbered one higher."},
        {{"insert-after", archive, "3", dir.file("new.bin")}, 5, 4,
            "Note: the entries after #3 are now numbered one higher."},
        {{"delete", archive, "0"}, 3, npos, "Note: the entries after #0 are now numbered one lower."},
    };
    for (const auto& c : cases) {
        const auto out = dir.file("rebuilt.war");
        auto args = c.args;
        // The input archive is never the output, so every case starts from the same four entries
        // and overwrites rebuilt.war.
        args.insert(args.end(), {"-o", out});
        const auto r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines(r.out).at(1), c.note);
        const auto rows = listJson(out);
        EXPECT_EQ(rows.size(), c.count) << c.args[0];
        if (c.newAt != npos) {
            EXPECT_EQ(run({"extract", out, std::to_string(c.newAt), "-o", dir.file("x")}).status, 0);
            EXPECT_EQ(readFile(dir.file("x")), bytesOf("inserted")) << c.args[0];
        }
    }

    // insert-after accepts only existing entries 0 to 3, although insert-before accepted 4.
    const auto beyond = run({"insert-after", archive, "4", dir.file("new.bin"), "-o", dir.file("r.war")});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.err, "Error: entry number 4 is out of range (0 to 3)\n");
}

TEST_F(CliTest, DirectSaveWritesInPlaceOnlyWhenItFits)
{
    const Bytes before = readFile(archive);
    writeFile(dir.file("big.bin"), Bytes(16, 'B'));   // entry 0 has room for 15
    // 16 bytes into room for 15 fails, and the archive stays byte-identical.
    const auto r = run({"direct-save", archive, "0", dir.file("big.bin")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Entry in \"" + archive
            + "\" is too small for direct save. Do a regular import (uncompressed), then try again.\n");
    EXPECT_EQ(readFile(archive), before);

    writeFile(dir.file("fits.bin"), Bytes(15, 'F'));
    EXPECT_EQ(run({"direct-save", archive, "0", dir.file("fits.bin")}).status, 0);
    const auto loaded = run({"direct-load", archive, "0", "-o", dir.file("loaded.bin")});
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(readFile(dir.file("loaded.bin")), Bytes(15, 'F'));
}

TEST_F(CliTest, StatsWritesOneLinePerEntry)
{
    // Replaces the fixture's archive with a two-entry one for this test only.
    writeFile(archive, buildArchive({storedEntry(bytesOf("abc")), emptySlot()}));
    const auto target = dir.file("stats.txt");
    const auto r = run({"stats", archive, "--detailed", "-o", target});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto text = readFile(target);
    // The file opens with a comment line naming the archive, followed by one row per entry with a
    // three-digit entry number.
    EXPECT_EQ(lines(std::string(text.begin(), text.end())),
        (std::vector<std::string>{"# stats for \"" + archive + "\"", "000          3 ($       3) $00000129",
            "001          1 ($       1) $00000000"}));
}

// A command that fails exits with 1; a command line that cannot be parsed
// (an unknown command or option, a missing argument) with 2, as POSIX tools
// do.
TEST_F(CliTest, FailuresAndUsageErrorsExitWithTheirStatusAndSayWhy)
{
    const auto missing = dir.file("missing.war");
    constexpr int kFailed = 1, kUsage = 2;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;   // exact, or empty to check only the status
    };
    // A word that is not a number, or "--all" together with an entry number, is handled
    // differently: the first is a failed command (1), the second a usage error (2).
    const Case cases[] = {
        {{"list", missing}, kFailed, "Error: Cannot open file \"" + missing + "\" : No such file or directory\n"},
        {{"dump", archive, "4"}, kFailed, "Error: entry number 4 is out of range (0 to 3)\n"},
        {{"dump", archive, "four"}, kFailed, "Error: 'four' is not a valid entry number\n"},
        {{"extract", archive, "-o", dir.file("x")}, kUsage, "Error: Give an entry number N or --all\n"},
        {{"list"}, kUsage, ""},
        {{"frobnicate"}, kUsage, ""},
        {{}, kUsage, ""},
        {{"list", archive, "--no-such-option"}, kUsage, ""},
        {{"extract", archive, "1", "--all", "-o", dir.file("x")}, kUsage, ""},
        {{"decompress", dir.file("a"), dir.file("b")}, kUsage,
            "--size is required\nRun with --help for more information.\n"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Every case must explain itself on standard error, even where only the status is
        // compared.
        EXPECT_FALSE(r.err.empty());
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
    }

    const auto version = run({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("quarvane-cli ") + kVersionText + "\n");
    const auto usage = run({"--help"});
    EXPECT_NE(usage.out.find("Exit status: 0 on success, 1 when a command fails, 2 for"), std::string::npos);

    // Per-command help succeeds with status 0 and prints a usage section.
    for (const auto* command : {"list", "extract", "replace"}) {
        const auto help = run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("Usage:"), std::string::npos) << command;
    }
}

// Help text with each "Excludes:" and "Needs:" list sorted: the library
// lists an option's partners in the order of their addresses in memory.
std::string withSortedPartners(const std::string& help)
{
    // Each list runs from just after the label to the first double space or newline, whichever
    // comes first. Its words are sorted and rejoined with single spaces, so "Needs: --b --a"
    // becomes "Needs: --a --b" and only the order changes.
    std::string text = help;
    for (const std::string label : {" Excludes: ", " Needs: "}) {
        // The next search starts one character past this label, so each label is rewritten once.
        for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
            const std::size_t begin = at + label.size();
            const std::size_t end = std::min(text.find("  ", begin), text.find('\n', begin));
            std::vector<std::string> names;
            std::istringstream words(text.substr(begin, end - begin));
            for (std::string word; words >> word;)
                names.push_back(word);
            std::sort(names.begin(), names.end());
            std::string sorted;
            for (const auto& name : names)
                sorted += (sorted.empty() ? "" : " ") + name;
            text.replace(begin, end - begin, sorted);
        }
    }
    return text;
}

// The parser knows only the commands a command line names; every command
// line must read as it does with every command known: help, the version,
// usage errors, words that name a command in the wrong place.
TEST_F(CliTest, CommandLinesReadAlikeWithOnlyTheCommandsTheyName)
{
    // Hand-picked lines: empty input, help and version in various positions, unknown words,
    // command names used as arguments, and group names alone.
    std::vector<std::vector<std::string>> cases = {
        {}, {"--help"}, {"-h"}, {"--version"}, {"frobnicate"}, {"frobnicate", "--help"}, {"--help", "list"},
        {"--version", "list"}, {"list", "--version"}, {"--", "list"}, {"list", archive, "extract"},
        {"list", archive, "palette", "jasc"}, {"jasc"}, {"jasc", "--help"}, {"extract", "--help", "pud"},
        {"extract", archive, "9", "-o", "list"}, {"pud", "render"}, {"palette"}, {"palette", "frobnicate"},
        {"ai", "list", "list"}, {"list", "list"}, {"list", "-h", "text"}, {"text", "list", archive, "--bogus"},
    };
    // For each command in each table, adds its help, its group's help and the bare command with no
    // arguments.
    for (const std::span<const cli::Command> table : cli::commandTables()) {
        for (const cli::Command& command : table) {
            if (command.group) {
                cases.push_back({command.group, "--help"});
                cases.push_back({command.group, command.name, "--help"});
                cases.push_back({command.group, command.name});
            } else {
                cases.push_back({command.name, "--help"});
                cases.push_back({command.name});
            }
        }
    }
    for (const auto& args : cases) {
        // Named builds only the commands the line names and Whole builds all of them. The status,
        // the standard output with partner lists sorted, and the standard error must all match.
        const Result named = runCli(args, cli::CommandTree::Named);
        const Result whole = runCli(args, cli::CommandTree::Whole);
        std::string shown = "quarvane-cli";
        for (const auto& word : args)
            shown += " " + word;
        EXPECT_EQ(named.status, whole.status) << shown;
        EXPECT_EQ(withSortedPartners(named.out), withSortedPartners(whole.out)) << shown;
        EXPECT_EQ(named.err, whole.err) << shown;
    }
    // Top-level help under the default tree still mentions the palette group.
    EXPECT_NE(runCli({"--help"}).out.find("palette"), std::string::npos);
}

} // namespace
} // namespace quarvane::test
