/*
 * Tests the text editor model over a twelve-string entry. It checks the list rows, the memo lines
 * and the zero-byte warning it shows, and the caption, which gives the entry number in decimal and
 * hex. It also checks that applying memo lines converts them back to bytes, refuses a bad control
 * word without touching the string, and marks the entry changed.
 */
#include "texts/TextEditor.h"

#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quarvane::texts {
namespace {

using quarvane::test::bytesOf;
using quarvane::test::errorOf;

// Twelve strings make the row numbers two digits wide, so rows 1 to 9 get a leading space. String
// 1 holds a 0 byte, which triggers the warning. String 11 has 60 bytes, more than the 50 a row
// shows before "...".
Bytes twelveStrings()
{
    std::vector<Bytes> strings(12, bytesOf("x"));
    strings[0] = bytesOf("Abcde\nFghij");
    strings[1] = Bytes{'a', 0, 'b'};
    strings[11] = Bytes(60, 'y');
    return TextTable::fromStrings(std::move(strings)).bytes();
}

TEST(TextEditorTest, RowsMemoAndCaption)
{
    const TextEditor editor(twelveStrings());
    const auto rows = editor.rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], " 1: Abcde<LF>Fghij");
    EXPECT_EQ(rows[11], "12: " + std::string(50, 'y') + "...");
    EXPECT_EQ(editor.show(0).lines, (std::vector<std::string>{"Abcde<LF>", "Fghij"}));
    EXPECT_EQ(editor.show(0).warning, "");
    EXPECT_EQ(editor.show(1).lines, std::vector<std::string>{"a<0>b"});
    EXPECT_EQ(editor.show(1).warning, "This text contains <0> characters - make sure you don't delete these !");
    EXPECT_EQ(editorCaption(4), "Texts in file #4 ($4)");
    EXPECT_EQ(editorCaption(278), "Texts in file #278 ($116)");
    EXPECT_TRUE(TextEditor(Bytes{0, 0}).rows().empty());
}

TEST(TextEditorTest, ApplyingTheMemo)
{
    const Bytes entry = twelveStrings();
    TextEditor editor(entry);
    // Unchanged memo lines give the same entry back.
    editor.apply(0, editor.show(0).lines);
    EXPECT_EQ(editor.bytes(), entry);

    EXPECT_EQ(errorOf([&] { editor.apply(2, {"fine", "<nope>"}); }),
        "Error reconverting text: Invalid control word: <NOPE> in line 2.");
    EXPECT_EQ(editor.table().string(2), bytesOf("x"));

    // <C2> and <C0> become bytes 3 and 1, and <LF> becomes 10. The two memo lines join with
    // nothing between them.
    editor.apply(2, {"<C2>Red<C0><LF>", "next"});
    EXPECT_EQ(editor.table().string(2), (Bytes{3, 'R', 'e', 'd', 1, 10, 'n', 'e', 'x', 't'}));
    EXPECT_EQ(editor.rows()[2], " 3: <C2>Red<C0><LF>next");
    EXPECT_EQ(TextTable::parse(editor.bytes()).string(2), editor.table().string(2));
    EXPECT_TRUE(editor.changed());
}

} // namespace
} // namespace quarvane::texts
