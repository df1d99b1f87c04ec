// A window's side of a long operation: the status text, the wait cursor,
// the progress with its Cancel button, and the input hold. While the
// operation lets the window breathe, user input reaches only the Cancel
// button (and the progress window that holds it): a second click on the
// button that started the operation, a key or a close request is dropped
// instead of starting a second operation inside the first.
//
// The progress shows in one of two places:
// - in a progress window of its own over the owner (the main window), made
//   when first needed and shown only once an operation lasts; the modal
//   dialog that started the operation is disabled while it shows; its
//   Cancel, Esc in it or closing it cancels;
// - in a bar and a Cancel button of a dialog that is itself the
//   operation's window (the terrain packing); Cancel cancels, and so do Esc
//   in the dialog and closing it, which then asks the dialog to close once
//   the operation has unwound (closeRequested()).
#pragma once

#include "base/Status.h"

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QProgressDialog;
class QWidget;

namespace quarvane::ui {

class ProgressSink : public QObject, public StatusSink {
    Q_OBJECT
public:
    // The status text in label; the progress in a progress window over
    // owner. The sink is a child of owner.
    ProgressSink(QLabel& label, QWidget& owner);
    // The status text in label, the progress in bar; pressing cancel, Esc in
    // window or closing window cancels. The sink is a child of window.
    ProgressSink(QLabel& label, QProgressBar& bar, QAbstractButton& cancel, QWidget& window);
    ~ProgressSink() override;

    QString text() const;
    bool busy() const { return mBusy > 0; }
    // Forgets a cancel that no breathe() has acted on; an operation of a
    // dialog calls it as it starts.
    void resetCancel();
    // Whether the pending or last cancel came from Esc or closing the
    // dialog, not from its Cancel button.
    bool closeRequested() const { return mCloseRequested; }

    void setStatus(std::string_view text) override;
    void setBusy(bool busy) override;
    void beginProgress(std::string_view caption) override;
    void setProgress(int percent) override;
    void endProgress() override;
    // Runs pending events with user input held back (except the Cancel
    // button's); throws Cancelled once a cancel was asked for.
    void breathe() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the hold does with user input that reached watched.
    enum class HeldInput { Pass, Drop, Cancel };
    HeldInput judge(QObject* watched, QEvent* event) const;
    bool cancelled() const;

    QLabel& mLabel;
    // In a progress window of its own:
    QWidget* mOwner = nullptr;
    QPointer<QProgressDialog> mProgress;
    QPointer<QWidget> mDisabledDialog;
    // In a dialog's own bar:
    QProgressBar* mBar = nullptr;
    QAbstractButton* mCancel = nullptr;
    QWidget* mWindow = nullptr;

    int mBusy = 0;
    bool mHoldingInput = false;
    bool mCancelPending = false;
    bool mCloseRequested = false;
};

} // namespace quarvane::ui
