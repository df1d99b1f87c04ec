/*
 * Builds the About dialog in its constructor. It holds a bold, enlarged title, the version line
 * and a wrapped line naming the Qt runtime version, beside the application's icon when one is set.
 * A centred Back button below accepts the dialog.
 */
#include "ui/app/About.h"

#include "archive/Settings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvane::ui {

namespace {

constexpr int kIconSize = 48;
constexpr qreal kTitleScale = 1.6;

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Quarvane"));

    auto* title = new QLabel(QStringLiteral("Quarvane"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // Scaled from the label's own font, so the title stays 1.6 times the label's default point
    // size.
    titleFont.setPointSizeF(titleFont.pointSizeF() * kTitleScale);
    title->setFont(titleFont);
    auto* version = new QLabel(QStringLiteral("Version ") + QLatin1String(kVersionText));
    auto* purpose = new QLabel(
        QStringLiteral("A tool for the data archives of Warcraft II, built with Qt %1.").arg(QLatin1String(qVersion())));
    purpose->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(version);
    texts->addSpacing(8);
    texts->addWidget(purpose);
    texts->addStretch();

    auto* top = new QHBoxLayout;
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the picture is left out and the texts take the whole row.
    if (!icon.isNull()) {
        auto* picture = new QLabel;
        picture->setPixmap(icon.pixmap(kIconSize, kIconSize));
        picture->setAlignment(Qt::AlignTop);
        top->addWidget(picture);
    }
    top->addLayout(texts, 1);

    BtBack = new QPushButton(QStringLiteral("Back"));
    // The default button, so Enter also closes the dialog.
    BtBack->setDefault(true);
    connect(BtBack, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtBack);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

} // namespace quarvane::ui
