/*
 * A dialog that reads one whole number from a line edit and keeps it only when it converts and
 * lies within the range that setup set. setup must be called before the dialog is shown, since
 * until then the range is 0 to 0. okClicked converts and checks the field: a failure shows a
 * message and refocuses the field, while success stores the number, which value() then returns,
 * and accepts the dialog.
 */
#include "ui/common/IntDlg.h"

#include "base/Error.h"
#include "base/Text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace quarvane::ui {

TIntDlgForm::TIntDlgForm(UiServices& services, QWidget* parent) : QDialog(parent), mServices(services)
{
    setWindowTitle(QStringLiteral("Enter int"));
    EdValue = new QLineEdit;
    BtOk = new QPushButton(QStringLiteral("&Ok"));
    BtCancel = new QPushButton(QStringLiteral("&Cancel"));
    BtOk->setDefault(true);
    connect(BtOk, &QPushButton::clicked, this, &TIntDlgForm::okClicked);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EdValue);
    layout->addLayout(buttons);
    setMinimumWidth(260);
}

void TIntDlgForm::setup(const QString& caption, int minimum, int maximum, int value, bool hex)
{
    setWindowTitle(caption);
    mMinimum = minimum;
    mMaximum = maximum;
    mValue = value;
    // With hex, 255 shows as "$FF": the digits come out in lowercase and toUpper turns them to
    // capitals.
    EdValue->setText(hex ? QStringLiteral("$%1").arg(value, 0, 16).toUpper() : QString::number(value));
    EdValue->selectAll();
}

void TIntDlgForm::okClicked()
{
    const QString text = EdValue->text();
    int number = 0;
    try {
        // A text that does not convert arrives as an Error, and its message is shown to the user
        // as is.
        number = toInt(text.toStdString());
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, QString::fromStdString(e.what()));
        refocusValue();
        return;
    }

    // The field is rewritten in decimal before the range check, so "$FF" shows as "255" even when
    // it is then rejected.
    EdValue->setText(QString::number(number));
    if (number < mMinimum || number > mMaximum) {
        mServices.message(this, MessageKind::Error,
            QString::asprintf("Enter a value from %d to %d.", mMinimum, mMaximum));
        refocusValue();
        return;
    }
    mValue = number;
    accept();
}

void TIntDlgForm::refocusValue()
{
    EdValue->setFocus();
    EdValue->selectAll();
}

} // namespace quarvane::ui
