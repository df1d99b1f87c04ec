// PUD maps: a flat sequence of tagged chunks (4-character id, uint32 data
// length, the data) with no file header and no padding, and the map model
// the preview draws from.
//
// Chunks read here: "DIM " (width, height), "ERA " and "ERAX" (terrain
// era), "MTXM" (tile codes, row by row), "UDTA" (unit data: graphics
// references and unit sizes), "UNIT" (8-byte unit records) and the player
// chunks "OWNR", "SIDE", "AIPL" (see PudPlayers.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

namespace pud {
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kChunkIdSize = 4;
// The largest file taken as a map; the largest real map is well below 1 MiB.
constexpr std::uint64_t kMaxFileSize = 64u << 20;

constexpr std::uint16_t kNoReference = 0xFFFF;
constexpr std::uint16_t kReferenceMask = 0x7FFF;
constexpr int kReferenceModulus = 1000;

constexpr int kGraphicTypes = 127;      // unit types with a graphics reference: 0..126
constexpr int kSizedTypes = 110;        // unit types with a size: 0..109
constexpr int kNamedTypes = 139;        // unit types with a name: 0..138
constexpr int kFirstBuildingType = 58;  // types below have the Active/Passive value
constexpr int kGoldMineType = 92;
constexpr int kOilPatchType = 93;
constexpr int kResourceUnit = 2500;     // a mine's value counts in this
constexpr int kPlayers = 8;             // owners 0..7; 8 and above are neutral
constexpr int kEraCount = 4;

// Unit data ("UDTA") inside the chunk's data.
constexpr std::size_t kUnitDataWordSize = 2;
constexpr std::size_t kBlockSize = 2 * kGraphicTypes;   // 254
constexpr std::int64_t kBaseBlock = 220;                // after the default-data word
constexpr std::int64_t kLateEraBlock = 5694;            // era 3 and later, after the word
constexpr std::size_t kSizesOffset = 2448;
constexpr std::size_t kSizesBytes = 4 * kSizedTypes;    // 440

// The default unit data entry.
constexpr std::int64_t kDefaultDataBlocks = 206;
constexpr int kDefaultDataReferences = 114;
constexpr std::size_t kDefaultDataSizes = 1670;
constexpr int kDefaultDataSizePairs = 103;

constexpr std::size_t kUnitRecordSize = 8;

// Messages.
constexpr const char* kNoDim = "\"DIM \" chunk not found in PUD.";
constexpr const char* kNoEra = "\"ERA \" chunk not found in PUD.";
constexpr const char* kNoMtxm = "\"MTXM\" chunk not found in PUD.";
constexpr const char* kNoUdta = "\"UDTA\" chunk not found in PUD.";
constexpr const char* kNoUnit = "\"UNIT\" chunk not found in PUD.";
constexpr const char* kUnknownUnit = "Unknown unit (#%d)";
constexpr const char* kUnknownEra = "unknown terrain type";
constexpr const char* kChunkTooShort = "The \"%s\" chunk at offset %llu needs %llu bytes of data; the file has %llu.";
constexpr const char* kEmptyMap = "The map has no tiles (%d x %d).";
constexpr const char* kFileTooLarge = "The file has %llu bytes; a PUD map has at most %llu.";
} // namespace pud

// One chunk as the walk found it.
struct PudChunk {
    std::string id;             // four characters
    std::uint64_t offset = 0;   // of its header
    std::uint32_t length = 0;   // as stored; may run past the end of the file

    std::uint64_t dataOffset() const { return offset + pud::kChunkHeaderSize; }
};

// Every chunk in file order. The walk ends at a header that does not fit
// (a truncated last header) or after a chunk whose length runs past the
// end of the file.
std::vector<PudChunk> listChunks(std::span<const std::uint8_t> file);

// The first chunk with the given id (four characters, case-sensitive), or
// nullopt. Chunks may stand in any order; a later chunk of the same id is
// not seen.
std::optional<PudChunk> findChunk(std::span<const std::uint8_t> file, std::string_view id);

struct PudUnit {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t type = 0;
    std::uint8_t owner = 0;
    std::uint16_t value = 0;
    bool operator==(const PudUnit&) const = default;
};

struct UnitSize {
    std::uint16_t width = 0;    // in tiles
    std::uint16_t height = 0;
    bool operator==(const UnitSize&) const = default;
};

// The map as the preview and `pud info` use it.
struct PudMap {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t era = 0;          // "ERA ", or "ERAX" for a map without "ERA "
    std::uint16_t eraX = 0;         // "ERAX", or era
    std::uint16_t activeEra = 0;    // the era drawn; the preparation may fall back
    bool hasEra = false;            // whether "ERA " was there
    bool hasEraX = false;
    std::vector<std::uint16_t> tiles;   // width × height, row by row
    std::array<std::uint16_t, pud::kGraphicTypes> unitGfxRefs{};
    std::array<UnitSize, pud::kSizedTypes> unitSizes{};
    std::vector<PudUnit> units;
    bool defaultUnitData = false;       // "UDTA" of length 0
    std::uint32_t unitDataLength = 0;
    std::int64_t baseBlockOffset = 0;   // in the default unit data entry
    std::int64_t eraBlockOffset = 0;

    std::uint16_t tile(int x, int y) const
    {
        return tiles[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
    // The footprint a unit is drawn on: at least one tile, also for the
    // types the unit data gives no size (the default data's table ends
    // before the walls).
    UnitSize sizeOf(int type) const
    {
        UnitSize size = type >= 0 && type < pud::kSizedTypes ? unitSizes[static_cast<std::size_t>(type)] : UnitSize{};
        size.width = std::max<std::uint16_t>(size.width, 1);
        size.height = std::max<std::uint16_t>(size.height, 1);
        return size;
    }
};

// Reads a map from a PUD file's bytes. Throws Error: a missing chunk
// (pud::kNoDim … pud::kNoUnit, checked in that order), a chunk whose data
// the file cannot hold (pud::kChunkTooShort), a map of 0 tiles. A map
// without "ERA " but with "ERAX" takes its era from "ERAX".
PudMap loadPud(std::span<const std::uint8_t> file);
// The same from a file; a file that cannot be read throws Error
// "Error: Cannot open file \"<path>\" : <system text>".
PudMap loadPudFile(const std::string& path);
// Reads a whole PUD file (refusing one larger than pud::kMaxFileSize).
std::vector<std::uint8_t> readPudFile(const std::string& path);

// Fills the references and sizes the map's unit data left open from the
// game's default unit data (the bytes of its entry). A reference of 0
// counts as none: entry 0 holds the default data, never a sprite. Bytes
// the default data lacks leave their fields as they are.
void completeUnitData(PudMap& map, std::span<const std::uint8_t> defaultData);

// The archive entry a graphics reference names.
int spriteEntryOf(std::uint16_t reference);

// The unit type's name, or "Unknown unit (#N)" above the table.
std::string unitTypeName(int type);
// "summer", "winter", "wasteland", "swamp" or "unknown terrain type".
const char* pudEraName(int era);
// "red", "blue" … "yellow" for owners 0..7, nullptr for neutral owners.
const char* playerColourName(int owner);

struct MinimapColour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};
// The owner's colour on the minimap; neutral owners (8 and above) share one.
MinimapColour minimapColour(int owner);

} // namespace quarvane
