#include "ui/common/ViewerWindow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QSpacerItem>
#include <QString>
#include <QWidget>

namespace quarvane::ui {

namespace {

// The window's icon, its three buttons and the margins between them.
constexpr int kTitleBarFrame = 128;

class TitleWidthKeeper final : public QObject {
public:
    explicit TitleWidthKeeper(QWidget& window) : QObject(&window), mWindow(window)
    {
        // A spacer as wide as the title, no height: a box layout adds no
        // spacing around an empty item.
        if (auto* box = qobject_cast<QBoxLayout*>(window.layout())) {
            mStrut = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
            box->addItem(mStrut);   // the layout owns it
            mLayout = box;
        }
        window.installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &mWindow && (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange))
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        const int width = titleBarWidth(mWindow, mWindow.windowTitle());
        if (!mLayout) {
            mWindow.setMinimumWidth(width);
            return;
        }
        mStrut->changeSize(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        mLayout->invalidate();
        mLayout->activate();
    }

    QWidget& mWindow;
    QPointer<QBoxLayout> mLayout;
    QSpacerItem* mStrut = nullptr;
};

} // namespace

void closeOnEscape(QWidget& window)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

int titleBarWidth(const QWidget& window, const QString& title)
{
    return window.fontMetrics().horizontalAdvance(title) + kTitleBarFrame;
}

void keepTitleVisible(QWidget& window)
{
    new TitleWidthKeeper(window);   // a child of window
}

} // namespace quarvane::ui
