// The fixed layout of entry #278: a table of the units' program offsets, six
// bytes kept as they are, the program area and, at the very end, the global
// area. All offsets are 16-bit byte offsets from the entry's start.
#pragma once

#include "unitscript/Config.h"

#include <cstddef>

namespace quarvane::unitscript {

// The entry's number in the game's main archive.
constexpr int kEntryNumber = 278;

constexpr std::size_t kUnitTableSize = 2 * kUnitCount;        // 139 16-bit words
constexpr std::size_t kKeptBytesStart = kUnitTableSize;        // six bytes never interpreted
constexpr std::size_t kKeptBytesSize = 6;
constexpr std::size_t kProgramAreaStart = kKeptBytesStart + kKeptBytesSize;   // 284
// Every offset is a 16-bit word, so the game takes no larger entry.
constexpr std::size_t kMaxEntrySize = 65535;
constexpr int kMaxTicks = 255;

} // namespace quarvane::unitscript
