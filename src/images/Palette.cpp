/*
 * Converts palettes between the archive's raw form and display forms, and chooses which archive
 * entry supplies a picture's palette. Raw components are shifted up by pal::kScaleShift for
 * display (fromArchive, JASC, RIFF) and down again for storing or comparing (toArchive,
 * sameArchiveColors). choosePaletteIndex decides between an entry's palette link and a question,
 * and choosePalette loads that entry or falls back to grayscale. The file also builds the fixed
 * font palette, the per-player colour remap and a chart image of palette indices.
 */
#include "images/Palette.h"

#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Bmp.h"

#include <algorithm>

namespace quarvane {

namespace {

constexpr std::size_t kTripleSize = 3;
constexpr const char* kInputPrefix = "Error opening input file";
constexpr const char* kOutputPrefix = "Error opening output file";
constexpr const char* kLineEnd = "\r\n";

// RIFF palette layout.
constexpr std::uint32_t kRiffHeadExtra = 16;   // "PAL ", "data", its size, version and count
constexpr std::uint32_t kRiffDataExtra = 4;    // version and count
constexpr std::size_t kRiffEntrySize = 4;

std::uint8_t toDisplay(std::uint8_t archive)
{
    // Kept to 8 bits: a raw file with bytes above 63 is no palette of the
    // game's, and every display-scale format holds bytes.
    return static_cast<std::uint8_t>(archive << pal::kScaleShift);
}

std::vector<std::uint8_t> readInputFile(const std::string& path)
{
    // System errors are rethrown as Error with the input prefix and the quoted path.
    try {
        return readWholeFile(path, war::kMaxUnpackedSize);
    } catch (const SystemError& e) {
        throw Error(std::string(kInputPrefix) + " " + inQuotes(path) + " : " + e.what());
    }
}

void writeOutputFile(const std::string& path, std::span<const std::uint8_t> data)
{
    try {
        writeWholeFile(path, data);
    } catch (const SystemError& e) {
        throw Error(std::string(kOutputPrefix) + " " + inQuotes(path) + " : " + e.what());
    }
}

void checkTriples(std::span<const std::uint8_t> raw)
{
    // JASC and RIFF output refuse a partial colour, while fromArchive accepts one.
    if (raw.size() % kTripleSize != 0)
        throw Error(pal::kNotMultipleOf3);
}

} // namespace

Palette Palette::grayscale()
{
    Palette p;
    // Index k maps to grey (k, k, k). This is the palette used when no palette entry is chosen,
    // and the base that colours missing from a shorter source keep.
    for (int k = 0; k < pal::kColors; ++k) {
        const auto v = static_cast<std::uint8_t>(k);
        p.colors[static_cast<std::size_t>(k)] = {v, v, v};
    }
    return p;
}

Palette Palette::fromArchive(std::span<const std::uint8_t> raw)
{
    Palette p = grayscale();
    // Bytes past pal::kRawSize are ignored. Example: 7 bytes give colours 0 and 1 in full, while
    // colour 2 takes only its red from byte 6 and keeps green and blue 2 from the grey base.
    const std::size_t n = std::min(raw.size(), pal::kRawSize) / kTripleSize;
    for (std::size_t k = 0; k < n; ++k)
        p.colors[k] = {toDisplay(raw[k * 3]), toDisplay(raw[k * 3 + 1]), toDisplay(raw[k * 3 + 2])};
    // A trailing part of a triple still replaces its components.
    const std::size_t rest = std::min(raw.size(), pal::kRawSize) % kTripleSize;
    if (rest >= 1)
        p.colors[n].r = toDisplay(raw[n * 3]);
    if (rest == 2)
        p.colors[n].g = toDisplay(raw[n * 3 + 1]);
    return p;
}

std::array<std::uint8_t, pal::kRawSize> Palette::toArchive() const
{
    // Shifting down drops the low bits, so display values that differ only there store the same
    // byte.
    std::array<std::uint8_t, pal::kRawSize> raw{};
    for (std::size_t k = 0; k < colors.size(); ++k) {
        raw[k * 3] = colors[k].r >> pal::kScaleShift;
        raw[k * 3 + 1] = colors[k].g >> pal::kScaleShift;
        raw[k * 3 + 2] = colors[k].b >> pal::kScaleShift;
    }
    return raw;
}

const Palette& fontPalette()
{
    // Built once, on first use, by the static initialiser. Indices 0 to 7 are the glyph colours,
    // every other index is red, and the last one is white.
    static const Palette palette = [] {
        Palette p;
        constexpr std::array<Rgb, 8> kGlyphColors = {{
            {170, 170, 170}, {244, 224, 32}, {208, 192, 28}, {168, 140, 16},
            {92, 48, 0}, {0, 0, 0}, {85, 85, 85}, {255, 0, 0},
        }};
        std::fill(p.colors.begin(), p.colors.end(), Rgb{255, 0, 0});
        std::copy(kGlyphColors.begin(), kGlyphColors.end(), p.colors.begin());
        p.colors.back() = {255, 255, 255};
        return p;
    }();
    return palette;
}

std::uint8_t playerColor(std::uint8_t index, int player)
{
    // Indices outside the player ramp, or a player outside 0 to pal::kPlayers − 1, come back
    // unchanged. Inside the ramp the offset d is kept: kPlayerRampFirst + d for player p becomes
    // kPlayerRampBase[p] + d.
    if (index < pal::kPlayerRampFirst || index >= pal::kPlayerRampFirst + pal::kPlayerRampLength || player < 0
        || player >= pal::kPlayers)
        return index;
    return static_cast<std::uint8_t>(pal::kPlayerRampBase[static_cast<std::size_t>(player)]
        + (index - pal::kPlayerRampFirst));
}

std::string rawPaletteToJascText(std::span<const std::uint8_t> raw)
{
    checkTriples(raw);
    const std::size_t n = raw.size() / kTripleSize;
    // The header, version and colour count each end with CRLF, as does every colour line;
    // components are written on the display scale.
    std::string text = std::string(pal::kJascHead) + kLineEnd + pal::kJascVersion + kLineEnd + std::to_string(n) + kLineEnd;
    for (std::size_t k = 0; k < n; ++k)
        text += format("%d %d %d", toDisplay(raw[k * 3]), toDisplay(raw[k * 3 + 1]), toDisplay(raw[k * 3 + 2]))
            + kLineEnd;
    return text;
}

std::vector<std::uint8_t> rawPaletteToRiffBytes(std::span<const std::uint8_t> raw)
{
    checkTriples(raw);
    const std::size_t n = raw.size() / kTripleSize;
    // The count is written as a 16-bit field.
    if (n > 0xFFFF)
        throw Error(format("A palette of %zu colours is too large for a RIFF palette file", n));
    // The RIFF size counts the table plus 16 bytes, and the data chunk size the table plus 4: 256
    // colours give a 1024-byte table, 1040 and 1028.
    const auto table = static_cast<std::uint32_t>(n * kRiffEntrySize);
    const auto tag = [](ByteWriter& w, const char* fourCC) {
        // Exactly four characters of the tag, without the string's terminator.
        w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(fourCC), 4));
    };
    ByteWriter out;
    tag(out, "RIFF");
    out.u32le(table + kRiffHeadExtra);
    tag(out, "PAL ");
    tag(out, "data");
    out.u32le(table + kRiffDataExtra);
    out.u16le(pal::kRiffVersion);
    out.u16le(static_cast<std::uint16_t>(n));
    for (std::size_t k = 0; k < n; ++k) {
        out.u8(toDisplay(raw[k * 3]));
        out.u8(toDisplay(raw[k * 3 + 1]));
        out.u8(toDisplay(raw[k * 3 + 2]));
        // Each entry is red, green, blue and a zero fourth byte.
        out.u8(0);
    }
    return out.take();
}

Palette parseJascPalette(std::string_view text)
{
    // Lines are trimmed before use, and any line needed past the end of the text raises an Error
    // naming it.
    const auto lines = splitLines(text);
    const auto line = [&](std::size_t k) -> std::string_view {
        if (k >= lines.size())
            throw Error(format("The JASC palette ends before line %zu", k + 1));
        return trim(lines[k]);
    };
    if (line(0) != pal::kJascHead || line(1) != pal::kJascVersion)
        throw Error("This is not a JASC palette file (it must begin with JASC-PAL and 0100)");
    const auto count = parseInteger(line(2));
    // A count above pal::kColors would overrun the palette's colours.
    if (!count || *count < 0 || *count > pal::kColors)
        throw Error(format("Line 3 of the JASC palette must give the number of colours (0 to %d)", pal::kColors));
    // Colours beyond the count keep the grey base; components are taken as display values with no
    // scaling.
    Palette p = Palette::grayscale();
    for (std::size_t k = 0; k < static_cast<std::size_t>(*count); ++k) {
        std::array<int, 3> rgb{};
        std::string_view rest = line(3 + k);
        for (int& c : rgb) {
            rest = trim(rest);
            // find returns npos when no space is left, so min takes the rest of the line as the
            // last number.
            const std::size_t end = std::min(rest.find(' '), rest.size());
            const auto value = parseInteger(rest.substr(0, end));
            if (!value || *value < 0 || *value > 255)
                throw Error(format("Line %zu of the JASC palette is not three numbers from 0 to 255", k + 4));
            c = static_cast<int>(*value);
            rest.remove_prefix(end);
        }
        // Anything after the third number makes the line invalid.
        if (!trim(rest).empty())
            throw Error(format("Line %zu of the JASC palette is not three numbers from 0 to 255", k + 4));
        p.colors[k] = {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
            static_cast<std::uint8_t>(rgb[2])};
    }
    return p;
}

bool sameArchiveColors(const Palette& a, const Palette& b)
{
    // Compared on the archive scale, so display colours that differ only in the bits the shift
    // drops count as the same.
    const auto archive = [](std::uint8_t component) { return component >> pal::kScaleShift; };
    for (std::size_t i = 0; i < a.colors.size(); ++i) {
        const Rgb& x = a.colors[i];
        const Rgb& y = b.colors[i];
        if (archive(x.r) != archive(y.r) || archive(x.g) != archive(y.g) || archive(x.b) != archive(y.b))
            return false;
    }
    return true;
}

Palette readRawPaletteFile(const std::string& path)
{
    File file = File::open(path, FileMode::Read);
    // At most pal::kRawSize bytes are read; a shorter file is cut to what was read, and
    // fromArchive leaves the remaining colours grey. Opening errors are not rewrapped.
    std::vector<std::uint8_t> raw(pal::kRawSize);
    raw.resize(file.read(raw));
    return Palette::fromArchive(raw);
}

void RawPaletteToJasc(const std::string& rawPath, const std::string& jascPath)
{
    const std::string text = rawPaletteToJascText(readInputFile(rawPath));
    writeOutputFile(jascPath, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void RawPaletteToRiff(const std::string& rawPath, const std::string& riffPath)
{
    writeOutputFile(riffPath, rawPaletteToRiffBytes(readInputFile(rawPath)));
}

void BmpToRawPalette(const std::string& bmpPath, const std::string& rawPath)
{
    // Opening failures carry the input prefix, while header and colour table errors get the BMP
    // conversion prefix. toArchive then writes a full pal::kRawSize bytes.
    File file = openFileOrFail(bmpPath, FileMode::Read, kInputPrefix);
    Palette palette;
    try {
        const BmpHeader header = readBmpHeader(file);
        if (!header.isBmp())
            throw Error(bmp::kNotBmp);
        if (header.bitCount != 8)
            throw Error(bmp::kOnly256);
        palette = readBmpColorTable(file);
    } catch (const Error& e) {
        throw Error(pal::kErrorConvertingBmp + std::string(e.what()));
    }
    writeOutputFile(rawPath, palette.toArchive());
}

bool usesPaletteLink(EntryType kind)
{
    // The picture kinds whose entries honour their palette link.
    switch (kind) {
    case EntryType::Img:
    case EntryType::Crs:
    case EntryType::Gfx:
    case EntryType::Gfu:
    case EntryType::Gfa:
    case EntryType::Gua: return true;
    default: return false;
    }
}

int choosePaletteIndex(const TWarEntry& entry, bool askAlways, const PaletteQuestion& ask)
{
    std::optional<int> preset;
    // A link counts only for these kinds. It is returned without asking unless askAlways is set
    // and there is a question; then it becomes the question's preset. Example: an image entry
    // linked to 5, with askAlways set, gives ask(5).
    if (entry.paletteEntry >= 0 && usesPaletteLink(entry.kind)) {
        if (!askAlways || !ask)
            return entry.paletteEntry;
        preset = entry.paletteEntry;
    }
    // With no link and no question the result is -1, which choosePalette turns into grayscale.
    if (!ask)
        return -1;
    const auto answer = ask(preset);
    // A declined question cancels the whole action.
    if (!answer)
        throw Cancelled();
    return *answer;
}

Palette loadPaletteFromEntry(const WarArchive& archive, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= archive.entries().size())
        throw Error(format("There is no entry #%d for the palette: the archive has %zu entries.", index,
            archive.entries().size()));
    const TWarEntry& entry = archive.entries()[static_cast<std::size_t>(index)];
    File file = openArchiveFile(archive.path(), FileMode::Read);
    return Palette::fromArchive(readEntry(file, entry, entry.isCompressed()));
}

Palette choosePalette(const WarArchive& archive, const TWarEntry& entry, bool askAlways, const PaletteQuestion& ask)
{
    const int index = choosePaletteIndex(entry, askAlways, ask);
    // An index of -1, or one past the last entry, falls back to grayscale instead of failing.
    if (index < 0 || static_cast<std::size_t>(index) >= archive.entries().size())
        return Palette::grayscale();
    return loadPaletteFromEntry(archive, index);
}

IndexedImage paletteChart()
{
    constexpr int kGrid = 16;
    // The chart has two equal halves, because yy repeats the same tile rows in the lower half.
    constexpr int kHalf = chart::kHeight / 2;
    IndexedImage image(chart::kWidth, chart::kHeight);
    for (int y = 0; y < chart::kHeight; ++y) {
        const int yy = y % kHalf;
        for (int x = 0; x < chart::kWidth; ++x) {
            // Every kTile-th column and row is a grid line. Each tile between them shows index 16
            // × tile row + tile column, so the tile in column 3, row 2 shows 35.
            const bool gridLine = x % chart::kTile == 0 || yy % chart::kTile == 0;
            image.at(x, y) = gridLine ? std::uint8_t{chart::kGridColor}
                                      : static_cast<std::uint8_t>(kGrid * (yy / chart::kTile) + x / chart::kTile);
        }
    }
    return image;
}

void writePaletteChart(const std::string& rawPath, const std::string& bmpPath)
{
    // The chart is drawn with the raw file's palette, so each tile shows its index's colour.
    SaveBmp(paletteChart(), Palette::fromArchive(readInputFile(rawPath)), bmpPath);
}

} // namespace quarvane
