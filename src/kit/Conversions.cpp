/*
 * Converts archive entries to files on disk and back, one row of a static table per entry kind.
 * Each row pairs the file formats a kind can be written as with a toFile function (entry bytes to
 * a file, returning a JSON layout) and a fromFile function (a file plus that layout back to entry
 * bytes). Pictures, cursors, fonts and sprites record their sheet geometry in the layout, and
 * fromFile refuses a picture whose size differs from it before cutting anything out. EntryPalettes
 * loads palettes from archive entries and caches them by index. Videos have no fromFile, so they
 * convert one way only.
 */
#include "kit/Conversions.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "archive/WarArchive.h"
#include "images/Bmp.h"
#include "images/Font.h"
#include "images/Picture.h"
#include "images/Png.h"
#include "images/Sprite.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"
#include "texts/TextTable.h"
#include "video/VideoExport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace quarvane::kit {

using json = nlohmann::json;

namespace {

// The first field is the name that writePictureFile, KindConversion::format, formatNames and
// filmToFile compare against; kPng and kPngFrames share the name "png".
constexpr FileFormat kPng{"png", ".png", "PNG (indexed PNG format)", "Indexed PNG files (*.png)|*.png|"};
constexpr FileFormat kBmp{"bmp", ".bmp", "BMP (Windows Bitmap format)", "Window Bitmap files (*.bmp)|*.bmp|"};
constexpr FileFormat kJasc{"jasc", ".pal", "PAL (JASC ascii format)", "JASC Palette files (*.pal)|*.pal|"};
constexpr FileFormat kRiff{"riff", ".pal", "PAL (Microsoft RIFF format)", "Microsoft Palette files (*.pal)|*.pal|"};
constexpr FileFormat kMid{"mid", ".mid", "MID (Windows Midi format)", "Window Midi files (*.mid)|*.mid|"};
constexpr FileFormat kTxt{"txt", ".txt", "TXT (UTF-8 text, one string a line)", "Text files (*.txt)|*.txt|"};
constexpr FileFormat kPud{"pud", ".pud", "PUD (map file)", "PUD files (*.pud)|*.pud|"};
constexpr FileFormat kMp4{"mp4", ".mp4", "MP4 video (H.264)", "MP4 videos (*.mp4)|*.mp4|"};
constexpr FileFormat kWebm{"webm", ".webm", "WebM video (VP9)", "WebM videos (*.webm)|*.webm|"};
// Chosen in filmToFile, this writes only the film's sound and fails for a film without audio.
constexpr FileFormat kWav{"wav", ".wav", "WAV (the sound alone)", "WAV files (*.wav)|*.wav|"};
// A folder: the path written to is the folder's.
constexpr FileFormat kPngFrames{"png", "", "PNG frames (a folder of indexed PNGs)", ""};

// Sheets of sprites: this many cells a row at most, a pixel between cells.
constexpr int kSheetPerRow = 16;
// Fonts and sprites both get one pixel between cells in each direction.
constexpr int kSheetSpacing = 1;
// Transparent pixels inside a glyph's cell are drawn as colour 0, while pixels outside every cell
// stay 255.
constexpr int kFontFill = 0;

// Views the string's characters as bytes without copying, so the span is only usable while text
// lives; the callers pass temporaries straight into writeFile, and a temporary lasts until the end
// of the full expression.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void writeFile(const std::string& path, std::span<const std::uint8_t> data)
{
    // A SystemError becomes an Error that names the quoted path, so callers see one exception
    // type.
    try {
        writeWholeFile(path, data);
    } catch (const SystemError& e) {
        throw Error("Error opening output file " + inQuotes(path) + " : " + e.what());
    }
}

Bytes readFile(const std::string& path)
{
    try {
        // Reads at most war::kMaxUnpackedSize bytes; the message carries no path.
        return readWholeFile(path, war::kMaxUnpackedSize);
    } catch (const SystemError& e) {
        throw Error(std::string("cannot be read: ") + e.what());
    }
}

void writePictureFile(const FileFormat& format, const std::string& path, const IndexedImage& image,
    const Palette& palette, std::optional<std::uint8_t> transparent = std::nullopt)
{
    // Only the name "png" writes a PNG; every other name, bmp included, writes a BMP, and only the
    // PNG writer receives the transparent index.
    if (std::string_view(format.name) == kPng.name)
        writePng(path, image, palette, transparent);
    else
        SaveBmp(image, palette, path);
}

// An indexed picture of the size the layout gives.
IndexedImage readSheet(const std::string& path, int width, int height)
{
    // The picture must match the manifest exactly: a 33 x 17 sheet whose layout says 34 x 17 is
    // refused before any frame is cut from it.
    const Picture picture = readPicture(path);
    if (picture.image.width != width || picture.image.height != height)
        throw Error(format("the picture is %d x %d; its layout needs %d x %d", picture.image.width,
            picture.image.height, width, height));
    return picture.image;
}

// Only integer JSON numbers pass, so 3.0 or "3" is reported as a missing key.
int intOf(const json& layout, const char* key)
{
    const auto it = layout.find(key);
    if (it == layout.end() || !it->is_number_integer())
        throw Error(std::string("the manifest's layout lacks \"") + key + "\"");
    return it->get<int>();
}

// --- palettes ------------------------------------------------------------------------

json paletteToFile(std::span<const std::uint8_t> content, const FileFormat& format, const ToFileOptions&,
    const std::string& path)
{
    // Only the name "riff" writes the binary form; any other name writes JASC text.
    if (std::string_view(format.name) == kRiff.name)
        writeFile(path, rawPaletteToRiffBytes(content));
    else
        writeFile(path, bytesOf(rawPaletteToJascText(content)));
    // Palettes need no layout, so the manifest entry is an empty object.
    return json::object();
}

// A RIFF palette: "RIFF" size "PAL " "data" size, version, count, then
// red, green, blue, flags per colour.
Palette parseRiffPalette(std::span<const std::uint8_t> bytes)
{
    // Offsets: "RIFF" 0..3, size 4..7, "PAL " 8..11, "data" 12..15, size 16..19, version 20..21,
    // count 22..23, colours from 24; the "data" tag and both sizes are not checked.
    constexpr std::size_t kColoursAt = 24;
    if (bytes.size() < kColoursAt || std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "RIFF"
        || std::string_view(reinterpret_cast<const char*>(bytes.data()) + 8, 4) != "PAL ")
        throw Error("this is no RIFF palette");
    // A count of 256 needs 24 + 4 × 256 = 1048 bytes, and a count above pal::kColors is refused
    // before any colour is read.
    const int count = loadU16le(bytes.data() + 22);
    if (count > pal::kColors || kColoursAt + 4 * static_cast<std::size_t>(count) > bytes.size())
        throw Error("the RIFF palette's colour count does not fit the file");
    // Colours past count keep the grayscale values, and each colour's fourth (flags) byte is
    // ignored.
    Palette palette = Palette::grayscale();
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* c = bytes.data() + kColoursAt + 4 * static_cast<std::size_t>(i);
        palette.colors[static_cast<std::size_t>(i)] = {c[0], c[1], c[2]};
    }
    return palette;
}

Bytes paletteFromFile(const std::string& path, const FileFormat& format, const json&)
{
    // Either text form is parsed into a Palette and stored in the archive's own palette layout.
    const Bytes bytes = readFile(path);
    const auto raw = std::string_view(format.name) == kRiff.name
        ? parseRiffPalette(bytes).toArchive()
        : parseJascPalette(std::string(bytes.begin(), bytes.end())).toArchive();
    return Bytes(raw.begin(), raw.end());
}

// --- pictures and cursors -----------------------------------------------------------------

json pictureToFile(std::span<const std::uint8_t> content, const FileFormat& format, const ToFileOptions& options,
    const std::string& path, bool cursor)
{
    ImageHeader header;
    // decodeImage fills header with the stored size (and hotspot for cursors), which the layout
    // keeps so pictureFromFile can check the edited picture against it.
    const IndexedImage image = decodeImage(content, cursor, options.askDimensions, &header);
    writePictureFile(format, path, image, options.palette);
    json layout = {{"width", header.width}, {"height", header.height}};
    if (cursor) {
        layout["hotX"] = header.hotX;
        layout["hotY"] = header.hotY;
    }
    return layout;
}

Bytes pictureFromFile(const std::string& path, const json& layout, bool cursor)
{
    const IndexedImage image = readSheet(path, intOf(layout, "width"), intOf(layout, "height"));
    // A cursor needs hotX and hotY in the manifest; a picture's manifest is read for width and
    // height only.
    return cursor ? encodeImage(image, true, intOf(layout, "hotX"), intOf(layout, "hotY"))
                  : encodeImage(image, false);
}

// --- fonts -----------------------------------------------------------------------------

SheetOptions fontSheetOptions()
{
    // Fonts use the sprites' cells-per-row and spacing, but fill transparent glyph pixels with
    // colour 0.
    SheetOptions o;
    o.perRow = kSheetPerRow;
    o.xSpacing = kSheetSpacing;
    o.ySpacing = kSheetSpacing;
    o.background = 255;
    o.fill = kFontFill;
    o.useAdjust = true;
    return o;
}

json fontToFile(std::span<const std::uint8_t> content, const FileFormat& format, const ToFileOptions&,
    const std::string& path)
{
    const SheetOptions options = fontSheetOptions();
    // decodeFont receives the fill, so glyph pixels it treats as transparent come out as colour 0.
    const Font font = decodeFont(content, options.fill);
    const FontSheet sheet = fontSheetLayout(font, options);
    writePictureFile(format, path, drawFontSheet(font, sheet, options.background), fontPalette());
    json places = json::array();
    // A code with no glyph becomes null, so each array position keeps matching its code counted
    // from firstCode.
    for (const auto& place : sheet.places)
        places.push_back(place ? json::array({place->width, place->height, place->left, place->top, place->xAdjust,
                                     place->yAdjust})
                               : json(nullptr));
    // Every key here is read back by fontFromFile; the glyph arrays use the order placeOf expects.
    return {{"width", sheet.width}, {"height", sheet.height}, {"count", sheet.count}, {"firstCode", sheet.firstCode},
        {"maxWidth", sheet.maxWidth}, {"maxHeight", sheet.maxHeight}, {"glyphs", places}};
}

// [width, height, left, top, xAdjust, yAdjust] of a frame or glyph.
std::array<int, 6> placeOf(const json& item)
{
    // A place is exactly six integers in the order width, height, left, top, xAdjust, yAdjust, as
    // both toFile functions write them.
    if (!item.is_array() || item.size() != 6)
        throw Error("the manifest's layout has a place that is not six numbers");
    std::array<int, 6> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!item[i].is_number_integer())
            throw Error("the manifest's layout has a place that is not six numbers");
        v[i] = item[i].get<int>();
    }
    return v;
}

const json& listOf(const json& layout, const char* key)
{
    const auto it = layout.find(key);
    if (it == layout.end() || !it->is_array())
        throw Error(std::string("the manifest's layout lacks \"") + key + "\"");
    return *it;
}

Bytes fontFromFile(const std::string& path, const FileFormat&, const json& layout)
{
    const IndexedImage sheet = readSheet(path, intOf(layout, "width"), intOf(layout, "height"));
    FontLayout font;
    font.numIcons = intOf(layout, "count");
    font.maxWidth = intOf(layout, "maxWidth");
    font.maxHeight = intOf(layout, "maxHeight");
    font.firstCode = intOf(layout, "firstCode");
    // A null keeps its slot with a default-constructed place, so the glyphs after it stay at their
    // codes.
    for (const json& item : listOf(layout, "glyphs")) {
        if (item.is_null()) {
            font.places.emplace_back();
            continue;
        }
        const auto v = placeOf(item);
        font.places.push_back(GlyphPlace{v[0], v[1], v[2], v[3], v[4], v[5], true});
    }
    return encodeFont(fontFromSheet(sheet, font, nullptr));
}

// --- sprites ---------------------------------------------------------------------------

// The first colour no opaque pixel of the sheet uses: it stands for
// transparency, so every colour the sprite draws comes back as itself.
std::optional<std::uint8_t> unusedColour(const GfxSheet& sheet)
{
    // Dereferences sheet.mask, so it needs a sheet drawn with a mask. Only opaque pixels count: if
    // they use colours 0..4, the result is 5; if all 256 appear, nullopt.
    std::array<bool, pal::kColors> used{};
    for (int y = 0; y < sheet.pixels.height; ++y)
        for (int x = 0; x < sheet.pixels.width; ++x)
            if (sheet.mask->get(x, y))
                used[sheet.pixels.at(x, y)] = true;
    for (int c = 0; c < pal::kColors; ++c)
        if (!used[static_cast<std::size_t>(c)])
            return static_cast<std::uint8_t>(c);
    return std::nullopt;
}

json spriteToFile(std::span<const std::uint8_t> content, const FileFormat& format, const ToFileOptions& options,
    const std::string& path, SpriteFormat kind)
{
    const SpriteFile file(content, kind);
    SheetLayout layout;
    // Three frames give three cells a row; forty give 16 a row over three rows; no frames still
    // give one, since the clamp's lower bound is 1.
    layout.perRow = std::clamp(file.frameCount(), 1, kSheetPerRow);
    layout.xSpacing = kSheetSpacing;
    layout.ySpacing = kSheetSpacing;
    layout.useAdjust = true;
    // The mask is needed so unusedColour and the loop below can tell opaque pixels from background
    // and transparent ones.
    GfxSheet sheet = gfxToSheet(file, layout, true);
    const auto transparent = unusedColour(sheet);
    if (!transparent)
        throw Error("the sprite uses every colour, so none is left to stand for transparency");
    // Background, spacing and transparent pixels inside frames all become the one unused colour,
    // the single index spriteFromFile hands to sheetToGfx as transparent.
    for (int y = 0; y < sheet.pixels.height; ++y)
        for (int x = 0; x < sheet.pixels.width; ++x)
            if (!sheet.mask->get(x, y))
                sheet.pixels.at(x, y) = *transparent;
    // A PNG also marks that index as transparent; a BMP only carries the pixel values.
    writePictureFile(format, path, sheet.pixels, options.palette, transparent);
    json frames = json::array();
    for (const SheetImage& i : sheet.layout.images)
        frames.push_back(json::array({i.width, i.height, i.left, i.top, i.xAdjust, i.yAdjust}));
    return {{"width", sheet.pixels.width}, {"height", sheet.pixels.height}, {"transparent", *transparent},
        {"maxWidth", sheet.layout.maxWidth}, {"maxHeight", sheet.layout.maxHeight}, {"frames", frames}};
}

Bytes spriteFromFile(const std::string& path, const json& layout, SpriteFormat kind)
{
    // No mask is read back: transparency rests only on the colour index recorded in the manifest,
    // so painting that colour on the sheet erases pixels.
    const IndexedImage sheet = readSheet(path, intOf(layout, "width"), intOf(layout, "height"));
    SpriteLayout sprite;
    sprite.maxWidth = intOf(layout, "maxWidth");
    sprite.maxHeight = intOf(layout, "maxHeight");
    for (const json& item : listOf(layout, "frames")) {
        const auto v = placeOf(item);
        sprite.images.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    // The transparent value is not range-checked here; sheetToGfx treats 256 or more as no
    // transparent colour.
    return sheetToGfx(sheet, sprite, kind, intOf(layout, "transparent"));
}

// Fixes the two SpriteFormat switches at compile time, giving each sprite entry type a plain
// function for the table; {Alpha, Encoded} follows SpriteFormat's field order, alpha first.
template <bool Alpha, bool Encoded>
json spriteTo(std::span<const std::uint8_t> content, const FileFormat& format, const ToFileOptions& options,
    const std::string& path)
{
    return spriteToFile(content, format, options, path, {Alpha, Encoded});
}

template <bool Alpha, bool Encoded>
Bytes spriteFrom(const std::string& path, const FileFormat&, const json& layout)
{
    return spriteFromFile(path, layout, {Alpha, Encoded});
}

// --- music, texts, maps ---------------------------------------------------------------------

json musicToFile(std::span<const std::uint8_t> content, const FileFormat&, const ToFileOptions&,
    const std::string& path)
{
    Bytes midi;
    try {
        // Only conversion errors get this prefix; failures writing the MIDI file come from
        // writeFile.
        midi = music::convertXmiEntryToMidi(content);
    } catch (const Error& e) {
        throw Error(std::string("Error converting XMI to MID : ") + e.what());
    }
    writeFile(path, midi);
    return json::object();
}

Bytes musicFromFile(const std::string& path, const FileFormat&, const json&)
{
    // Errors from convertMidiToXmi pass through without a prefix.
    return music::convertMidiToXmi(readFile(path));
}

// One string a line in display form, as `text export` writes it.
json textToFile(std::span<const std::uint8_t> content, const FileFormat&, const ToFileOptions&,
    const std::string& path)
{
    // The string count goes into the manifest but textFromFile ignores it and takes one string per
    // line.
    const auto table = texts::TextTable::parse(content);
    writeFile(path, bytesOf(texts::tableToText(table)));
    return {{"strings", table.count()}};
}

Bytes textFromFile(const std::string& path, const FileFormat&, const json&)
{
    Bytes file;
    try {
        // Reads directly rather than through readFile so the cap is texts::kMaxDisplayFileSize,
        // not the archive limit.
        file = readWholeFile(path, texts::kMaxDisplayFileSize);
    } catch (const SystemError& e) {
        throw Error(std::string("cannot be read: ") + e.what());
    }
    const auto lines = texts::textFileLines(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    std::vector<Bytes> strings;
    for (std::size_t i = 0; i < lines.size(); ++i)
        strings.push_back(texts::fromDisplay({lines[i]}, static_cast<int>(i + 1)));
    return texts::TextTable::fromStrings(std::move(strings)).bytes();
}

json pudToFile(std::span<const std::uint8_t> content, const FileFormat&, const ToFileOptions&, const std::string& path)
{
    // Maps are copied byte for byte in both directions.
    writeFile(path, content);
    return json::object();
}

Bytes pudFromFile(const std::string& path, const FileFormat&, const json&)
{
    return readFile(path);
}

// --- films ---------------------------------------------------------------------------

constexpr const char* kFilmName = "the film";

json filmToFile(std::span<const std::uint8_t> content, const FileFormat& format, const ToFileOptions& options,
    const std::string& path)
{
    // The reader is given its own copy of the entry's bytes, under the name "the film".
    video::VideoReader reader = video::VideoReader::openBytes(Bytes(content.begin(), content.end()), kFilmName);
    // Without a progress sink the conversion reports to silentStatus.
    StatusSink& status = options.progress ? *options.progress : silentStatus();
    // The floor of 1 avoids dividing by zero for a film reporting no frames; frame 50 of 200 shows
    // 25%, and min(100) caps frames beyond the count.
    const int frames = std::max(1, reader.info().frameCount);
    // The scope lasts until the function returns, so the progress window covers every branch
    // below.
    const ProgressScope scope(status, "Converting the film...");
    const video::FrameProgress progress = [&status, frames](int frame) {
        status.setProgress(std::min(100, frame * 100 / frames));
        status.breathe();
    };
    const std::string_view name = format.name;
    // The name "png" here means the frame folder, and path is used as a folder; any name other
    // than png, wav or mp4 encodes WebM.
    if (name == kPngFrames.name) {
        video::writeFramePngs(reader, path, progress);
    } else if (name == kWav.name) {
        if (!reader.info().hasAudio)
            throw Error("The film has no sound to write as WAV");
        writeFile(path, video::wavBytes(reader.readAudio()));
    } else {
        const auto container = name == kMp4.name ? video::ExportFormat::Mp4 : video::ExportFormat::Webm;
        writeFile(path, video::encodeVideo(reader, container, progress));
    }
    return json::object();
}

// These wrappers give pictures and cursors the table's function signatures.
json imageTo(std::span<const std::uint8_t> c, const FileFormat& f, const ToFileOptions& o, const std::string& p)
{
    return pictureToFile(c, f, o, p, false);
}
json cursorTo(std::span<const std::uint8_t> c, const FileFormat& f, const ToFileOptions& o, const std::string& p)
{
    return pictureToFile(c, f, o, p, true);
}
Bytes imageFrom(const std::string& p, const FileFormat&, const json& l)
{
    return pictureFromFile(p, l, false);
}
Bytes cursorFrom(const std::string& p, const FileFormat&, const json& l)
{
    return pictureFromFile(p, l, true);
}

const std::vector<KindConversion>& table()
{
    // Built once on first use; its order is the order kindConversions returns. The four sprite
    // types share the name "sprites", and videos have no fromFile.
    static const std::vector<KindConversion> kinds = {
        {EntryType::Pal, "palettes", {kJasc, kRiff}, false, paletteToFile, paletteFromFile},
        {EntryType::Img, "pictures", {kBmp, kPng}, true, imageTo, imageFrom},
        {EntryType::Crs, "cursors", {kBmp, kPng}, true, cursorTo, cursorFrom},
        {EntryType::Fnt, "fonts", {kBmp, kPng}, false, fontToFile, fontFromFile},
        {EntryType::Gfx, "sprites", {kBmp, kPng}, true, spriteTo<false, true>, spriteFrom<false, true>},
        {EntryType::Gfu, "sprites", {kBmp, kPng}, true, spriteTo<false, false>, spriteFrom<false, false>},
        {EntryType::Gfa, "sprites", {kBmp, kPng}, true, spriteTo<true, true>, spriteFrom<true, true>},
        {EntryType::Gua, "sprites", {kBmp, kPng}, true, spriteTo<true, false>, spriteFrom<true, false>},
        {EntryType::Xmi, "music", {kMid}, false, musicToFile, musicFromFile},
        {EntryType::Str, "texts", {kTxt}, false, textToFile, textFromFile},
        {EntryType::Pud, "maps", {kPud}, false, pudToFile, pudFromFile},
        {EntryType::Smk, "videos", {kMp4, kWebm, kWav, kPngFrames}, false, filmToFile, nullptr},
    };
    return kinds;
}

} // namespace

std::optional<int> EntryPalettes::indexFor(const TWarEntry& entry) const
{
    // An index below zero or past the archive's entries means no palette applies.
    const int index = choosePaletteIndex(entry, false, nullptr);
    if (index < 0 || static_cast<std::size_t>(index) >= mArchive.entries().size())
        return std::nullopt;
    return index;
}

const Palette& EntryPalettes::palette(int index)
{
    // Each index is loaded from the archive at most once; later calls return the cached palette.
    auto it = mLoaded.find(index);
    if (it == mLoaded.end())
        it = mLoaded.emplace(index, loadPaletteFromEntry(mArchive, index)).first;
    return it->second;
}

const FileFormat& KindConversion::unpackFormat() const
{
    // PNG is preferred when the kind offers it; for videos the name "png" matches the frame
    // folder, and kinds without it use defaultFormat.
    const FileFormat* png = format(kPng.name);
    return png ? *png : defaultFormat();
}

const FileFormat* KindConversion::format(std::string_view name) const
{
    // Names compare case-insensitively and the first match wins.
    for (const FileFormat& f : formats)
        if (iequals(name, f.name))
            return &f;
    return nullptr;
}

std::span<const KindConversion> kindConversions()
{
    // The span views the static table, which lives for the whole program.
    return table();
}

const KindConversion* conversionFor(EntryType kind)
{
    // The first row of that kind wins; a kind missing from the table gives nullptr.
    for (const KindConversion& c : table())
        if (c.kind == kind)
            return &c;
    return nullptr;
}

std::string formatNames()
{
    // Duplicates are dropped keeping first appearance, so the table gives "jasc, riff, bmp, png,
    // mid, txt, pud, mp4, webm or wav".
    std::vector<std::string> names;
    for (const KindConversion& c : table())
        for (const FileFormat& f : c.formats)
            if (std::find(names.begin(), names.end(), f.name) == names.end())
                names.emplace_back(f.name);
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return out;
}

void writeAs(const KindConversion& conversion, std::span<const std::uint8_t> content, const FileFormat& format,
    const ToFileOptions& options, const std::string& path)
{
    // The layout JSON the conversion returns is discarded here.
    conversion.toFile(content, format, options, path);
}

} // namespace quarvane::kit
