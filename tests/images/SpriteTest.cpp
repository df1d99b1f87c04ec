/*
 * Tests the sprite codec in layers. EncodeRow and DecodeRow handle single rows and can also mark
 * or read a bit mask. sheetToGfx builds whole graphics files from a sheet picture and its
 * SpriteLayout, and SpriteFile with gfxToSheet reads them back into a sheet. MemIconToBMP draws
 * one frame into a target picture. A shared Fixture sheet of three frames drives the round trips.
 * Parameterised tables pin encoded row bytes, decoder refusals, refused files and refused sheets
 * to exact messages, and flip-and-cut sweeps check that damage ends only in an Error.
 */
#include "images/Sprite.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace quarvane {
namespace {

using test::Bytes;
using test::errorOf;

Bytes distinct(int n, int first = 1)
{
    Bytes b(static_cast<std::size_t>(n));
    // The values count up from first and wrap at 256 because they are bytes; distinct(3, 128)
    // gives 128, 129, 130.
    std::iota(b.begin(), b.end(), static_cast<std::uint8_t>(first));
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct RowCase {
    const char* name;
    bool alpha;
    // An int so that 256, outside the byte range, can stand for no transparent colour: no pixel
    // equals it, so such rows hold no skips.
    int transparent;
    Bytes pixels;
    Bytes encoded;
};

// The case's name is what a failure and the test list show.
void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

class RowCodec : public testing::TestWithParam<RowCase> {};

// Encoding gives the known bytes, and decoding them over a row prefilled
// with the transparent colour gives the pixels back.
TEST_P(RowCodec, encodes_known_bytes_and_decodes_back)
{
    const RowCase& c = GetParam();
    Bytes encoded;
    // EncodeRow appends to encoded and returns the count it wrote, which must equal the whole
    // buffer here because it starts empty.
    const std::size_t n = EncodeRow(c.pixels, c.alpha, RowTransparency{c.transparent, {}, 0}, encoded);
    EXPECT_EQ(encoded, c.encoded);
    EXPECT_EQ(n, encoded.size());

    // Skipped pixels are left as they were, so the row is prefilled with the transparent colour to
    // make a skip read back as that colour.
    Bytes row(c.pixels.size(), static_cast<std::uint8_t>(c.transparent));
    // DecodeRow returns how many encoded bytes it consumed, which must be all of them.
    EXPECT_EQ(DecodeRow(row.size(), encoded, row, c.alpha), encoded.size());
    EXPECT_EQ(row, c.pixels);
}

// The cases pin the run limits. Standard literals and fills split after 63 pixels, while alpha
// literals and skips split after 127. A leftover single repeated pixel is written as a literal,
// two equal pixels do not start a fill, and a fill stops at a transparent pixel.
INSTANTIATE_TEST_SUITE_P(Sprite, RowCodec,
    testing::Values(
        RowCase{"fill_then_literal", false, 256, {7, 7, 7, 7, 9}, {0x44, 7, 0x01, 9}},
        RowCase{"skip_then_literal", false, 0, {0, 0, 0, 5, 6}, {0x83, 0x02, 5, 6}},
        RowCase{"two_equal_stay_literal", false, 256, {3, 3, 4}, {0x03, 3, 3, 4}},
        RowCase{"literal_of_64_splits", false, 256, distinct(64), concat({{0x3F}, distinct(63), {0x01, 64}})},
        RowCase{"fill_of_64_splits", false, 256, Bytes(64, 5), {0x7F, 5, 0x01, 5}},
        RowCase{"skip_of_130_splits", false, 0, Bytes(130, 0), {0xFF, 0x83}},
        RowCase{"fill_stops_at_transparent", false, 0, {9, 9, 9, 0, 9}, {0x43, 9, 0x81, 0x01, 9}},
        RowCase{"alpha_literal_of_100", true, 256, distinct(100), concat({{0x64}, distinct(100)})},
        RowCase{"alpha_has_no_fills", true, 0, {0, 7, 7, 7, 7, 0}, {0x81, 0x04, 7, 7, 7, 7, 0x81}},
        RowCase{"alpha_literal_of_130_splits", true, 256, distinct(130),
            concat({{0x7F}, distinct(127), {0x03}, distinct(3, 128)})}),
    [](const auto& param) { return std::string(param.param.name); });

struct DecodeCase {
    const char* name;
    bool alpha;
    std::size_t width;
    Bytes encoded;
    // The message is compared whole, so it must match exactly.
    std::string error;   // empty: decodes to pixels
    Bytes pixels;
};

// The case's name is what a failure and the test list show.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class RowDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(RowDecode, gives_pixels_or_message)
{
    const DecodeCase& c = GetParam();
    // The 0xEE prefill shows which pixels the decoder left untouched.
    Bytes row(c.width, 0xEE);
    const std::string error = errorOf([&] { DecodeRow(c.width, c.encoded, row, c.alpha); });
    if (c.error.empty()) {
        // errorOf gives "(no error)" when nothing was thrown.
        EXPECT_EQ(error, "(no error)");
        EXPECT_EQ(row, c.pixels);
    } else {
        EXPECT_EQ(error, c.error);
    }
}

// In alpha rows, 0x40 begins a literal of 64. In standard rows it is refused, and so are 0x00 and
// a bare 0x80 in either kind. Runs longer than the row are cut at its end, and a literal needs
// only the bytes it uses.
INSTANTIATE_TEST_SUITE_P(Sprite, RowDecode,
    testing::Values(
        DecodeCase{"standard_0x40_is_invalid", false, 4, {0x40, 1}, "Control byte $40 found.", {}},
        DecodeCase{"alpha_0x40_is_a_64_literal", true, 64, concat({{0x40}, distinct(64)}), "", distinct(64)},
        DecodeCase{"zero_is_invalid", false, 4, {0x00}, "Control byte $00 found.", {}},
        DecodeCase{"alpha_zero_is_invalid", true, 4, {0x00}, "Control byte $00 found.", {}},
        DecodeCase{"skip_0x80_is_invalid", true, 4, {0x80}, "Control byte $80 found.", {}},
        DecodeCase{"skip_keeps_prefill", false, 3, {0x82, 0x01, 4}, "", {0xEE, 0xEE, 4}},
        DecodeCase{"fill_cut_at_row_end", false, 3, {0x45, 6}, "", {6, 6, 6}},
        DecodeCase{"literal_cut_needs_only_used_bytes", false, 2, {0x05, 1, 2}, "", {1, 2}},
        DecodeCase{"literal_ends_early", false, 4, {0x04, 1, 2}, "The row's data ends early.", {}},
        DecodeCase{"fill_without_value", false, 4, {0x44}, "The row's data ends early.", {}},
        DecodeCase{"row_without_enough_runs", false, 4, {0x82}, "The row's data ends early.", {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SpriteMask, decoder_marks_opaque_pixels_from_the_bit_position)
{
    const Bytes encoded = {0x81, 0x42, 5, 0x81, 0x01, 9};   // . 5 5 . 9
    Bytes row(5, 0);
    Bytes bits = {0x00, 0x00};
    // The mask row is written from bit 6, and true sets bits for opaque pixels.
    const MaskRow set{bits, 6, true};
    DecodeRow(5, encoded, row, false, &set);
    // Opaque pixels 1, 2 and 4 land on bits 7, 8 and 10. Bits count from the high end of each
    // byte, so byte 0 ends in 1 and byte 1 starts with 101.
    EXPECT_EQ(bits, (Bytes{0b0000'0001, 0b1010'0000}));   // bits 7, 8, 10

    Bytes cleared = {0xFF, 0xFF};
    const MaskRow clear{cleared, 0, false};
    DecodeRow(5, encoded, row, false, &clear);
    // Clearing from bit 0 over all-ones bytes zeroes bits 1, 2 and 4, which gives 1001 0111; the
    // second byte is never reached.
    EXPECT_EQ(cleared, (Bytes{0b1001'0111, 0xFF}));
}

TEST(SpriteMask, long_runs_mark_every_bit_at_any_offset_and_stop_at_the_span_end)
{
    // . . . 5×15 . 1 2 7×18: opaque pixels 3..17 and 19..38 of 39.
    const Bytes encoded = {0x83, 0x4F, 5, 0x81, 0x02, 1, 2, 0x52, 7};
    const auto opaque = [](int x) { return (x >= 3 && x < 18) || (x >= 19 && x < 39); };
    // Offsets not a multiple of 8 exercise partial first bytes. With offset 30, the 39-pixel row
    // would reach bit 68, so marking must stop at bit 63, the end of the 8-byte span.
    for (const std::size_t firstBit : {0u, 1u, 5u, 7u, 8u, 13u, 30u}) {
        for (const bool setBits : {true, false}) {
            SCOPED_TRACE(testing::Message() << "first bit " << firstBit << (setBits ? ", set" : ", clear"));
            Bytes row(39, 0);
            Bytes bits(8, setBits ? 0x00 : 0xFF);
            const MaskRow mask{bits, firstBit, setBits};
            DecodeRow(39, encoded, row, false, &mask);
            for (std::size_t bit = 0; bit < 64; ++bit) {
                const bool marked = bit >= firstBit && opaque(static_cast<int>(bit - firstBit));
                // Bits are read from the high end of each byte, matching the order the decoder
                // writes.
                const bool value = (bits[bit / 8] >> (7 - bit % 8)) & 1;
                // Set mode turns a marked bit to 1 over zeros; clear mode turns it to 0 over ones.
                // In both modes an unmarked bit stays at its prefill, which is what comparing
                // marked with setBits expresses.
                ASSERT_EQ(value, marked == setBits) << "bit " << bit;
            }
        }
    }
}

TEST(SpriteMask, encoder_leaves_out_pixels_whose_mask_bit_is_clear)
{
    // The row starts at bit 3 of its mask row; bits: opaque, clear, opaque.
    const Bytes mask = {0b0001'0100};
    Bytes encoded;
    // With no transparent colour, the zero pixels are all candidates, and only the clear mask bit
    // at position 4 makes the middle pixel a skip, giving a literal, a skip of 1 and a literal.
    EncodeRow(Bytes{0, 0, 0}, false, RowTransparency{sprite::kNoTransparentColor, mask, 3}, encoded);
    EXPECT_EQ(encoded, (Bytes{0x01, 0, 0x81, 0x01, 0}));
}

// --- graphics files and sheets -----------------------------------------------

// A small sheet of two rows of cells whose frames mix runs, literals and
// transparent pixels (colour 0).
struct Fixture {
    IndexedImage sheet{24, 20, 0};
    SpriteLayout layout;

    Fixture()
    {
        layout.maxWidth = 10;
        layout.maxHeight = 9;
        const int sizes[3][2] = {{8, 9}, {10, 6}, {5, 5}};
        for (int i = 0; i < 3; ++i) {
            // Frames sit at left 1, 12, 1 and top 1, 1, 11: two to a row, 11 pixels apart, which
            // is the 10-wide maximum plus a spacing of 1.
            SheetImage img{sizes[i][0], sizes[i][1], (i % 2) * 11 + 1, (i / 2) * 10 + 1, 1, 1};
            layout.images.push_back(img);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    sheet.at(img.left + x, img.top + y) =
                        static_cast<std::uint8_t>((x + y + i) % 4 == 0 ? 0 : (x < 4 ? 208 + y % 4 : x * 7 + y));
        }
    }
};

TEST(SpriteFileRoundTrip, every_layout_rebuilds_the_same_bytes_and_pixels)
{
    const Fixture fx;
    // All four combinations of the alpha and encoded flags are built and read back.
    for (const SpriteFormat kind : {SpriteFormat{false, true}, SpriteFormat{false, false}, SpriteFormat{true, true},
             SpriteFormat{true, false}}) {
        SCOPED_TRACE(testing::Message() << "alpha " << kind.alpha << " encoded " << kind.encoded);
        // The trailing 0 names colour 0 as transparent.
        const Bytes gfx = sheetToGfx(fx.sheet, fx.layout, kind, 0);
        const SpriteFile file(gfx, kind);
        ASSERT_EQ(file.frameCount(), 3);
        EXPECT_EQ(file.maxWidth(), 10);

        // Two per row, spacing 1, adjustments applied: the fixture's own layout.
        const SheetLayout sl{2, 1, 1, 0, 0, true};
        const GfxSheet sheet = gfxToSheet(file, sl, false);
        EXPECT_EQ(sheet.layout, fx.layout);
        // A width of 2 × (10 + 1) = 22 and a height of 2 × (9 + 1) = 20 follow the fixture's
        // cells, whose first spacing column lies to the left.
        EXPECT_EQ(sheet.pixels.width, 22);
        EXPECT_EQ(sheet.pixels.height, 20);
        for (const SheetImage& img : fx.layout.images)
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    ASSERT_EQ(sheet.pixels.at(img.left + x, img.top + y), fx.sheet.at(img.left + x, img.top + y));
        // Re-encoding the decoded sheet must give the very same file bytes.
        EXPECT_EQ(sheetToGfx(sheet.pixels, sheet.layout, kind, 0), gfx);
    }
}

TEST(SpriteFileRoundTrip, mask_of_decoded_sheet_rebuilds_the_file_when_every_colour_is_used)
{
    // With a mask, colour 0 may be opaque: the mask alone says what is
    // transparent.
    const Fixture fx;
    const SpriteFormat kind{false, true};
    const Bytes gfx = sheetToGfx(fx.sheet, fx.layout, kind, 0);
    const GfxSheet sheet = gfxToSheet(SpriteFile(gfx, kind), SheetLayout{2, 1, 1, 0, 0, true}, true);
    ASSERT_TRUE(sheet.mask);
    // Frame 0 sits at (1, 1), and its pixel (0, 0) is colour 0, so its mask bit is clear; the next
    // pixel is opaque.
    EXPECT_FALSE(sheet.mask->get(1, 1));   // (0 + 0 + 0) % 4 == 0: transparent
    EXPECT_TRUE(sheet.mask->get(2, 1));
    // kNoTransparentColor hands the choice to the mask, so colour 0 pixels that the mask marks
    // opaque are kept.
    EXPECT_EQ(sheetToGfx(sheet.pixels, sheet.layout, kind, sprite::kNoTransparentColor, &*sheet.mask), gfx);
}

TEST(SpriteSheet, ten_frames_of_32_four_per_row_spacing_1_is_132_by_99)
{
    // Each cell takes the frame size plus the spacing: 4 × (32 + 1) = 132 wide, and three rows for
    // ten frames give 3 × 33 = 99 high.
    const SheetSize s = sheetSize(10, 32, 32, SheetLayout{4, 1, 1, 255, 255, true});
    EXPECT_EQ(s.width, 132);
    EXPECT_EQ(s.height, 99);
    EXPECT_EQ(errorOf([] { sheetSize(1, 0xFFFF, 0xFFFF, SheetLayout{}); }),
        "The sheet would be 65535 x 65535 pixels, more than a picture can hold.");
}

TEST(SpriteSheet, drawing_reports_progress_per_frame_and_a_cancel_ends_it)
{
    const Fixture fx;
    const SpriteFormat kind{false, true};
    const std::vector<std::uint8_t> bytes = sheetToGfx(fx.sheet, fx.layout, kind, 0);
    const SpriteFile file(bytes, kind);

    test::StatusRecorder all;
    gfxToSheet(file, SheetLayout{1, 0, 0, 0, 0, true}, false, std::nullopt, all);
    EXPECT_EQ(all.progressCaptions, std::vector<std::string>{sprite::kDrawingSheetCaption});
    // Progress is reported after each of the three frames as a whole-number percentage: 100 / 3 =
    // 33, 200 / 3 = 66, then 100.
    EXPECT_EQ(all.progress, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(all.progressEnded, 1);

    test::StatusRecorder some;
    gfxToSheet(file, SheetLayout{1, 0, 0, 0, 0, true}, false, FrameRange{1, 2}, some);
    // The range covers two frames, so each one adds half.
    EXPECT_EQ(some.progress, (std::vector<int>{50, 100}));

    // Cancel pressed while the first frame is drawn: the progress window
    // closes all the same.
    struct CancelAfterOne : test::StatusRecorder {
        void breathe() override
        {
            // breathe throws once the first progress value has been reported.
            if (!progress.empty())
                throw Cancelled();
        }
    } cancel;
    EXPECT_THROW(gfxToSheet(file, SheetLayout{1, 0, 0, 0, 0, true}, false, std::nullopt, cancel), Cancelled);
    EXPECT_EQ(cancel.progress, std::vector<int>{33});
    // The progress window is ended even though Cancelled escaped.
    EXPECT_EQ(cancel.progressEnded, 1);
}

TEST(SpriteSheet, frames_outside_their_cell_are_clipped_to_the_sheet)
{
    // One 4 × 2 frame adjusted 3 to the right in a 4-wide cell: its last
    // three columns fall off the sheet.
    const Bytes gfx = {1, 0, 4, 0, 2, 0, 3, 0, 4, 2, 14, 0, 0, 0, 4, 0, 6, 0, 0x44, 7, 0x44, 8};
    const GfxSheet sheet = gfxToSheet(SpriteFile(gfx, {false, true}), SheetLayout{1, 0, 0, 1, 2, true}, true);
    // The 4 × 2 sheet keeps only frame column 0, drawn into sheet column 3 with values 7 and 8;
    // the three columns past it are dropped.
    EXPECT_EQ(sheet.pixels.pixels, (Bytes{1, 1, 1, 7, 1, 1, 1, 8}));
}

struct BadFileCase {
    const char* name;
    SpriteFormat kind;
    Bytes bytes;
    std::string error;
};

// The case's name is what a failure and the test list show.
void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadSpriteFile : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadSpriteFile, is_refused_naming_the_frame)
{
    const BadFileCase& c = GetParam();
    EXPECT_EQ(errorOf([&] {
        const SpriteFile file(c.bytes, c.kind);
        // The file is read and then drawn, so refusals found while decoding rows also surface
        // here.
        gfxToSheet(file, SheetLayout{}, true);
    }),
        c.error);
}

INSTANTIATE_TEST_SUITE_P(Sprite, BadSpriteFile,
    testing::Values(
        BadFileCase{"header_cut", {false, true}, {1, 0, 4, 0}, "The graphics file is too short for its header: 4 bytes."},
        BadFileCase{"table_cut", {true, true}, {2, 0, 4, 4, 0, 0, 1, 1, 12, 0, 0, 0},
            "The graphics file's table of 2 frames does not fit in its 12 bytes."},
        BadFileCase{"plain_pixels_past_end", {false, false}, {1, 0, 4, 0, 4, 0, 0, 0, 2, 2, 14, 0, 0, 0, 1, 2, 3},
            "Frame #0: its pixels (2 x 2 at offset 14) lie outside the file."},
        BadFileCase{"plain_offset_huge", {false, false}, {1, 0, 4, 0, 4, 0, 0, 0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF},
            "Frame #0: its pixels (1 x 1 at offset 2147483647) lie outside the file."},
        BadFileCase{"row_table_past_end", {false, true}, {1, 0, 4, 0, 4, 0, 0, 0, 1, 2, 14, 0, 0, 0, 2, 0},
            "Frame #0: its row table (2 rows at offset 14) lies outside the file."},
        BadFileCase{"row_offset_past_end", {false, true}, {1, 0, 4, 0, 4, 0, 0, 0, 1, 1, 14, 0, 0, 0, 9, 0, 0x81},
            "Frame #0, row 0: its data (offset 23) lies outside the file."},
        BadFileCase{"row_runs_past_end", {true, true}, {1, 0, 4, 4, 0, 0, 3, 1, 12, 0, 0, 0, 2, 0, 0x03, 1},
            "Frame #0, row 0: its data runs past the end of the file."},
        BadFileCase{"control_byte_keeps_its_message", {false, true},
            {1, 0, 4, 0, 4, 0, 0, 0, 1, 1, 14, 0, 0, 0, 2, 0, 0x80}, "Control byte $80 found."}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SpriteSheet, frames_sharing_their_data_cannot_claim_billions_of_pixels)
{
    // 2100 frames of 255 × 255, all pointing at one fully transparent frame.
    constexpr int kCount = 2100;
    ByteWriter w;
    w.u16le(kCount);
    w.u16le(1);
    w.u16le(1);
    // The 6-byte header and 8 bytes for each frame's entry put the shared data at 6 + 16,800 =
    // 16,806.
    const std::uint32_t data = 6 + 8 * kCount;
    for (int i = 0; i < kCount; ++i) {
        w.bytes(Bytes{0, 0, 255, 255});
        w.u32le(data);
    }
    for (int r = 0; r < 255; ++r)
        w.u16le(510);
    w.bytes(Bytes{0xFF, 0xFF, 0x81});
    const Bytes gfx = w.take();
    EXPECT_EQ(errorOf([&] { gfxToSheet(SpriteFile(gfx, {false, true}), SheetLayout{64, 0, 0, 0, 0, true}, false); }),
        "The graphics file's 2100 frames hold 136552500 pixels, more than a sheet can show.");
}

TEST(SpriteFileCorruption, every_flipped_or_cut_byte_gives_a_value_or_an_error)
{
    const Fixture fx;
    // The unencoded alpha kind is left out of the sweep.
    for (const SpriteFormat kind : {SpriteFormat{false, true}, SpriteFormat{true, true}, SpriteFormat{false, false}}) {
        const Bytes good = sheetToGfx(fx.sheet, fx.layout, kind, 0);
        auto tryRead = [&](const Bytes& bytes) {
            try {
                const SpriteFile file(bytes, kind);
                gfxToSheet(file, SheetLayout{3, 1, 1, 0, 0, true}, true);
                IndexedImage target(40, 30, 0);
                BitMask mask(40, 30, true);
                for (int i = 0; i < file.frameCount(); ++i)
                    MemIconToBMP(file, i, target, -3, 25, 1, true, &mask);
            } catch (const Error&) {
            }
        };
        for (std::size_t i = 0; i < good.size(); ++i) {
            for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
                Bytes bad = good;
                bad[i] ^= flip;
                tryRead(bad);
            }
            // Prefixes from empty up to one byte short of the whole file are tried; the whole file
            // is the good case.
            tryRead(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(i)));
        }
    }
}

struct EncodeErrorCase {
    const char* name;
    SheetImage image;
    SpriteFormat kind;
    std::string error;
};

// The case's name is what a failure and the test list show.
void PrintTo(const EncodeErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class SheetToGfxError : public testing::TestWithParam<EncodeErrorCase> {};

TEST_P(SheetToGfxError, is_refused_naming_the_image)
{
    const EncodeErrorCase& c = GetParam();
    // Noise defeats every fill, so a 255 × 255 frame needs 260 bytes a row.
    IndexedImage sheet(300, 300);
    for (std::size_t i = 0; i < sheet.pixels.size(); ++i)
        sheet.pixels[i] = static_cast<std::uint8_t>(1 + (i * 7919 + i / 300) % 251);
    // Image #0 is a default SheetImage, so every message must name image #1.
    SpriteLayout layout{255, 255, {SheetImage{}, c.image}};
    EXPECT_EQ(errorOf([&] { sheetToGfx(sheet, layout, c.kind, 0); }), c.error);
}

INSTANTIATE_TEST_SUITE_P(Sprite, SheetToGfxError,
    testing::Values(
        EncodeErrorCase{"right_edge_outside", {10, 10, 291, 0, 0, 0}, {false, true},
            "Image #1 (10 x 10 at 291,0) lies outside the 300 x 300 BMP."},
        EncodeErrorCase{"negative_top", {10, 10, 0, -1, 0, 0}, {false, false},
            "Image #1 (10 x 10 at 0,-1) lies outside the 300 x 300 BMP."},
        EncodeErrorCase{"width_over_a_byte", {256, 1, 0, 0, 0, 0}, {false, false},
            "Image #1: width, height and adjustments must be values from 0 - 255."},
        EncodeErrorCase{"row_offsets_overflow", {255, 255, 0, 0, 0, 0}, {false, true},
            "Image #1 is too large: its rows do not fit the 16-bit row offsets."}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SpriteSheet, edge_of_the_sheet_is_inside)
{
    IndexedImage sheet(300, 300, 1);
    SpriteLayout layout{10, 10, {SheetImage{10, 10, 290, 290, 0, 0}}};
    // An image at 290 with width 10 ends exactly on the sheet's 300-pixel edge and is accepted.
    EXPECT_NO_THROW(sheetToGfx(sheet, layout, {true, false}, 0));
    layout.maxWidth = 256;
    // The same check refuses a maximum size above 255 and names both values.
    EXPECT_EQ(errorOf([&] { sheetToGfx(sheet, layout, {true, false}, 0); }),
        "MAXW and MAXH must be values from 0 - 255, not 256 and 10.");
}

// --- unit pictures for the map ------------------------------------------------

TEST(MemIconToBMP, draws_player_variants_over_the_target)
{
    // One 3 × 1 frame: player ramp 210, a transparent pixel, colour 5.
    const Bytes gfx = {1, 0, 3, 0, 1, 0, 0, 0, 3, 1, 14, 0, 0, 0, 2, 0, 0x01, 210, 0x81, 0x01, 5};
    const SpriteFile file(gfx, {false, true});

    IndexedImage target(24, 1, 99);
    BitMask mask(24, 1, true);
    // The frame is drawn once for each player variant, 3 pixels apart, so the eight copies fill
    // the 24 pixels; variant 0 keeps colour 210.
    MemIconToBMP(file, 0, target, 0, 0, 0, true, &mask);
    EXPECT_EQ(target.at(0, 0), 210);
    EXPECT_EQ(target.at(3, 0), 214);    // player 1
    EXPECT_EQ(target.at(21, 0), 14);    // player 7
    EXPECT_EQ(target.at(22, 0), 99);    // transparent: the target shows through
    EXPECT_EQ(target.at(23, 0), 5);
    // The mask starts all set, and each opaque pixel drawn clears its bit, while transparent
    // pixels leave theirs set.
    EXPECT_FALSE(mask.get(21, 0));
    EXPECT_TRUE(mask.get(22, 0));

    IndexedImage clipped(2, 2, 99);
    MemIconToBMP(file, 0, clipped, -2, 1, 3);
    // Drawn at x = −2, only the frame's last column, colour 5, lands in the 2 × 2 target, on row
    // 1.
    EXPECT_EQ(clipped.pixels, (Bytes{99, 99, 5, 99}));

    EXPECT_EQ(errorOf([&] { MemIconToBMP(file, 1, clipped, 0, 0); }),
        "Error converting unit gfx: Frame #1 does not exist; the file has 1 frames.");
    BitMask small(2, 1, true);
    EXPECT_EQ(errorOf([&] { MemIconToBMP(file, 0, clipped, 0, 0, 0, false, &small); }),
        "Error converting unit gfx: The mask (2 x 1) and the picture (2 x 2) differ in size.");
}

TEST(SpriteFormats, follow_the_entry_types)
{
    EXPECT_EQ(spriteFormatOf(EntryType::Gfx), (SpriteFormat{false, true}));
    EXPECT_EQ(spriteFormatOf(EntryType::Gfu), (SpriteFormat{false, false}));
    EXPECT_EQ(spriteFormatOf(EntryType::Gfa), (SpriteFormat{true, true}));
    EXPECT_EQ(spriteFormatOf(EntryType::Gua), (SpriteFormat{true, false}));
    // Img entries have no sprite format, so the result is empty.
    EXPECT_FALSE(spriteFormatOf(EntryType::Img));
}

} // namespace
} // namespace quarvane
