#include "DemoArchive.h"
#include "DemoTexts.h"
#include "DemoUnitScript.h"

#include "DemoAi.h"

#include "DemoMusic.h"
#include "DemoImages.h"
#include "DemoSprites.h"
#include "DemoTilesets.h"
#include "DemoUnits.h"
#include "DemoMaps.h"
#include "DemoVideo.h"

#include "archive/Rebuild.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarvane::demo {

namespace {


constexpr std::uint16_t kWord6 = 0;

// The chime: 8-bit mono PCM.
constexpr std::uint32_t kSampleRate = 11025;
constexpr std::uint32_t kChimeSamples = kSampleRate * 2 / 5;   // 0.4 s
constexpr double kDingHz = 1318.51;        // E6
constexpr double kDongHz = 1046.50;        // C6
constexpr double kDongStart = 0.15;        // seconds
constexpr double kToneDecay = 0.12;        // seconds to fall to 1/e
constexpr double kAttack = 0.005;          // seconds of rise, so the start does not click
constexpr double kFadeOut = 0.1;           // final seconds faded to silence
constexpr double kToneLevel = 0.45;        // both tones together stay below full scale
constexpr int kSilence = 128;
constexpr int kFullScale = 127;
constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kMono = 1;
constexpr std::uint16_t kBitsPerSample = 8;
constexpr std::uint32_t kFmtChunkSize = 16;
constexpr std::uint32_t kRiffOverhead = 36;   // "WAVE", the fmt chunk and the data chunk header
constexpr std::uint32_t kBitsPerByte = 8;

// The map.
constexpr std::string_view kMapType{"WAR2 MAP\0\0", 10};
constexpr std::uint16_t kMapVersion = 0x13;
constexpr std::size_t kMapDescriptionSize = 32;
constexpr std::string_view kMapDescription = "Quarvane demo map";

// The short stubs of the kinds the program only recognises by their start.

// The long text.
constexpr int kLongTextLines = 80;

void put(ByteWriter& out, std::string_view text)
{
    out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// One struck tone: a quick rise, then an exponential decay.
double tone(double t, double start, double hz)
{
    if (t < start)
        return 0.0;
    const double age = t - start;
    const double envelope = std::min(1.0, age / kAttack) * std::exp(-age / kToneDecay);
    return envelope * std::sin(2.0 * std::numbers::pi * hz * age);
}

// A two-tone "ding-dong" as a RIFF WAVE file, faded to silence at its end.
Bytes chimeSound()
{
    ByteWriter out;
    put(out, "RIFF");
    out.u32le(kRiffOverhead + kChimeSamples);
    put(out, "WAVE");
    put(out, "fmt ");
    out.u32le(kFmtChunkSize);
    out.u16le(kPcmFormat);
    out.u16le(kMono);
    out.u32le(kSampleRate);
    out.u32le(kSampleRate * kMono * kBitsPerSample / kBitsPerByte);
    out.u16le(kMono * kBitsPerSample / kBitsPerByte);
    out.u16le(kBitsPerSample);
    put(out, "data");
    out.u32le(kChimeSamples);
    const double length = static_cast<double>(kChimeSamples) / kSampleRate;
    for (std::uint32_t i = 0; i < kChimeSamples; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double fade = std::min(1.0, (length - t) / kFadeOut);
        const double v = kToneLevel * (tone(t, 0.0, kDingHz) + tone(t, kDongStart, kDongHz)) * fade;
        out.u8(static_cast<std::uint8_t>(std::clamp<long>(kSilence + std::lround(v * kFullScale), 0, 255)));
    }
    return out.take();
}

void mapChunk(ByteWriter& out, std::string_view name, std::span<const std::uint8_t> data)
{
    put(out, name);
    out.u32le(static_cast<std::uint32_t>(data.size()));
    out.bytes(data);
}

// The start of a map file: its type, version and description chunks.
Bytes demoMap()
{
    ByteWriter type;
    put(type, kMapType);
    ByteWriter version;
    version.u16le(kMapVersion);
    Bytes description(kMapDescriptionSize, 0);
    std::copy(kMapDescription.begin(), kMapDescription.end(), description.begin());

    ByteWriter out;
    mapChunk(out, "TYPE", type.data());
    mapChunk(out, "VER ", version.data());
    mapChunk(out, "DESC", description);
    return out.take();
}

// A text table: a count, one offset per text (from the start of the
// table), then the texts, each ending in a zero byte.
// Numbered lines of plain text, repetitive enough to compress well.
Bytes longText()
{
    ByteWriter out;
    for (int line = 1; line <= kLongTextLines; ++line) {
        std::array<char, 64> text{};
        const int n = std::snprintf(text.data(), text.size(), "Quarvane demo archive. Line %02d of %d.\n", line,
            kLongTextLines);
        put(out, std::string_view(text.data(), static_cast<std::size_t>(n)));
    }
    return out.take();
}

} // namespace

Slot entryOf(std::span<const std::uint8_t> content, bool compress)
{
    return makeNewEntry(content, compress).storedBytes();
}

Slot stored(std::span<const std::uint8_t> content)
{
    return entryOf(content, false);
}

Slot compressed(std::span<const std::uint8_t> content)
{
    return entryOf(content, true);
}

namespace {

// An archive file: id, slot count, a zero word, the offset table, then the
// slots' bytes in table order.
Bytes assemble(const std::vector<Slot>& slots)
{
    ByteWriter out;
    out.u32le(kArchiveId);
    out.u16le(static_cast<std::uint16_t>(slots.size()));
    out.u16le(kWord6);
    auto offset = static_cast<std::uint32_t>(war::kOffsetTableStart + war::kOffsetSize * slots.size());
    for (const Slot& slot : slots) {
        out.u32le(slot ? offset : war::kNoData);
        if (slot)
            offset += static_cast<std::uint32_t>(slot->size());
    }
    for (const Slot& slot : slots)
        if (slot)
            out.bytes(*slot);
    return out.take();
}

Bytes nestedArchive()
{
    const std::string first = "First entry of the nested archive.\n";
    const std::string second = "Second entry of the nested archive.\n";
    return assemble({
        stored(std::span(reinterpret_cast<const std::uint8_t*>(first.data()), first.size())),
        stored(std::span(reinterpret_cast<const std::uint8_t*>(second.data()), second.size())),
    });
}

} // namespace

void DemoSlots::put(int number, Slot slot)
{
    if (number < 0 || static_cast<std::size_t>(number) >= war::kMaxEntries)
        throw Error("Demo entry number " + std::to_string(number) + " is out of range");
    if (static_cast<std::size_t>(number) >= slots_.size())
        slots_.resize(static_cast<std::size_t>(number) + 1);
    slots_[static_cast<std::size_t>(number)] = std::move(slot);
}

std::vector<std::uint8_t> makeDemoArchive()
{
    DemoSlots slots;
    slots.put(kChimeEntry, stored(chimeSound()));
    slots.put(kTinyMapEntry, compressed(demoMap()));
    slots.put(kEmptyEntry, std::nullopt);
    // Two bytes and no entry header: the next entry starts right after them.
    slots.put(kHeaderlessEntry, Bytes{'Q', 'V'});
    slots.put(kLongTextEntry, compressed(longText()));
    slots.put(kNestedArchiveEntry, stored(nestedArchive()));
    addImageEntries(slots);
    addSpriteEntries(slots);
    addMusicEntries(slots);
    addUnitScriptEntries(slots);
    addAiEntries(slots);
    addTextEntries(slots);
    addTilesetEntries(slots);
    addUnitEntries(slots);
    addMapEntries(slots);
    addVideoEntries(slots);
    return assemble(slots.table());
}

} // namespace quarvane::demo
