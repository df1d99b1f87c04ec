/*
 * TSelectColorForm owns the palette and the selected index. PaletteGrid is its child and keeps no
 * state of its own: it reads both through the form each time it paints. A click on the grid
 * becomes an index and goes to select, which refreshes the information bar and the grid and emits
 * colorSelected. setPalette and setArchivePalette change palette and index without emitting.
 * Closing emits closed, and WA_DeleteOnClose then deletes the window.
 */
#include "ui/images/SelectColor.h"

#include "images/ImageEntry.h"
#include "ui/common/ViewerWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quarvane::ui {

namespace {

// Each cell is filled two pixels smaller than its pitch. The black background left around it forms
// a one-pixel border on every side.
constexpr int kCellFill = imageview::kCellSize - 2;   // inside the one-pixel border

QColor toQColor(const Rgb& c)
{
    return QColor(c.r, c.g, c.b);
}

} // namespace

TSelectColorForm::TSelectColorForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    Grid = new PaletteGrid(*this);
    InfoPanel = new QLabel;
    InfoPanel->setFrameShape(QFrame::StyledPanel);
    InfoPanel->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Grid, 0, Qt::AlignHCenter);
    layout->addWidget(InfoPanel);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWindowTitle(QString::fromLatin1(imageview::kInitialCaption));
    closeOnEscape(*this);
    keepTitleVisible(*this);   // wider than the grid for a long title; the grid stays centred
    updateInfo();
}

void TSelectColorForm::setArchivePalette(std::span<const std::uint8_t> raw, int index)
{
    Palette palette;   // black where raw ends
    // Only whole triples count, up to pal::kColors. For example, a 300-byte span gives 100 colours
    // and 2 leftover bytes are dropped.
    const std::size_t colors = std::min<std::size_t>(raw.size() / 3, pal::kColors);
    for (std::size_t k = 0; k < colors; ++k) {
        Rgb& c = palette.colors[k];
        // Each component is shifted left by pal::kScaleShift, from archive scale to display scale;
        // the cast keeps the low eight bits.
        c.r = static_cast<std::uint8_t>(raw[3 * k] << pal::kScaleShift);
        c.g = static_cast<std::uint8_t>(raw[3 * k + 1] << pal::kScaleShift);
        c.b = static_cast<std::uint8_t>(raw[3 * k + 2] << pal::kScaleShift);
    }
    setPalette(palette, index);
}

void TSelectColorForm::setPalette(const Palette& palette, int index)
{
    mPalette = palette;
    // An out-of-range index is clamped here rather than refused as in select, and no colorSelected
    // is emitted.
    mSelected = std::clamp(index, 0, pal::kColors - 1);
    updateInfo();
    Grid->update();
}

void TSelectColorForm::select(int index)
{
    // Choosing the current index again does nothing, so colorSelected fires only on a change.
    if (index < 0 || index >= pal::kColors || index == mSelected)
        return;
    mSelected = index;
    updateInfo();
    Grid->update();
    emit colorSelected(index, mPalette.colors[static_cast<std::size_t>(index)]);
}

QString TSelectColorForm::infoText() const
{
    return InfoPanel->text();
}

void TSelectColorForm::updateInfo()
{
    InfoPanel->setText(
        QString::fromStdString(colorInfoText(mSelected, mPalette.colors[static_cast<std::size_t>(mSelected)])));
}

void TSelectColorForm::closeEvent(QCloseEvent* event)
{
    emit closed();
    event->accept();
}

PaletteGrid::PaletteGrid(TSelectColorForm& form) : QWidget(&form), mForm(form)
{
    setFixedSize(imageview::kGridSize, imageview::kGridSize);
    setCursor(Qt::PointingHandCursor);
}

QSize PaletteGrid::sizeHint() const
{
    return {imageview::kGridSize, imageview::kGridSize};
}

void PaletteGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    for (int k = 0; k < pal::kColors; ++k) {
        // Colours run left to right, then down. With 16 cells a row, index 37 is column 5, row 2.
        const int x = (k % imageview::kGridCells) * imageview::kCellSize;
        const int y = (k / imageview::kGridCells) * imageview::kCellSize;
        painter.fillRect(x + 1, y + 1, kCellFill, kCellFill, toQColor(mForm.palette().colors[static_cast<std::size_t>(k)]));
    }
    // The white frame lies on the selected cell's border. The size is kCellSize - 1 because a
    // one-pixel pen draws one pixel past the rectangle's width and height.
    const int s = mForm.selected();
    painter.setPen(Qt::white);
    painter.drawRect((s % imageview::kGridCells) * imageview::kCellSize, (s / imageview::kGridCells) * imageview::kCellSize,
        imageview::kCellSize - 1, imageview::kCellSize - 1);
}

void PaletteGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const int index = paletteGridIndex(p.x(), p.y());
    // A negative result from paletteGridIndex is ignored.
    if (index >= 0)
        mForm.select(index);
}

void PaletteGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The double click's first press has already selected the cell, so closing keeps that choice.
    if (event->button() == Qt::LeftButton)
        mForm.close();
}

} // namespace quarvane::ui
