// The 256-colour palette every picture of the archive is drawn with, its two
// scales, the palette file conversions (raw, JASC, Microsoft RIFF, a BMP's
// colour table), the choice of a picture's palette and the player colours.
//
// Archive scale: components 0..63, as palette entries and raw palette files
// (".rgb") store them. Display scale: 0..255, as BMP colour tables, JASC and
// RIFF files and every in-memory Palette use them. Archive to display
// multiplies by 4, display to archive divides by 4.
#pragma once

#include "archive/WarArchive.h"
#include "images/IndexedImage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

namespace pal {
constexpr int kColors = 256;
constexpr std::size_t kRawSize = 768;          // 256 × R, G, B in archive scale
constexpr int kScaleShift = 2;                 // archive ↔ display: × 4 and ÷ 4

// The player-colour ramp of player 0 and where every player's ramp starts.
constexpr int kPlayerRampFirst = 208;
constexpr int kPlayerRampLength = 4;
constexpr int kPlayers = 8;
constexpr std::array<int, kPlayers> kPlayerRampBase = {208, 212, 216, 220, 224, 228, 232, 12};

constexpr const char* kNotMultipleOf3 = "This is not a palette file (filesize is not a multiple of 3)";
constexpr const char* kErrorConvertingBmp = "Error converting BMP : ";
constexpr const char* kJascHead = "JASC-PAL";
constexpr const char* kJascVersion = "0100";
constexpr std::uint16_t kRiffVersion = 0x0300;
} // namespace pal

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// 256 colours in display scale.
struct Palette {
    std::array<Rgb, pal::kColors> colors{};

    // Entry k = (k, k, k): the palette used wherever none is chosen.
    static Palette grayscale();
    // The grayscale palette with its start replaced by the first 768 bytes
    // of raw (or as many as it has), each scaled from archive to display.
    static Palette fromArchive(std::span<const std::uint8_t> raw);
    // The 768 bytes in archive scale (each component divided by 4).
    std::array<std::uint8_t, pal::kRawSize> toArchive() const;

    bool operator==(const Palette&) const = default;
};

// Whether two palettes hold the same colours in archive scale: the low two
// bits of a display-scale component are no part of a game colour, so a
// palette that went through a paint program still counts as the same.
bool sameArchiveColors(const Palette& a, const Palette& b);

// The fixed palette of every font sheet.
const Palette& fontPalette();

// The colour index a pixel of index takes in the picture of player
// (0..7): the ramp 208..211 moves to the player's ramp, every other index
// stays.
std::uint8_t playerColor(std::uint8_t index, int player);

// --- palette files -------------------------------------------------------

// The palette of a raw palette file (archive scale): its first 768 bytes,
// or as many as it has, over the grayscale palette; the rest of a larger
// file is not read. Throws SystemError when the file cannot be read.
Palette readRawPaletteFile(const std::string& path);

// A raw palette file's content as a JASC palette text (CR LF lines, display
// scale) or a Microsoft RIFF palette. Throw Error(pal::kNotMultipleOf3)
// when the length is not a multiple of 3.
std::string rawPaletteToJascText(std::span<const std::uint8_t> raw);
std::vector<std::uint8_t> rawPaletteToRiffBytes(std::span<const std::uint8_t> raw);
// Reads a JASC palette text (CR LF or LF lines); the colours it lists
// replace the start of the grayscale palette. Throws Error naming the line.
Palette parseJascPalette(std::string_view text);

// The file conversions. Each reads the whole input, writes the output
// through a temporary file renamed into place, and throws Error:
// "Error opening input file \"<path>\" : <system text>", "Error opening
// output file …", or the format's own message.
void RawPaletteToJasc(const std::string& rawPath, const std::string& jascPath);
void RawPaletteToRiff(const std::string& rawPath, const std::string& riffPath);
// A 256-colour BMP's colour table as a 768-byte raw palette (archive
// scale). Format faults throw "Error converting BMP : " + the reason.
void BmpToRawPalette(const std::string& bmpPath, const std::string& rawPath);

// --- choosing a picture's palette -----------------------------------------

// The question "Use which palette ?". preset is the entry number the
// dialog's number field starts with, when there is one. Returns the number
// chosen (-1 for grayscale) or nullopt when the user cancelled.
using PaletteQuestion = std::function<std::optional<int>(std::optional<int> preset)>;

// Whether an entry of this kind takes its palette from the knowledge base's
// link: images, cursors and sprite graphics.
bool usesPaletteLink(EntryType kind);

// The palette entry number for showing or converting entry: its link
// without asking when it has one (and askAlways is off), else the answer of
// ask. -1 means grayscale. Throws Cancelled when the user cancelled. A null
// ask answers "grayscale" (the command line without --palette).
int choosePaletteIndex(const TWarEntry& entry, bool askAlways, const PaletteQuestion& ask);

// The palette of entry number index of the open archive (decoded when
// compressed), first 768 bytes over the grayscale palette. Throws Error.
Palette loadPaletteFromEntry(const WarArchive& archive, int index);

// choosePaletteIndex, then the palette it names: grayscale for -1 or a
// number outside the entry list. Throws Cancelled or Error.
Palette choosePalette(const WarArchive& archive, const TWarEntry& entry, bool askAlways,
    const PaletteQuestion& ask);

// --- the palette chart ------------------------------------------------------

namespace chart {
constexpr int kWidth = 96;
constexpr int kHeight = 192;
constexpr int kTile = 6;
constexpr int kGridColor = 255;
} // namespace chart

// The 96 × 192 chart of a raw palette file's colours: a 16 × 16 grid of 6 × 6
// tiles (colour 16·row + column, first row and column of each tile in colour
// 255), drawn twice, at y = 0 and y = 96.
IndexedImage paletteChart();
// Writes the chart of the raw palette at rawPath as an 8-bit BMP with that
// palette (scaled by 4). Throws Error.
void writePaletteChart(const std::string& rawPath, const std::string& bmpPath);

} // namespace quarvane
