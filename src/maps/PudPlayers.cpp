/*
 * Reads and rewrites the player settings of a PUD map, and turns what a user types into their
 * bytes. playerChunkOffsets finds "OWNR", "SIDE" and "AIPL" and checks that each can give eight
 * data bytes. readPlayerSettings copies those bytes into the 24-byte buffer at each chunk's
 * bufferStart, and patchPlayerSettings copies them back to the same file offsets, so a buffer read
 * and written back unchanged leaves the file's bytes as they were. writePlayerSettings reads the
 * whole file, patches it in memory and saves it through SaveFile. The parse functions take either
 * a byte number or a name from the lists, compared through nameKey.
 */
#include "maps/PudPlayers.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "maps/Pud.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace quarvane {

namespace {

const std::array<const char*, players::kPlayers> kPlayerNames = {"1 (Red)", "2 (Blue)", "3 (Green)", "4 (Violet)",
    "5 (Orange)", "6 (Black)", "7 (White)", "8 (Yellow)"};

const std::array<const char*, 2> kRaces = {"Human", "Orc"};

// Item i stands for the OWNR byte i + kControllerBase, so "Neutral" is byte 2 and "Rescue(Active)"
// is byte 7.
const std::array<const char*, players::kControllerCount> kControllers = {
    "Neutral", "Nobody", "Computer", "Human", "Rescue(Passive)", "Rescue(Active)"};

// The index is the AIPL byte itself; aiItem uses the list's length, kAiProgramCount, as its bound.
const std::array<const char*, players::kAiProgramCount> kAiPrograms = {"Land Attack", "Passive", "Orc 3",
    "Human 4", "Orc 4", "Human 5", "Orc 5", "Human 6", "Orc 6", "Human 7", "Orc 7", "Human 8", "Orc 8", "Human 9",
    "Orc 9", "Human 10", "Orc 10", "Human 11", "Orc 11", "Human 12", "Orc 12", "Human 13", "Orc 13",
    "Human 14 (Orange)", "Orc 14 (Blue)", "Sea Attack", "Air Attack", "Human 14 (Red)", "Human 14 (White)",
    "Human 14 (Black)", "Orc 14 (Green)", "Orc 14 (White)", "Orc Exp. 4", "Orc Exp. 5", "Orc Exp. 7a",
    "Orc Exp. 9", "Orc Exp.10", "Orc Exp.12", "Orc Exp. 6a", "Orc Exp. 6b", "Orc Exp.11a", "Orc Exp.11b",
    "Hum Exp. 2a (Red)", "Hum Exp. 2b (Black)", "Hum Exp. 2c (Yellow)", "Hum Exp. 3a (Orange)",
    "Hum Exp. 3b (Red)", "Hum Exp. 3c (Violet)", "Hum Exp. 4a (Black)", "Hum Exp. 4b (Red)",
    "Hum Exp. 4c (White)", "Hum Exp. 5a (Green)", "Hum Exp. 5b (Orange)", "Hum Exp. 5c (Violet)",
    "Hum Exp. 5d (Yellow)", "Hum Exp. 6a (Green)", "Hum Exp. 6b (Black)", "Hum Exp. 6c (Orange)",
    "Hum Exp. 6d (Red)", "Hum Exp. 8a (White)", "Hum Exp. 8b (Yellow)", "Hum Exp. 8c (Violet)",
    "Hum Exp. 9a (Black)", "Hum Exp. 9b (Red)", "Hum Exp. 9c (Green)", "Hum Exp. 9d (White)",
    "Hum Exp.10a (Violet)", "Hum Exp.10b (Green)", "Hum Exp.10c (Black)", "Hum Exp.11a", "Hum Exp.11b",
    "Hum Exp.12a", "Orc Exp. 5b", "Hum Exp. 7a", "Hum Exp. 7b", "Hum Exp. 7c", "Orc Exp.12a", "Orc Exp.12b",
    "Orc Exp.12c", "Orc Exp.12d", "Orc Exp. 2", "Orc Exp. 7b", "Orc Exp. 3"};

// Ties a chunk id to the place of its eight bytes in the buffer and to the message thrown when the
// chunk is missing or too short.
struct PlayerChunk {
    const char* id;
    std::size_t bufferStart;
    const char* invalid;
};
// In the order the settings are read and written.
const std::array<PlayerChunk, 3> kChunks = {{{"OWNR", players::kOwnerStart, players::kOwnrInvalid},
    {"SIDE", players::kSideStart, players::kSideInvalid}, {"AIPL", players::kAiStart, players::kAiplInvalid}}};

// The data offset of each player chunk, checked to hold eight bytes.
std::array<std::size_t, 3> playerChunkOffsets(std::span<const std::uint8_t> file)
{
    std::array<std::size_t, 3> offsets{};
    // All three chunks are checked before any caller copies a byte, so a throw leaves both buffer
    // and file untouched; the first failing chunk in kChunks order chooses the message.
    for (std::size_t i = 0; i < kChunks.size(); ++i) {
        const auto chunk = findChunk(file, kChunks[i].id);
        // The stored length may run past the end of the file, so the file itself must also hold
        // eight bytes from the data offset; dataOffset() > file.size() is tested first so the
        // subtraction cannot wrap. Example: a 100-byte file with data at 96 leaves 4 bytes, and
        // the chunk is refused.
        if (!chunk || chunk->length < players::kBytesPerChunk || chunk->dataOffset() > file.size()
            || file.size() - chunk->dataOffset() < players::kBytesPerChunk)
            throw Error(kChunks[i].invalid);
        offsets[i] = static_cast<std::size_t>(chunk->dataOffset());
    }
    return offsets;
}

// Lower case letters and digits only: "Rescue(Active)" and "rescue-active"
// are the same name.
std::string nameKey(std::string_view text)
{
    // "Rescue(Active)" becomes "rescueactive"; characters other than ASCII letters and digits are
    // dropped.
    std::string key;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::optional<std::uint8_t> parseByteOrName(std::string_view text, std::span<const char* const> names, int base)
{
    const std::string_view trimmed = trim(text);
    // A number is tried before any name, so "7" is byte 7 for every list; a number outside 0..255
    // gives nullopt instead of falling through to the names.
    if (const auto number = parseInteger(trimmed)) {
        if (*number >= 0 && *number <= 0xFF)
            return static_cast<std::uint8_t>(*number);
        return std::nullopt;
    }
    const std::string key = nameKey(trimmed);
    // Text of punctuation only leaves an empty key, which is refused rather than compared.
    if (key.empty())
        return std::nullopt;
    // The first name with the same key wins, and its index is shifted by base: for controllers
    // "rescue-active" matches index 5 and gives byte 7.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (nameKey(names[i]) == key)
            return static_cast<std::uint8_t>(static_cast<int>(i) + base);
    return std::nullopt;
}

} // namespace

std::span<const char* const> playerNames() { return kPlayerNames; }
std::span<const char* const> raceNames() { return kRaces; }
std::span<const char* const> controllerNames() { return kControllers; }
std::span<const char* const> aiProgramNames() { return kAiPrograms; }

// The race item is the byte itself, since kHuman is 0 and kOrc is 1.
std::optional<int> raceItem(std::uint8_t side)
{
    if (side == players::kHuman || side == players::kOrc)
        return side;
    return std::nullopt;
}

std::optional<int> controllerItem(std::uint8_t owner)
{
    // Byte 1 gives item -1 and byte 8 gives item 6, both refused; byte 2 gives item 0.
    const int item = owner - players::kControllerBase;
    if (item >= 0 && item < players::kControllerCount)
        return item;
    return std::nullopt;
}

std::optional<int> aiItem(std::uint8_t program)
{
    if (program < players::kAiProgramCount)
        return program;
    return std::nullopt;
}

// The inverse of controllerItem, with no range check of item.
std::uint8_t controllerByte(int item)
{
    return static_cast<std::uint8_t>(item + players::kControllerBase);
}

PlayerBuffer readPlayerSettings(std::span<const std::uint8_t> file)
{
    const auto offsets = playerChunkOffsets(file);
    // All 24 bytes are overwritten below: three chunks of eight, at starts 0, 8 and 16.
    PlayerBuffer buffer{};
    for (std::size_t i = 0; i < kChunks.size(); ++i)
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offsets[i]), players::kBytesPerChunk,
            buffer.begin() + static_cast<std::ptrdiff_t>(kChunks[i].bufferStart));
    return buffer;
}

PlayerBuffer readPlayerSettings(const std::string& path)
{
    return readPlayerSettings(readPudFile(path));
}

void patchPlayerSettings(std::span<std::uint8_t> file, const PlayerBuffer& buffer)
{
    // The offsets are found and checked before the first byte is written.
    const auto offsets = playerChunkOffsets(file);
    for (std::size_t i = 0; i < kChunks.size(); ++i)
        std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(kChunks[i].bufferStart), players::kBytesPerChunk,
            file.begin() + static_cast<std::ptrdiff_t>(offsets[i]));
}

void writePlayerSettings(const std::string& path, const PlayerBuffer& buffer)
{
    // Only bytes inside the three chunks change, so the saved file keeps the length it was read
    // with.
    std::vector<std::uint8_t> bytes = readPudFile(path);
    patchPlayerSettings(bytes, buffer);
    SaveFile save(path);
    save.file().write(bytes);
    save.commit();
}

std::optional<std::uint8_t> parseRace(std::string_view text)
{
    // Race bytes start at 0: "orc" gives 1.
    return parseByteOrName(text, kRaces, 0);
}

std::optional<std::uint8_t> parseController(std::string_view text)
{
    return parseByteOrName(text, kControllers, players::kControllerBase);
}

std::optional<std::uint8_t> parseAiProgram(std::string_view text)
{
    return parseByteOrName(text, kAiPrograms, 0);
}

} // namespace quarvane
