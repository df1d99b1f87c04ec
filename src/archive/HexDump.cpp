/*
 * Formats the hex dump window. rowCount gives the number of 16-byte rows, formatRow cuts one row
 * out of the whole content, and formatRowAt renders the row's offset, hex pairs and printable
 * characters.
 */
#include "archive/HexDump.h"

#include "base/Text.h"

namespace quarvane::hexdump {

std::size_t rowCount(std::uint64_t size)
{
    // (size − 1) div 16 + 1 with division towards zero: an empty file has one row.
    if (size == 0)
        return 1;
    return static_cast<std::size_t>((size - 1) / kBytesPerRow + 1);
}

std::string formatRow(std::span<const std::uint8_t> content, std::size_t row)
{
    // Clamping start to the size turns a row past the end into an empty slice instead of an
    // out-of-range subspan; with 20 bytes, row 1 covers bytes 16 to 19.
    const std::size_t start = std::min(row * kBytesPerRow, content.size());
    return formatRowAt(row * kBytesPerRow, content.subspan(start, std::min(kBytesPerRow, content.size() - start)));
}

std::string formatRowAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::size_t present = std::min(kBytesPerRow, bytes.size());

    std::string text = format("%.8llX: ", static_cast<unsigned long long>(offset));
    for (std::size_t i = 0; i < kBytesPerRow; ++i) {
        if (i < present) {
            const std::uint8_t b = bytes[i];
            text += kDigits[b >> 4];
            text += kDigits[b & 0x0F];
        } else {
            // Absent bytes are padded with spaces so the character column stays aligned in a short
            // last row.
            text += "  ";
        }
        // A space after every second byte groups the hex into four-digit words.
        if (i % 2 == 1)
            text += ' ';
    }
    text += "  ";
    for (std::size_t i = 0; i < present; ++i) {
        const std::uint8_t b = bytes[i];
        text += (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
    }
    return text;
}

} // namespace quarvane::hexdump
