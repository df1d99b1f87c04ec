// The sprite viewer: the frames of a sprite graphics entry, one at a time,
// drawn from a sheet of all frames stacked one per cell. The frame is
// chosen by its number, stepped with the arrow keys or played as an
// animation; the picture zooms 1× to 8× and shows any player's colours.
#pragma once

#include "images/IndexedImage.h"
#include "images/Palette.h"
#include "images/Sprite.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace quarvane::ui {

// The area that shows one cell of the sheet, magnified without smoothing.
class GfxFramePanel : public QWidget {
    Q_OBJECT
public:
    explicit GfxFramePanel(QWidget* parent = nullptr);
    // sheet: the whole sheet; cellHeight: one frame's cell.
    void setSheet(const QImage& sheet, int cellHeight);
    void setView(int sheetTop, int zoom);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mSheet;
    int mCellHeight = 0;
    int mSheetTop = 0;
    int mZoom = 1;
};

class TViewGfxForm : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Graphics of file #%d ($%x)";
    static constexpr const char* kPosition = "Image # %d / %d";
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 8;
    static constexpr int kMinRate = 1;      // frames a second
    static constexpr int kMaxRate = 30;
    static constexpr int kDefaultRate = 8;

    explicit TViewGfxForm(QWidget* parent = nullptr);

    // Shows the frames of a graphics file (bytes copied) with palette,
    // entry number entryNumber in the caption, at frame 1. Throws Error
    // when the file or one of its frames is faulty; the window then shows
    // nothing new.
    void open(std::vector<std::uint8_t> bytes, SpriteFormat kind, const Palette& palette, int entryNumber);

    int frameCount() const { return mCount; }
    int currentFrame() const { return mFrame; }
    int cellHeight() const { return mCellHeight; }
    // Where the sheet's top sits in the visible area: −(cell height) × (frame − 1).
    int sheetTop() const { return -mCellHeight * (mFrame - 1); }
    int zoom() const { return mZoom; }
    int player() const { return mPlayer; }
    bool playing() const;
    // The sheet as drawn for the current player (transparent pixels clear).
    const QImage& sheet() const { return mSheet; }

    // Shows frame a (1..N); any other number is ignored.
    void showFrame(int a);
    // Steps one frame forward or back, wrapping at the ends.
    void step(int delta);
    void setZoom(int zoom);
    // Draws the frames in player's colours (0..7).
    void setPlayer(int player);
    void play(bool on);
    // One tick of the animation: the next frame, after the last the first.
    void animationTick();

    QLabel* LbPos;
    QLineEdit* EdNumber;
    QToolButton* BtUp;
    QToolButton* BtDown;
    GfxFramePanel* ImagePanel;
    QPushButton* BtPlay;
    QSpinBox* EdRate;
    QComboBox* CbPlayer;
    QToolButton* BtZoomIn;
    QToolButton* BtZoomOut;
    QLabel* LbZoom;
    QTimer* AnimTimer;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void numberEdited();
    void render();
    void updateView();

    std::vector<std::uint8_t> mBytes;
    SpriteFormat mFormat;
    Palette mPalette;
    QImage mSheet;
    int mCount = 0;
    int mCellHeight = 0;
    int mFrame = 1;
    int mZoom = kMinZoom;
    int mPlayer = 0;
};

} // namespace quarvane::ui
