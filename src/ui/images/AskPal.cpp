/*
 * A dialog asking which palette to show an image with: one at a typed index, or grayscale.
 * askPaletteWith turns the dialog into a PaletteQuestion that presets the index, runs the dialog
 * through the services and returns the choice.
 */
#include "ui/images/AskPal.h"

#include "base/Text.h"
#include "images/ImageEntry.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvane::ui {

TAskPalForm::TAskPalForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(imageview::kPaletteQuestionCaption));
    RadioButton1 = new QRadioButton(QStringLiteral("Use palette from &index"));
    Edit1 = new QLineEdit(QStringLiteral("0"));
    RadioButton2 = new QRadioButton(QStringLiteral("Use &grayscale palette"));
    RadioButton2->setChecked(true);
    BtOk = new QPushButton(QStringLiteral("&Ok"));
    BtCancel = new QPushButton(QStringLiteral("&Cancel"));
    BtOk->setDefault(true);
    connect(BtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Typing an index selects the index choice, so the typed number is never ignored.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { RadioButton1->setChecked(true); });
    connect(RadioButton1, &QRadioButton::clicked, this, [this] {
        Edit1->setFocus();
        Edit1->selectAll();
    });

    auto* index = new QHBoxLayout;
    index->addWidget(RadioButton1);
    index->addWidget(Edit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(index);
    layout->addWidget(RadioButton2);
    layout->addLayout(buttons);
}

void TAskPalForm::preset(int number)
{
    Edit1->setText(QString::number(number));
    RadioButton1->setChecked(true);
}

int TAskPalForm::result() const
{
    if (!RadioButton1->isChecked())
        return -1;
    // Grayscale, or text that is not a number, gives -1.
    return parseInt(Edit1->text().toStdString()).value_or(-1);
}

PaletteQuestion askPaletteWith(UiServices& services, TAskPalForm& form)
{
    // The question keeps references, so services and form must outlive it; a cancelled dialog
    // gives nullopt rather than -1.
    return [&services, &form](std::optional<int> preset) -> std::optional<int> {
        if (preset)
            form.preset(*preset);
        if (services.exec(form) != QDialog::Accepted)
            return std::nullopt;
        return form.result();
    };
}

} // namespace quarvane::ui
