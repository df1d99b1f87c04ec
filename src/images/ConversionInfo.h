// The graphics converter's conversion information file: a plain text
// written beside every sheet made from a graphics file, recording the
// graphics type, the sheet's geometry and the rectangle of every image, and
// read back when the edited sheet is turned into a graphics file again.
//
//   TYPE=0
//   NUMICONS=10
//   ...
//   # (icon) (width) (height) (position in BMP); (X-,Y-Adjust)
//         0      32       24  (1,2) - (32,25); 1 2
//
// Keys are found case-insensitively at the start of a line ("KEY=value");
// image i is the line that starts with the number i as a whole token.
// Lines starting with "#" are comments.
#pragma once

#include "images/Font.h"
#include "images/Sprite.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarvane {

// The graphics types of the converter; the number is the TYPE value.
enum class GfxType : int {
    Standard = 0,
    Symbols = 1,
    Cursor = 2,
    Image = 3,
    Font = 4,
    AlphaStandard = 5,
    AlphaSymbols = 6,
};
constexpr int kGfxTypeCount = 7;

struct GfxTypeInfo {
    GfxType type;
    const char* caption;   // the type's radio button
    const char* name;      // in the information file's label
    const char* prefix;    // of the information bar
    const char* cliName;   // the command line's --type value
};

// The type's texts; throws Error("Unknown file type.") for a TYPE out of range.
const GfxTypeInfo& gfxTypeInfo(GfxType type);
std::optional<GfxType> gfxTypeFromNumber(int number);
std::optional<GfxType> gfxTypeFromCliName(std::string_view name);
// The sprite switches of a sheet type; nothing for cursors, images and fonts.
std::optional<SpriteFormat> spriteFormatOf(GfxType type);
// Whether the type is cut into cells (everything but cursors and images).
bool isSheetType(GfxType type);

namespace info {
constexpr const char* kUnknownType = "Unknown file type.";
constexpr const char* kKeyMissing = "Entry \"%s\" not found in info file.";
constexpr const char* kKeyInvalid = "Entry \"%s\" in info file has an invalid value.";
constexpr const char* kImageMissing = "Entry for image #%d not found in info file.";
constexpr const char* kErrorReadingInfo = "Error reading info file ";
constexpr const char* kLineEnd = "\r\n";
} // namespace info

// One line of the file's image list.
struct InfoLine {
    int index = 0;
    SheetImage image;
    bool hasAdjust = true;   // false: a line of the older kind, without "; x y"
};

// Everything the converter writes into an information file.
struct ConversionInfo {
    GfxType type = GfxType::Standard;
    std::string sourceName;   // names without their folders
    std::string sheetName;

    // Cursors and images.
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;

    // Sheets.
    int numIcons = 0;
    int perRow = 1;
    int xSpacing = 0;
    int ySpacing = 0;
    int background = 0;
    // The colour transparent pixels were filled with (the encoded types),
    // which is the colour the reconverter takes as transparent.
    std::optional<int> transparentFill;
    int maxWidth = 0;
    int maxHeight = 0;
    bool adjust = true;
    int firstCode = 0;                           // fonts only
    std::vector<std::optional<SheetImage>> images;   // nullopt: a character without a glyph
};

// The file's text, lines ended by CR LF.
std::string writeConversionInfo(const ConversionInfo& info);

// An information file's text, looked up as the reconverter does.
class InfoFile {
public:
    explicit InfoFile(std::string_view text);

    // The value of the first line that starts with key and "=", or nothing.
    // Throws Error(kKeyInvalid) when the value is not an integer.
    std::optional<int> key(std::string_view name) const;
    // As key; throws Error(kKeyMissing) when there is no such line.
    int requiredKey(std::string_view name) const;
    // TYPE, 0 when missing.
    int type() const;
    // The line of image index, or nothing. Throws Error(kKeyInvalid) naming
    // the image when the line's numbers cannot be read.
    std::optional<InfoLine> imageLine(int index) const;

private:
    std::vector<std::string> mLines;   // trimmed
    // The first line that starts with each leading number, by its text.
    std::unordered_map<std::string, std::size_t> mNumbered;
};

// Reads an information file whole. Throws Error "Error reading info file
// \"<path>\" : <reason>".
InfoFile loadInfoFile(const std::string& path);

// The colour the sheet's transparent pixels were filled with, as the
// converter records it for the encoded types (TRANSCOL); nothing when the
// file records none (files of the older kind, the other types). Throws
// Error(kKeyInvalid) for a value that is not a colour 0..255.
std::optional<int> recordedTransparentColor(const InfoFile& file);

// The layout of a sprite sheet. The older-version question (Font.h's
// OlderInfoQuestion) is asked once, after all lines are read, when the file
// lacks MAXW or MAXH or a line lacks its adjustments. Throws Error for a missing NUMICONS or
// image line or an invalid value; Cancelled when ask (or a null ask)
// declines the older-version question.
SpriteLayout readSpriteLayout(const InfoFile& file, const OlderInfoQuestion& ask);
// The layout of a font sheet (BmpToFont asks the question itself).
FontLayout readFontLayout(const InfoFile& file);

} // namespace quarvane
