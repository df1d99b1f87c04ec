/*
 * Builds the find dialog and moves a FindRequest into and out of it. setRequest fills the fields
 * before the dialog is shown, and request reads them back once it is accepted. Find Next is
 * enabled only while the text field is non-empty.
 */
#include "ui/common/Find.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvane::ui {

TFindForm::TFindForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find"));
    EdFind = new QLineEdit;
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"));
    label->setBuddy(EdFind);
    CbMatchCase = new QCheckBox(QStringLiteral("Match &case"));
    RbUp = new QRadioButton(QStringLiteral("&Up"));
    RbDown = new QRadioButton(QStringLiteral("&Down"));
    RbDown->setChecked(true);

    auto* direction = new QGroupBox(QStringLiteral("Direction"));
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(RbUp);
    directionLayout->addWidget(RbDown);

    auto* buttons = new QDialogButtonBox;
    BtFind = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    BtFind->setDefault(true);
    // The button starts disabled because the field starts empty. The textChanged connection below
    // keeps it in step from then on, including when setRequest fills the field.
    BtFind->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(EdFind, &QLineEdit::textChanged, this, [this](const QString& text) { BtFind->setEnabled(!text.isEmpty()); });

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(label);
    findRow->addWidget(EdFind, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(CbMatchCase);
    options->addStretch();
    options->addWidget(direction);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addLayout(options);
    layout->addWidget(buttons);
}

void TFindForm::setRequest(const FindRequest& request)
{
    EdFind->setText(request.text);
    // Selecting the whole text lets the first keystroke replace the previous search.
    EdFind->selectAll();
    CbMatchCase->setChecked(request.matchCase);
    (request.down ? RbDown : RbUp)->setChecked(true);
}

FindRequest TFindForm::request() const
{
    return {EdFind->text(), CbMatchCase->isChecked(), RbDown->isChecked()};
}

} // namespace quarvane::ui
