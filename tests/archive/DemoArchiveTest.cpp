/*
 * Checks the demo archive the build makes, written as demo.war and opened with WarArchive. Each
 * slot's detected kind and storage must match kExpected plus the unit sprites from
 * demo::demoUnitSprites. One entry of each kind is read back through readEntry and parsed by hand,
 * and making the archive again must give the same bytes. The shipped knowledge base must name the
 * entries and link them to palettes and tileset parts, and the unit scripts must open with the
 * shipped Ed278.ini.
 */
#include "DemoArchive.h"
#include "DemoUnitScript.h"
#include "DemoUnits.h"

#include "archive/KnowledgeBase.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/File.h"
#include "music/XmiToMidi.h"
#include "support/DemoFixture.h"
#include "support/TestSupport.h"
#include "texts/TextTable.h"
#include "unitscript/UnitScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace quarvane {
namespace {

using test::Bytes;

// The knowledge base the program ships, found from the test data folder by
// name alone (that folder need not exist).
std::string shippedKnowledgeBase()
{
    // lexically_normal folds the two .. steps without touching the file system.
    return std::filesystem::path(QUARVANE_TEST_DATA "/../../data/Dav131.knw").lexically_normal().string();
}

// What each slot of the demo archive has to be, as the analysis sees it.
struct Expected {
    // Slot number in the archive's entry table.
    int number;
    // Kind the archive's own detection gives before any knowledge base is applied; Unknown where
    // only the knowledge base tells.
    EntryType kind;
    // Stored and Compressed entries have a header, and only Compressed ones are compressed. NoData
    // slots are disabled, and Headerless ones have data without a header.
    enum Storage { Stored, Compressed, NoData, Headerless } storage;
};

// Each tileset is a palette followed by three compressed parts at the next numbers, which the
// knowledge-base test expects to be MMI, MMT and TMI.
constexpr Expected kExpected[] = {
    {0, EntryType::Unknown, Expected::Compressed},    // default unit data
    {2, EntryType::Pal, Expected::Stored},            // summer tileset: palette, MMI, MMT, TMI
    {3, EntryType::Unknown, Expected::Compressed},
    {4, EntryType::Unknown, Expected::Compressed},
    {5, EntryType::Unknown, Expected::Compressed},
    {9, EntryType::Unknown, Expected::NoData},
    {10, EntryType::Pal, Expected::Stored},           // wasteland tileset
    {11, EntryType::Unknown, Expected::Compressed},
    {12, EntryType::Unknown, Expected::Compressed},
    {13, EntryType::Unknown, Expected::Compressed},
    {17, EntryType::Unknown, Expected::Headerless},
    {18, EntryType::Pal, Expected::Stored},           // winter tileset
    {19, EntryType::Unknown, Expected::Compressed},
    {20, EntryType::Unknown, Expected::Compressed},
    {21, EntryType::Unknown, Expected::Compressed},
    {39, EntryType::Unknown, Expected::Compressed},   // sprites: only the knowledge base names them
    {40, EntryType::Unknown, Expected::Compressed},
    {45, EntryType::Unknown, Expected::Compressed},
    {46, EntryType::Unknown, Expected::Compressed},
    {47, EntryType::Unknown, Expected::Stored},
    {48, EntryType::Unknown, Expected::Compressed},
    {64, EntryType::Unknown, Expected::Compressed},
    {65, EntryType::Unknown, Expected::Compressed},
    {66, EntryType::Unknown, Expected::Compressed},
    {92, EntryType::Unknown, Expected::Compressed},
    {93, EntryType::Unknown, Expected::Compressed},
    {100, EntryType::Unknown, Expected::Compressed},
    {101, EntryType::Unknown, Expected::Compressed},
    {114, EntryType::Unknown, Expected::Compressed},
    {115, EntryType::Unknown, Expected::Compressed},
    {118, EntryType::Unknown, Expected::Compressed},
    {119, EntryType::Unknown, Expected::Compressed},
    {187, EntryType::Unknown, Expected::Compressed},
    {192, EntryType::Pud, Expected::Compressed},      // maps
    {193, EntryType::Pud, Expected::Compressed},
    {194, EntryType::Pud, Expected::Compressed},
    {220, EntryType::Pud, Expected::Compressed},
    {221, EntryType::Pud, Expected::Compressed},
    {222, EntryType::Pud, Expected::Compressed},
    {251, EntryType::Pud, Expected::Compressed},
    {277, EntryType::Unknown, Expected::Stored},
    {278, EntryType::Unknown, Expected::Stored},
    {281, EntryType::Fnt, Expected::Stored},
    {287, EntryType::Img, Expected::Compressed},
    {299, EntryType::Img, Expected::Compressed},
    {300, EntryType::Pal, Expected::Stored},
    {301, EntryType::Crs, Expected::Stored},
    {413, EntryType::Xmi, Expected::Stored},
    {428, EntryType::Xmi, Expected::Stored},
    {430, EntryType::Smk, Expected::Stored},
    {432, EntryType::Wav, Expected::Stored},
    {438, EntryType::Pal, Expected::Stored},          // swamp tileset
    {439, EntryType::Unknown, Expected::Compressed},
    {440, EntryType::Unknown, Expected::Compressed},
    {441, EntryType::Unknown, Expected::Compressed},
    {470, EntryType::Unknown, Expected::Compressed},
    {472, EntryType::Unknown, Expected::Compressed},  // the expansion's default unit data
    {480, EntryType::Unknown, Expected::Stored},
    {481, EntryType::Unknown, Expected::Compressed},
    {482, EntryType::War, Expected::Stored},
    {483, EntryType::Unknown, Expected::Stored},
    {484, EntryType::Unknown, Expected::Compressed},
    {485, EntryType::Unknown, Expected::Compressed},  // alpha layouts of the unit sprites
    {486, EntryType::Unknown, Expected::Compressed},
    {487, EntryType::Unknown, Expected::Compressed},
    {488, EntryType::Unknown, Expected::Compressed},
    {489, EntryType::Unknown, Expected::Compressed},
    {490, EntryType::Unknown, Expected::Compressed},
    {491, EntryType::Unknown, Expected::Compressed},
    {492, EntryType::Unknown, Expected::Compressed},
    {493, EntryType::Unknown, Expected::Compressed},
    {494, EntryType::Unknown, Expected::Compressed},
    {495, EntryType::Unknown, Expected::Compressed},
    {496, EntryType::Unknown, Expected::Compressed},
    {497, EntryType::Unknown, Expected::Compressed},
    {498, EntryType::Unknown, Expected::Compressed},
};
// The table above, and every sprite and alpha layout of the demo's units
// (compressed, told apart only by the knowledge base). Numbers between the
// listed ones are slots without data.
const std::vector<Expected>& expectedEntries()
{
    // Built once. The set lets a sprite the table already lists keep the table's storage instead
    // of being added again as Compressed.
    static const std::vector<Expected> all = [] {
        std::vector<Expected> entries(std::begin(kExpected), std::end(kExpected));
        std::set<int> listed;
        for (const Expected& e : kExpected)
            listed.insert(e.number);
        for (const demo::DemoSprite& sprite : demo::demoUnitSprites())
            if (listed.insert(sprite.entry).second)
                entries.push_back({sprite.entry, EntryType::Unknown, Expected::Compressed});
        return entries;
    }();
    return all;
}

std::size_t expectedEntryCount()
{
    // The table's size is the highest expected number plus one, so trailing empty slots above it
    // are not counted.
    int last = 0;
    for (const Expected& e : expectedEntries())
        last = std::max(last, e.number);
    return static_cast<std::size_t>(last) + 1;
}

std::string textOf(std::span<const std::uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The demo archive as the build made it.
const Bytes& demoArchive()
{
    return test::demoArchiveBytes();
}

// The demo archive written as "demo.war" (the name its knowledge-base
// section has) and opened.
class DemoArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // WarArchive opens a path, so the image goes to disk first; a count mismatch in SetUp
        // stops the test before its body runs.
        image = demoArchive();
        test::writeFile(path(), image);
        archive.open(path());
        ASSERT_EQ(archive.entries().size(), expectedEntryCount());
    }

    std::string path() const { return dir.file("demo.war"); }
    // at() throws for a number outside the entry table.
    const TWarEntry& entry(int n) const { return archive.entries().at(static_cast<std::size_t>(n)); }

    // The entry's content, decoded when it is compressed.
    Bytes content(int n) const
    {
        // A fresh read handle per call; readEntry decodes compressed entries.
        File file = File::open(path(), FileMode::Read);
        return readEntry(file, entry(n), true);
    }

    test::ScratchDir dir;
    Bytes image;
    WarArchive archive;
};

TEST_F(DemoArchiveTest, HeaderHoldsArchiveIdAndEntryCount)
{
    ASSERT_GE(image.size(), war::kHeaderSize);
    // A 32-bit word 0x19 first, and the entry count as a 16-bit word at kCountOffset.
    EXPECT_EQ(loadU32le(image.data()), 0x19u);
    EXPECT_EQ(loadU16le(image.data() + war::kCountOffset), expectedEntryCount());
}

TEST_F(DemoArchiveTest, EachEntryIsDetectedAsItsKindAndStoredAsPlanned)
{
    for (const Expected& want : expectedEntries()) {
        const TWarEntry& e = entry(want.number);
        SCOPED_TRACE("entry " + std::to_string(want.number));
        EXPECT_EQ(e.guessKind, want.kind);
        // Only NoData slots are disabled, so a slot has data exactly when it is not disabled.
        EXPECT_EQ(e.hasData(), want.storage != Expected::NoData);
        EXPECT_EQ(e.isDisabled(), want.storage == Expected::NoData);
        // A headerless entry has data but no header.
        EXPECT_EQ(e.hasHeader(), want.storage == Expected::Stored || want.storage == Expected::Compressed);
        EXPECT_EQ(e.isCompressed(), want.storage == Expected::Compressed);
        EXPECT_FALSE(e.hasImpossibleOffset());
    }
    // Every number the table does not list is a slot without data.
    for (int n = 0; n < static_cast<int>(expectedEntryCount()); ++n)
        if (std::none_of(expectedEntries().begin(), expectedEntries().end(), [n](const Expected& e) { return e.number == n; })) {
            EXPECT_FALSE(entry(n).hasData()) << "entry " << n;
        }
    // The two header-less bytes end exactly where the next entry starts.
    EXPECT_EQ(entry(demo::kHeaderlessEntry).storedSize, 2);
    // The headerless bytes fill the whole gap between this entry's offset and the next entry's
    // offset.
    EXPECT_EQ(entry(demo::kHeaderlessEntry).offset + 2, entry(demo::kHeaderlessEntry + 1).offset);
}

TEST_F(DemoArchiveTest, EveryEntryReadsBackWithItsDeclaredLength)
{
    for (const Expected& want : expectedEntries()) {
        SCOPED_TRACE("entry " + std::to_string(want.number));
        const Bytes bytes = content(want.number);
        switch (want.storage) {
        // Headerless entries read back as their two stored bytes; the others must match the
        // unpacked size their header gives.
        case Expected::NoData: EXPECT_TRUE(bytes.empty()); break;
        case Expected::Headerless: EXPECT_EQ(bytes.size(), 2u); break;
        default: EXPECT_EQ(bytes.size(), static_cast<std::size_t>(entry(want.number).unpackedSize)); break;
        }
    }
}

TEST_F(DemoArchiveTest, CompressedPictureAndTextTakeLessRoomThanTheirContent)
{
    for (const int n : {287, 481, 299}) {
        EXPECT_LT(entry(n).storedSize * 2, entry(n).unpackedSize) << "entry " << n;
    }
    // Entry 481 is text of at least 3000 bytes that opens with the 22-character archive title.
    EXPECT_GE(content(481).size(), 3000u);
    EXPECT_EQ(textOf(content(481)).substr(0, 22), "Quarvane demo archive.");
}

TEST_F(DemoArchiveTest, PaletteHasManyColoursWithinTheSixBitRange)
{
    const Bytes pal = content(300);
    // 256 colours of three bytes each.
    ASSERT_EQ(pal.size(), 768u);
    EXPECT_EQ(*std::min_element(pal.begin(), pal.end()), 0);
    EXPECT_EQ(*std::max_element(pal.begin(), pal.end()), 63) << "components run from 0 to 63, not to 255";
    std::set<std::uint32_t> colours;
    // Each colour is packed as 0xRRGGBB so distinct triples can be counted.
    for (std::size_t i = 0; i < pal.size(); i += 3)
        colours.insert(pal[i] << 16 | pal[i + 1] << 8 | pal[i + 2]);
    EXPECT_GE(colours.size(), 200u);
}

TEST_F(DemoArchiveTest, PictureIs96By64AndDrawsWithManyColours)
{
    const Bytes img = content(287);
    ByteReader in(img);
    // Width and height as 16-bit little-endian words, then exactly one byte per pixel.
    EXPECT_EQ(in.u16le(), 96);
    EXPECT_EQ(in.u16le(), 64);
    ASSERT_EQ(in.remaining(), 96u * 64u);
    const auto pixels = in.bytes(in.remaining());
    EXPECT_GE(std::set<std::uint8_t>(pixels.begin(), pixels.end()).size(), 50u);
}

TEST_F(DemoArchiveTest, SoundIsShortEightBitMonoPcmThatStartsAndEndsSilent)
{
    const Bytes wav = content(432);
    ByteReader in(wav);
    EXPECT_EQ(textOf(in.bytes(4)), "RIFF");
    // The RIFF size counts everything after its own eight bytes.
    EXPECT_EQ(in.u32le(), wav.size() - 8);
    EXPECT_EQ(textOf(in.bytes(4)), "WAVE");
    EXPECT_EQ(textOf(in.bytes(4)), "fmt ");
    EXPECT_EQ(in.u32le(), 16u);
    EXPECT_EQ(in.u16le(), 1) << "PCM";
    EXPECT_EQ(in.u16le(), 1) << "mono";
    EXPECT_EQ(in.u32le(), 11025u);
    // With 8-bit mono the byte rate equals the sample rate and a block is one byte.
    EXPECT_EQ(in.u32le(), 11025u) << "bytes per second";
    EXPECT_EQ(in.u16le(), 1) << "block align";
    EXPECT_EQ(in.u16le(), 8) << "bits per sample";
    EXPECT_EQ(textOf(in.bytes(4)), "data");
    const std::uint32_t count = in.u32le();
    ASSERT_EQ(count, in.remaining());
    // About 0.4 s, roughly 4410 samples at 11025 Hz.
    EXPECT_NEAR(count / 11025.0, 0.4, 0.05);

    const auto samples = in.bytes(count);
    // 8-bit PCM is unsigned with silence at 128, so loudness is the distance from 128.
    const auto loudness = [](std::uint8_t s) { return std::abs(int{s} - 128); };
    EXPECT_LE(loudness(samples.front()), 2);
    EXPECT_LE(loudness(samples.back()), 2) << "the chime fades out";
    int peak = 0;
    for (const std::uint8_t s : samples)
        peak = std::max(peak, loudness(s));
    EXPECT_GE(peak, 60) << "the chime is audible";
}

TEST_F(DemoArchiveTest, MapHasTypeVersionAndDescriptionChunks)
{
    const Bytes pud = content(251);
    ByteReader in(pud);
    EXPECT_EQ(textOf(in.bytes(4)), "TYPE");
    // Every chunk is a four-letter tag and a 32-bit length.
    ASSERT_EQ(in.u32le(), 10u);
    EXPECT_EQ(textOf(in.bytes(10)), std::string("WAR2 MAP\0\0", 10));
    EXPECT_EQ(textOf(in.bytes(4)), "VER ");
    ASSERT_EQ(in.u32le(), 2u);
    EXPECT_EQ(in.u16le(), 0x13);
    EXPECT_EQ(textOf(in.bytes(4)), "DESC");
    ASSERT_EQ(in.u32le(), 32u);
    const std::string description = textOf(in.bytes(32));
    // The 17-character description padded with 15 zero bytes to fill 32.
    EXPECT_EQ(description, std::string("Quarvane demo map") + std::string(15, '\0'));
    // The map holds these three chunks and nothing more.
    EXPECT_TRUE(in.atEnd());
}

TEST_F(DemoArchiveTest, TextTableOffsetsPointAtConsecutiveTerminatedTexts)
{
    const Bytes table = content(480);
    ByteReader in(table);
    const std::uint16_t count = in.u16le();
    ASSERT_GE(count, 2);
    // Texts start after the count word and the offset words, for example at 2 * (1 + 8) = 18 for
    // eight texts.
    std::size_t expectedStart = 2u * (1u + count);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t offset = in.u16le();
        ASSERT_EQ(offset, expectedStart) << "text " << i;
        const auto end = std::find(table.begin() + offset, table.end(), 0);
        ASSERT_NE(end, table.end()) << "text " << i << " is not terminated";
        EXPECT_GT(end - table.begin(), offset) << "text " << i << " is empty";
        // The next text must start right after this terminator, so the texts are packed with no
        // gaps.
        expectedStart = static_cast<std::size_t>(end - table.begin()) + 1;
    }
    EXPECT_EQ(expectedStart, table.size()) << "the last text ends the table";
    // The first text read as a C string straight from its offset.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.data()) + 2u * (1u + count)), "Welcome to Quarvane.");

    // The text editor shows colours, keys, line breaks and the game's
    // code-page letters in the table.
    const texts::TextTable t = texts::TextTable::parse(table);
    ASSERT_EQ(t.count(), count);
    EXPECT_EQ(texts::toDisplay(t.string(2)), "<C1>Quarvane Demo Menu<C0>");
    EXPECT_EQ(texts::toDisplay(t.string(7)), "Gr\u00FC\u00DFe aus K\u00F6ln! Caf\u00E9 cr\u00E8me, na\u00EFve, "
                                             "se\u00F1or, \u00C5ngstr\u00F6m");
    // Byte 129 is how the third letter, shown as ü, is stored.
    EXPECT_EQ(t.string(7)[2], 129) << "stored in the game's code page";
}

TEST_F(DemoArchiveTest, CursorIsAnArrowWithItsHotSpotOnIt)
{
    const Bytes crs = content(301);
    ByteReader in(crs);
    // Four 16-bit little-endian words, hot spot then size, precede one byte per pixel, with 0 as
    // transparent.
    const std::uint16_t hotX = in.u16le();
    const std::uint16_t hotY = in.u16le();
    const std::uint16_t width = in.u16le();
    const std::uint16_t height = in.u16le();
    EXPECT_TRUE(width >= 8 && width <= 32 && height >= 8 && height <= 32) << width << " x " << height;
    ASSERT_EQ(in.remaining(), std::size_t{width} * height);
    const auto pixels = in.bytes(in.remaining());
    ASSERT_LT(hotX, width);
    ASSERT_LT(hotY, height);
    EXPECT_NE(pixels[hotY * std::size_t{width} + hotX], 0) << "the hot spot lies on the arrow";
    const auto transparent = static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), 0));
    EXPECT_GT(transparent, pixels.size() / 3);
    EXPECT_LT(transparent, pixels.size() * 4 / 5);
}

// The notes, channels, programs and tempos of an XMI tune, read from the
// MIDI file it converts to.
struct TuneSummary {
    int notes = 0;
    std::set<int> channels;
    std::set<int> programs;
    int tempos = 0;
    double seconds = 0;
};

TuneSummary summarise(const Bytes& xmi)
{
    // Walks the converted file from byte 22, past the 14-byte MThd header and the 8-byte MTrk
    // header, so only the first track is read.
    const Bytes midi = music::convertXmiEntryToMidi(xmi);
    TuneSummary s;
    // Ticks per quarter note, from the division field at bytes 12 and 13.
    const double division = midi.at(12) << 8 | midi.at(13);
    // Until a tempo event, MIDI's default of 500000 microseconds per quarter note applies: 0.5 s
    // divided by the division.
    double secondsPerTick = 0.5 / division;
    std::size_t pos = 22;
    while (pos < midi.size()) {
        std::uint32_t delta = 0;
        std::uint8_t b = 0;
        // Delta times are variable-length, seven bits per byte, with the high bit set on every
        // byte but the last.
        do {
            b = midi.at(pos++);
            delta = delta << 7 | (b & 0x7F);
        } while (b & 0x80);
        // The delta counts at the tempo in force before this event, so a tempo change affects only
        // later deltas.
        s.seconds += delta * secondsPerTick;
        const std::uint8_t status = midi.at(pos++);
        if (status == 0xFF) {
            const std::uint8_t type = midi.at(pos++);
            // A meta event is a type, a one-byte length and its data; tempo (0x51) holds three
            // bytes of microseconds per quarter note.
            const std::uint8_t length = midi.at(pos++);
            if (type == 0x51) {
                ++s.tempos;
                secondsPerTick = (midi.at(pos) << 16 | midi.at(pos + 1) << 8 | midi.at(pos + 2)) / 1e6 / division;
            }
            pos += length;
            continue;
        }
        // Every channel event is read with its own status byte. Program change (0xC0) and channel
        // pressure (0xD0) have one data byte, the rest two.
        const int kind = status & 0xF0;
        if (kind == 0x90) {
            // Every note-on event counts, and its channel is recorded.
            ++s.notes;
            s.channels.insert(status & 0x0F);
        }
        if (kind == 0xC0)
            s.programs.insert(midi.at(pos));
        pos += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    }
    return s;
}

TEST_F(DemoArchiveTest, MusicEntriesAreTunesForSeveralInstruments)
{
    for (const int n : {413, 428}) {
        SCOPED_TRACE("entry " + std::to_string(n));
        const TuneSummary tune = summarise(content(n));
        EXPECT_GE(tune.notes, 100);
        EXPECT_GE(tune.channels.size(), 4u);
        EXPECT_GE(tune.programs.size(), 3u);
        EXPECT_GE(tune.tempos, 2) << "the tempo changes";
        EXPECT_GT(tune.seconds, 25.0);
        EXPECT_LT(tune.seconds, 60.0);
    }
}

TEST_F(DemoArchiveTest, NestedArchiveOpensWithTwoStoredTexts)
{
    // Entry 482's content is itself an archive file, so it is written out and opened like the
    // outer one.
    test::writeFile(dir.file("nested.war"), content(482));
    WarArchive nested;
    nested.open(dir.file("nested.war"));
    ASSERT_EQ(nested.entries().size(), 2u);
    File file = File::open(dir.file("nested.war"), FileMode::Read);
    for (const TWarEntry& e : nested.entries()) {
        EXPECT_TRUE(e.hasHeader());
        EXPECT_FALSE(e.isCompressed());
        EXPECT_NE(textOf(readEntry(file, e, true)).find("nested archive"), std::string::npos);
    }
}

TEST_F(DemoArchiveTest, SameBytesOnEveryCall)
{
    // Made here again, it is the archive the build made in another process.
    EXPECT_EQ(demo::makeDemoArchive(), image);
}

TEST_F(DemoArchiveTest, ShippedKnowledgeBaseNamesTheDemoEntries)
{
    KnowledgeBaseReport report;
    loadKnowledgeBase(shippedKnowledgeBase(), "", archive, report);
    // The applied section must be the one named demo.war, the name SetUp gave the file.
    ASSERT_TRUE(report.appliedSection.has_value());
    EXPECT_EQ(report.sections.at(*report.appliedSection), "demo.war");
    EXPECT_FALSE(report.unknownCodes);

    // A description that differs from guessDescription shows the knowledge base named the entry,
    // not the detection.
    constexpr std::pair<int, EntryType> kNamed[] = {{300, EntryType::Pal}, {287, EntryType::Img},
        {432, EntryType::Wav}, {251, EntryType::Pud}, {480, EntryType::Str}, {281, EntryType::Fnt},
        {413, EntryType::Xmi}, {430, EntryType::Smk}, {9, EntryType::Cmt}, {17, EntryType::Cmt},
        {301, EntryType::Crs}, {481, EntryType::Cmt}};
    for (const auto& [n, kind] : kNamed) {
        const TWarEntry& e = entry(n);
        SCOPED_TRACE("entry " + std::to_string(n));
        EXPECT_EQ(e.kind, kind);
        EXPECT_FALSE(e.description.empty());
        EXPECT_NE(e.description, e.guessDescription);
    }
    EXPECT_EQ(entry(428).kind, EntryType::Xmi);
    EXPECT_NE(entry(428).description, entry(428).guessDescription);
    EXPECT_EQ(entry(299).kind, EntryType::Img);
    // The detection leaves these Unknown, so their sprite kinds come only from the knowledge base.
    constexpr std::pair<int, EntryType> kSprites[] = {{187, EntryType::Gfu}, {45, EntryType::Gfx},
        {47, EntryType::Gfx}, {92, EntryType::Gfx}, {483, EntryType::Gfa}, {484, EntryType::Gua}};
    for (const auto& [n, kind] : kSprites)
        EXPECT_EQ(entry(n).kind, kind) << "entry " << n;
    // The pictures point at the demo palette.
    for (const int n : {287, 299, 301, 187, 45, 47, 92, 483, 484}) {
        ASSERT_GE(entry(n).paletteEntry, 0);
        EXPECT_EQ(entry(entry(n).paletteEntry).kind, EntryType::Pal) << "entry " << n;
    }
    // Every tileset part names its palette and the two other parts; the
    // unit sprites name their era's palette, the maps and unit data their kinds.
    for (const int palette : {2, 10, 18, 438}) {
        SCOPED_TRACE("tileset of palette " + std::to_string(palette));
        EXPECT_EQ(entry(palette).kind, EntryType::Pal);
        const EntryType parts[] = {EntryType::Mmi, EntryType::Mmt, EntryType::Tmi};
        for (int k = 0; k < 3; ++k) {
            // The three numbers after each palette are its MMI, MMT and TMI in that order, and
            // each part names the palette and all three parts.
            const TWarEntry& part = entry(palette + 1 + k);
            EXPECT_EQ(part.kind, parts[k]);
            EXPECT_EQ(part.paletteEntry, palette);
            EXPECT_EQ(part.miniInfoEntry, palette + 1);
            EXPECT_EQ(part.mapTilesEntry, palette + 2);
            EXPECT_EQ(part.tileInfoEntry, palette + 3);
        }
    }
    // Sprite entry and its era's palette; 2, 10, 18 and 438 are the four tileset palettes.
    constexpr std::pair<int, int> kUnitSprites[] = {{39, 2}, {40, 2}, {45, 2}, {46, 2}, {47, 2}, {48, 2}, {64, 2},
        {65, 10}, {66, 18}, {92, 2}, {93, 2}, {100, 2}, {101, 2}, {114, 2}, {115, 2}, {118, 2}, {119, 2}, {470, 438}};
    for (const auto& [n, palette] : kUnitSprites) {
        EXPECT_EQ(entry(n).kind, EntryType::Gfx) << "entry " << n;
        EXPECT_EQ(entry(n).paletteEntry, palette) << "entry " << n;
    }
    for (int n = 485; n <= 498; ++n)
        EXPECT_EQ(entry(n).kind, EntryType::Gfa) << "entry " << n;
    for (const int n : {192, 193, 194, 220, 221})
        EXPECT_EQ(entry(n).kind, EntryType::Pud) << "entry " << n;
    // The two default unit data entries.
    for (const int n : {0, 472}) {
        EXPECT_EQ(entry(n).kind, EntryType::Cmt) << "entry " << n;
        EXPECT_NE(entry(n).description.find("Default unit data"), std::string::npos) << "entry " << n;
    }
    // Every entry with data has a name of its own.
    for (const Expected& want : expectedEntries()) {
        // The nested archive is exempt, as the check on entry 482 below shows.
        if (want.storage != Expected::NoData && want.number != demo::kNestedArchiveEntry) {
            EXPECT_NE(entry(want.number).description, entry(want.number).guessDescription) << "entry " << want.number;
        }
    }
    EXPECT_EQ(entry(278).kind, EntryType::Cmt);
    EXPECT_NE(entry(278).description.find("Unit scripts"), std::string::npos);
    EXPECT_EQ(entry(277).kind, EntryType::Cmt);
    EXPECT_NE(entry(277).description.find("AIs"), std::string::npos);
    // No code names a nested archive, so entry 12 keeps what was detected.
    EXPECT_EQ(entry(482).kind, EntryType::War);
    EXPECT_EQ(entry(482).description, entry(482).guessDescription);
}

// The speed editor opens the unit scripts with the Ed278.ini the program
// ships: every handler lists, programs are shared, handlers lie in the
// global area, and the waits have all four types.
TEST_F(DemoArchiveTest, UnitScriptsFitTheShippedIni)
{
    using namespace unitscript;
    // Ed278.ini lies in the shipped data folder next to the knowledge base.
    const auto ini = std::filesystem::path(QUARVANE_TEST_DATA "/../../data/Ed278.ini").lexically_normal().string();
    // The entry must equal the script the demo builder makes, so a mismatch here points at the
    // archive before any parsing.
    ASSERT_EQ(content(278), demo::unitScriptEntry());
    const UnitScript script(content(278), loadConfig(ini));

    std::set<std::uint16_t> programs;
    std::set<std::uint16_t> globalHandlers;
    std::set<int> waitTypes;
    std::size_t largestGroup = 0;
    // For each unit: its program offset, the size of the group sharing that program, the global
    // handlers its events use, and the wait types in those handlers.
    for (int u = 0; u < kUnitCount; ++u) {
        // Units that share a program share an offset, so the set counts distinct programs.
        programs.insert(script.programOffset(u));
        largestGroup = std::max(largestGroup, script.group(u, UnitOrder::ByNumber).size());
        for (const EventItem& event : script.events(u)) {
            if (script.isGlobal(event.handlerOffset))
                globalHandlers.insert(event.handlerOffset);
            for (const CommandLine& line : script.listHandler(event.handlerOffset, {}).lines)
                if (line.isWait())
                    waitTypes.insert(line.waitType());
        }
    }
    EXPECT_GE(programs.size(), 5u);
    EXPECT_GE(largestGroup, 10u);
    EXPECT_EQ(script.group(57, UnitOrder::ByNumber).size(), 1u) << "the critter has a program of its own";
    EXPECT_EQ(globalHandlers.size(), script.config().globalHandlers.size()) << "every global handler is used";
    EXPECT_EQ(waitTypes, (std::set<int>{1, 2, 3, 4}));
}

} // namespace
} // namespace quarvane
