/*
 * Tests the text the file list shows for an entry, the bitmask that switches its number columns
 * between decimal and hex, the hex-dump row layout, and the file names and dialog filters offered
 * for extraction. Rows come from entries built by the entry and damaged helpers and go through
 * filelist::formatRow together with a toggles mask. In the expected cells, bit 0 switches the
 * number column, bit 1 the offset, bit 2 the stored size, bit 3 the unpacked size and bit 4 the
 * flags.
 */
#include "archive/ExtractFormats.h"
#include "archive/FileList.h"
#include "archive/HexDump.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quarvane {
namespace {

// storedSize and dataSize both receive stored, so only damaged() makes the two differ.
TWarEntry entry(std::int32_t number, std::int64_t offset, std::int64_t stored, std::int32_t unpacked, std::uint8_t flags,
    std::string description = "")
{
    TWarEntry e;
    e.number = number;
    e.offset = offset;
    e.storedSize = stored;
    e.dataSize = stored;
    e.unpackedSize = unpacked;
    e.flags = flags;
    e.description = std::move(description);
    return e;
}

// A dataSize of -1 with the damaged flag makes the stored-size cell read " damaged".
TWarEntry damaged(TWarEntry e)
{
    e.dataSize = -1;
    e.damaged = true;
    return e;
}

TEST(FileListRow, ColumnTextsFollowTheHexToggles)
{
    using Cells = std::array<std::string, 6>;
    struct Case {
        const char* name;
        TWarEntry e;
        unsigned toggles;
        Cells cells;
    };
    // With toggles 18 (bits 1 and 4), 4660 prints as 00001234 and flags 0x20 as " 20"; with the
    // flags bit clear, 0x20 reads "CMP" and 0 reads empty. A negative offset prints "disabled",
    // and a stored size of 2 leaves the unpacked and flags cells empty.
    const Case cases[] = {
        {"design_default", entry(278, 4660, 300, 1000, 0x20, "guess: PUD Level"), 18,
            {"  278:", "  00001234", "     300", "    1000", " 20", "guess: PUD Level"}},
        {"compressed_decimal", entry(278, 4660, 300, 1000, 0x20, "y"), 0,
            {"  278:", "      4660", "     300", "    1000", "CMP", "y"}},
        {"no_flags_hex", entry(278, 4660, 300, 1000, 0, "z"), 16,
            {"  278:", "      4660", "     300", "    1000", " 00", "z"}},
        {"all_decimal", entry(278, 4660, 300, 1000, 0, "x"), 0,
            {"  278:", "      4660", "     300", "    1000", "", "x"}},
        {"all_hex", entry(278, 4660, 300, 1000, 5, "x"), 31,
            {"  116:", "  00001234", "     12c", "     3e8", " 05", "x"}},
        {"odd_flag_decimal", entry(1, 20, 8, 4, 5), 0, {"    1:", "        20", "       8", "       4", "  5", ""}},
        {"disabled", entry(2, -1, 0, 0, 0), 18, {"    2:", "  disabled", "       0", "", "", ""}},
        {"headerless", entry(3, 40, 2, 2, 0, "tiny"), 0, {"    3:", "        40", "       2", "", "", "tiny"}},
        {"damaged_has_no_length", damaged(entry(4, 900, 0, 0, 0)), 0, {"    4:", "       900", " damaged", "", "", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filelist::formatRow(c.e, c.toggles).cells, c.cells) << c.name;
}

TEST(FileListRow, HeaderlessRowsAreStruckThrough)
{
    // Entries with a stored size of 2 or a negative offset are struck through, while an 8-byte
    // entry is not.
    EXPECT_TRUE(filelist::formatRow(entry(3, 40, 2, 2, 0, "tiny"), 0).struck);
    EXPECT_TRUE(filelist::formatRow(entry(3, -1, 0, 0, 0), 0).struck);
    EXPECT_FALSE(filelist::formatRow(entry(1, 20, 8, 4, 0), 0).struck);
}

TEST(FileListRow, OnlyNumberColumnsToggle)
{
    // toggleColumn flips the bit for columns 0 to 4, so 18 loses bit 1 to give 16 and gains bit 0
    // to give 19, while columns 5 and 6 leave the mask unchanged.
    EXPECT_EQ(filelist::toggleColumn(18, 1), 16u);
    EXPECT_EQ(filelist::toggleColumn(18, 0), 19u);
    EXPECT_EQ(filelist::toggleColumn(18, 5), 18u);
    EXPECT_EQ(filelist::toggleColumn(18, 6), 18u);
    EXPECT_EQ(filelist::lastColumnWidth(600, 380), 221);
}

TEST(HexDump, RowsShowOffsetPairsAndCharacters)
{
    test::Bytes content = test::bytesOf("ABCDEFGHIJKLMNOP");
    content.push_back(0x7F);
    // Rows hold 16 bytes each, and even empty content yields one row.
    EXPECT_EQ(hexdump::rowCount(0), 1u);
    EXPECT_EQ(hexdump::rowCount(16), 1u);
    EXPECT_EQ(hexdump::rowCount(17), 2u);
    EXPECT_EQ(hexdump::formatRow(content, 0),
        "00000000: 4142 4344 4546 4748 494A 4B4C 4D4E 4F50   ABCDEFGHIJKLMNOP");
    // Missing bytes are padded so the character column always begins 42 characters after the
    // colon, and 0x7F prints as '.'.
    EXPECT_EQ(hexdump::formatRow(content, 1), "00000010: 7F" + std::string(40, ' ') + ".");
    EXPECT_EQ(hexdump::formatRowAt(16, std::span(content).subspan(16)), hexdump::formatRow(content, 1))
        << "a row read on its own";
    EXPECT_EQ(hexdump::formatRow({}, 0), "00000000: " + std::string(40, ' ') + "  ");
}

TEST(ExtractFormats, SuggestedNamesCarryTheNumberTheNameAndAnExtension)
{
    struct Case {
        int number;
        EntryType kind;
        const char* description;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {45, EntryType::Gfx, "Footman", "", "045-footman.gfx"},
        {45, EntryType::Gfx, "Footman", ".png", "045-footman.png"},
        {2, EntryType::Pal, "Forest palette (summer)", "", "002-forest-palette-summer.rgb"},
        {191, EntryType::Unknown, "", "", "191.bin"},
        {12, EntryType::Pud, "guess: PUD Level", "", "012.pud"},
        {300, EntryType::Str, "../../etc/passwd \\ C:\\x", "", "300-etc-passwd-c-x.str"},
        {7, EntryType::Img, "\xC4" "rger/\xDC" "bel", ".bmp", "007-rger-bel.bmp"},
    };
    // suggestedFileName zero-pads the number to three digits, lowercases the description and joins
    // its alphanumeric runs with single hyphens, dropping path separators, dots and non-ASCII
    // bytes. A "guess:" description is left out, and a given extension replaces the type's own
    // (.gfx, .rgb, .pud, .str, or .bin for Unknown). The split literal keeps "bel" from extending
    // the \xDC escape.
    for (const Case& c : cases) {
        TWarEntry e;
        e.number = c.number;
        e.kind = c.kind;
        e.description = c.description;
        EXPECT_EQ(extract::suggestedFileName(e, c.extension), c.expected) << c.description;
    }
}

TEST(ExtractFormats, DefaultNamesAndFilters)
{
    TWarEntry e;
    e.number = 278;
    e.kind = EntryType::Unknown;
    // defaultFileName uses the bare number without padding or a description, and adds the type's
    // extension only where extension() gives one, which Unknown does not.
    EXPECT_EQ(extract::defaultFileName(e), "278");
    EXPECT_EQ(extract::filter(e.kind), "All files (*.*)|*.*");
    e.kind = EntryType::Pal;
    EXPECT_EQ(extract::defaultFileName(e), "278.rgb");
    EXPECT_EQ(extract::filter(EntryType::Pud), "PUD files (*.pud)|*.pud|All files (*.*)|*.*");
    EXPECT_EQ(extract::extension(EntryType::Smk), ".smk");
    EXPECT_EQ(extract::extension(EntryType::Gfx), "");
}

} // namespace
} // namespace quarvane
