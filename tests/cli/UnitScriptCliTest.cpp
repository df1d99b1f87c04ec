/*
 * Runs the `unitscript` subcommand against the demo archive, whose entry 278 holds unit scripts,
 * and against a plain file holding the same entry. `run` adds `--ini` with the shipped ini file
 * unless told not to; the ini supplies unit and event names. The tests check the listing in
 * several forms, editing a wait command, and moving a unit between program groups, including
 * writing back into the archive in place. The last test collects the refused commands and checks
 * that each exits with status 1 with an exact message, creating nothing and changing nothing.
 */
#include "cli/Cli.h"
#include "CliRun.h"

#include "DemoArchive.h"
#include "support/DemoFixture.h"
#include "DemoUnitScript.h"
#include "base/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace quarvane::test {
namespace {

using Result = CliResult;

// The demo archive (unit scripts at entry 278) and the Ed278.ini the
// program ships.
class UnitScriptCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive = dir.file("demo.war");
        writeFile(archive, test::demoArchiveBytes());
        entryFile = dir.file("unit scripts.bin");
        writeFile(entryFile, demo::unitScriptEntry());
    }

    // Appends `--ini` after the caller's arguments. Pass `withIni = false` when the arguments
    // already give their own `--ini`, as the `bad_ini` case does.
    Result run(std::vector<std::string> args, bool withIni = true)
    {
        if (withIni) {
            args.push_back("--ini");
            args.push_back(ini);
        }
        return runCli(std::move(args));
    }

    std::string inArchive() const { return archive + "#278"; }

    ScratchDir dir;
    std::string archive;
    std::string entryFile;
    // The path is normalized so that it has no `..` parts, in case it appears in messages.
    const std::string ini =
        std::filesystem::path(QUARVANE_TEST_DATA "/../../data/Ed278.ini").lexically_normal().string();
};

TEST_F(UnitScriptCliTest, ListsOneHandlerInItsForms)
{
    // Offsets are printed in hex with the decimal value in brackets: $0184 is 388.
    const std::string critter = "Unit 57 \"Critter\", program at $0184 (388)\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    } const cases[] = {
        {"short_by_number", {"--unit", "57", "--event", "0"},
            critter + "Event 0 \"Event 0\", handler at $018E (398)\n"
                      "$018E: Wait 30 (3)\n$0190: Cmd 8: 2\n$0192: Wait 15 (1)\n$0194: Jump $018E\n"
                      "Sum of ticks waiting: Total: 45 (Type 1: 15, Type 2: 0, Type 3: 30, Type 4: 0)\n"},
        {"verbose_with_opcodes_by_names", {"--unit", "critter", "--event", "EVENT 3", "--verbose", "--opcodes"},
            critter + "Event 3 \"Event 3\", handler at $0197 (407)\n"
                      "$0197: 0E       Command 14\n$0198: 0C 3C    Wait 60 ticks (type 4)\n"
                      "$019A: 03 F0 01 Jump to offset $01F0\n"
                      "Sum of ticks waiting: Total: 60 (Type 1: 0, Type 2: 0, Type 3: 0, Type 4: 60)\n"},
        {"global_handler", {"--unit", "57", "--event", "2"},
            critter + "Event 2 \"Event 2\", handler at $01D0 (464), in the global area\n"
                      "$01D0: Wait 10 (2)\n$01D2: Cmd 5\n$01D3: Wait 3 (4)\n$01D5: Cmd 15: $20\n$01D7: Jump $01D0\n"
                      "Sum of ticks waiting: Total: 13 (Type 1: 0, Type 2: 10, Type 3: 0, Type 4: 3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"unitscript", "list", inArchive()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }

    const Result all = run({"unitscript", "list", entryFile});
    ASSERT_EQ(all.status, 0) << all.err;
    std::size_t units = 0;
    // Counts the unit headers in the full listing. Each unit's first line starts with "Unit ".
    for (const std::string& line : splitLines(all.out))
        units += startsWith(line, "Unit ") ? 1 : 0;
    EXPECT_EQ(units, 139u);
}

TEST_F(UnitScriptCliTest, SetWaitChangesTicksAndTypeOfTheCopy)
{
    const std::string out = dir.file("changed.bin");
    // Edits the wait at $018E, the first instruction of unit 57's event 0 shown earlier.
    const Result r = run({"unitscript", "set-wait", entryFile, "--at", "$018E", "--ticks", "99", "--type", "2", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "$018E: Wait 99 ticks (type 2)\nSaved \"" + out + "\" (512 bytes)\n");
    EXPECT_EQ(readFile(entryFile), demo::unitScriptEntry()) << "the input stays as it was";
    const Result listed = run({"unitscript", "list", out, "--unit", "57", "--event", "0"});
    // The wait changes from 30 of type 3 to 99 of type 2. So the total becomes 99 + 15 = 114, and
    // the type 3 count drops to 0.
    EXPECT_NE(listed.out.find("Total: 114 (Type 1: 15, Type 2: 99, Type 3: 0"), std::string::npos) << listed.out;
}

TEST_F(UnitScriptCliTest, MovesWrittenBackInPlaceWithinTheEntrysRoom)
{
    // Into another group of five events: only the unit's word changes, the
    // size stays, and it fits.
    Result r = run({"unitscript", "move", inArchive(), "--unit", "0", "--to", "Critter", "--in-place"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Moved unit 0 \"Footman\" into the group of unit 57 \"Critter\", program at $0184 (388)\n"
                     "Wrote entry #278 back into \"" + archive + "\" in place (512 bytes)\n");
    r = run({"unitscript", "list", inArchive(), "--unit", "57", "--event", "0"});
    EXPECT_NE(r.out.find("shared with 1 other unit\n"), std::string::npos) << r.out;

    // A copy of its own makes the entry larger than its room: asked first,
    // then refused by the direct save; the archive keeps the entry.
    const Bytes before = readFile(archive);
    // A program of its own would grow the entry to 556 bytes, beyond the 512 bytes of room it has
    // in the archive. Without `--yes`, the command stops at the question.
    r = run({"unitscript", "move", inArchive(), "--unit", "1", "--alone", "--keep-size", "--in-place"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The size cannot be kept the same (new size will be 556 bytes). Continue anyway ?\n"
                     "Not moved; give --yes to go on anyway.\n");
    // `--yes` gets past the question, but the in-place save still fails for lack of room. Nothing
    // is printed to stdout, and the archive bytes stay unchanged.
    r = run({"unitscript", "move", inArchive(), "--unit", "1", "--alone", "--keep-size", "--yes", "--in-place"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("is too small for direct save"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(archive), before);

    // The critter's program, now shared, moved out again and given up: the
    // entry shrinks and fits.
    r = run({"unitscript", "move", inArchive(), "--unit", "0", "--to", "1", "--in-place"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"unitscript", "move", inArchive(), "--unit", "57", "--to", "0", "--in-place"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("the entry was rearranged and holds 486 bytes"), std::string::npos) << r.out;
}

TEST_F(UnitScriptCliTest, FaultsAreReported)
{
    const std::string out = dir.file("out.bin");
    const std::string badIni = dir.file("bad.ini");
    writeFile(badIni, bytesOf("[Sections]\n0=,Footman\n"));
    const Bytes whole = readFile(archive);
    // Reads bytes 4 and 5 as a little-endian count. The `no_such_entry` case then asks for the
    // first number past the last entry.
    const int entries = whole[4] | whole[5] << 8;   // the header's entry count
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool withIni;
        std::string err;
    } const cases[] = {
        {"no_wait_there", {"unitscript", "set-wait", entryFile, "--at", "$0190", "--ticks", "1", "-o", out}, true,
            "Error: There is no wait command at offset 400 ($190).\n"},
        {"ticks_out_of_range", {"unitscript", "set-wait", entryFile, "--at", "$018E", "--ticks", "256", "-o", out},
            true, "Error: tick count 256 is out of range (0 to 255)\n"},
        {"nothing_to_set", {"unitscript", "set-wait", entryFile, "--at", "$018E", "-o", out}, true,
            "Error: Give --ticks, --type or both\n"},
        {"in_place_needs_an_archive", {"unitscript", "set-wait", entryFile, "--at", "$018E", "--ticks", "1", "--in-place"},
            true, "Error: --in-place needs ENTRY in the form ARCHIVE#N\n"},
        {"no_target", {"unitscript", "move", entryFile, "--unit", "0", "--alone"}, true,
            "Error: Give -o OUT or --in-place\n"},
        {"neither_to_nor_alone", {"unitscript", "move", entryFile, "--unit", "0", "-o", out}, true,
            "Error: Give either --to UNIT or --alone\n"},
        {"unknown_unit", {"unitscript", "list", entryFile, "--unit", "Murloc"}, true,
            "Error: There is no unit named \"Murloc\" in the ini file.\n"},
        {"incompatible_groups", {"unitscript", "move", entryFile, "--unit", "0", "--to", "Farm", "-o", out}, true,
            "Error: Source and destination groups are incompatible (different number of events)\n"},
        {"own_group_already", {"unitscript", "move", entryFile, "--unit", "57", "--alone", "-o", out}, true,
            "Error: This unit already has its own group\n"},
        {"bad_ini", {"unitscript", "list", entryFile, "--ini", badIni}, false,
            "Error reading \"" + badIni + "\" : [Sections]/0 missing or invalid.\n"},
        {"no_such_entry", {"unitscript", "list", archive + "#" + std::to_string(entries)}, true,
            "Error: \"" + archive + "\" has only " + std::to_string(entries) + " entries.\n"},
        {"not_a_unit_script_names_its_entry", {"unitscript", "list", archive + "#300"}, true,
            "Error: Entry #300 is damaged: unit 0 has its program at offset 0 ($0), outside the program area.\n"},
        // The lone entry written over its archive would replace the archive.
        {"set_wait_over_its_own_archive", {"unitscript", "set-wait", inArchive(), "--at", "$018E", "--ticks", "7", "-o",
            dir.path().string() + "/./demo.war"}, true,
            "Error: Refusing to write the entry over the archive \"" + archive + "\"; give another -o.\n"},
        {"move_over_its_own_archive", {"unitscript", "move", inArchive(), "--unit", "0", "--alone", "-o", archive},
            true,
            "Error: Refusing to write the entry over the archive \"" + archive + "\"; give another -o.\n"},
    };
    const Bytes archiveBefore = readFile(archive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.args, c.withIni);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    // Each case targets `out` or the archive, and none may write to either.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(readFile(archive), archiveBefore);
}

} // namespace
} // namespace quarvane::test
