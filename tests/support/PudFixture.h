// PUD maps and a small game archive built in code, for the tests of the
// maps core and of the pud commands. Header only.
//
// The archive (fixtureArchive) holds what drawing a map needs: the default
// unit data at 0 (and at 472 when it is large), one terrain tileset copied
// to each era's four entries, a unit sprite in the standard layout at
// kStandardSprite and one in the alpha layout at kAlphaSprite.
#pragma once

#include "images/Sprite.h"
#include "maps/Pud.h"
#include "maps/Tileset.h"
#include "support/TestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace quarvane::test {

inline void putWord(Bytes& bytes, std::size_t pos, std::uint16_t v)
{
    bytes.at(pos) = static_cast<std::uint8_t>(v);
    bytes.at(pos + 1) = static_cast<std::uint8_t>(v >> 8);
}

inline void appendWord(Bytes& bytes, std::uint16_t v)
{
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A PUD file made of chunks in the order added.
struct PudBuilder {
    std::vector<std::pair<std::string, Bytes>> chunks;

    PudBuilder& add(std::string id, Bytes data)
    {
        chunks.emplace_back(std::move(id), std::move(data));
        return *this;
    }
    PudBuilder& remove(const std::string& id)
    {
        std::erase_if(chunks, [&](const auto& c) { return c.first == id; });
        return *this;
    }
    Bytes build() const
    {
        Bytes out;
        for (const auto& [id, data] : chunks) {
            out.insert(out.end(), id.begin(), id.end());
            const auto n = static_cast<std::uint32_t>(data.size());
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
            out.insert(out.end(), data.begin(), data.end());
        }
        return out;
    }
};

inline Bytes wordsChunk(std::initializer_list<std::uint16_t> words)
{
    Bytes b;
    for (const auto w : words)
        appendWord(b, w);
    return b;
}

inline Bytes tilesChunk(int width, int height, std::uint16_t code)
{
    Bytes b;
    for (int i = 0; i < width * height; ++i)
        appendWord(b, code);
    return b;
}

inline Bytes unitsChunk(const std::vector<PudUnit>& units)
{
    Bytes b;
    for (const PudUnit& u : units) {
        appendWord(b, u.x);
        appendWord(b, u.y);
        b.push_back(u.type);
        b.push_back(u.owner);
        appendWord(b, u.value);
    }
    return b;
}

// The first eight bytes of a player chunk, then `extra` more (which the
// player settings must never touch).
inline Bytes playerChunk(std::uint8_t first, std::size_t extra = 0)
{
    Bytes b;
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(first + i));
    for (std::size_t i = 0; i < extra; ++i)
        b.push_back(static_cast<std::uint8_t>(0xE0 + i));
    return b;
}

constexpr int kStandardSprite = 6;
constexpr int kAlphaSprite = 7;
constexpr std::uint8_t kTileColour = 50;
constexpr std::size_t kUnitDataLength = 5950;
constexpr std::size_t kDefaultDataLength = 6000;

// A map's "UDTA" whose base block names the standard sprite for every
// type, and unit sizes of 1 × 1 (2 × 2 from type 58).
inline Bytes unitData(std::size_t length = kUnitDataLength)
{
    Bytes b(length, 0xFF);
    for (int i = 0; i < pud::kGraphicTypes; ++i)
        if (224 + 2 * static_cast<std::size_t>(i) <= length)
            putWord(b, 222 + 2 * static_cast<std::size_t>(i), kStandardSprite);
    for (int i = 0; i < pud::kSizedTypes; ++i) {
        const std::size_t pos = 2448 + 4 * static_cast<std::size_t>(i);
        if (pos + 4 <= length) {
            const std::uint16_t side = i < pud::kFirstBuildingType ? 1 : 2;
            putWord(b, pos, side);
            putWord(b, pos + 2, side);
        }
    }
    return b;
}

// A complete map: width × height tiles of one code, summer unless told.
inline PudBuilder mapBuilder(int width, int height, const std::vector<PudUnit>& units = {}, std::uint16_t era = 0,
    std::uint16_t code = 0)
{
    PudBuilder b;
    b.add("TYPE", bytesOf("WAR2 MAP"))
        .add("DIM ", wordsChunk({static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)}))
        .add("ERA ", wordsChunk({era}))
        .add("OWNR", playerChunk(2))
        .add("SIDE", playerChunk(0))
        .add("AIPL", playerChunk(0))
        .add("MTXM", tilesChunk(width, height, code))
        .add("UDTA", unitData())
        .add("UNIT", unitsChunk(units));
    return b;
}

// The default unit data: every reference names the alpha sprite (type 5's
// is 0, meaning none), sizes 1 × 1.
inline Bytes defaultUnitData()
{
    Bytes b(kDefaultDataLength, 0);
    for (int i = 0; i < pud::kDefaultDataReferences; ++i)
        putWord(b, 206 + 2 * static_cast<std::size_t>(i), i == 5 ? 0 : kAlphaSprite);
    for (int i = 0; i < pud::kDefaultDataSizePairs; ++i) {
        putWord(b, 1670 + 4 * static_cast<std::size_t>(i), 1);
        putWord(b, 1670 + 4 * static_cast<std::size_t>(i) + 2, 1);
    }
    return b;
}

// The tileset: megatiles 0..15 masks, 16 made of one minitile of
// kTileColour; one group whose variant 0 is megatile 16. So tile code 0
// draws kTileColour everywhere and a code of group 1 or more lies beyond.
inline std::vector<Bytes> tilesetParts()
{
    Bytes palette(tileset::kPaletteSize);
    for (std::size_t c = 0; c < 256; ++c)
        palette[3 * c] = palette[3 * c + 1] = palette[3 * c + 2] = static_cast<std::uint8_t>(c / 4);
    // The player ramps in pure colours, so the minimap's nearest colours are theirs.
    palette[3 * 208] = 41;   // red 164 / 4
    palette[3 * 208 + 1] = palette[3 * 208 + 2] = 0;
    Bytes miniMapping(17 * tileset::kMegatileRecordSize, 0);
    for (int i = 0; i < 16; ++i)
        putWord(miniMapping, 16 * tileset::kMegatileRecordSize + 2 * static_cast<std::size_t>(i), 256 << 2);
    Bytes minitiles(tileset::kMaskBytes + tileset::kMinitileSize, 0);
    std::fill(minitiles.begin() + tileset::kMaskBytes, minitiles.end(), kTileColour);
    Bytes groups(tileset::kGroupSize, 0);
    putWord(groups, 0, 16);
    return {palette, miniMapping, minitiles, groups};
}

// A 6 × 4 frame: columns 0..1 transparent, the rest the player ramp's first
// colour (208) in row 0 and colour 100 below; the frame sits at (3, 2) of a
// 12 × 8 cell.
inline Bytes spriteBytes(bool alpha)
{
    IndexedImage sheet(6, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 6; ++x)
            sheet.at(x, y) = y == 0 ? 208 : 100;
    SpriteLayout layout;
    layout.maxWidth = 12;
    layout.maxHeight = 8;
    layout.images.push_back(SheetImage{6, 4, 0, 0, 3, 2});
    return sheetToGfx(sheet, layout, SpriteFormat{alpha, true}, 0);
}

// The archive: `count` entries (at least 442, so swamp is there), every
// slot not named above without data, or with spritesEverywhere holding the
// standard sprite (so any map's references find one; the alpha one too).
inline std::vector<EntrySpec> fixtureEntries(std::size_t count = 442, bool spritesEverywhere = false)
{
    std::vector<EntrySpec> entries(count, emptySlot());
    const Bytes defaults = defaultUnitData();
    entries[0] = storedEntry(defaults);
    if (count > 472)
        entries[472] = storedEntry(defaults);
    const auto parts = tilesetParts();
    for (const int first : {2, 10, 18, 438})
        if (static_cast<std::size_t>(first + 3) < count)
            for (int i = 0; i < 4; ++i)
                entries[static_cast<std::size_t>(first + i)] = compressedEntry(parts[static_cast<std::size_t>(i)]);
    entries[kStandardSprite] = storedEntry(spriteBytes(false));
    // Maps with unit data of their own read every sprite in the standard layout.
    entries[kAlphaSprite] = storedEntry(spriteBytes(!spritesEverywhere));
    if (spritesEverywhere)
        for (auto& e : entries)
            if (!e.stored)
                e = storedEntry(spriteBytes(false));
    return entries;
}

inline Bytes fixtureArchive(std::size_t count = 442, bool spritesEverywhere = false)
{
    return buildArchive(fixtureEntries(count, spritesEverywhere));
}

} // namespace quarvane::test
