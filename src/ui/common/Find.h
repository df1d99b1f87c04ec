// The find dialog: the text to look for, match case and the direction.
// Pressing "&Find Next" accepts it.
#pragma once

#include "ui/common/Services.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarvane::ui {

class TFindForm : public QDialog {
    Q_OBJECT
public:
    explicit TFindForm(QWidget* parent = nullptr);

    void setRequest(const FindRequest& request);
    FindRequest request() const;

private:
    QLineEdit* EdFind;
    QCheckBox* CbMatchCase;
    QRadioButton* RbUp;
    QRadioButton* RbDown;
    QPushButton* BtFind;
};

} // namespace quarvane::ui
