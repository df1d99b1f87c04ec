// The whole demo archive through `extract --all --convert`: every entry is
// written, and every converted file whose format goes both ways converts
// back to the entry's own bytes.
#include "CliRun.h"

#include "archive/WarArchive.h"
#include "base/File.h"
#include "images/Palette.h"
#include "images/Picture.h"
#include "images/RawImage.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"
#include "support/TestSupport.h"
#include "texts/TextTable.h"
#include "DemoArchive.h"
#include "support/DemoFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace quarvane::test {
namespace {

namespace fs = std::filesystem;

// The knowledge base in the data folder, passed to extract through "--knw".
const std::string kKnowledgeBase = std::string(QUARVANE_TEST_DATA) + "/../../data/Dav131.knw";

std::string readText(const fs::path& path)
{
    // Reads at most war::kMaxUnpackedSize bytes, the largest size an entry can hold.
    const Bytes bytes = readWholeFile(path.string(), war::kMaxUnpackedSize);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> lines(const std::string& text)
{
    // Splits on newlines, keeping empty lines between them but adding no empty line after a final
    // newline: "a\n\nb\n" gives {"a", "", "b"}, and a last line without a newline is kept whole.
    std::vector<std::string> result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        result.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return result;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive = dir.file("demo.war");
        writeFile(archive, test::demoArchiveBytes());
        // The fixture opens its own copy of the archive to know which entries the command should
        // have written and what their bytes are.
        opened.open(archive);
    }

    ScratchDir dir;
    std::string archive;
    WarArchive opened;
};

TEST_F(EndToEndTest, ExtractAllConvertedWritesEveryEntryAndConvertsBack)
{
    const fs::path out = dir.file("all");
    const auto r = runCli({"extract", archive, "--all", "-o", out.string(), "--convert", "--knw", kKnowledgeBase});
    ASSERT_EQ(r.status, 0) << r.err;
    // No entry may fall back to being stored unconverted, and no group in the summary may show a
    // count of 0.
    EXPECT_EQ(r.err.find("stored as it is"), std::string::npos) << "every convertible demo entry converts: " << r.err;
    for (const char* group : {"palettes", "pictures", "cursors", "fonts", "sprites", "music", "texts"})
        EXPECT_EQ(r.out.find(std::string(" 0 ") + group), std::string::npos) << group << ": " << r.out;

    File file = File::open(archive, FileMode::Read);
    std::map<std::string, int> checked;
    int written = 0;
    for (const TWarEntry& entry : opened.entries()) {
        // Only entries with data need a written file.
        if (!entry.hasData() || entry.dataSize == 0)
            continue;
        const Bytes content = readEntry(file, entry, true);
        const std::string stem = std::to_string(entry.number);
        std::vector<fs::path> files;
        // Files are found by stem, which is the entry number, because the extension depends on the
        // conversion; one entry may produce several files.
        for (const auto& item : fs::directory_iterator(out))
            if (item.path().stem() == stem)
                files.push_back(item.path());
        ASSERT_FALSE(files.empty()) << "entry " << entry.number << " was not written";
        ++written;
        for (const fs::path& path : files) {
            const std::string ext = path.extension().string();
            SCOPED_TRACE(path.filename().string());
            if (ext == ".pal") {
                const auto raw = parseJascPalette(readText(path)).toArchive();
                EXPECT_EQ(Bytes(raw.begin(), raw.end()), content);
                ++checked["palettes"];
            } else if (ext == ".bmp" && (entry.kind == EntryType::Img || entry.kind == EntryType::Crs)) {
                const bool cursor = entry.kind == EntryType::Crs;
                const ImageHeader header = parseImageHeader(content, cursor);
                const Picture picture = readPicture(path.string());
                // The hot spot comes from the entry's own header and is encoded again together
                // with the picture read back from the file.
                EXPECT_EQ(encodeImage(picture.image, cursor, header.hotX, header.hotY), content);
                ++checked[cursor ? "cursors" : "pictures"];
            } else if (ext == ".txt") {
                std::vector<Bytes> strings;
                for (const std::string& line : lines(readText(path)))
                    strings.push_back(texts::fromDisplay({line}));
                EXPECT_EQ(texts::TextTable::fromStrings(strings).bytes(), content);
                ++checked["texts"];
            } else if (ext == ".mid") {
                // MIDI → XMI is not byte-exact (the XMI's timing and layout
                // are chosen anew): the MIDI file is the entry's conversion,
                // and it converts to XMI again.
                const Bytes midi = readWholeFile(path.string(), war::kMaxUnpackedSize);
                // The MIDI file must equal a fresh conversion of the entry, and converting it back
                // only needs to produce something.
                EXPECT_EQ(midi, music::convertXmiEntryToMidi(content));
                EXPECT_FALSE(music::convertMidiToXmi(midi).empty());
                ++checked["music"];
            }
        }
    }
    // A lower bound on the written entries, not an exact count.
    EXPECT_GE(written, 70) << "the demo archive's entries with data";
    // Fonts and sprites are covered only by the summary check above and are not converted back.
    for (const char* group : {"palettes", "pictures", "cursors", "music", "texts"})
        EXPECT_GT(checked[group], 0) << group;
}

} // namespace
} // namespace quarvane::test
