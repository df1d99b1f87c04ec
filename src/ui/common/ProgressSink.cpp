/*
 * Reports a long operation's status, busy cursor and progress either in a progress dialog over an
 * owner window or in a dialog's own bar and Cancel button. An application-wide event filter holds
 * user input back while progress updates and breathe() run pending events. Input passes only to
 * the progress window or Cancel button, and close requests and Esc become a cancel. A cancel is
 * only recorded when it arrives, and breathe() turns it into a thrown Cancelled. The calls are
 * meant to run in the order beginProgress, setProgress and breathe in any mix, then endProgress,
 * with setBusy counted separately.
 */
#include "ui/common/ProgressSink.h"

#include "base/Error.h"
#include "ui/common/Text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWindow>

namespace quarvane::ui {

namespace {

constexpr int kProgressDelayMs = 300;   // short operations never flash a window
constexpr int kPercent = 100;

// Holds user input back while it lives: the progress window runs pending
// events in setValue, and breathe() runs them on purpose.
class HoldInput {
public:
    // Saving the old flag lets holds nest: an inner hold ends without lifting an outer one.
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
    // Close counts as input so that a close request during the hold is judged, not obeyed.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

ProgressSink::ProgressSink(QLabel& label, QWidget& owner) : QObject(&owner), mLabel(label), mOwner(&owner)
{
    qApp->installEventFilter(this);
}

ProgressSink::ProgressSink(QLabel& label, QProgressBar& bar, QAbstractButton& cancel, QWidget& window)
    : QObject(&window), mLabel(label), mBar(&bar), mCancel(&cancel), mWindow(&window)
{
    mBar->setRange(0, kPercent);
    // The click is only recorded; the next breathe() throws on it.
    connect(mCancel, &QAbstractButton::clicked, this, [this] { mCancelPending = true; });
    qApp->installEventFilter(this);
}

ProgressSink::~ProgressSink()
{
    qApp->removeEventFilter(this);
    // One restore is enough, because setBusy sets the cursor only on the step from 0 to 1.
    if (mBusy > 0)
        QApplication::restoreOverrideCursor();
}

QString ProgressSink::text() const
{
    return mLabel.text();
}

void ProgressSink::resetCancel()
{
    mCancelPending = false;
    mCloseRequested = false;
}

void ProgressSink::setStatus(std::string_view text)
{
    mLabel.setText(qs(text));
    // Shown at once: a step may run a while before it lets the window breathe.
    mLabel.repaint();
}

void ProgressSink::setBusy(bool busy)
{
    if (busy) {
        // Calls are counted: two true calls then one false call leave the wait cursor on, and a
        // false call at 0 is ignored.
        if (mBusy++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (mBusy > 0 && --mBusy == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void ProgressSink::beginProgress(std::string_view caption)
{
    if (mBar) {
        mBar->setValue(0);
        return;
    }
    if (!mProgress) {
        mProgress = new QProgressDialog(mOwner);
        mProgress->setWindowModality(Qt::WindowModal);
        mProgress->setMinimumDuration(kProgressDelayMs);
        // With auto close and auto reset off, reaching 100 neither hides nor resets the window;
        // endProgress does both.
        mProgress->setAutoClose(false);
        mProgress->setAutoReset(false);
        mProgress->setCancelButtonText(QStringLiteral("Cancel"));
        mProgress->setRange(0, kPercent);
    }
    // The dialog that started the operation waits, visibly, for its end.
    QWidget* starter = QApplication::activeModalWidget();
    // The QPointer clears itself if that dialog is destroyed, so endProgress never re-enables a
    // deleted widget.
    if (starter && starter != mProgress && starter->isEnabled()) {
        mDisabledDialog = starter;
        starter->setEnabled(false);
    }
    const QString text = qs(caption);
    mProgress->setWindowTitle(text);
    mProgress->setLabelText(text);
    HoldInput hold(mHoldingInput);
    // reset clears wasCanceled left over from the previous operation.
    mProgress->reset();
    mProgress->setValue(0);
}

void ProgressSink::setProgress(int percent)
{
    if (mBar) {
        mBar->setValue(percent);
    } else if (mProgress) {
        HoldInput hold(mHoldingInput);
        mProgress->setValue(percent);
    }
}

void ProgressSink::endProgress()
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

bool ProgressSink::cancelled() const
{
    return mCancelPending || (mProgress && mProgress->wasCanceled());
}

void ProgressSink::breathe()
{
    {
        HoldInput hold(mHoldingInput);
        QApplication::processEvents();
    }
    if (cancelled()) {
        // The pending flag is cleared before throwing so the next operation starts clean;
        // mCloseRequested stays for closeRequested().
        mCancelPending = false;
        throw Cancelled();
    }
}

ProgressSink::HeldInput ProgressSink::judge(QObject* watched, QEvent* event) const
{
    // A close request reaches the dialog's window first, then the dialog.
    if (mWindow && event->type() == QEvent::Close && (watched == mWindow || watched == mWindow->windowHandle()))
        return HeldInput::Cancel;
    // Closing the progress window is its Cancel.
    if (mProgress && event->type() == QEvent::Close && (watched == mProgress || watched == mProgress->windowHandle()))
        return HeldInput::Cancel;
    // Objects that are not widgets, such as window handles other than those matched above, get
    // nothing.
    if (!watched->isWidgetType())
        return HeldInput::Drop;
    auto* widget = static_cast<QWidget*>(watched);
    // The progress window, or the dialog's Cancel button, is the one thing
    // the user may reach now.
    if (mProgress && widget->window() == mProgress)
        return HeldInput::Pass;
    // The ancestor check also passes events that land on a child of the Cancel button.
    if (mCancel && (widget == mCancel || mCancel->isAncestorOf(widget)))
        return HeldInput::Pass;
    if (mWindow && widget->window() == mWindow && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return HeldInput::Cancel;
    return HeldInput::Drop;
}

bool ProgressSink::eventFilter(QObject* watched, QEvent* event)
{
    // Outside a hold, and for events that are not input, every event goes through untouched.
    if (!mHoldingInput || !isUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    switch (judge(watched, event)) {
    case HeldInput::Pass:
        return QObject::eventFilter(watched, event);
    case HeldInput::Cancel:
        mCancelPending = true;
        mCloseRequested = true;
        break;
    case HeldInput::Drop:
        break;
    }
    // Ignoring and consuming a Close event leaves the window open, and the operation unwinds
    // first.
    event->ignore();
    return true;
}

} // namespace quarvane::ui
