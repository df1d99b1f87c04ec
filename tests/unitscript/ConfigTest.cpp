/*
 * Checks that readConfig and loadConfig turn ini text into a UnitScriptConfig and reject bad keys
 * with the exact message. Most tests start from testIniText, which is the fixture's configuration
 * written as ini. They change or remove single keys and read the result back. One test instead
 * loads the configuration file from the source tree's data folder and checks it against limits the
 * editor and move code depend on.
 */
#include "unitscript/Config.h"

#include "base/Ini.h"
#include "support/TestSupport.h"
#include "unitscript/Fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane::unitscript {
namespace {

using test::IniChanges;

UnitScriptConfig read(const IniChanges& changes)
{
    // Each call builds fresh text from testConfig with the changes applied, so every key a test
    // leaves alone keeps the fixture's value, e.g. two events and the name "Unit n" for each unit.
    return readConfig(IniFile::parse(test::testIniText(changes)));
}

std::string faultOf(const IniChanges& changes)
{
    // Only the text of the thrown error matters to the fault tests, so the configuration that read
    // returns is dropped.
    return quarvane::test::errorOf([&] { read(changes); });
}

TEST(UnitScriptConfigTest, ReadsEveryTableOfTheFile)
{
    // Only unit 5 is changed; the other checks show that untouched keys of every section come
    // through as testConfig has them, e.g. Commands/4 written as "3,Op4" gives length 3 and name
    // "Op4".
    const UnitScriptConfig c = read({{{"Sections", "5"}, "3,Knight, the brave"}});
    EXPECT_EQ(c.eventCount[5], 3);
    EXPECT_EQ(c.sectionName[5], "Knight, the brave") << "the name is everything after the first comma";
    EXPECT_EQ(c.sectionName[0], "Unit 0");
    EXPECT_EQ(c.eventName[6], "Event 6");
    EXPECT_EQ(c.commandLength[4], 3);
    EXPECT_EQ(c.commandName[4], "Op4");
    EXPECT_EQ(c.commandTemplate[3], "J %X");
    EXPECT_EQ(c.verboseCommandTemplate[3], "Jump to $%.4X");
    EXPECT_EQ(c.globalSize, 10);
    EXPECT_EQ(c.globalHandlers, (std::vector<int>{0, 5}));
}

TEST(UnitScriptConfigTest, CountsAndNamesOfSections)
{
    struct Case {
        const char* name;
        const char* value;
        int count;
        const char* unitName;
    } const cases[] = {
        {"decimal", "12,Grunt", 12, "Grunt"},
        {"dollar_hex", "$0C,Grunt", 12, "Grunt"},
        {"comma_alone_gives_empty_name", "12,", 12, ""},
        {"zero_events", "0,Wall", 0, "Wall"},
    };
    // "$0C" is hex for 12, so a dollar prefix reads the count in base 16. A comma followed by
    // nothing still gives a valid, empty name, and a count of 0 is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnitScriptConfig config = read({{{"Sections", "1"}, c.value}});
        EXPECT_EQ(config.eventCount[1], c.count);
        EXPECT_EQ(config.sectionName[1], c.unitName);
    }
}

TEST(UnitScriptConfigTest, GlobalHandlersZeroNeedsNoHandlerKeys)
{
    // With a count of 0 the GlobalHandlerN keys are never required: both are removed here and
    // reading still succeeds.
    const UnitScriptConfig c = read({{{"Other", "GlobalHandlers"}, "0"},
        {{"Other", "GlobalHandler0"}, std::nullopt}, {{"Other", "GlobalHandler1"}, std::nullopt}});
    EXPECT_TRUE(c.globalHandlers.empty());
}

TEST(UnitScriptConfigTest, FaultsNameTheFirstBadKey)
{
    // Each case starts from valid fixture text and breaks one key, or two for the order case, so
    // the message must name exactly that key. A count that is not a number fails in the integer
    // conversion, hence its different wording. A global size of -1 is treated like an absent key.
    // GlobalHandler1 = 10 fails because the fixture's global area is 10 bytes, offsets 0 to 9.
    struct Case {
        const char* name;
        IniChanges changes;
        const char* message;
    } const cases[] = {
        {"section_starting_with_comma", {{{"Sections", "7"}, ",Knight"}}, "[Sections]/7 missing or invalid."},
        {"section_without_comma", {{{"Sections", "7"}, "2 Knight"}}, "[Sections]/7 missing or invalid."},
        {"section_missing", {{{"Sections", "138"}, std::nullopt}}, "[Sections]/138 missing or invalid."},
        {"section_count_not_a_number", {{{"Sections", "3"}, "two,Peon"}}, "'two' is not a valid integer value"},
        {"section_count_beyond_a_byte", {{{"Sections", "3"}, "256,Peon"}}, "[Sections]/3 missing or invalid."},
        {"section_count_negative", {{{"Sections", "3"}, "-1,Peon"}}, "[Sections]/3 missing or invalid."},
        {"event_empty", {{{"Events", "6"}, ""}}, "[Events]/6 missing or invalid."},
        {"event_missing", {{{"Events", "0"}, std::nullopt}}, "[Events]/0 missing or invalid."},
        {"command_without_comma", {{{"Commands", "15"}, "1"}}, "[Commands]/15 missing or invalid."},
        {"command_length_not_a_number", {{{"Commands", "2"}, "$,Op2"}}, "'$' is not a valid integer value"},
        {"template_empty", {{{"CommandTemplates", "9"}, ""}}, "[CommandTemplates]/9 missing or invalid."},
        {"verbose_template_missing", {{{"VCommandTemplates", "0"}, std::nullopt}},
            "[VCommandTemplates]/0 missing or invalid."},
        {"global_size_missing", {{{"Other", "GlobalSize"}, std::nullopt}}, "[Other]/GlobalSize missing or invalid."},
        {"global_size_minus_one_counts_as_missing", {{{"Other", "GlobalSize"}, "-1"}},
            "[Other]/GlobalSize missing or invalid."},
        {"global_size_not_a_number", {{{"Other", "GlobalSize"}, "ten"}}, "[Other]/GlobalSize missing or invalid."},
        {"global_size_beyond_any_entry", {{{"Other", "GlobalSize"}, "65252"}},
            "[Other]/GlobalSize missing or invalid."},
        {"seven_global_handlers", {{{"Other", "GlobalHandlers"}, "7"}}, "[Other]/GlobalHandlers missing or invalid."},
        {"global_handler_missing", {{{"Other", "GlobalHandler1"}, std::nullopt}},
            "[Other]/GlobalHandler1 missing or invalid."},
        {"global_handler_outside_the_area", {{{"Other", "GlobalHandler1"}, "10"}},
            "[Other]/GlobalHandler1 missing or invalid."},
        // Sections are read before events: the first fault in that order wins.
        {"reading_order", {{{"Events", "0"}, ""}, {{"Sections", "100"}, ","}}, "[Sections]/100 missing or invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(faultOf(c.changes), c.message);
    }
}

TEST(UnitScriptConfigTest, LoadingPutsThePathBeforeTheReason)
{
    quarvane::test::ScratchDir dir;
    // loadConfig puts the quoted path before the reason. A file that cannot be opened reports the
    // system's text in place of a key name.
    const std::string path = dir.file("Ed278.ini");
    quarvane::test::writeFile(path, quarvane::test::bytesOf(test::testIniText({{{"Events", "3"}, std::nullopt}})));
    EXPECT_EQ(quarvane::test::errorOf([&] { loadConfig(path); }),
        "Error reading \"" + path + "\" : [Events]/3 missing or invalid.");
    const std::string missing = dir.file("none.ini");
    EXPECT_EQ(quarvane::test::errorOf([&] { loadConfig(missing); }),
        "Error reading \"" + missing + "\" : No such file or directory");
}

// The file the program ships beside itself.
TEST(UnitScriptConfigTest, ShippedFileNamesEveryUnitAndFitsTheModel)
{
    // lexically_normal collapses the ".." parts of the path built from QUARVANE_TEST_DATA before
    // the file is loaded.
    const auto path = std::filesystem::path(QUARVANE_TEST_DATA "/../../data/Ed278.ini").lexically_normal().string();
    const UnitScriptConfig c = loadConfig(path);
    EXPECT_EQ(c.sectionName[0], "Footman");
    EXPECT_EQ(c.sectionName[117], "Construction Human Shipyard");
    EXPECT_EQ(c.sectionName[138], "Unit138");
    // No unit may have more events than there are event names, and every opcode's length must pass
    // commandLengthFits.
    for (int u = 0; u < kUnitCount; ++u)
        EXPECT_LE(c.eventCount[static_cast<std::size_t>(u)], kEventNameCount) << "unit " << u;
    for (int op = 0; op < kOpcodeCount; ++op)
        EXPECT_TRUE(commandLengthFits(static_cast<std::uint8_t>(op), c.commandLength[static_cast<std::size_t>(op)]))
            << "opcode " << op;
    // Every wait opcode must have the first one's command length, so a change of wait type leaves
    // the command's length and all following offsets as they were.
    for (const std::uint8_t wait : kWaitOpcodes)
        EXPECT_EQ(c.commandLength[wait], c.commandLength[kWaitOpcodes[0]]) << "waits change type in place";
}

} // namespace
} // namespace quarvane::unitscript
