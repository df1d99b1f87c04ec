// The picture window: one BMP picture at its natural size, zoomed 1× to 8×
// with nearest-neighbour scaling (Ctrl+wheel, + and −), in a window whose
// caption names the entry it shows.
#pragma once

#include <QImage>
#include <QWidget>

#include <string>

class QLabel;
class QScrollArea;

namespace quarvane::ui {

class TViewForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 8;

    explicit TViewForm(QWidget* parent = nullptr);

    // Loads the 8-bit BMP (or indexed PNG) at path. Throws Error.
    void loadPicture(const std::string& path);

    int zoom() const { return mZoom; }
    // Sets the zoom, kept within 1..8.
    void setZoom(int factor);
    const QImage& picture() const { return mPicture; }

    QScrollArea* Scroll;
    QLabel* Image;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showZoomed();

    QImage mPicture;
    int mZoom = kMinZoom;
};

} // namespace quarvane::ui
