// The wait cursor for as long as the object lives, so it is restored on
// every way out, a thrown error included.
#pragma once

#include <QApplication>

namespace quarvane::ui {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace quarvane::ui
