// The rows of the hex dump window: 16 bytes a row as offset, hexadecimal
// pairs and printable characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quarvane::hexdump {

constexpr std::size_t kBytesPerRow = 16;

// Rows for content of size bytes; an empty content still has one row.
std::size_t rowCount(std::uint64_t size);

// The text of row (0-based) of content: "00000010: 4142 4344 …  ABCD…".
std::string formatRow(std::span<const std::uint8_t> content, std::size_t row);

// The same text for a row read on its own: offset is the row's position in
// the content, bytes its up to 16 bytes.
std::string formatRowAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);

} // namespace quarvane::hexdump
