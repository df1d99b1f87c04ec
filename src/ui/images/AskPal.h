// "Use which palette ?": an entry number whose palette to use, or the
// grayscale palette. The dialog keeps its settings from one question to the
// next.
#pragma once

#include "images/Palette.h"
#include "ui/common/Services.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarvane::ui {

class TAskPalForm : public QDialog {
    Q_OBJECT
public:
    explicit TAskPalForm(QWidget* parent = nullptr);

    // Puts number into the field, which chooses "Use palette from &index".
    void preset(int number);
    // The palette entry chosen: the field's number with "Use palette from
    // &index", else -1 (grayscale); -1 too when the field holds no number.
    int result() const;

    QRadioButton* RadioButton1;
    QLineEdit* Edit1;
    QRadioButton* RadioButton2;
    QPushButton* BtOk;
    QPushButton* BtCancel;
};

// The palette question answered by form, run through services.
PaletteQuestion askPaletteWith(UiServices& services, TAskPalForm& form);

} // namespace quarvane::ui
