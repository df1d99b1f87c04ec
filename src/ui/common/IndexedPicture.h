// An indexed picture of the core as a QImage, for every window that shows
// one: the picture window, the pixel editor, the map and terrain viewers.
#pragma once

#include "images/IndexedImage.h"
#include "images/Palette.h"

#include <QImage>
#include <QList>

namespace quarvane::ui {

// The palette's 256 colours as a QImage colour table.
QList<QRgb> colorTable(const Palette& palette);

// picture as an 8-bit indexed QImage with colors as its table; the QImage
// owns a copy of the pixels.
QImage toQImage(const IndexedImage& picture, const QList<QRgb>& colors);
QImage toQImage(const IndexedImage& picture, const Palette& palette);

} // namespace quarvane::ui
