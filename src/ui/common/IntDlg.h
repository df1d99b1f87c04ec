// A small dialog asking for one whole number within bounds. The number is
// written as the program writes numbers everywhere: decimal, or
// hexadecimal behind a "$".
#pragma once

#include "ui/common/Services.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quarvane::ui {

class TIntDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TIntDlgForm(UiServices& services, QWidget* parent = nullptr);

    // Sets the caption, the accepted range (both ends included) and the
    // value shown in the field (in hexadecimal behind a "$" with hex);
    // value() returns it until "&Ok" accepts another one.
    void setup(const QString& caption, int minimum, int maximum, int value, bool hex = false);

    // The value accepted last, or the one given to setup.
    int value() const { return mValue; }

    QLineEdit* EdValue;
    QPushButton* BtOk;
    QPushButton* BtCancel;

private:
    // Converts and checks the field; accepts the dialog, or says what is
    // wrong and leaves the field focused with its text selected.
    void okClicked();
    void refocusValue();

    UiServices& mServices;
    int mMinimum = 0;
    int mMaximum = 0;
    int mValue = 0;
};

} // namespace quarvane::ui
