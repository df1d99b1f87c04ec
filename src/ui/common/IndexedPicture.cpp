#include "ui/common/IndexedPicture.h"

#include <algorithm>

namespace quarvane::ui {

QList<QRgb> colorTable(const Palette& palette)
{
    QList<QRgb> table;
    table.reserve(pal::kColors);
    for (const Rgb& c : palette.colors)
        table.push_back(qRgb(c.r, c.g, c.b));
    return table;
}

QImage toQImage(const IndexedImage& picture, const QList<QRgb>& colors)
{
    QImage image(picture.width, picture.height, QImage::Format_Indexed8);
    image.setColorTable(colors);
    // A QImage row is padded to four bytes; the picture's rows are not.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.row(y), picture.width, image.scanLine(y));
    return image;
}

QImage toQImage(const IndexedImage& picture, const Palette& palette)
{
    return toQImage(picture, colorTable(palette));
}

} // namespace quarvane::ui
