/*
 * Tests the text table of an entry and the display form of its strings. An entry is a 2-byte
 * little-endian count, then one 2-byte offset per string, then the string bytes; entryOf builds
 * this densely with a 0 after each string. The display tests check that toDisplay and fromDisplay
 * undo each other, and which messages fromDisplay gives for text it cannot read back. The table
 * tests cover parsing, how edits move later offsets, the dense rebuild, the entries parse refuses,
 * and a sweep over damaged entries.
 */
#include "texts/TextTable.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quarvane::texts {
namespace {

using quarvane::test::errorOf;

// Gives the characters of s as bytes with no terminator added, to write expected strings briefly.
Bytes b(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// A dense entry of the given strings, each followed by a 0 byte.
Bytes entryOf(const std::vector<Bytes>& strings)
{
    ByteWriter out;
    out.u16le(static_cast<std::uint16_t>(strings.size()));
    // The first string starts right after the offset table. For "ab" and "c", at starts at 2 + 2·2
    // = 6, so the offsets are 6 and 9, that is 6 + 2 + 1.
    std::size_t at = kCountSize + kOffsetSize * strings.size();
    for (const Bytes& s : strings) {
        out.u16le(static_cast<std::uint16_t>(at));
        // Each string takes its own bytes plus the 0 written after it in the second loop.
        at += s.size() + 1;
    }
    for (const Bytes& s : strings) {
        out.bytes(s);
        out.u8(0);
    }
    return out.take();
}

TEST(TextDisplayTest, BytesAndTheirDisplayForm)
{
    struct Case {
        const char* name;
        Bytes stored;
        std::string shown;
    } const cases[] = {
        {"plain_ascii", b("Hello, World ~!"), "Hello, World ~!"},
        {"angle_bracket_is_a_word", {'a', 60, 'b', '>'}, "a<ABRK>b>"},
        {"line_feed", b("Abcde\nFghij"), "Abcde<LF>Fghij"},
        {"colours", {1, 2, 3, 4, 5, 6}, "<C0><C1><C2><C3><C4><C5>"},
        {"keys_and_cr", {13, 16, 20, 31}, "<CR><ESC><F1><F12>"},
        {"drive_images", {176, 177, 178, 179}, "<FOLDER><DRIVE><NETDRIVE><CDROM>"},
        {"unnamed_bytes_as_numbers", {0, 7, 127, 158, 200, 255}, "<0><7><127><158><200><255>"},
        {"code_page_letters", {128, 129, 142, 153, 225}, "\u00C7\u00FC\u00C4\u00D6\u00DF"},
        // 159 shows as Windows-1252's 131, the florin sign.
        {"code_page_florin", {159, 155}, "\u0192\u00A2"},
    };
    // Each case is checked both ways. Byte 60, the '<' that opens a control word, shows as <ABRK>,
    // while a plain '>' shows as itself. So the one line of shown text must give the stored bytes
    // back exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toDisplay(c.stored), c.shown);
        EXPECT_EQ(fromDisplay({c.shown}), c.stored);
    }
}

TEST(TextDisplayTest, EveryByteValueRoundTrips)
{
    // All 256 byte values in one string. It is read back once as a single line and once as the
    // lines memoLines splits it into, so the split is shown to lose nothing.
    Bytes all;
    for (int v = 0; v < 256; ++v)
        all.push_back(static_cast<std::uint8_t>(v));
    const std::string shown = toDisplay(all);
    EXPECT_EQ(fromDisplay({shown}), all);
    EXPECT_EQ(fromDisplay(memoLines(shown)), all);
}

TEST(TextDisplayTest, ReadingBackIsLenientWhereItCanBe)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Bytes stored;
    } const cases[] = {
        {"words_in_any_case", {"<lf><Abrk><cdRom>"}, {10, 60, 179}},
        {"numbers_with_leading_zeros", {"<010><0200>"}, {10, 200}},
        {"line_breaks_carry_no_data", {"ab", "", "cd"}, b("abcd")},
        {"word_across_lines", {"x<L", "F>y"}, b("x\ny")},
        {"nothing", {}, {}},
    };
    // As these cases show, line breaks between memo lines add no byte. So a word split over two
    // lines reads as one word, and no lines at all give no bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromDisplay(c.lines), c.stored);
    }
}

TEST(TextDisplayTest, ReconversionMessages)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string message;
    } const cases[] = {
        {"unknown_word", {"ok", "a<b>"}, "Invalid control word: <B> in line 2."},
        {"empty_word", {"<>"}, "Invalid control word: <> in line 1."},
        {"number_beyond_a_byte", {"<256>"}, "Invalid control word: <256> in line 1."},
        {"long_number", {"<99999999999>"}, "Invalid control word: <99999999999> in line 1."},
        {"tab", {"ab\tc"}, "Invalid character at line 1, position 3."},
        // Positions count characters, not UTF-8 bytes.
        {"character_outside_the_pairs", {"\u00C7x\u00E9\u20AC"}, "Invalid character at line 1, position 4."},
        {"broken_utf8", {"ab", "c\xFF"}, "Invalid character at line 2, position 2."},
        {"open_bracket_in_word", {"<L<F>"}, "Invalid character in control word at line 1, position 3."},
        {"letter_outside_ascii_in_word", {"x", "<\u00C7>"}, "Invalid character in control word at line 2, position 2."},
        {"word_never_closed", {"abc<LF"}, "Control word not closed: <LF in line 1."},
    };
    // Unknown words are reported in upper case, as in <B>. Positions count characters from 1, so
    // the tab in "ab\tc" is position 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { fromDisplay(c.lines); }), c.message);
    }
    EXPECT_EQ(errorOf([] { fromDisplay({"<x>"}, 7); }), "Invalid control word: <X> in line 7.");
}

TEST(TextDisplayTest, MemoLinesSplitAfterLineFeeds)
{
    // memoLines ends a line after each <LF>, keeping the word on the line it ends. Empty text
    // gives one empty line rather than none.
    EXPECT_EQ(memoLines(toDisplay(b("Abcde\nFghij"))), (std::vector<std::string>{"Abcde<LF>", "Fghij"}));
    EXPECT_EQ(memoLines("a<LF><LF>b<LF>"), (std::vector<std::string>{"a<LF>", "<LF>", "b<LF>"}));
    EXPECT_EQ(memoLines(""), std::vector<std::string>{""});
    EXPECT_EQ(fromDisplay(memoLines(toDisplay(b("Abcde\nFghij")))), b("Abcde\nFghij"));
}

TEST(TextDisplayTest, ListRowsAndZeroWarning)
{
    const std::string sixty(60, 'x');
    // The number is padded to the width of the count, so 3 of 12 gives " 3: " and 1 of 9 gives "1:
    // ". At most 50 shown characters come before "...", and the 50 y's of row 12 fit without it.
    EXPECT_EQ(listRow(3, 12, b(sixty)), " 3: " + std::string(50, 'x') + "...");
    EXPECT_EQ(listRow(12, 12, b(std::string(50, 'y'))), "12: " + std::string(50, 'y'));
    EXPECT_EQ(listRow(1, 9, b("ab\ncd")), "1: ab<LF>cd");
    // A control word that reaches the limit stays whole.
    EXPECT_EQ(listRow(1, 1, b(std::string(48, 'z') + "\n!")), "1: " + std::string(48, 'z') + "<LF>...");
    EXPECT_TRUE(hasZeroByte(Bytes{'a', 0, 'b'}));
    EXPECT_FALSE(hasZeroByte(b("ab")));
    // The reference list starts with the <CR> line and ends with the line for the numeric form.
    const auto ref = controlReference();
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(ref.front(), "<CR>        ... Carriage Return");
    EXPECT_EQ(ref.back(), "<1> - <255> ... ASCII code");
}

TEST(TextTableTest, ReadsStringsWithTheirLengths)
{
    // The second string holds a further 0 byte; the third is empty.
    const Bytes entry = entryOf({b("One"), Bytes{'T', 0, 'o'}, {}, b("Four")});
    // Each string runs from its offset to the byte before the next offset, and the last one to the
    // byte before the entry's end. So a 0 inside a string stays part of it, and the empty string
    // is just its terminator.
    const TextTable t = TextTable::parse(entry);
    ASSERT_EQ(t.count(), 4u);
    EXPECT_EQ(t.string(0), b("One"));
    EXPECT_EQ(t.string(1), (Bytes{'T', 0, 'o'}));
    EXPECT_EQ(t.string(2), Bytes{});
    EXPECT_EQ(t.string(3), b("Four"));
    // An unedited table gives the entry back byte for byte.
    EXPECT_EQ(t.bytes(), entry);
    EXPECT_FALSE(t.modified());

    // A count of 0 with nothing after it parses as an empty table.
    const TextTable empty = TextTable::parse(Bytes{0, 0});
    EXPECT_EQ(empty.count(), 0u);
}

TEST(TextTableTest, EditMovesOnlyLaterOffsets)
{
    const Bytes entry = entryOf({b("First"), b("Second"), b("Third"), b("Fourth")});
    TextTable t = TextTable::parse(entry);
    // The offsets are kept before the edit so each one can be compared with its value after.
    const std::vector<std::size_t> before = {t.offset(0), t.offset(1), t.offset(2), t.offset(3)};
    t.setString(1, b("2nd, longer by eight"));
    // "2nd, longer by eight" has 20 bytes and "Second" has 6, so the edit moves offsets 2 and 3 by
    // 14.
    const std::ptrdiff_t diff = 20 - 6;
    EXPECT_EQ(t.bytes().size(), entry.size() + static_cast<std::size_t>(diff));
    EXPECT_EQ(t.offset(0), before[0]);
    EXPECT_EQ(t.offset(1), before[1]);
    EXPECT_EQ(t.offset(2), before[2] + static_cast<std::size_t>(diff));
    EXPECT_EQ(t.offset(3), before[3] + static_cast<std::size_t>(diff));
    EXPECT_EQ(t.bytes(), entryOf({b("First"), b("2nd, longer by eight"), b("Third"), b("Fourth")}));
    EXPECT_TRUE(t.modified());

    // The rebuilt entry reads back the same; shrinking works as well.
    TextTable again = TextTable::parse(t.bytes());
    // Setting the last string empty leaves only its terminator, so the entry shrinks by the 6
    // bytes of "Fourth".
    again.setString(3, {});
    EXPECT_EQ(again.bytes(), entryOf({b("First"), b("2nd, longer by eight"), b("Third"), {}}));
}

TEST(TextTableTest, RebuildIsDenseAndKeepsUneditedTerminators)
{
    // Gaps between strings and a terminator that is not 0: an edit lays
    // the strings out densely, copying each unedited one with its byte after.
    const Bytes entry = {2, 0, 6, 0, 12, 0, 'a', 'b', 0, 'x', 'x', 'x', 'c', 'd', '!'};
    // The offsets 6 and 12 leave a gap. String 0 covers bytes 6 to 10, a, b, 0, x, x, and byte 11
    // ('x') is its terminator. String 1 covers 'c' and 'd', with '!' as its byte after.
    TextTable t = TextTable::parse(entry);
    EXPECT_EQ(t.string(0), (Bytes{'a', 'b', 0, 'x', 'x'}));
    t.setString(0, b("A"));
    // After the edit, "A" and a 0 take bytes 6 and 7. String 1 moves to 8 and keeps its '!',
    // giving 11 bytes in all.
    EXPECT_EQ(t.bytes(), (Bytes{2, 0, 6, 0, 8, 0, 'A', 0, 'c', 'd', '!'}));
}

TEST(TextTableTest, BadEntriesAreRefused)
{
    struct Case {
        const char* name;
        Bytes entry;
        std::string message;
    } const cases[] = {
        {"empty", {}, "The text entry is too short: 0 bytes, a text entry starts with a 2-byte count."},
        {"count_beyond_entry", {3, 0, 8, 0, 9, 0},
            "The text entry counts 3 strings, but its 6 bytes cannot hold their 6-byte offset table."},
        {"huge_count", {0xFF, 0xFF, 4, 0},
            "The text entry counts 65535 strings, but its 4 bytes cannot hold their 131070-byte offset table."},
        {"offset_past_end", {1, 0, 9, 0, 'a', 0},
            "String 1 starts at offset 9, outside the entry's strings (4 to 5)."},
        {"offset_at_end_leaves_no_terminator", {1, 0, 6, 0, 'a', 0},
            "String 1 starts at offset 6, outside the entry's strings (4 to 5)."},
        {"offset_inside_table", {2, 0, 2, 0, 6, 0, 'a', 0},
            "String 1 starts at offset 2, outside the entry's strings (6 to 7)."},
        {"offsets_backwards", {2, 0, 8, 0, 6, 0, 'a', 0, 'b', 0},
            "String 2 starts at offset 6, not after string 1 at offset 8."},
        {"offsets_equal", {2, 0, 6, 0, 6, 0, 'a', 0},
            "String 2 starts at offset 6, not after string 1 at offset 6."},
    };
    // A string may start anywhere from the end of the offset table to the entry's last byte, which
    // is then its terminator. For one string in 6 bytes that is 4 to 5. Offsets must also rise
    // strictly; messages number strings from 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { TextTable::parse(c.entry); }), c.message);
    }
}

TEST(TextTableTest, TooLongToAddressIsRefusedAndChangesNothing)
{
    const Bytes entry = entryOf({b("a"), b("b")});
    TextTable t = TextTable::parse(entry);
    // With two strings the text starts at 6. A string 0 of kMaxOffset bytes plus its terminator
    // pushes string 2 to 6 + 65535 + 1 = 65542.
    EXPECT_EQ(errorOf([&] { t.setString(0, Bytes(kMaxOffset, 'x')); }),
        "The texts are too long: string 2 would start at offset 65542, beyond the 65535 an entry's offsets can "
        "hold.");
    // The refused edit leaves the bytes and the string as they were.
    EXPECT_EQ(t.bytes(), entry);
    EXPECT_EQ(t.string(0), b("a"));
    // Changed together, only the final sizes count: the first grows by
    // what the second shrinks.
    TextTable pair = TextTable::fromStrings({Bytes(40000, 'a'), Bytes(20000, 'b'), b("c")});
    // Done one at a time, the first edit would put string 3 at 8 + 50001 + 20001 = 70010, past the
    // limit. setStrings checks only the final layout: 8 + 50001 + 10001 = 60010.
    pair.setStrings({{0, Bytes(50000, 'A')}, {1, Bytes(10000, 'B')}});
    EXPECT_EQ(pair.offset(2), 8u + 50001 + 10001);
    // The last string may end beyond the last offset.
    t.setString(1, Bytes(kMaxOffset, 'y'));
    EXPECT_EQ(TextTable::parse(t.bytes()).string(1).size(), kMaxOffset);
}

// Flips bytes and cuts the entry at every length: a read either fails with
// a message or gives strings that lie inside the entry.
TEST(TextTableTest, CorruptionSweep)
{
    // The entry mixes a '<', a 0 inside a string, a line feed, an empty string and code-page
    // bytes. This lets damage hit each kind of content.
    const Bytes good = entryOf({b("Menu"), Bytes{'<', 10, 200, 0, 'x'}, {}, b("\x80\x99 end")});
    // An Error from parse or toDisplay counts as a proper refusal. A table that does parse must
    // fit each string plus one terminator byte inside the entry.
    const auto check = [](const Bytes& entry) {
        try {
            const TextTable t = TextTable::parse(entry);
            std::size_t total = 0;
            for (std::size_t i = 0; i < t.count(); ++i) {
                total += t.string(i).size() + 1;
                (void)toDisplay(t.string(i));
            }
            EXPECT_LE(total, entry.size());
        } catch (const Error&) {
        }
    };
    // Every prefix is tried, from the empty entry to the whole one.
    for (std::size_t len = 0; len <= good.size(); ++len)
        check(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(len)));
    for (std::size_t i = 0; i < good.size(); ++i)
        for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            Bytes bad = good;
            bad[i] ^= mask;
            check(bad);
        }
}

} // namespace
} // namespace quarvane::texts
