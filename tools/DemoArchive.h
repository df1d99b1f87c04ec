// The demo archive the build puts beside the program: one small entry of
// each kind the program tells apart, every byte of it drawn or composed by
// the code here, so there is something to open before the game's own
// archives are at hand.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarvane::demo {

using Bytes = std::vector<std::uint8_t>;
// The bytes at a slot's offset (entry header included, if it has one), or
// nullopt for a slot without data.
using Slot = std::optional<Bytes>;

// An entry with its four-byte header, the content stored as it is or
// compressed.
Slot entryOf(std::span<const std::uint8_t> content, bool compress);
Slot stored(std::span<const std::uint8_t> content);
Slot compressed(std::span<const std::uint8_t> content);

// The demo archive's slots by entry number. Each subsystem's demo content
// lives in a file of its own (DemoImages.cpp, DemoMusic.cpp …) and puts
// its entries at their numbers; numbers nobody puts are slots without data.
class DemoSlots {
public:
    // Puts a slot at an entry number, growing the table with empty slots.
    // Throws Error for a number outside the table's range.
    void put(int number, Slot slot);
    const std::vector<Slot>& table() const { return slots_; }

private:
    std::vector<Slot> slots_;
};

// The demo archive is laid out like the game's main archive: the entries
// of the kinds that archive holds sit where it keeps them (tilesets at
// 2–5, 10–13, 18–21 and 438–441, unit sprites from 33 on, maps from 192
// on, the title picture and its palette at 299 and 300 …), and the kinds it
// does not hold come after its last entry. The numbers of the entries put
// here; each subsystem's file names its own.
constexpr int kEmptyEntry = 9;            // a slot without data
constexpr int kHeaderlessEntry = 17;      // two bytes without an entry header
constexpr int kTinyMapEntry = 251;        // a map of header chunks only
constexpr int kSmackerEntry = 430;
constexpr int kChimeEntry = 432;
constexpr int kLongTextEntry = 481;
constexpr int kNestedArchiveEntry = 482;

// The archive id of the demo archive and of the archive nested in it.
constexpr std::uint32_t kArchiveId = 0x19;

// The whole demo archive file. The same bytes on every call. Throws only
// what the entry codec throws (nothing for this fixed content).
std::vector<std::uint8_t> makeDemoArchive();

} // namespace quarvane::demo
