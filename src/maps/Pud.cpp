/*
 * Reads PUD maps: a file is a run of chunks, each an id and a 32-bit little-endian length before
 * its data, which listChunks and findChunk walk header by header. loadPud takes the dimensions,
 * era, tile words, unit graphic references and sizes, and unit records from the chunks it needs
 * into a PudMap, checking that each read stays inside the file. completeUnitData then fills what
 * the map leaves empty from default unit data. The remaining functions turn unit types, eras and
 * owners into names and minimap colours from fixed tables.
 */
#include "maps/Pud.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <algorithm>

namespace quarvane {

namespace {

constexpr const char* kCannotOpen = "Error: Cannot open file";

// Indexed by the unit type byte of a UNIT record; unitTypeName formats pud::kUnknownUnit for any
// type beyond it.
const std::array<const char*, pud::kNamedTypes> kUnitTypeNames = {
    "Footman", "Grunt", "Peasant", "Peon", "Ballista", "Catapult", "Knight", "Ogre", "Archer", "Axethrower",
    "Mage", "Death Knight", "Paladin", "Ogre-Mage", "Dwarves", "Goblin Sapper", "Attacking Peasant",
    "Attacking Peon", "Ranger", "Berserker", "Alleria", "Teron Gorefiend", "Kurdan and Sky'ree", "Dentarg",
    "Khadgar", "Grom Hellscream", "Human Tanker", "Orc Tanker", "Human Transport", "Orc Transport",
    "Elven Destroyer", "Troll Destroyer", "Battleship", "Juggernaught", "Unit34", "Deathwing", "Unit36",
    "Unit37", "Gnomish Submarine", "Giant Turtle", "Gnomish Flying Machine", "Goblin Zepplin",
    "Gryphon Rider", "Dragon", "Turalyon", "Eye of Kilrogg", "Danath", "Khorgath Bladefist", "Unit48",
    "Cho'gall", "Lothar", "Gul'dan", "Uther Lightbringer", "Zuljin", "Unit54", "Skeleton", "Demon", "Critter",
    "Farm", "Pig Farm", "Human Barracks", "Orc Barracks", "Church", "Altar of Storms", "Human Scout Tower",
    "Orc Scout Tower", "Stables", "Ogre Mound", "Gnomish Inventor", "Goblin Alchemist", "Gryphon Aviary",
    "Dragon Roost", "Human Shipyard", "Orc Shipyard", "Town Hall", "Great Hall", "Elven Lumber Mill",
    "Troll Lumber Mill", "Human Foundry", "Orc Foundry", "Mage Tower", "Temple of the Damned",
    "Human Blacksmith", "Orc Blacksmith", "Human Refinery", "Orc Refinery", "Human Oil Platform",
    "Orc Oil Platform", "Keep", "Stronghold", "Castle", "Fortress", "Gold Mine", "Oil Patch", "Human Start",
    "Orc Start", "Human Guard Tower", "Orc Guard Tower", "Human Cannon Tower", "Orc Cannon Tower",
    "Circle of Power", "Dark Portal", "Runestone", "Human Wall", "Orc Wall", "Corpse", "Unit106", "Unit107",
    "Unit108", "Unit109", "Peasant with Wood", "Peon with Wood", "Peasant with Gold", "Peon with Gold",
    "Human Tanker full", "Orc Tanker full", "Construction on Land", "Construction Human Shipyard ",
    "Construction Orc Shipyard", "Construction Human Oil Platform", "Construction Orc Oil Platform",
    "Construction Human Refinery", "Construction Orc Refinery", "Construction Human Foundry",
    "Construction Orc Foundry", "Construction Human Wall", "Construction Orc Wall", "Unit127", "Unit128",
    "Unit129", "Unit130", "Unit131", "Unit132", "Unit133", "Unit134", "Unit135", "Unit136", "Unit137",
    "Unit138"};

// Indexed by era number; pudEraName gives pud::kUnknownEra outside it.
const std::array<const char*, pud::kEraCount> kEraNames = {"summer", "winter", "wasteland", "swamp"};

const std::array<const char*, pud::kPlayers> kColourNames = {
    "red", "blue", "green", "violet", "orange", "black", "white", "yellow"};

// One colour for each player plus one more, which minimapColour gives any owner from kPlayers on;
// a negative owner gets the first.
const std::array<MinimapColour, pud::kPlayers + 1> kMinimapColours = {{
    {164, 0, 0}, {0, 148, 252}, {44, 180, 148}, {152, 72, 176}, {240, 132, 20}, {40, 40, 60},
    {252, 252, 252}, {252, 208, 0}, {252, 252, 0}}};

// The chunk's data when the file holds at least `need` bytes of it.
std::span<const std::uint8_t> chunkData(std::span<const std::uint8_t> file, const PudChunk& chunk,
    std::uint64_t need)
{
    const std::uint64_t start = chunk.dataOffset();
    // Compared by subtraction so that a large start or need cannot wrap: with a 100-byte file,
    // data at 92 and need 10, only 8 bytes remain and the error reports 8; a start past the end
    // reports 0.
    if (start > file.size() || need > file.size() - start)
        throw Error(format(pud::kChunkTooShort, chunk.id.c_str(), static_cast<unsigned long long>(chunk.offset),
            static_cast<unsigned long long>(need),
            static_cast<unsigned long long>(start > file.size() ? 0 : file.size() - start)));
    return file.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(need));
}

// The uint16 at byte pos of data, or nullopt when data ends before it.
std::optional<std::uint16_t> wordAt(std::span<const std::uint8_t> data, std::int64_t pos)
{
    // pos must leave two bytes: in 5 bytes of data, pos 3 gives the last word and pos 4 gives
    // nullopt.
    if (pos < 0 || static_cast<std::uint64_t>(pos) >= data.size() || data.size() - static_cast<std::size_t>(pos) < 2)
        return std::nullopt;
    return loadU16le(data.data() + pos);
}

bool isNoReference(std::uint16_t ref)
{
    // Both kNoReference and 0 count as none; callers store kNoReference for either.
    return ref == pud::kNoReference || ref == 0;
}

std::int64_t eraBlockOffset(std::uint16_t era)
{
    constexpr int kEarlyEras = 3;
    // Eras 0..2 take the blocks right after the base block (era 1: kBaseBlock + 2 × kBlockSize);
    // eras from 3 on count from kLateEraBlock instead (era 4: kLateEraBlock + kBlockSize).
    return era < kEarlyEras ? pud::kBaseBlock + static_cast<std::int64_t>(pud::kBlockSize) * (era + 1)
                            : pud::kLateEraBlock + static_cast<std::int64_t>(pud::kBlockSize) * (era - kEarlyEras);
}

} // namespace

std::vector<PudChunk> listChunks(std::span<const std::uint8_t> file)
{
    std::vector<PudChunk> chunks;
    std::uint64_t pos = 0;
    // A chunk needs a whole header; the pos check comes first so that the unsigned subtraction
    // cannot wrap after a length that jumps past the end.
    while (pos <= file.size() && file.size() - pos >= pud::kChunkHeaderSize) {
        const std::uint8_t* header = file.data() + pos;
        PudChunk chunk;
        chunk.id.assign(reinterpret_cast<const char*>(header), pud::kChunkIdSize);
        chunk.offset = pos;
        chunk.length = loadU32le(header + pud::kChunkIdSize);
        // A chunk is listed even when its data runs beyond the file; chunkData catches that on
        // reading.
        chunks.push_back(chunk);
        // Added in 64 bits, so a length near the 32-bit limit ends the walk instead of wrapping
        // pos.
        pos += pud::kChunkHeaderSize + std::uint64_t{chunk.length};
    }
    return chunks;
}

std::optional<PudChunk> findChunk(std::span<const std::uint8_t> file, std::string_view id)
{
    // Walks as listChunks does but stops at the first chunk with the id; an id whose length
    // differs from kChunkIdSize never matches.
    std::uint64_t pos = 0;
    while (pos <= file.size() && file.size() - pos >= pud::kChunkHeaderSize) {
        const std::uint8_t* header = file.data() + pos;
        const std::uint32_t length = loadU32le(header + pud::kChunkIdSize);
        // Compared as bytes: an id byte above 127 is a negative char.
        if (id.size() == pud::kChunkIdSize && std::equal(id.begin(), id.end(), header,
                [](char wanted, std::uint8_t stored) { return static_cast<std::uint8_t>(wanted) == stored; })) {
            PudChunk chunk;
            chunk.id = std::string(id);
            chunk.offset = pos;
            chunk.length = length;
            return chunk;
        }
        pos += pud::kChunkHeaderSize + std::uint64_t{length};
    }
    return std::nullopt;
}

PudMap loadPud(std::span<const std::uint8_t> file)
{
    PudMap map;
    const auto dim = findChunk(file, "DIM ");
    if (!dim)
        throw Error(pud::kNoDim);
    {
        // DIM must hold at least 4 bytes: the width, then the height.
        ByteReader r(chunkData(file, *dim, 4));
        map.width = r.u16le();
        map.height = r.u16le();
    }

    // Maps saved by later editors carry only "ERAX"; one without either has
    // no era to draw.
    const auto era = findChunk(file, "ERA ");
    const auto eraX = findChunk(file, "ERAX");
    if (!era && !eraX)
        throw Error(pud::kNoEra);
    if (era) {
        map.hasEra = true;
        map.era = loadU16le(chunkData(file, *era, 2).data());
    }
    if (eraX) {
        map.hasEraX = true;
        map.eraX = loadU16le(chunkData(file, *eraX, 2).data());
    } else {
        // Without ERAX the ERA value stands for both, and without ERA the ERAX value does, so both
        // fields are set either way.
        map.eraX = map.era;
    }
    if (!era)
        map.era = map.eraX;
    // When both chunks exist, ERAX is the era drawn and the one whose unit data block is used.
    map.activeEra = map.eraX;

    const auto mtxm = findChunk(file, "MTXM");
    if (!mtxm)
        throw Error(pud::kNoMtxm);
    // Checked before the tiles are read, so an empty map is refused even when MTXM is there.
    if (map.width == 0 || map.height == 0)
        throw Error(format(pud::kEmptyMap, map.width, map.height));
    // The chunk's own length is not trusted: the tiles are width × height
    // words from its data start, and the file must hold them.
    const std::uint64_t tileCount = std::uint64_t{map.width} * map.height;
    const auto tileBytes = chunkData(file, *mtxm, tileCount * 2);
    map.tiles.resize(static_cast<std::size_t>(tileCount));
    for (std::size_t i = 0; i < map.tiles.size(); ++i)
        map.tiles[i] = loadU16le(tileBytes.data() + 2 * i);

    const auto udta = findChunk(file, "UDTA");
    if (!udta)
        throw Error(pud::kNoUdta);
    map.unitDataLength = udta->length;
    // Every reference starts as none, so a map with default unit data keeps none until
    // completeUnitData.
    map.unitGfxRefs.fill(pud::kNoReference);
    // An empty UDTA means the default unit data; both block offsets are set to where its blocks
    // lie.
    if (udta->length == 0) {
        map.defaultUnitData = true;
        map.baseBlockOffset = map.eraBlockOffset = pud::kDefaultDataBlocks;
    } else {
        const auto data = chunkData(file, *udta, udta->length);
        map.baseBlockOffset = pud::kBaseBlock;
        map.eraBlockOffset = eraBlockOffset(map.eraX);
        // Only bytes inside the chunk count: a short chunk leaves the rest
        // as "no reference" and size 0 rather than reading the next chunk.
        // A chunk of one byte holds not even the default-data word.
        const auto words = data.size() < pud::kUnitDataWordSize ? std::span<const std::uint8_t>{}
                                                                : data.subspan(pud::kUnitDataWordSize);
        // The era block is used only when it lies wholly inside the words; otherwise the base
        // block alone supplies references.
        const bool eraInside = static_cast<std::uint64_t>(map.eraBlockOffset) + pud::kBlockSize <= words.size();
        for (int i = 0; i < pud::kGraphicTypes; ++i) {
            const auto base = wordAt(words, pud::kBaseBlock + 2 * i);
            // The era's own reference overrides the base one; a none in either falls through to
            // the other, and none in both leaves kNoReference.
            std::uint16_t ref = base && !isNoReference(*base) ? *base : pud::kNoReference;
            if (eraInside) {
                const auto own = wordAt(words, map.eraBlockOffset + 2 * i);
                if (own && !isNoReference(*own))
                    ref = *own;
            }
            map.unitGfxRefs[static_cast<std::size_t>(i)] = ref;
        }
        for (int i = 0; i < pud::kSizedTypes; ++i) {
            // Sizes are read from the chunk data itself, not from after the first word, as a width
            // word and then a height word per type; a pair cut off by the chunk's end leaves that
            // entry as it was.
            const auto w = wordAt(data, static_cast<std::int64_t>(pud::kSizesOffset) + 4 * i);
            const auto h = wordAt(data, static_cast<std::int64_t>(pud::kSizesOffset) + 4 * i + 2);
            if (w && h)
                map.unitSizes[static_cast<std::size_t>(i)] = {*w, *h};
        }
    }

    const auto unit = findChunk(file, "UNIT");
    if (!unit)
        throw Error(pud::kNoUnit);
    // The whole chunk must lie inside the file before any record is read.
    const auto unitBytes = chunkData(file, *unit, unit->length);
    ByteReader r(unitBytes);
    map.units.reserve(unitBytes.size() / pud::kUnitRecordSize);
    // A trailing piece shorter than a record is ignored.
    while (r.remaining() >= pud::kUnitRecordSize) {
        PudUnit u;
        u.x = r.u16le();
        u.y = r.u16le();
        u.type = r.u8();
        u.owner = r.u8();
        u.value = r.u16le();
        map.units.push_back(u);
    }
    return map;
}

std::vector<std::uint8_t> readPudFile(const std::string& path)
{
    File file = openFileOrFail(path, FileMode::Read, kCannotOpen);
    const std::uint64_t size = file.size();
    // The size is checked before the buffer is allocated.
    if (size > pud::kMaxFileSize)
        throw Error(format(pud::kFileTooLarge, static_cast<unsigned long long>(size),
            static_cast<unsigned long long>(pud::kMaxFileSize)));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const std::size_t got = file.read(bytes);
    // A read that returns fewer bytes shortens the result to what arrived.
    bytes.resize(got);
    return bytes;
}

PudMap loadPudFile(const std::string& path)
{
    return loadPud(readPudFile(path));
}

void completeUnitData(PudMap& map, std::span<const std::uint8_t> defaultData)
{
    // With default unit data every reference and size comes from defaultData at fixed offsets,
    // with none stored as kNoReference; entries past the end of defaultData stay as they were.
    if (map.defaultUnitData) {
        for (int i = 0; i < pud::kDefaultDataReferences; ++i) {
            const auto ref = wordAt(defaultData, pud::kDefaultDataBlocks + 2 * i);
            if (ref)
                map.unitGfxRefs[static_cast<std::size_t>(i)] = isNoReference(*ref) ? pud::kNoReference : *ref;
        }
        for (int i = 0; i < pud::kDefaultDataSizePairs; ++i) {
            const auto pos = static_cast<std::int64_t>(pud::kDefaultDataSizes) + 4 * i;
            const auto w = wordAt(defaultData, pos);
            const auto h = wordAt(defaultData, pos + 2);
            if (w && h)
                map.unitSizes[static_cast<std::size_t>(i)] = {*w, *h};
        }
        return;
    }
    // Otherwise only references the map left as none are filled: from the era's block of
    // defaultData first, then from its base block.
    for (int i = 0; i < pud::kGraphicTypes; ++i) {
        auto& ref = map.unitGfxRefs[static_cast<std::size_t>(i)];
        if (!isNoReference(ref))
            continue;
        auto fill = wordAt(defaultData, map.eraBlockOffset + 2 * i);
        if (!fill || isNoReference(*fill))
            fill = wordAt(defaultData, map.baseBlockOffset + 2 * i);
        ref = fill && !isNoReference(*fill) ? *fill : pud::kNoReference;
    }
}

int spriteEntryOf(std::uint16_t reference)
{
    return (reference & pud::kReferenceMask) % pud::kReferenceModulus;
}

std::string unitTypeName(int type)
{
    if (type >= 0 && type < pud::kNamedTypes)
        return kUnitTypeNames[static_cast<std::size_t>(type)];
    return format(pud::kUnknownUnit, type);
}

const char* pudEraName(int era)
{
    return era >= 0 && era < pud::kEraCount ? kEraNames[static_cast<std::size_t>(era)] : pud::kUnknownEra;
}

const char* playerColourName(int owner)
{
    // nullptr for any owner outside the players.
    return owner >= 0 && owner < pud::kPlayers ? kColourNames[static_cast<std::size_t>(owner)] : nullptr;
}

MinimapColour minimapColour(int owner)
{
    return kMinimapColours[static_cast<std::size_t>(std::clamp(owner, 0, pud::kPlayers))];
}

} // namespace quarvane
