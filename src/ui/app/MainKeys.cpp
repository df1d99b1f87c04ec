// The keys the main window watches for in all its windows: F1, which
// shows the help of the open menu or dialog it is pressed in, and the five
// letters that switch the hidden debug mode.
#include "ui/app/Main.h"

#include "ui/common/Text.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace quarvane::ui {

namespace {

constexpr const char* kDebugOn = "Debug Mode activated";
constexpr const char* kDebugOff = "Debug Mode deactivated";

} // namespace

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool keyPress = event->type() == QEvent::KeyPress;
    if (!(keyPress || event->type() == QEvent::ShortcutOverride) || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);

    // F1 in an open menu or in a dialog shows that menu's or dialog's help;
    // elsewhere the main window's own shortcut shows topic 1. Taking the
    // shortcut override keeps that shortcut from answering first.
    if (key->key() == Qt::Key_F1) {
        for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
            const QVariant topic = w->property(kHelpTopicProperty);
            if (!topic.isValid())
                continue;
            if (!keyPress) {
                event->accept();
                return false;
            }
            services().showHelp(w, qs(settings().helpFile), topic.toInt());
            return true;
        }
    }

    if (keyPress) {
        // A key travels from the focused control up to its parents; it is
        // counted once, where it first arrives.
        QWidget* first = QApplication::focusWidget();
        if (!first || first->window() != this)
            first = focusWidget() ? focusWidget() : this;
        if (widget == first && widget->window() == this) {
            const QString text = key->text();
            if (text.size() == 1 && text[0].isPrint())
                debugKey(text[0]);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::debugKey(QChar key)
{
    const QString code = QString::fromLatin1(kDebugCode);
    ++mDebugCount;
    if (mDebugCount <= code.size() && key.toUpper() == code[mDebugCount - 1]) {
        if (mDebugCount == code.size()) {
            mDebugCount = 0;
            mSession.setDebugMode(!debugMode());
            services().message(this, MessageKind::Information, qs(debugMode() ? kDebugOn : kDebugOff));
            MenuDebug->menuAction()->setVisible(debugMode());
            mTitleShowsKnowledgeBase = true;
            updateTitle();
            updateActions();
        }
        return;
    }
    mDebugCount = key.toUpper() == code[0] ? 1 : 0;
}

} // namespace quarvane::ui
