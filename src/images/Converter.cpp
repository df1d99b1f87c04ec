/*
 * Converts between graphics files and editable BMP or PNG sheets, in both directions, and builds
 * the information-bar summary and the sheet-setting checks. Going to a sheet, convertGfxToSheet
 * inspects the file, validates the layout, then sends cursors and images through decodeImage,
 * fonts through FontToBmp, and sprite kinds through GfxToBmp, and records the results in a
 * ConversionInfo text. Going back, convertSheetToGfx reads the information file's type and keys,
 * then hands off to BmpToImage or encodeImage, BmpToFont, or BmpToGfx. Failures are rethrown as
 * Error with the matching prefix; file-open failures keep their own "Error opening file" wording.
 */
#include "images/Converter.h"

#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Picture.h"
#include "images/Png.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quarvane {

namespace {

constexpr std::size_t kFontMagicSize = 4;
constexpr std::uint16_t kMonoBitCount = 1;
// The two colours of a mask: black (transparent), white (opaque).
const Palette& maskPalette()
{
    // Built once on the first call. Index 0 is black and index 1 white, so a mask written with it
    // reads back with black as transparent.
    static const Palette p = [] {
        Palette m = Palette::grayscale();
        m.colors[0] = {0, 0, 0};
        m.colors[1] = {255, 255, 255};
        return m;
    }();
    return p;
}

std::string openFailure(const std::string& path, const std::exception& e)
{
    // Gives read and write failures one shape: the opening-file prefix, the quoted path, then the
    // system reason.
    return sprite::kErrorOpeningFile + inQuotes(path) + " : " + e.what();
}

std::vector<std::uint8_t> readOrFail(const std::string& path, std::uint64_t maxBytes)
{
    try {
        // Only SystemError is translated here; any other exception passes through unchanged.
        return readWholeFile(path, maxBytes);
    } catch (const SystemError& e) {
        throw Error(openFailure(path, e));
    }
}

void writeOrFail(const std::string& path, std::span<const std::uint8_t> bytes)
{
    try {
        writeWholeFile(path, bytes);
    } catch (const SystemError& e) {
        throw Error(openFailure(path, e));
    }
}

// Opens path only to report a missing or unreadable file in the converter's
// words before a reader reports it in its own.
void checkReadable(const std::string& path)
{
    // The handle is discarded; the call only needs to throw, with this exact prefix that BmpToGfx
    // looks for, when the path cannot be opened.
    openFileOrFail(path, FileMode::Read, "Error opening file");
}

GfxFileSummary summarize(std::span<const std::uint8_t> bytes, GfxType type)
{
    GfxFileSummary s;
    s.type = type;
    switch (type) {
    case GfxType::Cursor:
    case GfxType::Image: {
        const bool cursor = type == GfxType::Cursor;
        const char* wrongType = cursor ? rawimage::kNotCursorType : rawimage::kNotImageType;
        // A header that fails to parse is reported as the wrong type for the chosen kind, not with
        // the parser's own message.
        const ImageHeader h = [&] {
            try {
                return parseImageHeader(bytes, cursor);
            } catch (const Error&) {
                throw Error(wrongType);
            }
        }();
        // The file must be exactly one byte per pixel plus the header, computed in 64 bits so a
        // large width times height cannot overflow. Example: a 10×20 picture with a 12-byte header
        // needs exactly 212 bytes, and any other size is rejected as the wrong type.
        if (bytes.size() != static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.height) + h.headerSize())
            throw Error(wrongType);
        s.count = 1;
        s.maxWidth = h.width;
        s.maxHeight = h.height;
        s.hotX = h.hotX;
        s.hotY = h.hotY;
        return s;
    }
    case GfxType::Font: {
        // A font needs its full header and the four magic bytes; bytes 4–7 then give the first
        // code, the last code, the maximum width and the maximum height.
        if (bytes.size() < font::kHeaderSize || std::memcmp(bytes.data(), "FONT", kFontMagicSize) != 0)
            throw Error(font::kNotFontType);
        s.firstCode = bytes[4];
        // The count is last minus first plus one. First code 32 and last 127 give 96; a last code
        // below the first clamps to 0.
        s.count = std::max(0, bytes[5] - bytes[4] + 1);
        s.maxWidth = bytes[6];
        s.maxHeight = bytes[7];
        return s;
    }
    default: {
        // Every remaining type is a sprite kind, so spriteFormatOf is assumed to return a value
        // here.
        const SpriteFile file(bytes, *spriteFormatOf(type));
        s.count = file.frameCount();
        s.maxWidth = file.maxWidth();
        s.maxHeight = file.maxHeight();
        return s;
    }
    }
}

SheetImage toSheetImage(const GlyphPlace& p)
{
    return {p.width, p.height, p.left, p.top, p.xAdjust, p.yAdjust};
}

BitMask loadMask(const std::string& maskPath, int width, int height)
{
    IndexedImage pixels;
    // The whole mask file is read only to sniff the PNG signature, which also reports an open
    // failure in the converter's words.
    if (isPng(readOrFail(maskPath, kMaxPictureFileSize))) {
        pixels = readPicture(maskPath).image;
    } else {
        File file = File::open(maskPath, FileMode::Read);
        const BmpHeader h = readBmpHeader(file);
        if (!h.isBmp())
            throw Error(sprite::kMaskNotBmp);
        if (h.bitCount != kMonoBitCount)
            throw Error(sprite::kMaskNot2Colors);
        if (h.compression != 0)
            throw Error(sprite::kMaskCompressed);
        // The header check's handle is closed before readMonoBmp reopens the file by path.
        file.close();
        pixels = readMonoBmp(maskPath);
    }
    // The mask must match the sheet exactly; it is not scaled or cropped.
    if (pixels.width != width)
        throw Error(sprite::kMaskWidth);
    if (pixels.height != height)
        throw Error(sprite::kMaskHeight);
    BitMask mask(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels.at(x, y))
                mask.set(x, y, true);
    return mask;
}

IndexedImage maskPixels(const BitMask& mask)
{
    IndexedImage out(mask.width, mask.height, 0);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            out.at(x, y) = mask.get(x, y) ? 1 : 0;
    return out;
}

// A sprite sheet as PNG or BMP by the name. In a PNG the fill of an
// encoded type's transparent pixels is shown transparent; a BMP's rows are
// padded with the background, as the whole pixel area of a sheet is.
void writeSheet(const std::string& path, const IndexedImage& pixels, const Palette& palette, SpriteFormat format,
    const SheetLayout& layout)
{
    if (!isPngPath(path)) {
        // A BMP has no transparency, so the background index fills the pad and the fill colour
        // stays an ordinary index.
        SaveBmp(pixels, palette, path, static_cast<std::uint8_t>(layout.background));
        return;
    }
    std::optional<std::uint8_t> clear;
    // Only encoded formats mark a colour as transparent in the PNG; the other formats write fully
    // opaque sheets.
    if (format.encoded)
        clear = static_cast<std::uint8_t>(layout.fill);
    writePng(path, pixels, palette, clear);
}

std::string prefixed(const char* prefix, const Error& e)
{
    return prefix + std::string(e.what());
}

} // namespace

GfxFileSummary inspectGfxFile(const std::string& path, GfxType type)
{
    try {
        // Read errors and parse errors are both wrapped with the reading-file prefix and the path.
        const std::vector<std::uint8_t> bytes = readWholeFile(path, war::kMaxUnpackedSize);
        return summarize(bytes, type);
    } catch (const Error& e) {
        throw Error(cvt::kErrorReadingFile + inQuotes(path) + " : " + e.what());
    }
}

std::string summaryText(const GfxFileSummary& s)
{
    // The wording depends on the type: cursors show the hotspot, images only their size, fonts a
    // character count, and sprites an image count.
    const std::string prefix = gfxTypeInfo(s.type).prefix;
    switch (s.type) {
    case GfxType::Cursor:
        return prefix + format("width = %d, height = %d, hotspot at (%d,%d).", s.maxWidth, s.maxHeight, s.hotX, s.hotY);
    case GfxType::Image:
        return prefix + format("width = %d, height = %d.", s.maxWidth, s.maxHeight);
    case GfxType::Font:
        return prefix + format("%d characters (max width = %d, max height = %d).", s.count, s.maxWidth, s.maxHeight);
    default:
        return prefix + format("%d images (max width = %d, max height = %d).", s.count, s.maxWidth, s.maxHeight);
    }
}

std::optional<SheetDimensions> sheetDimensions(const GfxFileSummary& s, std::optional<int> perRow,
    std::optional<int> xSpacing, std::optional<int> ySpacing)
{
    // Cursors and images become a picture of their own size, so the sheet settings are ignored for
    // them.
    if (!isSheetType(s.type))
        return SheetDimensions{s.maxWidth, s.maxHeight};
    // Any missing or out-of-range setting gives no size at all, not a partial one.
    if (!perRow || *perRow < 1 || *perRow > s.count || !xSpacing || *xSpacing < 0 || !ySpacing || *ySpacing < 0)
        return std::nullopt;
    // Both dimensions are computed in 64 bits, since large settings can exceed int.
    const std::int64_t w = std::int64_t{*perRow} * (s.maxWidth + std::int64_t{*xSpacing});
    // The row count rounds up. With 10 frames, 4 per row, a maximum of 16×20 and spacing 1 and 2:
    // width 4×17 = 68, rows (10+3)/4 = 3, height 3×22 = 66.
    const std::int64_t h = (std::int64_t{s.count} + *perRow - 1) / *perRow * (s.maxHeight + std::int64_t{*ySpacing});
    return SheetDimensions{w, h};
}

bool takesPalette(GfxType type)
{
    return type != GfxType::Font;
}

bool takesTransparentFill(GfxType type)
{
    // Symbols and AlphaSymbols are sheet types but take no fill colour of their own.
    return isSheetType(type) && type != GfxType::Symbols && type != GfxType::AlphaSymbols;
}

bool takesMask(GfxType type)
{
    return type == GfxType::Standard || type == GfxType::AlphaStandard;
}

std::optional<SettingProblem> checkSheetSettings(int count, const SheetLayout& layout, bool ownTransparent)
{
    // Checks run in a fixed order and only the first failure is returned. perRow must lie between
    // 1 and count, so a count of 0 always fails here.
    if (layout.perRow < 1 || layout.perRow > count)
        return SettingProblem{SheetSetting::PerRow, format(cvt::kPerRowRange, count)};
    if (layout.xSpacing < 0)
        return SettingProblem{SheetSetting::XSpacing, cvt::kXSpacingNegative};
    if (layout.ySpacing < 0)
        return SettingProblem{SheetSetting::YSpacing, cvt::kYSpacingNegative};
    if (layout.background < 0 || layout.background > cvt::kMaxColor)
        return SettingProblem{SheetSetting::Background, cvt::kBackgroundRange};
    // The fill is range-checked only when it is separate from the background; otherwise the
    // background check already covers it.
    if (ownTransparent && (layout.fill < 0 || layout.fill > cvt::kMaxColor))
        return SettingProblem{SheetSetting::Transparent, cvt::kTransparentRange};
    return std::nullopt;
}

SpriteLayout GfxToBmp(const std::string& gfxPath, const std::string& bmpPath, const std::string& maskPath,
    SpriteFormat format, const SheetLayout& layout, const Palette& palette, std::optional<FrameRange> range,
    StatusSink& status)
{
    // Read outside the try so that an open failure keeps its opening-file message and does not get
    // the converting prefix.
    const std::vector<std::uint8_t> bytes = readOrFail(gfxPath, war::kMaxUnpackedSize);
    try {
        // Every frame is drawn before anything is written, so a faulty frame
        // leaves the files as they were.
        const GfxSheet sheet = gfxToSheet(SpriteFile(bytes, format), layout, !maskPath.empty(), range, status);
        writeSheet(bmpPath, sheet.pixels, palette, format, layout);
        if (sheet.mask) {
            // The mask's format follows its own file name, independently of the sheet's.
            if (isPngPath(maskPath))
                writePicture(maskPath, maskPixels(*sheet.mask), maskPalette());
            else
                saveMonoBmp(maskPixels(*sheet.mask), maskPath);
        }
        return sheet.layout;
    } catch (const SystemError& e) {
        // Both failure kinds are rethrown as Error with the converting prefix.
        throw Error(prefixed(sprite::kErrorConverting, e));
    } catch (const Error& e) {
        throw Error(prefixed(sprite::kErrorConverting, e));
    }
}

void BmpToGfx(const std::string& bmpPath, const std::string& gfxPath, const SpriteLayout& layout, SpriteFormat format,
    int transparentColor, const std::string& maskPath)
{
    checkReadable(bmpPath);
    std::vector<std::uint8_t> gfx;
    try {
        const Picture sheet = readPicture(bmpPath);
        std::optional<BitMask> mask;
        if (!maskPath.empty())
            mask = loadMask(maskPath, sheet.image.width, sheet.image.height);
        // The mask is passed as a pointer; null means transparency comes only from
        // transparentColor.
        gfx = sheetToGfx(sheet.image, layout, format, transparentColor, mask ? &*mask : nullptr);
    } catch (const Error& e) {
        // Open failures, including the one from loadMask, are rethrown unchanged rather than
        // prefixed a second time.
        if (startsWith(e.what(), "Error opening file"))
            throw;
        throw Error(prefixed(sprite::kErrorConverting, e));
    }
    // The output is written only after the whole sheet has converted, so a failure leaves an
    // existing graphics file in place.
    writeOrFail(gfxPath, gfx);
}

GfxToSheetResult convertGfxToSheet(const GfxToSheetRequest& request, StatusSink& status)
{
    // Inspection comes first: a file of the wrong type fails before any setting is checked or any
    // output is written.
    const GfxFileSummary summary = inspectGfxFile(request.sourcePath, request.type);
    const GfxType type = request.type;
    const bool sheetType = isSheetType(type);
    if (sheetType) {
        // When the fill equals the background, the fill is treated as the background and is not
        // validated separately.
        const bool ownFill = request.layout.fill != request.layout.background;
        if (auto problem = checkSheetSettings(summary.count, request.layout, ownFill))
            throw Error(problem->message);
    }

    GfxToSheetResult result;
    result.count = summary.count;
    ConversionInfo& info = result.info;
    info.type = type;
    info.sourceName = fileNameOf(request.sourcePath);
    info.sheetName = fileNameOf(request.sheetPath);
    // Fonts overwrite these defaults with the sheet's own figures below.
    info.numIcons = summary.count;
    info.perRow = request.layout.perRow;
    info.xSpacing = request.layout.xSpacing;
    info.ySpacing = request.layout.ySpacing;
    info.background = request.layout.background;
    info.maxWidth = summary.maxWidth;
    info.maxHeight = summary.maxHeight;
    info.adjust = request.layout.useAdjust;

    if (!sheetType) {
        const bool cursor = type == GfxType::Cursor;
        // The source is read a second time; inspection kept only the summary, not the bytes.
        const std::vector<std::uint8_t> bytes = readOrFail(request.sourcePath, war::kMaxUnpackedSize);
        ImageHeader header;
        // askDimensions may be asked for a size; declining it ends the conversion before anything
        // is written.
        const IndexedImage picture = decodeImage(bytes, cursor, request.askDimensions, &header);
        writePicture(request.sheetPath, picture, request.palette);
        info.width = header.width;
        info.height = header.height;
        info.hotX = header.hotX;
        info.hotY = header.hotY;
    } else if (type == GfxType::Font) {
        SheetOptions options;
        options.perRow = request.layout.perRow;
        options.xSpacing = request.layout.xSpacing;
        options.ySpacing = request.layout.ySpacing;
        options.background = static_cast<std::uint8_t>(request.layout.background);
        options.fill = static_cast<std::uint8_t>(request.layout.fill);
        options.useAdjust = request.layout.useAdjust;
        const FontSheet sheet = FontToBmp(request.sourcePath, request.sheetPath, fontPalette(), options);
        info.numIcons = sheet.count;
        info.firstCode = sheet.firstCode;
        info.maxWidth = sheet.maxWidth;
        info.maxHeight = sheet.maxHeight;
        for (const std::optional<GlyphPlace>& place : sheet.places)
            info.images.push_back(place ? std::optional<SheetImage>(toSheetImage(*place)) : std::nullopt);
    } else {
        const SpriteFormat kind = *spriteFormatOf(type);
        std::optional<FrameRange> range;
        if (request.askRange)
            range = request.askRange(summary.count);
        // A mask path is dropped for formats that are not encoded, so no mask file is written for
        // them.
        const std::string maskPath = kind.encoded ? request.maskPath : std::string();
        const SpriteLayout layout = GfxToBmp(request.sourcePath, request.sheetPath, maskPath, kind, request.layout,
            request.palette, range, status);
        info.images.assign(layout.images.begin(), layout.images.end());
        // The reconverter takes this colour as transparent unless told
        // otherwise, so a sheet converts back as it came.
        if (kind.encoded)
            info.transparentFill = request.layout.fill;
    }

    result.infoText = writeConversionInfo(info);
    // infoText is returned even when no information file is named.
    if (!request.infoPath.empty())
        writeOrFail(request.infoPath,
            std::span(reinterpret_cast<const std::uint8_t*>(result.infoText.data()), result.infoText.size()));
    return result;
}

int reconversionTransparentColor(const InfoFile& info, std::optional<int> chosen)
{
    // The user's choice wins, then the information file's recorded fill, then the default. A
    // chosen value of 256 or more is passed through unchanged.
    if (chosen)
        return *chosen;
    return recordedTransparentColor(info).value_or(cvt::kDefaultTransparentColor);
}

GfxType convertSheetToGfx(const SheetToGfxRequest& request)
{
    const InfoFile info = loadInfoFile(request.infoPath);
    std::optional<GfxType> type;
    try {
        // A type number that throws is reported as a conversion error; one that is read but not
        // recognised gives the unknown-type message.
        type = gfxTypeFromNumber(info.type());
    } catch (const Error& e) {
        throw Error(prefixed(sprite::kErrorConverting, e));
    }
    if (!type)
        throw Error(info::kUnknownType);

    switch (*type) {
    case GfxType::Cursor:
    case GfxType::Image: {
        const bool cursor = *type == GfxType::Cursor;
        int hotX = request.hotX, hotY = request.hotY;
        try {
            // Values in the information file override the request's hotspot; the request's values
            // apply only when a key is absent.
            hotX = info.key("HOTX").value_or(hotX);
            hotY = info.key("HOTY").value_or(hotY);
        } catch (const Error& e) {
            throw Error(prefixed(sprite::kErrorConverting, e));
        }
        // Checked first so a missing sheet is reported with the "Error opening file" wording.
        checkReadable(request.sheetPath);
        const std::vector<std::uint8_t> head = readOrFail(request.sheetPath, kMaxPictureFileSize);
        // A sheet that is not a PNG is handed to BmpToImage, which reads and writes the files
        // itself.
        if (!isPng(head)) {
            BmpToImage(request.sheetPath, request.outPath, cursor, hotX, hotY);
            break;
        }
        std::vector<std::uint8_t> bytes;
        try {
            bytes = encodeImage(readPicture(request.sheetPath).image, cursor, hotX, hotY);
        } catch (const Error& e) {
            // Decode and encode failures from the PNG path get the raw-image prefix, not the
            // sprite one.
            throw Error(prefixed(rawimage::kConvertPrefix, e));
        }
        // The output is written only after encoding succeeds.
        writeOrFail(request.outPath, bytes);
        break;
    }
    case GfxType::Font: {
        FontLayout layout;
        try {
            layout = readFontLayout(info);
        } catch (const Error& e) {
            throw Error(prefixed(sprite::kErrorConverting, e));
        }
        // BmpToFont may ask askOlder whether to continue with an older information file.
        BmpToFont(request.sheetPath, request.outPath, layout, request.askOlder);
        break;
    }
    default: {
        const SpriteFormat kind = *spriteFormatOf(*type);
        SpriteLayout layout;
        try {
            layout = readSpriteLayout(info, request.askOlder);
        } catch (const Error& e) {
            throw Error(prefixed(sprite::kErrorConverting, e));
        }
        // This default only matters if the call below throws; otherwise it is overwritten.
        int transparent = cvt::kDefaultTransparentColor;
        try {
            transparent = reconversionTransparentColor(info, request.transparentColor);
        } catch (const Error& e) {
            throw Error(prefixed(sprite::kErrorConverting, e));
        }
        BmpToGfx(request.sheetPath, request.outPath, layout, kind, transparent,
            kind.encoded ? request.maskPath : std::string());
        break;
    }
    }
    // type is known to be set here because the empty case has already thrown.
    return *type;
}

} // namespace quarvane
