// The main window's side of a long operation: the status-bar text, the
// wait cursor and the progress window with its Cancel button. While an
// operation lets the window breathe, user input reaches only that Cancel
// button: a second click on Import, a key or a close request is dropped
// instead of starting a second operation inside the first. The dialog that
// started the operation is disabled while its progress window shows.
#pragma once

#include "base/Status.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QMainWindow;
class QProgressDialog;
class QWidget;

namespace quarvane::ui {

class StatusPanel final : public QObject, public StatusSink {
    Q_OBJECT
public:
    // Puts the status text into window's status bar.
    explicit StatusPanel(QMainWindow& window);
    ~StatusPanel() override;

    QString text() const;
    bool busy() const { return mBusy > 0; }

    void setStatus(std::string_view text) override;
    void setBusy(bool busy) override;
    void beginProgress(std::string_view caption) override;
    void setProgress(int percent) override;
    void endProgress() override;
    // Runs pending events with user input held back (except the progress
    // window's); throws Cancelled once its Cancel was pressed.
    void breathe() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& mWindow;
    QLabel* mLabel;
    QPointer<QProgressDialog> mProgress;
    QPointer<QWidget> mDisabledDialog;
    int mBusy = 0;
    bool mHoldingInput = false;
};

} // namespace quarvane::ui
