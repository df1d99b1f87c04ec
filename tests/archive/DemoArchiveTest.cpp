#include "DemoArchive.h"

#include "archive/KnowledgeBase.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/File.h"
#include "support/TestSupport.h"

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
    return std::filesystem::path(QUARVANE_TEST_DATA "/../../data/Dav131.knw").lexically_normal().string();
}

// What each slot of the demo archive has to be, as the analysis sees it.
struct Expected {
    int number;
    EntryType kind;
    enum Storage { Stored, Compressed, NoData, Headerless } storage;
};

constexpr Expected kExpected[] = {
    {0, EntryType::Pal, Expected::Stored},
    {1, EntryType::Img, Expected::Compressed},
    {2, EntryType::Wav, Expected::Stored},
    {3, EntryType::Pud, Expected::Compressed},
    {4, EntryType::Unknown, Expected::Stored},
    {5, EntryType::Fnt, Expected::Stored},
    {6, EntryType::Xmi, Expected::Stored},
    {7, EntryType::Smk, Expected::Stored},
    {8, EntryType::Unknown, Expected::NoData},
    {9, EntryType::Unknown, Expected::Headerless},
    {10, EntryType::Crs, Expected::Stored},
    {11, EntryType::Unknown, Expected::Compressed},
    {12, EntryType::War, Expected::Stored},
    {13, EntryType::Img, Expected::Compressed},
    {14, EntryType::Unknown, Expected::NoData},
    {15, EntryType::Unknown, Expected::NoData},
    {16, EntryType::Unknown, Expected::NoData},
    {17, EntryType::Unknown, Expected::NoData},
    {18, EntryType::Unknown, Expected::NoData},
    {19, EntryType::Unknown, Expected::NoData},
    {20, EntryType::Unknown, Expected::Compressed},   // sprites: only the knowledge base names them
    {21, EntryType::Unknown, Expected::Compressed},
    {22, EntryType::Unknown, Expected::Stored},
    {23, EntryType::Unknown, Expected::Compressed},
    {24, EntryType::Unknown, Expected::Stored},
    {25, EntryType::Unknown, Expected::Compressed},
};
constexpr std::size_t kEntryCount = std::size(kExpected);

std::string textOf(std::span<const std::uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The demo archive written as "demo.war" (the name its knowledge-base
// section has) and opened.
class DemoArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        image = demo::makeDemoArchive();
        test::writeFile(path(), image);
        archive.open(path());
        ASSERT_EQ(archive.entries().size(), kEntryCount);
    }

    std::string path() const { return dir.file("demo.war"); }
    const TWarEntry& entry(int n) const { return archive.entries().at(static_cast<std::size_t>(n)); }

    // The entry's content, decoded when it is compressed.
    Bytes content(int n) const
    {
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
    EXPECT_EQ(loadU32le(image.data()), 0x19u);
    EXPECT_EQ(loadU16le(image.data() + war::kCountOffset), kEntryCount);
}

TEST_F(DemoArchiveTest, EachEntryIsDetectedAsItsKindAndStoredAsPlanned)
{
    for (const Expected& want : kExpected) {
        const TWarEntry& e = entry(want.number);
        SCOPED_TRACE("entry " + std::to_string(want.number));
        EXPECT_EQ(e.guessKind, want.kind);
        EXPECT_EQ(e.hasData(), want.storage != Expected::NoData);
        EXPECT_EQ(e.isDisabled(), want.storage == Expected::NoData);
        EXPECT_EQ(e.hasHeader(), want.storage == Expected::Stored || want.storage == Expected::Compressed);
        EXPECT_EQ(e.isCompressed(), want.storage == Expected::Compressed);
        EXPECT_FALSE(e.hasImpossibleOffset());
    }
    // The two header-less bytes end exactly where the next entry starts.
    EXPECT_EQ(entry(9).storedSize, 2);
    EXPECT_EQ(entry(9).offset + 2, entry(10).offset);
}

TEST_F(DemoArchiveTest, EveryEntryReadsBackWithItsDeclaredLength)
{
    for (const Expected& want : kExpected) {
        SCOPED_TRACE("entry " + std::to_string(want.number));
        const Bytes bytes = content(want.number);
        switch (want.storage) {
        case Expected::NoData: EXPECT_TRUE(bytes.empty()); break;
        case Expected::Headerless: EXPECT_EQ(bytes.size(), 2u); break;
        default: EXPECT_EQ(bytes.size(), static_cast<std::size_t>(entry(want.number).unpackedSize)); break;
        }
    }
}

TEST_F(DemoArchiveTest, CompressedPictureAndTextTakeLessRoomThanTheirContent)
{
    for (const int n : {1, 11, 13}) {
        EXPECT_LT(entry(n).storedSize * 2, entry(n).unpackedSize) << "entry " << n;
    }
    EXPECT_GE(content(11).size(), 3000u);
    EXPECT_EQ(textOf(content(11)).substr(0, 22), "Quarvane demo archive.");
}

TEST_F(DemoArchiveTest, PaletteHasManyColoursWithinTheSixBitRange)
{
    const Bytes pal = content(0);
    ASSERT_EQ(pal.size(), 768u);
    EXPECT_EQ(*std::min_element(pal.begin(), pal.end()), 0);
    EXPECT_EQ(*std::max_element(pal.begin(), pal.end()), 63) << "components run from 0 to 63, not to 255";
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < pal.size(); i += 3)
        colours.insert(pal[i] << 16 | pal[i + 1] << 8 | pal[i + 2]);
    EXPECT_GE(colours.size(), 200u);
}

TEST_F(DemoArchiveTest, PictureIs96By64AndDrawsWithManyColours)
{
    const Bytes img = content(1);
    ByteReader in(img);
    EXPECT_EQ(in.u16le(), 96);
    EXPECT_EQ(in.u16le(), 64);
    ASSERT_EQ(in.remaining(), 96u * 64u);
    const auto pixels = in.bytes(in.remaining());
    EXPECT_GE(std::set<std::uint8_t>(pixels.begin(), pixels.end()).size(), 50u);
}

TEST_F(DemoArchiveTest, SoundIsShortEightBitMonoPcmThatStartsAndEndsSilent)
{
    const Bytes wav = content(2);
    ByteReader in(wav);
    EXPECT_EQ(textOf(in.bytes(4)), "RIFF");
    EXPECT_EQ(in.u32le(), wav.size() - 8);
    EXPECT_EQ(textOf(in.bytes(4)), "WAVE");
    EXPECT_EQ(textOf(in.bytes(4)), "fmt ");
    EXPECT_EQ(in.u32le(), 16u);
    EXPECT_EQ(in.u16le(), 1) << "PCM";
    EXPECT_EQ(in.u16le(), 1) << "mono";
    EXPECT_EQ(in.u32le(), 11025u);
    EXPECT_EQ(in.u32le(), 11025u) << "bytes per second";
    EXPECT_EQ(in.u16le(), 1) << "block align";
    EXPECT_EQ(in.u16le(), 8) << "bits per sample";
    EXPECT_EQ(textOf(in.bytes(4)), "data");
    const std::uint32_t count = in.u32le();
    ASSERT_EQ(count, in.remaining());
    EXPECT_NEAR(count / 11025.0, 0.4, 0.05);

    const auto samples = in.bytes(count);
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
    const Bytes pud = content(3);
    ByteReader in(pud);
    EXPECT_EQ(textOf(in.bytes(4)), "TYPE");
    ASSERT_EQ(in.u32le(), 10u);
    EXPECT_EQ(textOf(in.bytes(10)), std::string("WAR2 MAP\0\0", 10));
    EXPECT_EQ(textOf(in.bytes(4)), "VER ");
    ASSERT_EQ(in.u32le(), 2u);
    EXPECT_EQ(in.u16le(), 0x13);
    EXPECT_EQ(textOf(in.bytes(4)), "DESC");
    ASSERT_EQ(in.u32le(), 32u);
    const std::string description = textOf(in.bytes(32));
    EXPECT_EQ(description, std::string("Quarvane demo map") + std::string(15, '\0'));
    EXPECT_TRUE(in.atEnd());
}

TEST_F(DemoArchiveTest, TextTableOffsetsPointAtConsecutiveTerminatedTexts)
{
    const Bytes table = content(4);
    ByteReader in(table);
    const std::uint16_t count = in.u16le();
    ASSERT_GE(count, 2);
    std::size_t expectedStart = 2u * (1u + count);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t offset = in.u16le();
        ASSERT_EQ(offset, expectedStart) << "text " << i;
        const auto end = std::find(table.begin() + offset, table.end(), 0);
        ASSERT_NE(end, table.end()) << "text " << i << " is not terminated";
        EXPECT_GT(end - table.begin(), offset) << "text " << i << " is empty";
        expectedStart = static_cast<std::size_t>(end - table.begin()) + 1;
    }
    EXPECT_EQ(expectedStart, table.size()) << "the last text ends the table";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.data()) + 2u * (1u + count)), "Welcome to Quarvane.");
}

TEST_F(DemoArchiveTest, CursorIsAnArrowWithItsHotSpotOnIt)
{
    const Bytes crs = content(10);
    ByteReader in(crs);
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

TEST_F(DemoArchiveTest, NestedArchiveOpensWithTwoStoredTexts)
{
    test::writeFile(dir.file("nested.war"), content(12));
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
    EXPECT_EQ(demo::makeDemoArchive(), image);
}

TEST_F(DemoArchiveTest, ShippedKnowledgeBaseNamesTheDemoEntries)
{
    KnowledgeBaseReport report;
    loadKnowledgeBase(shippedKnowledgeBase(), "", archive, report);
    ASSERT_TRUE(report.appliedSection.has_value());
    EXPECT_EQ(report.sections.at(*report.appliedSection), "demo.war");
    EXPECT_FALSE(report.unknownCodes);

    constexpr EntryType kNamed[] = {EntryType::Pal, EntryType::Img, EntryType::Wav, EntryType::Pud, EntryType::Str,
        EntryType::Fnt, EntryType::Xmi, EntryType::Smk, EntryType::Cmt, EntryType::Cmt, EntryType::Crs,
        EntryType::Cmt};
    for (int n = 0; n < static_cast<int>(std::size(kNamed)); ++n) {
        const TWarEntry& e = entry(n);
        SCOPED_TRACE("entry " + std::to_string(n));
        EXPECT_EQ(e.kind, kNamed[n]);
        EXPECT_FALSE(e.description.empty());
        EXPECT_NE(e.description, e.guessDescription);
    }
    EXPECT_EQ(entry(13).kind, EntryType::Img);
    constexpr std::pair<int, EntryType> kSprites[] = {{20, EntryType::Gfu}, {21, EntryType::Gfx},
        {22, EntryType::Gfx}, {23, EntryType::Gfx}, {24, EntryType::Gfa}, {25, EntryType::Gua}};
    for (const auto& [n, kind] : kSprites)
        EXPECT_EQ(entry(n).kind, kind) << "entry " << n;
    // The pictures point at the demo palette.
    for (const int n : {1, 10, 13, 20, 21, 22, 23, 24, 25}) {
        ASSERT_GE(entry(n).paletteEntry, 0);
        EXPECT_EQ(entry(entry(n).paletteEntry).kind, EntryType::Pal) << "entry " << n;
    }
    // No code names a nested archive, so the last entry keeps what was detected.
    EXPECT_EQ(entry(12).kind, EntryType::War);
    EXPECT_EQ(entry(12).description, entry(12).guessDescription);
}

} // namespace
} // namespace quarvane
