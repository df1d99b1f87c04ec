#include "ui/app/StatusPanel.h"

#include "base/Error.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QStatusBar>

namespace quarvane::ui {

namespace {

constexpr int kProgressDelayMs = 300;   // short operations never flash a window

// Holds user input back while it lives: the progress window runs pending
// events in setValue, and breathe() runs them on purpose.
class HoldInput {
public:
    explicit HoldInput(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
    ~HoldInput() { mFlag = mWas; }
    HoldInput(const HoldInput&) = delete;
    HoldInput& operator=(const HoldInput&) = delete;

private:
    bool& mFlag;
    bool mWas;
};

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

StatusPanel::StatusPanel(QMainWindow& window) : QObject(&window), mWindow(window)
{
    mLabel = new QLabel;
    mWindow.statusBar()->addWidget(mLabel, 1);
    qApp->installEventFilter(this);
}

StatusPanel::~StatusPanel()
{
    qApp->removeEventFilter(this);
    if (mBusy > 0)
        QApplication::restoreOverrideCursor();
}

QString StatusPanel::text() const
{
    return mLabel->text();
}

void StatusPanel::setStatus(std::string_view text)
{
    mLabel->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    mLabel->repaint();
}

void StatusPanel::setBusy(bool busy)
{
    if (busy) {
        if (mBusy++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (mBusy > 0 && --mBusy == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void StatusPanel::beginProgress(std::string_view caption)
{
    if (!mProgress) {
        mProgress = new QProgressDialog(&mWindow);
        mProgress->setWindowModality(Qt::WindowModal);
        mProgress->setMinimumDuration(kProgressDelayMs);
        mProgress->setAutoClose(false);
        mProgress->setAutoReset(false);
        mProgress->setCancelButtonText(QStringLiteral("Cancel"));
        mProgress->setRange(0, 100);
    }
    // The dialog that started the operation waits, visibly, for its end.
    QWidget* starter = QApplication::activeModalWidget();
    if (starter && starter != mProgress && starter->isEnabled()) {
        mDisabledDialog = starter;
        starter->setEnabled(false);
    }
    const QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    mProgress->setWindowTitle(text);
    mProgress->setLabelText(text);
    HoldInput hold(mHoldingInput);
    mProgress->reset();
    mProgress->setValue(0);
}

void StatusPanel::setProgress(int percent)
{
    if (mProgress) {
        HoldInput hold(mHoldingInput);
        mProgress->setValue(percent);
    }
}

void StatusPanel::endProgress()
{
    if (mProgress) {
        mProgress->reset();
        mProgress->hide();
    }
    if (mDisabledDialog) {
        mDisabledDialog->setEnabled(true);
        mDisabledDialog.clear();
    }
}

void StatusPanel::breathe()
{
    {
        HoldInput hold(mHoldingInput);
        QApplication::processEvents();
    }
    if (mProgress && mProgress->wasCanceled())
        throw Cancelled();
}

bool StatusPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (!mHoldingInput || !isUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    // The progress window's Cancel is the one thing the user may do now.
    if (mProgress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == mProgress)
            return QObject::eventFilter(watched, event);
    }
    event->ignore();
    return true;
}

} // namespace quarvane::ui
