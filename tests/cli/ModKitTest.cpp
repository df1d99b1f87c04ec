// The mod kit: an archive unpacked into a folder of ordinary files and
// packed back, untouched, edited, added to, and with bad files.
#include "CliRun.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/Status.h"
#include "base/File.h"
#include "images/Palette.h"
#include "images/Picture.h"
#include "images/Png.h"
#include "kit/MapPictures.h"
#include "kit/ModKit.h"
#include "support/DemoFixture.h"
#include "support/MpqFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <filesystem>
#include <map>

namespace quarvane::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The knowledge base is found relative to the test data folder; the unpack tests give it to name
// the demo archive's entries.
const std::string kModKitKnowledgeBase = std::string(QUARVANE_TEST_DATA) + "/../../data/Dav131.knw";

// Every entry's content, decoded; absent for a slot without data.
std::map<int, Bytes> contents(const std::string& path)
{
    // Entries without data are left out, so comparing two maps also checks that the same slots are
    // filled.
    WarArchive archive;
    archive.open(path);
    File file = File::open(path, FileMode::Read);
    std::map<int, Bytes> out;
    for (const TWarEntry& e : archive.entries())
        if (e.hasData())
            out[e.number] = readEntry(file, e, e.isCompressed());
    return out;
}

// An RGB PNG (colour type 2) of w × h, which no indexed reader takes.
Bytes rgbPng(int w, int h)
{
    // Each chunk is a 4-byte big-endian length, the 4-byte type and the data, then the zlib CRC-32
    // of type and data together.
    const auto chunk = [](Bytes& out, const char* type, const Bytes& data) {
        const auto put32 = [&out](std::uint32_t v) {
            for (int k = 3; k >= 0; --k)
                out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        };
        put32(static_cast<std::uint32_t>(data.size()));
        Bytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        put32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    };
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Width and height are written only in the lowest byte of each 32-bit field, so this works
    // only for sizes below 256. Bit depth 8 and colour type 2 mean 8-bit RGB.
    chunk(out, "IHDR", {0, 0, 0, static_cast<std::uint8_t>(w), 0, 0, 0, static_cast<std::uint8_t>(h), 8, 2, 0, 0, 0});
    // Each row is a filter byte of 0 followed by 3 zero bytes per pixel. For example, 4 × 4 gives
    // 4 × (1 + 12) = 52 bytes before compression.
    const Bytes raw(static_cast<std::size_t>(h) * (1 + 3 * static_cast<std::size_t>(w)), 0);
    Bytes packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf size = static_cast<uLongf>(packed.size());
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

class ModKitTest : public ::testing::Test {
protected:
    // The demo archive is unpacked once; each test works on a copy of the
    // folder.
    static void SetUpTestSuite()
    {
        // The folder is unpacked once for the whole suite, because unpacking the demo archive is
        // slow; tests change only their own copy.
        shared = new ScratchDir;
        writeFile(shared->file("demo.war"), demoArchiveBytes());
        kit::UnpackOptions options;
        options.knowledgeBase = kModKitKnowledgeBase;
        options.section = "demo.war";
        kit::unpackArchive(shared->file("demo.war"), shared->file("kit"), options);
    }
    static void TearDownTestSuite()
    {
        // Runs after the last test, so every copy has already been taken from the shared folder.
        delete shared;
        shared = nullptr;
    }

    void SetUp() override
    {
        source = dir.file("demo.war");
        folder = dir.file("kit");
        fs::copy_file(shared->file("demo.war"), source);
        fs::copy(shared->file("kit"), folder, fs::copy_options::recursive);
        // The manifest names the archive unpacked; this test's copy stands in for it.
        const Bytes text = readFile(folder + "/archive.json");
        manifest = json::parse(text.begin(), text.end());
        // Pointing the manifest at this test's copy of the archive means a pack finds the source
        // even when a test moves or changes it. The changed manifest is also kept in `manifest`
        // for the tests to read.
        manifest["source"]["path"] = source;
        const std::string dumped = manifest.dump(1);
        writeFile(folder + "/archive.json", Bytes(dumped.begin(), dumped.end()));
    }

    static inline ScratchDir* shared = nullptr;
    // The first entry unpacked as format.
    const json& firstOf(const std::string& format) const
    {
        // Returns a reference into `manifest`, which stays valid only while `manifest` is not
        // changed.
        for (const json& e : manifest["entries"])
            if (e.value("format", "") == format)
                return e;
        // Throws rather than returning nothing, so a test that expects a format the unpack did not
        // produce fails with a clear message.
        throw Error("no entry was unpacked as " + format);
    }
    std::string fileOf(const json& entry) const { return folder + "/" + entry["file"].get<std::string>(); }

    ScratchDir dir;
    std::string source;
    std::string folder;
    json manifest;
};

TEST_F(ModKitTest, MapPicturesDrawnSideBySideEqualThoseDrawnOneByOneAndLeavingEarlyWaitsForNone)
{
    WarArchive archive;
    archive.open(source);
    File file = File::open(source, FileMode::Read);
    // Entry 220 of the demo archive is used as map data; the picture drawn from it alone is the
    // reference for the parallel drawing.
    const TWarEntry& entry = archive.entries().at(220);
    const Bytes pud = readEntry(file, entry, entry.isCompressed());
    kit::writeMapPicture(archive, pud, dir.file("alone.png"));
    const Bytes alone = readFile(dir.file("alone.png"));
    // Runs with the default worker count, with 3 workers, and with 0 workers, where each `wait`
    // draws the picture itself.
    for (const unsigned workers : {kit::MapPictures::defaultWorkers(), 3u, 0u}) {   // 0: wait() draws
        SCOPED_TRACE(testing::Message() << workers << " workers");
        {
            kit::MapPictures maps(archive, workers);
            for (int k = 0; k < 6; ++k) {
                const std::string name = std::to_string(workers) + "-" + std::to_string(k) + ".png";
                // Slot 2 gets three bytes that are not a map, so one failure is mixed in among
                // good maps.
                maps.add(k == 2 ? Bytes{1, 2, 3} : pud, dir.file(name));
            }
            for (std::size_t k = 0; k < 6; ++k)
                EXPECT_EQ(maps.wait(k).empty(), k != 2) << k;
        }
        for (int k : {0, 1, 3, 4, 5})
            EXPECT_EQ(readFile(dir.file(std::to_string(workers) + "-" + std::to_string(k) + ".png")), alone) << k;
        // A failed map writes no picture file.
        EXPECT_FALSE(fs::exists(dir.file(std::to_string(workers) + "-2.png")));
    }
    {
        kit::MapPictures maps(archive);
        for (int k = 0; k < 12; ++k)
            maps.add(pud, dir.file("early" + std::to_string(k) + ".png"));
        // Only the first of 12 maps is waited for; leaving the scope must drop the rest without
        // waiting for them or hanging.
        EXPECT_EQ(maps.wait(0), "");
    }   // the maps not yet begun are dropped; the test ends rather than hangs
}

TEST_F(ModKitTest, EveryEntryIsAFileOfItsKindAndTheUntouchedFolderPacksToTheSourceByteForByte)
{
    std::map<std::string, int> formats;
    for (const json& e : manifest["entries"])
        if (e.contains("file")) {
            ++formats[e["format"].get<std::string>()];
            EXPECT_TRUE(fs::exists(fileOf(e))) << e["file"];
        }
    // An untouched unpack of the demo archive must produce at least one file of each of these
    // formats.
    for (const char* f : {"png", "jasc", "mid", "txt", "pud", "bin", "stored"})
        EXPECT_GT(formats[f], 0) << f;
    EXPECT_EQ(firstOf("png")["file"].get<std::string>().substr(0, 4), "033-");
    EXPECT_TRUE(fs::exists(folder + "/192-map-quarvane-isle-32-x-32-summer-2-playe.png"))
        << "a map's picture beside it";

    // An empty option list lets the pack find the source through the manifest, so every unchanged
    // file is taken back from it as stored.
    const kit::PackReport report = kit::packFolder(folder, dir.file("packed.war"), {});
    EXPECT_TRUE(report.sourceUsed);
    EXPECT_EQ(report.converted, 0);
    EXPECT_EQ(report.section, "demo.war") << "the section that named the entries";
    // With nothing changed, the packed archive equals the source byte for byte.
    EXPECT_EQ(readFile(dir.file("packed.war")), readFile(source));
}

// Without the source archive every file is converted back, and every entry
// holds its content again.
TEST_F(ModKitTest, WithoutTheSourceEveryFileConvertsBackToTheSameContent)
{
    const auto before = contents(source);
    const std::string moved = dir.file("elsewhere.war");
    // Renaming the source makes the manifest's path point at nothing, so every file must be
    // converted back.
    fs::rename(source, moved);
    const kit::PackReport report = kit::packFolder(folder, dir.file("packed.war"), {});
    EXPECT_FALSE(report.sourceUsed);
    ASSERT_EQ(report.notes.size(), 1u);
    // Exactly one note warns that, without the source, the bytes of the packed archive may differ
    // even though the content is the same.
    EXPECT_NE(report.notes[0].find("bytes may differ"), std::string::npos);
    EXPECT_GT(report.converted, 200);
    const auto after = contents(dir.file("packed.war"));
    // Same slots filled, and then each entry's decoded content is compared below.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [number, content] : before) {
        EXPECT_EQ(after.at(number), content) << "entry " << number;
    }

    // --base names the archive when it moved.
    const kit::PackReport based = kit::packFolder(folder, dir.file("based.war"), {moved});
    EXPECT_TRUE(based.sourceUsed);
    EXPECT_EQ(readFile(dir.file("based.war")), readFile(moved));
}

TEST_F(ModKitTest, EditedFilesAreConvertedBackAndAFileForAnEmptySlotIsStored)
{
    // A text: the first string changed.
    const json& text = firstOf("txt");
    Bytes lines = readFile(fileOf(text));
    const auto firstEnd = std::find(lines.begin(), lines.end(), '\n');
    // Removes the first line but keeps its newline, so the new string replaces only the first
    // line.
    lines.erase(lines.begin(), firstEnd);
    const std::string changed = "Edited by a modder";
    lines.insert(lines.begin(), changed.begin(), changed.end());
    // saved by an editor that starts the file with a byte order mark
    lines.insert(lines.begin(), {0xEF, 0xBB, 0xBF});
    writeFile(fileOf(text), lines);
    // A sprite: one pixel of its first frame painted with colour 100.
    const json& sprite = firstOf("png");
    Picture sheet = readPicture(fileOf(sprite));
    const json frame = sprite["layout"]["frames"][0];
    // The pixel's coordinates come from the values of the first frame in the layout stored in the
    // manifest.
    const int px = frame[2].get<int>() + frame[0].get<int>() / 2, py = frame[3].get<int>() + frame[1].get<int>() / 2;
    sheet.image.at(px, py) = 100;
    writePng(fileOf(sprite), sheet.image, sheet.palette, sheet.transparentIndex);
    // A palette: colour 1 made white.
    const json& palette = firstOf("jasc");
    const Bytes jasc = readFile(fileOf(palette));
    std::string pal(jasc.begin(), jasc.end());
    // Finds the start of the fifth line: three header lines and colour 0 come before colour 1.
    const std::size_t colour1 = pal.find('\n', pal.find('\n', pal.find('\n', pal.find('\n') + 1) + 1) + 1) + 1;
    pal.replace(colour1, pal.find('\n', colour1) - colour1, "255 255 255");
    writeFile(fileOf(palette), Bytes(pal.begin(), pal.end()));
    // An empty slot filled.
    int empty = -1;
    for (const json& e : manifest["entries"])
        if (!e.contains("stored") && empty < 0)
            empty = e["number"].get<int>();
    writeFile(folder + "/" + std::to_string(empty) + "-new.bin", Bytes{'N', 'E', 'W'});

    const kit::PackReport report = kit::packFolder(folder, dir.file("packed.war"), {});
    // The text, sprite and palette count as converted, and the new file counts as added.
    EXPECT_EQ(report.converted, 3);
    EXPECT_EQ(report.added, 1);
    WarArchive packed;
    packed.open(dir.file("packed.war"));
    const auto after = contents(dir.file("packed.war"));
    const auto before = contents(source);
    const int textEntry = text["number"].get<int>();
    // Reads a little-endian 16-bit value from the first two bytes, skips 2 + 2 × that value bytes,
    // and compares the bytes that follow with the new string.
    EXPECT_EQ(std::string(after.at(textEntry).begin() + 2 * (after.at(textEntry)[0] | after.at(textEntry)[1] << 8) + 2,
                  after.at(textEntry).begin() + 2 * (after.at(textEntry)[0] | after.at(textEntry)[1] << 8) + 2
                      + static_cast<std::ptrdiff_t>(changed.size())),
        changed);
    // Packing an edited entry keeps its compression flag from the manifest.
    EXPECT_EQ(packed.entries()[static_cast<std::size_t>(textEntry)].isCompressed(), text["compressed"].get<bool>());
    const int spriteEntry = sprite["number"].get<int>();
    EXPECT_NE(after.at(spriteEntry), before.at(spriteEntry));
    const int paletteEntry = palette["number"].get<int>();
    // 255 at 8-bit scale is 63 at archive scale; bytes 3 and 5 are the first and third component
    // of colour 1.
    EXPECT_EQ(after.at(paletteEntry)[3], 63);
    EXPECT_EQ(after.at(paletteEntry)[5], 63);
    EXPECT_EQ(after.at(empty), (Bytes{'N', 'E', 'W'}));
    // Everything else as it was.
    for (const auto& [number, content] : before) {
        if (number != textEntry && number != spriteEntry && number != paletteEntry) {
            EXPECT_EQ(after.at(number), content) << "entry " << number;
        }
    }
}

// A bad file stops the pack, named in the message, and nothing is written.
TEST_F(ModKitTest, ABadFileIsNamedAndNothingIsWritten)
{
    struct Case {
        const char* name;
        const char* format;
        std::function<void(const std::string& path)> spoil;
        const char* says;
    };
    // An empty `says` always matches, so those cases check only that the file is named.
    const Case cases[] = {
        {"not_indexed", "png", [](const std::string& p) { writeFile(p, rgbPng(4, 4)); }, "indexed"},
        {"wrong_size", "png",
            [](const std::string& p) { writePng(p, IndexedImage(7, 5, 0), Palette::grayscale()); },
            "the picture is 7 x 5; its layout needs"},
        {"midi_that_is_none", "mid", [](const std::string& p) { writeFile(p, Bytes{'n', 'o', 'p', 'e'}); }, ""},
        {"text_the_table_cannot_hold", "txt",
            [](const std::string& p) { writeFile(p, Bytes{'<', '9', '9', '9', '>'}); },
            ""},
        {"missing", "pud", [](const std::string& p) { fs::remove(p); }, "is missing"},
    };
    const std::string out = dir.file("packed.war");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json& entry = firstOf(c.format);
        const std::string path = fileOf(entry);
        // Saves the file's bytes, so the spoiled file can be restored before the next case.
        const Bytes kept = fs::exists(path) ? readFile(path) : Bytes{};
        c.spoil(path);
        try {
            kit::packFolder(folder, out, {});
            ADD_FAILURE() << "packed";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(entry["file"].get<std::string>()), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
        // A failed pack must not leave a partial archive.
        EXPECT_FALSE(fs::exists(out));
        // Puts the file back, so each following case has only one bad file.
        writeFile(path, kept);
    }
    // A manifest with a value of the wrong kind is named as damaged.
    json damaged = manifest;
    // A number instead of an entry object makes the manifest the wrong shape, even though it is
    // valid JSON.
    damaged["entries"][3] = 5;
    const std::string dumped = damaged.dump();
    writeFile(folder + "/archive.json", Bytes(dumped.begin(), dumped.end()));
    try {
        kit::packFolder(folder, out, {});
        ADD_FAILURE() << "packed";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("archive.json\" is damaged"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(out));
    // Nor is the source archive ever the output.
    EXPECT_THROW(kit::packFolder(folder, source, {}), Error);
    EXPECT_EQ(readFile(source), demoArchiveBytes());
}

TEST_F(ModKitTest, CommandLineUnpacksAndPacksWithProgressUnlessQuiet)
{
    const std::string kitDir = dir.file("cli-kit");
    CliResult r = runCli({"unpack", source, kitDir, "--knw", kModKitKnowledgeBase});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("files and archive.json"), std::string::npos) << r.out;
    // Progress is reported on the error stream when `--quiet` is not given.
    EXPECT_NE(r.err.find("Unpacking archive: 50%"), std::string::npos) << r.err;
    r = runCli({"pack", kitDir, dir.file("cli.war"), "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    // `--quiet` removes every progress percentage from the error stream.
    EXPECT_EQ(r.err.find('%'), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("kept as stored, 0 converted back, 0 added"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir.file("cli.war")), readFile(source));
    // A folder without a manifest is refused, and the message names `archive.json`.
    r = runCli({"pack", dir.file("nowhere"), dir.file("x.war")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("archive.json"), std::string::npos) << r.err;
}

// A cancelled unpack takes back the folder it made, and empties a folder
// that was empty; a folder that held files keeps them.
TEST_F(ModKitTest, ACancelledUnpackLeavesTheFolderAsItWas)
{
    struct CancelLater : StatusSink {
        // Cancels on the 20th call to `breathe`, partway through the unpack.
        int left = 20;
        void breathe() override
        {
            if (--left == 0)
                throw Cancelled();
        }
    };
    const std::string fresh = dir.file("fresh"), empty = dir.file("empty"), used = dir.file("used");
    fs::create_directory(empty);
    fs::create_directory(used);
    writeFile(used + "/mine.txt", Bytes{'m'});
    // A new `CancelLater` for each target, so each unpack is cancelled after the same number of
    // steps.
    for (const std::string& target : {fresh, empty, used}) {
        SCOPED_TRACE(target);
        CancelLater cancel;
        // The unpack is run without a knowledge base; cancelling must raise `Cancelled` for all
        // three kinds of target folder.
        EXPECT_THROW(kit::unpackArchive(source, target, {}, cancel), Cancelled);
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(fs::is_empty(empty));
    EXPECT_EQ(readFile(used + "/mine.txt"), Bytes{'m'});
}

// An archive unpacked from inside an MPQ archive packs back from it: the
// manifest names it CONTAINER::INNER.
TEST_F(ModKitTest, AnArchiveInsideAnMpqPacksBackFromThere)
{
    const std::string installer = dir.file("install.exe");
    // The name inside the MPQ uses backslashes, but the path given to the tool uses forward
    // slashes after `::`.
    writeMpq(installer, {{"Support\\Tomes\\Tome.1", demoArchiveBytes()}});
    const std::string inner = installer + "::Support/Tomes/Tome.1";
    CliResult r = runCli({"unpack", inner, dir.file("tome"), "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes text = readFile(dir.file("tome") + "/archive.json");
    EXPECT_EQ(json::parse(text.begin(), text.end())["source"]["path"], inner);
    r = runCli({"pack", dir.file("tome"), dir.file("tome.war"), "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(", 0 converted back"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir.file("tome.war")), demoArchiveBytes());
    // Writing the pack into the MPQ container itself is refused, and the message mentions the MPQ
    // archive.
    r = runCli({"pack", dir.file("tome"), installer, "--quiet"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("MPQ archive"), std::string::npos) << r.err;
}

} // namespace
} // namespace quarvane::test
