/*
 * Checks detectEntryType against a table of peeked leading bytes and entry sizes, each row giving
 * the expected type, description and palette entry. The rows cover magic strings, a nested archive
 * header, the 768-byte palette size, raw picture and cursor headers, and inputs that match
 * nothing, which come back as Unknown with an empty description and palette -1.
 */
#include "archive/Detection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quarvane {
namespace {

using test::Bytes;

// The bytes of a literal, embedded zero bytes included.
template <std::size_t N>
Bytes peekOf(const char (&text)[N])
{
    // N - 1 drops only the literal's terminating zero, so peekOf("BM") yields two bytes, while
    // embedded zeros such as those after "RIFF\x10" stay in the peek.
    return Bytes(text, text + N - 1);
}

// Order matters where rules overlap: a 768-byte entry whose first bytes would also pass the
// picture check is still reported as a palette.
TEST(DetectEntryType, FirstMatchingRuleWins)
{
    // palette holds the expected paletteEntry; the shown rows use 0 on a match and -1 for Unknown,
    // raw picture and cursor rows.
    struct Case {
        const char* name;
        Bytes peek;
        std::uint32_t size;
        EntryType type;
        const char* description;
        std::int32_t palette;
    };
    const Case cases[] = {
        {"pud", peekOf("TYPE"), 100, EntryType::Pud, "guess: PUD Level", 0},
        {"wave", peekOf("RIFF\x10\0\0\0WAVE"), 100, EntryType::Wav, "guess: WAVE Audio", 0},
        {"riff_without_wave", peekOf("RIFF\x10\0\0\0AVI "), 100, EntryType::Unknown, "", -1},
        {"nested_archive", {0x19, 0, 0, 0, 5, 0}, 100, EntryType::War, "guess: WAR Archive", 0},
        {"bitmap", peekOf("BM"), 100, EntryType::Bmp, "guess: BMP picture", 0},
        {"xmi", peekOf("FORM\0\0\0\x0eXDIR"), 100, EntryType::Xmi, "guess: XMI Midi Sound", 0},
        {"other_form", peekOf("FORM\0\0\0\x0eILBM"), 100, EntryType::Frm, "guess: FORM", 0},
        {"font", peekOf("FONT"), 100, EntryType::Fnt, "guess: FONT", 0},
        {"smacker", peekOf("SMK2"), 100, EntryType::Smk, "guess: SMK (smacker animation)", 0},
        {"palette_by_size", {1, 2, 3}, 768, EntryType::Pal, "guess: PAL (image palette)", 0},
        // 28 × 27 + 4 = 760 … and a 768-byte picture is still a palette.
        {"picture_of_768_bytes_is_a_palette", {22, 0, 34, 0}, 768, EntryType::Pal, "guess: PAL (image palette)", 0},
        {"raw_picture", {10, 0, 5, 0}, 54, EntryType::Img, "guess: IMG (raw picture data)", -1},
        {"cursor", {0, 0, 0, 0, 4, 0, 3, 0}, 20, EntryType::Crs, "guess: CRS (Cursor/Mousepointer)", -1},
        {"empty_picture_is_not_a_picture", {0, 0, 0, 0}, 4, EntryType::Unknown, "", -1},
        {"no_data", {}, 0, EntryType::Unknown, "", -1},
        {"unknown", {9, 9, 9, 9}, 1000, EntryType::Unknown, "", -1},
    };
    // Each field is compared separately and tagged with the case name, so a failure names the row
    // and the field that differ.
    for (const auto& c : cases) {
        const Detection d = detectEntryType(c.peek, c.size);
        EXPECT_EQ(d.type, c.type) << c.name;
        EXPECT_EQ(d.description, c.description) << c.name;
        EXPECT_EQ(d.paletteEntry, c.palette) << c.name;
    }
}

} // namespace
} // namespace quarvane
