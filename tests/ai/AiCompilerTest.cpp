/*
 * Tests compileAiSource, which turns AI source lines into one compiled block. partsOf splits a
 * block with compiledRecord into its program bytes, item list and rate table so the cases can
 * compare each part, while compileError turns a thrown AiCompileError into its message. The tests
 * cover the bytes of single statements, rate defaults, the exact error text and line for each
 * rejected input, and #include lookup beside the source and in the include folder. They also
 * include a sweep that compiles cut and altered text and accepts only success or AiCompileError.
 */
#include "ai/AiCompiler.h"
#include "ai/AiEntry.h"

#include "AiTestSupport.h"
#include "DemoAi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvane::test {
namespace {

using namespace quarvane::ai;

// Returns the message of the AiCompileError the text raises, or "(no error)" when it compiles; any
// other exception propagates to the test.
std::string compileError(std::string_view text, const CompileOptions& options = {})
{
    try {
        ai::compileAiSource(splitLines(text), options);
    } catch (const AiCompileError& e) {
        return e.what();
    }
    return "(no error)";
}

struct Parts {
    Bytes program, items;
    std::vector<int> rates;
};

Parts partsOf(const Bytes& block)
{
    // The record gives offsets into block: the program runs up to the items, and the items run up
    // to the rates.
    const AiRecord r = compiledRecord(block);
    Parts p;
    p.program.assign(block.begin() + r.program, block.begin() + r.items);
    p.items.assign(block.begin() + r.items, block.begin() + r.rates);
    for (int i = 0; i < kRateCount; ++i)
        p.rates.push_back(block[r.rates + 2u * i] | (block[r.rates + 2u * i + 1] << 8));
    return p;
}

TEST(AiCompiler, Statements)
{
    struct Case {
        const char* name;
        const char* source;
        Bytes program;   // the jump of "goto L" at the end included
        Bytes items;     // the 0xFF included
    };
    // The expected bytes show the encodings. VAR n = v compiles as 0, n, v. sleep is 2 and a
    // 32-bit little-endian value, and wait is 3 and a byte. goto is 1 and a 16-bit target equal to
    // the label's program offset plus 4, so a label at offset 5 gives 1, 9, 0.
    const Case cases[] = {
        {"var_34_builds_without_adding", "Program:\nL:\nVAR 34 = 5\ngoto L", {0, 0x22, 5, 1, 4, 0}, {0xFF}},
        {"do_0_and_255_add_nothing_do_7_twice_counts",
            "Program:\nL:\nDO 0\nDO 255\nDO 7\nDO 7\ngoto L",
            {0, 0x22, 0, 0, 0x22, 0xFF, 0, 0x22, 1, 0, 0x22, 2, 1, 4, 0}, {7, 7, 0xFF}},
        {"item_3_fills_with_0x40", "Items:\nITEM 3 = 9\nProgram:\nL:\nsleep 1\ngoto L",
            {2, 1, 0, 0, 0, 1, 4, 0}, {0x40, 0x40, 9, 0xFF}},
        {"label_with_code_after_ignores_the_code", "Program:\nSLEEP 1\nL: sleep 7\nwait 3\ngoto L",
            {2, 1, 0, 0, 0, 3, 3, 1, 9, 0}, {0xFF}},
        {"jump_to_its_own_line", "Program:\nsleep 2\nL:\ngoto L", {2, 2, 0, 0, 0, 1, 9, 0}, {0xFF}},
        {"negative_sleep_in_twos_complement", "Program:\nL: \nsleep -1\ngoto L", {2, 0xFF, 0xFF, 0xFF, 0xFF, 1, 4, 0}, {0xFF}},
        {"hex_numbers_and_case", "program:\nl:\nvar $0c = $FF\nGoTo l", {0, 12, 255, 1, 4, 0}, {0xFF}},
        {"macro_with_operands_and_value_names",
            "#define strat VAR 12\n#define on 1\n#define lp goto L\nProgram:\nL:\nstrat = on ; comment = 3\nlp",
            {0, 12, 1, 1, 4, 0}, {0xFF}},
        {"code_after_the_goto_stays", "Program:\nL:\nsleep 1\ngoto L\nwait 2", {2, 1, 0, 0, 0, 1, 4, 0, 3, 2}, {0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block;
        // On failure, the streamed compileError message shows why the source was rejected.
        ASSERT_NO_THROW(block = compileAiSource(splitLines(c.source), {})) << compileError(c.source);
        const Parts p = partsOf(block);
        // DO n compiles like VAR 34 (0x22) set to the item count after adding n: 1 for the first
        // DO 7 and 2 for the second. DO 0 and DO 255 write 0 and 0xFF and add no item.
        EXPECT_EQ(p.program, c.program);
        // Items end with 0xFF; ITEM 3 = 9 fills the two unset earlier slots with 0x40.
        EXPECT_EQ(p.items, c.items);
        // The block is exactly header, program, items and rate table, with nothing between or
        // after them.
        EXPECT_EQ(block.size(), kShortHeader + p.program.size() + p.items.size() + kRateTableSize);
    }
}

TEST(AiCompiler, RatesDefaultToHundred)
{
    // Rates are named by index, and "rate 34=0" shows that lower case and a missing blank around =
    // are accepted.
    const Parts p = partsOf(compileAiSource(splitLines("Program:\nL:\nsleep 1\ngoto L\nRates:\nRATE 3 = 65535\nrate 34=0"), {}));
    // Every rate the source does not set keeps kDefaultRate.
    std::vector<int> expected(kRateCount, kDefaultRate);
    expected[3] = 65535;
    expected[34] = 0;
    EXPECT_EQ(p.rates, expected);
}

TEST(AiCompiler, ErrorsNameTheLine)
{
    struct Case {
        const char* name;
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"var_8_is_no_variable", "Program:\nVAR 8 = 1", "Error compiling (line #2): Invalid variablenumber in assignment:\r\"VAR 8 = 1\""},
        {"var_outside_program", "VAR 12 = 1\nProgram:", "Error compiling (line #1): Program directive outside \"PROGRAM:\" block:\r\"VAR 12 = 1\""},
        {"rate_outside_rates", "Program:\nRATE 1 = 5", "Error compiling (line #2): Rate directive outside \"RATES:\" block:\r\"RATE 1 = 5\""},
        {"item_outside_items", "ITEM 1 = 5", "Error compiling (line #1): Item directive outside \"ITEMS:\" declaration block:\r\"ITEM 1 = 5\""},
        {"missing_variable", "Program:\nVAR", "Error compiling (line #2): Missing variablenumber in assignment:\r\"VAR\""},
        {"variable_not_number", "Program:\nVAR x = 1", "Error compiling (line #2): Variablenumber is not a number in assignment:\r\"VAR x = 1\""},
        {"missing_equals", "Program:\nVAR 12 1", "Error compiling (line #2): Missing \"=\" in assignment:\r\"VAR 12 1\""},
        {"missing_value", "Program:\nVAR 12 =", "Error compiling (line #2): Missing value in assignment:\r\"VAR 12 =\""},
        {"value_not_number", "Program:\nVAR 12 = on", "Error compiling (line #2): Value is not a number in assignment:\r\"VAR 12 = on\""},
        {"value_too_big", "Program:\nVAR 12 = 256", "Error compiling (line #2): Invalid value in assignment:\r\"VAR 12 = 256\""},
        {"rate_number_35", "Rates:\nRATE 35 = 1", "Error compiling (line #2): Invalid variablenumber in assignment:\r\"RATE 35 = 1\""},
        {"item_value_255_would_end_the_list", "Items:\nITEM 1 = 255", "Error compiling (line #2): Invalid value in assignment:\r\"ITEM 1 = 255\""},
        {"sleep_outside_program", "sleep 1", "Error compiling (line #1): Program directive outside program block:\r\"sleep 1\""},
        {"second_goto_after_the_end", "Program:\nL:\ngoto L\nsleep 1\ngoto L",
            "Error compiling (line #5): Only one goto command allowed per program (should be the last command):\r\"goto L\""},
        {"sleep_missing", "Program:\nsleep", "Error compiling (line #2): Missing value in sleep directive:\r\"sleep\""},
        {"sleep_not_number", "Program:\nsleep x", "Error compiling (line #2): Value is not a number in sleep directive:\r\"sleep x\""},
        {"sleep_beyond_32_bits", "Program:\nsleep 4294967296",
            "Error compiling (line #2): Invalid value in sleep directive (-2147483648 to 4294967295, 32 bits):\r\"sleep 4294967296\""},
        {"sleep_below_32_bits", "Program:\nsleep -2147483649",
            "Error compiling (line #2): Invalid value in sleep directive (-2147483648 to 4294967295, 32 bits):\r\"sleep -2147483649\""},
        {"sleep_beyond_64_bits", "Program:\nsleep $10000000000000000",
            "Error compiling (line #2): Invalid value in sleep directive (-2147483648 to 4294967295, 32 bits):\r\"sleep $10000000000000000\""},
        {"wait_8", "Program:\nwait 8", "Error compiling (line #2): Invalid value in wait directive:\r\"wait 8\""},
        {"do_256", "Program:\ndo 256", "Error compiling (line #2): Invalid value in do directive:\r\"do 256\""},
        // A directive takes one value; nothing after it is dropped unread.
        {"word_after_sleep", "Program:\nsleep 2000 garbage",
            "Error compiling (line #2): Unexpected text after the value:\r\"sleep 2000 garbage\""},
        {"number_split_by_a_blank", "Program:\nsleep 20 00",
            "Error compiling (line #2): Unexpected text after the value:\r\"sleep 20 00\""},
        {"second_wait_type", "Program:\nwait 1 2", "Error compiling (line #2): Unexpected text after the value:\r\"wait 1 2\""},
        {"two_items_in_one_build", "#define build DO\n#define item_2 2\n#define item_3 3\nProgram:\nbuild item_2, item_3",
            "Error compiling (line #5): Unexpected text after the value:\r\"build item_2, item_3\""},
        {"lone_colon", "Program:\n:", "Error compiling (line #2): Syntax Error:\r\":\""},
        {"unknown_word", "Program:\nfly away", "Error compiling (line #2): Syntax error:\r\"fly away\""},
        {"label_outside_program", "Rates:\nL:", "Error compiling (line #2): Jump label outside program block:\r\"L:\""},
        {"duplicate_label", "Program:\nL:\nl:", "Error compiling (line #3): Duplicate label:\r\"l:\""},
        {"define_without_name", "#define", "Error compiling (line #1): Missing macroname in #define directive:\r\"#define\""},
        {"include_without_name", "#include ", "Error compiling (line #1): Missing filename in #include directive.\r\"#include \""},
        {"self_macro", "#define loop loop 1\nProgram:\nloop", "Error compiling (line #3): Macro expands into itself:\r\"loop\""},
        {"macro_cycle", "#define a b\n#define b a\nProgram:\nVAR 12 = a", "Error compiling (line #4): Macro expands into itself:\r\"VAR 12 = a\""},
        {"forward_jump", "Program:\ngoto Loop\nLoop:\nsleep 1", "Error compiling (line #5): No forward jumps allowed."},
        {"unknown_label", "Program:\nsleep 1\ngoto Nowhere", "Error compiling (line #4): Unknown label: NOWHERE"},
        {"no_instructions", "Program:\nL:", "Error compiling (line #3): No instructions found in source."},
        {"no_goto", "Program:\nsleep 1", "Error compiling (line #3): No goto command found in source: a program must end with a jump."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compileError(c.source), c.error) << c.name;

    std::string tooMany = "Program:\n";
    // Writes kMaxDoItems + 1 DO lines, so the error falls on the last one, the first to exceed the
    // limit.
    for (std::size_t i = 0; i <= kMaxDoItems; ++i)
        tooMany += "DO 7\n";
    EXPECT_EQ(compileError(tooMany), "Error compiling (line #255): Too many items:\r\"DO 7\"");
}

TEST(AiCompiler, IncludesReadOnlyTheNamedFileBesideTheSource)
{
    ScratchDir src, inc;
    writeFile(src.file("mine.inc"), bytesOf("#define nap sleep 3\n#include deeper.inc\n"));
    writeFile(inc.file("deeper.inc"), bytesOf("#define back goto L\n"));
    // The first folder is the source's and the second is the include folder: mine.inc is found in
    // the first, and deeper.inc, included from it, in the second.
    const CompileOptions options{src.path().string(), inc.path().string()};
    const Bytes block = compileAiSource(splitLines("#include mine.inc\nProgram:\nL:\nnap\nback"), options);
    // sleep 3 comes from the macro nap, and a jump to offset 0, encoded as 4, comes from back.
    EXPECT_EQ(partsOf(block).program, (Bytes{2, 3, 0, 0, 0, 1, 4, 0}));

    EXPECT_EQ(compileError("Program:\n#include missing.inc", options),
        "Error compiling (line #2): Cannot read include file \"missing.inc\": No such file or directory");
    EXPECT_EQ(compileError("#include ../x.inc", options),
        "Error compiling (line #1): Include file names must be relative and stay inside the source's or the include "
        "folder:\r\"#include ../x.inc\"");
    // Only the first 46 characters, the shared start of the message, are compared.
    EXPECT_EQ(compileError("#include /etc/passwd", options).substr(0, 46),
        "Error compiling (line #1): Include file names ");
    // An error inside an included file names the #include line.
    writeFile(src.file("bad.inc"), bytesOf("\n\nnonsense\n"));
    EXPECT_EQ(compileError("\n#include bad.inc", options), "Error compiling (line #2): Syntax error:\r\"nonsense\"");
    // A link may lead only to a file inside the folder it lies in.
    ScratchDir elsewhere;
    writeFile(elsewhere.file("out.inc"), bytesOf("#define nap sleep 5\n"));
    // Two links leading out of the folder, one to a file and one to a folder, must be refused;
    // same.inc points to a file beside it and must work.
    std::filesystem::create_symlink(elsewhere.file("out.inc"), src.file("link.inc"));
    std::filesystem::create_directory_symlink(elsewhere.path(), src.file("dir"));
    std::filesystem::create_symlink("mine.inc", src.file("same.inc"));
    for (const char* name : {"link.inc", "dir/out.inc"}) {
        const std::string line = std::string("#include ") + name;
        EXPECT_EQ(compileError(line, options),
            "Error compiling (line #1): Include file names must be relative and stay inside the source's or the "
            "include folder:\r\"" + line + "\"");
    }
    EXPECT_EQ(partsOf(compileAiSource(splitLines("#include same.inc\nProgram:\nL:\nnap\nback"), options)).program,
        (Bytes{2, 3, 0, 0, 0, 1, 4, 0}));
    // A file that includes itself stops at the nesting limit.
    writeFile(src.file("self.inc"), bytesOf("#include self.inc\n"));
    // Only the wording of the message is checked, not its line.
    EXPECT_NE(compileError("#include self.inc", options).find("Includes nested too deeply"), std::string::npos);
}

TEST(AiCompiler, SweepOverSourceText)
{
    // The demo's land attack with the few words it uses defined in place of
    // the include, so each try stays small.
    std::string text = "#define build DO\n#define item_2 2\n#define item_8 8\n#define strat_on VAR 12 = 1\n"
                       "#define wait_land WAIT 4\n#define rate_3 RATE 3 =\n#define disabled 65535\n";
    const auto sources = demo::aiDemoSources();
    // sources[0] is the land attack; its #include lines are skipped, and the defines above supply
    // the words it needs instead.
    for (const std::string& line : sources[0])
        if (!startsWith(line, "#include"))
            text += line + "\n";
    const CompileOptions options;
    // Only AiCompileError is caught, so any other exception, whether from compiling or from
    // compiledRecord reading the block, fails the test.
    auto tryText = [&](const std::string& t) {
        try {
            const Bytes block = compileAiSource(splitLines(t), options);
            (void)compiledRecord(block);
        } catch (const AiCompileError&) {
        }
    };
    // Every prefix of the text is compiled, and so is every text with one character replaced by
    // each of five characters: six tries per position.
    for (std::size_t i = 0; i < text.size(); ++i) {
        tryText(text.substr(0, i));
        for (char c : {';', ':', '=', '-', 'x'}) {
            std::string bad = text;
            bad[i] = c;
            tryText(bad);
        }
    }
}

} // namespace
} // namespace quarvane::test
