/*
 * Turns a ConversionInfo into the information file's text and reads such text back for the
 * reconverter. A fixed table maps each GfxType to its texts. writeConversionInfo emits "KEY=value"
 * lines and then one line per image. InfoFile keeps the trimmed lines and indexes the numbered
 * ones; key, requiredKey and imageLine look values up in them. readSpriteLayout and readFontLayout
 * build layouts from an InfoFile, normally one made by loadInfoFile.
 */
#include "images/ConversionInfo.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Ini.h"
#include "base/Text.h"
#include "images/Palette.h"

#include <algorithm>
#include <array>

namespace quarvane {

namespace {

// gfxTypeInfo indexes this table by the enum's number, so the entries must stay in enum order.
constexpr std::array<GfxTypeInfo, kGfxTypeCount> kTypes = {{
    {GfxType::Standard, "&Standard", "Standard", "Standard: ", "standard"},
    {GfxType::Symbols, "&Symbols", "Symbol", "Symbol: ", "symbols"},
    {GfxType::Cursor, "&Cursor", "Cursor", "Cursor: ", "cursor"},
    {GfxType::Image, "&Image", "Image", "Image: ", "image"},
    {GfxType::Font, "&Font", "Font", "Font: ", "font"},
    {GfxType::AlphaStandard, "Alpha Standard", "Alpha Standard", "Alpha Std.: ", "alpha-standard"},
    {GfxType::AlphaSymbols, "Alpha Symbols", "Alpha Symbols", "Alpha Sym.: ", "alpha-symbols"},
}};

// Keys of the file.
constexpr const char* kType = "TYPE";
constexpr const char* kWidth = "WIDTH";
constexpr const char* kHeight = "HEIGHT";
constexpr const char* kHotX = "HOTX";
constexpr const char* kHotY = "HOTY";
constexpr const char* kNumIcons = "NUMICONS";
constexpr const char* kIconsPerRow = "ICONSPERROW";
constexpr const char* kXSpacing = "XSPC";
constexpr const char* kYSpacing = "YSPC";
constexpr const char* kBackground = "BGCOL";
constexpr const char* kMaxW = "MAXW";
constexpr const char* kMaxH = "MAXH";
constexpr const char* kAdjust = "ADJUST";
constexpr const char* kLoChar = "LOCHAR";
constexpr const char* kTransparentFill = "TRANSCOL";

// The printable ASCII range, used to label font lines.
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;

// Fills the message's single %s with the key; the string copy gives format a terminated C string,
// which a string_view need not be.
std::string keyMessage(const char* text, std::string_view key)
{
    return format(text, std::string(key).c_str());
}

// Splits at blanks (spaces and tabs), dropping empty pieces.
std::vector<std::string_view> tokens(std::string_view s)
{
    std::vector<std::string_view> out;
    // For example, " 12\t 34 " gives "12" and "34"; an empty or all-blank string gives no tokens.
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(s.substr(start, i - start));
    }
    return out;
}

} // namespace

const GfxTypeInfo& gfxTypeInfo(GfxType type)
{
    // A GfxType cast from an unchecked TYPE number can lie outside the table, hence the range
    // check before indexing.
    const int n = static_cast<int>(type);
    if (n < 0 || n >= kGfxTypeCount)
        throw Error(info::kUnknownType);
    return kTypes[static_cast<std::size_t>(n)];
}

std::optional<GfxType> gfxTypeFromNumber(int number)
{
    if (number < 0 || number >= kGfxTypeCount)
        return std::nullopt;
    return static_cast<GfxType>(number);
}

std::optional<GfxType> gfxTypeFromCliName(std::string_view name)
{
    // Compared case-insensitively against each cliName; the first match wins.
    for (const GfxTypeInfo& t : kTypes)
        if (iequals(name, t.cliName))
            return t.type;
    return std::nullopt;
}

std::optional<SpriteFormat> spriteFormatOf(GfxType type)
{
    // The Alpha types differ from their plain twins in the first switch, and Standard differs from
    // Symbols in the second.
    switch (type) {
    case GfxType::Standard: return SpriteFormat{false, true};
    case GfxType::Symbols: return SpriteFormat{false, false};
    case GfxType::AlphaStandard: return SpriteFormat{true, true};
    case GfxType::AlphaSymbols: return SpriteFormat{true, false};
    default: return std::nullopt;
    }
}

bool isSheetType(GfxType type)
{
    // Fonts count as sheets here.
    return type != GfxType::Cursor && type != GfxType::Image;
}

// --- writing ----------------------------------------------------------------------

std::string writeConversionInfo(const ConversionInfo& ci)
{
    std::string out;
    auto line = [&](const std::string& text) {
        out += text;
        out += info::kLineEnd;
    };
    // Writes "KEY=value" with no blanks, the exact form InfoFile::key matches.
    auto keyLine = [&](const char* key, int value) { line(format("%s=%d", key, value)); };

    line("# Conversion information for " + inQuotes(ci.sourceName) + " -> " + inQuotes(ci.sheetName));
    line("# This textfile serves as input to the reconverter, but");
    line("# you can also use it as reference when editing the BMP");
    line("");
    line("# General info:");
    keyLine(kType, static_cast<int>(ci.type));
    // Cursors and images record only their size, plus the hotspot for cursors, and get no sheet
    // keys or image list.
    if (!isSheetType(ci.type)) {
        keyLine(kWidth, ci.width);
        keyLine(kHeight, ci.height);
        if (ci.type == GfxType::Cursor) {
            keyLine(kHotX, ci.hotX);
            keyLine(kHotY, ci.hotY);
        }
        return out;
    }
    const bool font = ci.type == GfxType::Font;
    keyLine(kNumIcons, ci.numIcons);
    keyLine(kIconsPerRow, ci.perRow);
    keyLine(kXSpacing, ci.xSpacing);
    keyLine(kYSpacing, ci.ySpacing);
    keyLine(kBackground, ci.background);
    keyLine(kMaxW, ci.maxWidth);
    keyLine(kMaxH, ci.maxHeight);
    keyLine(kAdjust, ci.adjust ? 1 : 0);
    // LOCHAR is written for fonts only, and TRANSCOL only when set, so recordedTransparentColor
    // returns nothing for files without it.
    if (font)
        keyLine(kLoChar, ci.firstCode);
    if (ci.transparentFill)
        keyLine(kTransparentFill, *ci.transparentFill);
    line("");
    line("# BMP composition:");
    line(font ? "# (char) (width) (height) (position in BMP); (X-,Y-Adjust) (ascii-code)"
              : "# (icon) (width) (height) (position in BMP); (X-,Y-Adjust)");
    for (std::size_t i = 0; i < ci.images.size(); ++i) {
        const int n = static_cast<int>(i);
        // An empty slot becomes a comment line, so imageLine finds nothing for it and
        // readFontLayout stores an empty place.
        if (!ci.images[i]) {
            line(format("#%7d unused", n));
            continue;
        }
        const SheetImage& img = *ci.images[i];
        // The second pair is inclusive: left 1 with width 32 gives right 32, as in (1,2) -
        // (32,25). The reader uses only the first pair and the numbers after ";".
        std::string text = format("%7d  %6d  %7d  (%d,%d) - (%d,%d); %d %d", n, img.width, img.height, img.left,
            img.top, img.left + img.width - 1, img.top + img.height - 1, img.xAdjust, img.yAdjust);
        if (font) {
            // The character itself where it is printable; a control code
            // written raw would break the line.
            const int code = ci.firstCode + n;
            // Code 65 shows 'A', while code 10 shows '.'.
            const char shown = code >= kFirstPrintable && code <= kLastPrintable ? static_cast<char>(code) : '.';
            text += format("     %d: %c", code, shown);
        }
        line(text);
    }
    return out;
}

// --- reading ----------------------------------------------------------------------

InfoFile::InfoFile(std::string_view text)
{
    // Trimming lets keys and image numbers be matched at the start of indented lines.
    for (const std::string& l : splitLines(text))
        mLines.emplace_back(trim(l));
    // Image lines are looked up once each; an index keeps a file of many
    // images from being read over and over.
    for (std::size_t i = 0; i < mLines.size(); ++i) {
        const std::string& l = mLines[i];
        const std::size_t end = l.find_first_of(" \t");
        // A line without a blank has no separate first token and is not indexed.
        if (end == std::string::npos || end == 0)
            continue;
        // Only all-digit first tokens are indexed. try_emplace keeps the first line for each
        // number. Lookup uses to_string, so a line starting "007" is never found as image 7.
        if (std::all_of(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(end), [](char c) { return c >= '0' && c <= '9'; }))
            mNumbered.try_emplace(l.substr(0, end), i);
    }
}

std::optional<int> InfoFile::key(std::string_view name) const
{
    for (const std::string& l : mLines) {
        // The name must be followed directly by "=", so "MAXW" does not match "MAXWX=5" and "WIDTH
        // =5" matches nothing. The first matching line decides, even when its value is invalid.
        if (l.size() <= name.size() || l[name.size()] != '=' || !iequals(std::string_view(l).substr(0, name.size()), name))
            continue;
        const std::optional<int> value = parseInt(std::string_view(l).substr(name.size() + 1));
        if (!value)
            throw Error(keyMessage(info::kKeyInvalid, name));
        return value;
    }
    return std::nullopt;
}

int InfoFile::requiredKey(std::string_view name) const
{
    const std::optional<int> value = key(name);
    if (!value)
        throw Error(keyMessage(info::kKeyMissing, name));
    return *value;
}

int InfoFile::type() const
{
    // A missing TYPE reads as 0 (Standard); an invalid one still throws from key.
    return key(kType).value_or(0);
}

std::optional<InfoLine> InfoFile::imageLine(int index) const
{
    const auto found = mNumbered.find(std::to_string(index));
    if (found != mNumbered.end()) {
        const std::string& l = mLines[found->second];
        const std::string_view text = l;
        const std::string invalid = format("Entry for image #%d in info file has an invalid value.", index);
        InfoLine result;
        result.index = index;
        const std::vector<std::string_view> parts = tokens(text);
        // For "0 32 24 (1,2) - (32,25); 1 2", parts[1] is "32", parts[2] is "24" and inner is
        // "1,2". The position comes from the first pair of parentheses.
        const std::size_t open = text.find('(');
        const std::size_t close = open == std::string_view::npos ? open : text.find(')', open);
        if (parts.size() < 3 || close == std::string_view::npos)
            throw Error(invalid);
        const std::string_view inner = text.substr(open + 1, close - open - 1);
        const std::size_t comma = inner.find(',');
        const auto w = parseInt(parts[1]), h = parseInt(parts[2]);
        const auto left = comma == std::string_view::npos ? std::nullopt : parseInt(inner.substr(0, comma));
        const auto top = comma == std::string_view::npos ? std::nullopt : parseInt(inner.substr(comma + 1));
        if (!w || !h || !left || !top)
            throw Error(invalid);
        result.image.width = *w;
        result.image.height = *h;
        result.image.left = *left;
        result.image.top = *top;
        // The ";" is searched for after the closing parenthesis. Without it the line is of the
        // older kind and the adjustments keep SheetImage's defaults.
        const std::size_t semicolon = text.find(';', close);
        if (semicolon == std::string_view::npos) {
            result.hasAdjust = false;
            return result;
        }
        const std::vector<std::string_view> adjust = tokens(text.substr(semicolon + 1));
        // Fewer than two numbers after ";" is invalid; any further tokens are ignored.
        const auto ax = adjust.size() >= 2 ? parseInt(adjust[0]) : std::nullopt;
        const auto ay = adjust.size() >= 2 ? parseInt(adjust[1]) : std::nullopt;
        if (!ax || !ay)
            throw Error(invalid);
        result.image.xAdjust = *ax;
        result.image.yAdjust = *ay;
        return result;
    }
    return std::nullopt;
}

InfoFile loadInfoFile(const std::string& path)
{
    try {
        // The read is capped at kMaxIniFileSize; a failure is rethrown with the quoted path in
        // front of the reason.
        const std::vector<std::uint8_t> bytes = readWholeFile(path, kMaxIniFileSize);
        return InfoFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const Error& e) {
        throw Error(info::kErrorReadingInfo + inQuotes(path) + " : " + e.what());
    }
}

std::optional<int> recordedTransparentColor(const InfoFile& file)
{
    const std::optional<int> color = file.key(kTransparentFill);
    // Only palette indices 0..kColors−1 are accepted.
    if (color && (*color < 0 || *color >= pal::kColors))
        throw Error(keyMessage(info::kKeyInvalid, kTransparentFill));
    return color;
}

SpriteLayout readSpriteLayout(const InfoFile& file, const OlderInfoQuestion& ask)
{
    const int count = file.requiredKey(kNumIcons);
    // Zero is allowed and gives an empty image list, though a file lacking MAXW or MAXH still asks
    // the question.
    if (count < 0 || count > sprite::kMaxFrames)
        throw Error(keyMessage(info::kKeyInvalid, kNumIcons));
    const std::optional<int> maxW = file.key(kMaxW), maxH = file.key(kMaxH);
    SpriteLayout layout;
    layout.maxWidth = maxW.value_or(0);
    layout.maxHeight = maxH.value_or(0);
    // An older file lacks the cell size (then every line raises it) or a
    // line's adjustments (then that line and the later ones raise it).
    bool older = !maxW || !maxH;
    for (int i = 0; i < count; ++i) {
        const std::optional<InfoLine> line = file.imageLine(i);
        if (!line)
            throw Error(format(info::kImageMissing, i));
        older = older || !line->hasAdjust;
        if (older) {
            layout.maxWidth = std::max(layout.maxWidth, line->image.width);
            layout.maxHeight = std::max(layout.maxHeight, line->image.height);
        }
        layout.images.push_back(line->image);
    }
    // Asked only after every line has been read, so a missing or invalid line throws before the
    // question. A null ask counts as declining.
    if (older && (!ask || !ask()))
        throw Cancelled();
    return layout;
}

FontLayout readFontLayout(const InfoFile& file)
{
    FontLayout layout;
    layout.numIcons = file.requiredKey(kNumIcons);
    // At most one glyph for each byte value.
    if (layout.numIcons < 0 || layout.numIcons > font::kMaxByte + 1)
        throw Error(keyMessage(info::kKeyInvalid, kNumIcons));
    // These stay optional so the caller can tell absent keys from present ones.
    layout.maxWidth = file.key(kMaxW);
    layout.maxHeight = file.key(kMaxH);
    layout.firstCode = file.key(kLoChar);
    for (int i = 0; i < layout.numIcons; ++i) {
        const std::optional<InfoLine> line = file.imageLine(i);
        // Unlike sprites, a missing line is not an error: a default GlyphPlace keeps the
        // character's slot.
        if (!line) {
            layout.places.emplace_back();
            continue;
        }
        GlyphPlace place;
        place.width = line->image.width;
        place.height = line->image.height;
        place.left = line->image.left;
        place.top = line->image.top;
        place.xAdjust = line->image.xAdjust;
        place.yAdjust = line->image.yAdjust;
        place.hasAdjust = line->hasAdjust;
        layout.places.push_back(place);
    }
    return layout;
}

} // namespace quarvane
