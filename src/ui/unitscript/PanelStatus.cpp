/*
 * Sends the core's status texts to one label, drawn at once, and counts the wait cursors it sets,
 * so that each is taken back once, by a later setBusy(false) or by the destructor.
 */
#include "ui/unitscript/PanelStatus.h"

#include "ui/common/Text.h"

#include <QApplication>
#include <QLabel>

namespace quarvane::ui {

PanelStatus::~PanelStatus()
{
    for (; mBusy > 0; --mBusy)
        QApplication::restoreOverrideCursor();
}

void PanelStatus::setStatus(std::string_view text)
{
    mPanel->setText(qs(text));
    mPanel->repaint();
}

void PanelStatus::setBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++mBusy;
    } else if (mBusy > 0) {
        QApplication::restoreOverrideCursor();
        --mBusy;
    }
}

} // namespace quarvane::ui
