/*
 * Guesses an entry's type from a copy of its first 21 bytes and its unpacked size. Peek zero-fills
 * the bytes the span lacks, so every read at a fixed offset below 21 stays in range, and a short
 * entry simply fails the longer signatures. detectEntryType tries the text and byte signatures in
 * order, then the palette size, then the raw picture and cursor size formulas; the first hit
 * returns.
 */
#include "archive/Detection.h"

#include "base/ByteReader.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quarvane {

namespace {

constexpr std::size_t kPeekBytes = 21;
constexpr std::uint32_t kPaletteSize = 768;
constexpr std::uint32_t kImageHeader = 4;    // width, height
constexpr std::uint32_t kCursorHeader = 8;   // hot spot, width, height
constexpr std::uint8_t kNestedArchiveId[] = {0x19, 0x00, 0x00, 0x00};

class Peek {
public:
    explicit Peek(std::span<const std::uint8_t> bytes)
    {
        // Longer spans are cut to 21 bytes; shorter ones leave the rest of mBytes zero.
        const std::size_t n = std::min(bytes.size(), mBytes.size());
        std::copy_n(bytes.begin(), n, mBytes.begin());
    }
    // Callers must keep at + text.size() within 21; the furthest check here ends at byte 12.
    bool textAt(std::size_t at, std::string_view text) const
    {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (mBytes[at + i] != static_cast<std::uint8_t>(text[i]))
                return false;
        return true;
    }
    bool bytesAt(std::size_t at, std::span<const std::uint8_t> b) const
    {
        return std::equal(b.begin(), b.end(), mBytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::uint32_t u16(std::size_t at) const { return loadU16le(mBytes.data() + at); }

private:
    std::array<std::uint8_t, kPeekBytes> mBytes{};
};

} // namespace

Detection detectEntryType(std::span<const std::uint8_t> bytes, std::uint32_t unpackedSize)
{
    const Peek peek(bytes);
    if (peek.textAt(0, "TYPE"))
        return {EntryType::Pud, "guess: PUD Level", 0};
    if (peek.textAt(0, "RIFF") && peek.textAt(8, "WAVE"))
        return {EntryType::Wav, "guess: WAVE Audio", 0};
    if (peek.bytesAt(0, kNestedArchiveId))
        return {EntryType::War, "guess: WAR Archive", 0};
    if (peek.textAt(0, "BM"))
        return {EntryType::Bmp, "guess: BMP picture", 0};
    if (peek.textAt(0, "FORM")) {
        if (peek.textAt(8, "XDIR"))
            return {EntryType::Xmi, "guess: XMI Midi Sound", 0};
        return {EntryType::Frm, "guess: FORM", 0};
    }
    if (peek.textAt(0, "FONT"))
        return {EntryType::Fnt, "guess: FONT", 0};
    if (peek.textAt(0, "SMK"))
        return {EntryType::Smk, "guess: SMK (smacker animation)", 0};
    // Tested only after every signature, so a 768-byte entry starting with RIFF…WAVE or BM is
    // still reported as that type.
    if (unpackedSize == kPaletteSize)
        return {EntryType::Pal, "guess: PAL (image palette)", 0};

    // Width and height are 16-bit, so W·H + 8 always fits in 32 bits.
    const std::uint32_t imageSize = peek.u16(0) * peek.u16(2) + kImageHeader;
    // Example: bytes 10 00 08 00 give 16 × 8 + 4 = 132, so a 132-byte entry is a raw picture.
    if (unpackedSize > kImageHeader && unpackedSize == imageSize && imageSize != 0)
        return {EntryType::Img, "guess: IMG (raw picture data)", -1};
    // The cursor's width and height sit at bytes 4 and 6, after the hot spot; 32 × 32 gives 1032.
    const std::uint32_t cursorSize = peek.u16(4) * peek.u16(6) + kCursorHeader;
    if (unpackedSize > kImageHeader && unpackedSize == cursorSize && cursorSize != 0)
        return {EntryType::Crs, "guess: CRS (Cursor/Mousepointer)", -1};
    return {EntryType::Unknown, "", -1};
}

} // namespace quarvane
