/*
 * Shows one indexed picture as a QImage in a label inside a scroll area. mPicture keeps the
 * unscaled image, and showZoomed derives the shown pixmap from it and mZoom each time, so repeated
 * zooming never piles up scaling loss. The + and - keys and Ctrl+wheel over the scroll area's
 * viewport both change the zoom, and both go through setZoom's clamp.
 */
#include "ui/images/View.h"

#include "images/ImageEntry.h"
#include "images/Picture.h"
#include "ui/common/IndexedPicture.h"
#include "ui/common/ViewerWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace quarvane::ui {

namespace {

// The window grows with the picture up to this much of a usual screen, and
// scrolls beyond.
constexpr int kMaxClientWidth = 1200;
constexpr int kMaxClientHeight = 900;

} // namespace

TViewForm::TViewForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(imageview::kInitialCaption));
    Image = new QLabel;
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Scroll = new QScrollArea;
    Scroll->setWidget(Image);
    // The label keeps the size showZoomed gives it, so a picture larger than the viewport scrolls
    // instead of shrinking.
    Scroll->setWidgetResizable(false);
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setAlignment(Qt::AlignCenter);
    // The filter sees Ctrl+wheel before the scroll area can scroll with it.
    Scroll->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Scroll);
    closeOnEscape(*this);
    keepTitleVisible(*this);
}

void TViewForm::loadPicture(const std::string& path)
{
    // readPicture throws before mPicture is touched, so a failed load leaves the old picture
    // shown.
    const Picture picture = readPicture(path);
    mPicture = toQImage(picture.image, picture.palette);
    showZoomed();
}

void TViewForm::setZoom(int factor)
{
    // A factor of 0 or 9 becomes 1 or 8. When that leaves the zoom unchanged, nothing is redrawn.
    factor = std::clamp(factor, kMinZoom, kMaxZoom);
    if (factor == mZoom)
        return;
    mZoom = factor;
    showZoomed();
}

void TViewForm::showZoomed()
{
    // Whole-factor nearest-neighbour scaling keeps each pixel a solid square. For example, 320×200
    // at 3× becomes 960×600.
    const QImage shown = mZoom == 1 ? mPicture
        : mPicture.scaled(mPicture.width() * mZoom, mPicture.height() * mZoom, Qt::IgnoreAspectRatio,
            Qt::FastTransformation);
    Image->setPixmap(QPixmap::fromImage(shown));
    Image->resize(shown.size());
    // The window fits the zoomed picture up to 1200×900. For example, 320×200 at 4× is 1280×800,
    // so the window stops at 1200 wide and scrolls.
    resize(std::min(shown.width(), kMaxClientWidth), std::min(shown.height(), kMaxClientHeight));
}

void TViewForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setZoom(mZoom + 1);
        return;
    case Qt::Key_Minus:
        setZoom(mZoom - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool TViewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int steps = wheel->angleDelta().y();
            if (steps != 0)
                setZoom(mZoom + (steps > 0 ? 1 : -1));
            // Every Ctrl+wheel event is consumed, even one with no vertical delta, so the view
            // never scrolls while Ctrl is held. One event moves the zoom one step whatever its
            // size.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarvane::ui
