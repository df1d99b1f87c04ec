// The demo archive the build puts beside the program: one small entry of
// each kind the program tells apart, every byte of it drawn or composed by
// the code here, so there is something to open before the game's own
// archives are at hand.
#pragma once

#include <cstdint>
#include <vector>

namespace quarvane::demo {

// The archive id of the demo archive and of the archive nested in it.
constexpr std::uint32_t kArchiveId = 0x19;

// The whole demo archive file. The same bytes on every call. Throws only
// what the entry codec throws (nothing for this fixed content).
std::vector<std::uint8_t> makeDemoArchive();

} // namespace quarvane::demo
