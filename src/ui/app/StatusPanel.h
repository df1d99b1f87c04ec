// The main window's side of a long operation: the status text in its status
// bar, the wait cursor, and the progress in a progress window of its own
// with its Cancel button, the user's input held back meanwhile
// (ProgressSink).
#pragma once

#include "ui/common/ProgressSink.h"

class QMainWindow;

namespace quarvane::ui {

class StatusPanel final : public ProgressSink {
    Q_OBJECT
public:
    // Puts the status text into window's status bar.
    explicit StatusPanel(QMainWindow& window);
};

} // namespace quarvane::ui
