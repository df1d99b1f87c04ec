/*
 * Turns an archive's picture entry into a BMP file, and builds the captions, colour read-out and
 * click-to-index mapping that the picture and palette windows show.
 */
#include "images/ImageEntry.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Bmp.h"

namespace quarvane {

ImageEntryResult imageEntryToBmp(const WarArchive& archive, const TWarEntry& entry, const Palette& palette,
    const std::string& targetPath, const DimensionQuestion& ask, StatusSink& status)
{
    // Entries of kShortestImage stored bytes or fewer are refused before the archive is opened.
    if (entry.storedSize <= static_cast<std::int64_t>(rawimage::kShortestImage))
        throw Error(rawimage::kFarTooShort);
    ImageEntryResult result;
    File archiveFile = openArchiveFile(archive.path(), FileMode::Read);
    const auto content = readEntry(archiveFile, entry, entry.isCompressed(), status);
    // A BMP entry is written out byte for byte, then read back only to report its width and
    // height.
    if (entry.kind == EntryType::Bmp) {
        result.storedAsBmp = true;
        try {
            writeWholeFile(targetPath, content);
        } catch (const SystemError& e) {
            throw Error("Error opening output file " + inQuotes(targetPath) + " : " + e.what());
        }
        const BmpPicture picture = readBmpPicture(targetPath);
        result.header.width = picture.image.width;
        result.header.height = picture.image.height;
        return result;
    }
    StatusScope scope(status, imageview::kConvertingStatus);
    const bool cursor = entry.kind == EntryType::Crs;
    // decodeImage fills result.header, including a cursor's hotspot, which imageCaption shows.
    const IndexedImage image = decodeImage(content, cursor, ask, &result.header);
    SaveBmp(image, palette, targetPath);
    return result;
}

std::string imageCaption(int entryNumber, const ImageEntryResult& r)
{
    // The same number is also shown in hexadecimal, which %x takes as unsigned.
    const auto hex = static_cast<unsigned>(entryNumber);
    if (r.header.cursor)
        return format(imageview::kCursorCaption, entryNumber, hex, r.header.width, r.header.height, r.header.hotX,
            r.header.hotY);
    return format(imageview::kImageCaption, entryNumber, hex, r.header.width, r.header.height);
}

std::string paletteCaption(int entryNumber)
{
    return format(imageview::kPaletteCaption, entryNumber, static_cast<unsigned>(entryNumber));
}

std::string colorInfoText(int index, const Rgb& color)
{
    return format(imageview::kColorInfo, index, color.r, color.g, color.b);
}

int paletteGridIndex(int x, int y)
{
    // Checked first so negative coordinates never reach the division. Example: (37, 20) lies in
    // cell column 2, row 1, giving index 2 + 16 × 1 = 18.
    if (x < 0 || y < 0 || x >= imageview::kGridSize || y >= imageview::kGridSize)
        return -1;
    return x / imageview::kCellSize + imageview::kGridCells * (y / imageview::kCellSize);
}

} // namespace quarvane
