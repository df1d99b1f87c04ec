// The palette grid: 16 × 16 cells of a palette's colours, one of them
// selected and framed in white, with the selected colour's numbers in the
// information bar. A left click selects a colour, a double click closes the
// window. The palette viewer shows it; the pixel editor picks colours in it.
#pragma once

#include "images/Palette.h"

#include <QWidget>

#include <cstdint>
#include <span>

class QLabel;

namespace quarvane::ui {

class PaletteGrid;

class TSelectColorForm : public QWidget {
    Q_OBJECT
public:
    explicit TSelectColorForm(QWidget* parent = nullptr);

    // Shows the palette raw (archive scale, up to 768 bytes; colours past
    // its end are black) with index selected.
    void setArchivePalette(std::span<const std::uint8_t> raw, int index);
    // Shows a palette in display scale with index selected.
    void setPalette(const Palette& palette, int index);
    // Selects index (0..255); fires colorSelected when it changes.
    void select(int index);

    int selected() const { return mSelected; }
    const Palette& palette() const { return mPalette; }
    QString infoText() const;

    PaletteGrid* Grid;
    QLabel* InfoPanel;

signals:
    void colorSelected(int index, quarvane::Rgb color);
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateInfo();

    Palette mPalette;
    int mSelected = 0;
};

// The grid itself, 256 × 256 pixels.
class PaletteGrid : public QWidget {
    Q_OBJECT
public:
    explicit PaletteGrid(TSelectColorForm& form);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TSelectColorForm& mForm;
};

} // namespace quarvane::ui
