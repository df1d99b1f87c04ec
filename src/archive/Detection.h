// Guessing an entry's type from its first bytes and its unpacked size.
#pragma once

#include "archive/EntryType.h"

#include <cstdint>
#include <span>
#include <string>

namespace quarvane {

struct Detection {
    EntryType type = EntryType::Unknown;
    std::string description;   // "guess: PUD Level" …; empty when not recognised
    std::int32_t paletteEntry = 0;   // -1 for raw pictures, cursors and unknown entries
};

// Detects the type of an entry from peek, the first bytes of its content
// (decoded for a compressed entry; bytes past the span count as zero), and
// its unpacked size. The first matching rule wins; a 768-byte entry is a
// palette whatever else its first bytes would say.
Detection detectEntryType(std::span<const std::uint8_t> peek, std::uint32_t unpackedSize);

} // namespace quarvane
