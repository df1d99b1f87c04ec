// The player settings of a PUD map: race ("SIDE"), controller ("OWNR") and
// AI program ("AIPL") of players 1..8, the first eight data bytes of each
// chunk. They are read into one 24-byte buffer and written back in place:
// nothing else of the file changes, its length never does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarvane {

namespace players {
constexpr int kPlayers = 8;
constexpr std::size_t kBytesPerChunk = 8;
// Where each chunk's bytes lie in the buffer.
constexpr std::size_t kSideStart = 0;
constexpr std::size_t kOwnerStart = 8;
constexpr std::size_t kAiStart = 16;
constexpr std::size_t kBufferSize = 24;

constexpr std::uint8_t kHuman = 0;
constexpr std::uint8_t kOrc = 1;
// Controller item i stands for the byte i + kControllerBase.
constexpr int kControllerBase = 2;
constexpr int kControllerCount = 6;
constexpr int kAiProgramCount = 83;

constexpr const char* kOwnrInvalid = "OWNR chunk missing or invalid.";
constexpr const char* kSideInvalid = "SIDE chunk missing or invalid.";
constexpr const char* kAiplInvalid = "AIPL chunk missing or invalid.";
constexpr const char* kLoadPrefix = "Error loading PUD: ";
constexpr const char* kSavePrefix = "Error saving PUD: ";
} // namespace players

// The three chunks' first eight bytes: SIDE at 0..7, OWNR at 8..15, AIPL
// at 16..23.
using PlayerBuffer = std::array<std::uint8_t, players::kBufferSize>;

// The players' names ("1 (Red)" … "8 (Yellow)"), the race names ("Human",
// "Orc"), controller items ("Neutral" … "Rescue(Active)") and AI programs,
// in the order of their bytes.
std::span<const char* const> playerNames();
std::span<const char* const> raceNames();
std::span<const char* const> controllerNames();
std::span<const char* const> aiProgramNames();

// The item a byte shows, or nullopt when it shows none: a race byte other
// than 0 and 1, a controller byte below 2 or above 7, an AI byte beyond
// the list.
std::optional<int> raceItem(std::uint8_t side);
std::optional<int> controllerItem(std::uint8_t owner);
std::optional<int> aiItem(std::uint8_t program);
// The byte a controller item stands for.
std::uint8_t controllerByte(int item);

// Reads the buffer from a PUD file's bytes: "OWNR", then "SIDE", then
// "AIPL", each needing at least 8 bytes of data. Throws Error with
// players::kOwnrInvalid, kSideInvalid or kAiplInvalid.
PlayerBuffer readPlayerSettings(std::span<const std::uint8_t> file);
// The same from a file (throws "Error: Cannot open file …" as well).
PlayerBuffer readPlayerSettings(const std::string& path);

// Overwrites the first eight data bytes of "OWNR", "SIDE" and "AIPL" in
// file (bytes of a PUD) with the buffer's parts. Throws as
// readPlayerSettings before changing anything.
void patchPlayerSettings(std::span<std::uint8_t> file, const PlayerBuffer& buffer);
// Rewrites the file at path with the buffer's bytes, through a temporary
// file renamed over it: the file is either wholly updated or unchanged.
void writePlayerSettings(const std::string& path, const PlayerBuffer& buffer);

// What a user may type for a race, controller or AI program: a name of the
// lists (any case, for controllers also without the punctuation:
// "rescue-active"), or a byte value 0..255. nullopt for anything else.
std::optional<std::uint8_t> parseRace(std::string_view text);
std::optional<std::uint8_t> parseController(std::string_view text);
std::optional<std::uint8_t> parseAiProgram(std::string_view text);

} // namespace quarvane
