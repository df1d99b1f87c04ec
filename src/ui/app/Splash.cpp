/*
 * Builds the startup splash window: a raised panel with a bold, enlarged title, a version line and
 * a status line, all centred. Each time it is shown, it resizes to fit its contents and moves to
 * the middle of the primary screen's available area.
 */
#include "ui/app/Splash.h"

#include "archive/Settings.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace quarvane::ui {

namespace {

constexpr qreal kTitleScale = 2.2;
constexpr int kPanelMargin = 28;

} // namespace

// SplashScreen together with FramelessWindowHint gives a borderless window with no title bar.
TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    LbTitle = new QLabel(QStringLiteral("Quarvane"));
    QFont titleFont = LbTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * kTitleScale);
    LbTitle->setFont(titleFont);
    LbVersion = new QLabel(QStringLiteral("Version ") + QLatin1String(kVersionText));
    LbStatus = new QLabel(QStringLiteral("Initializing..."));
    for (QLabel* label : {LbTitle, LbVersion, LbStatus})
        label->setAlignment(Qt::AlignCenter);

    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    panelLayout->addWidget(LbTitle);
    panelLayout->addWidget(LbVersion);
    panelLayout->addSpacing(12);
    panelLayout->addWidget(LbStatus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // The minimum width keeps a short status text from shrinking the panel.
    setMinimumWidth(300);
}

void TSplashForm::showEvent(QShowEvent* event)
{
    // With no primary screen, the window stays where the system placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size is fitted first so that the frame read below already has its final size and the
        // centring is exact.
        adjustSize();
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

} // namespace quarvane::ui
