// The About window: the program's name, version and what it is for.
#pragma once

#include <QDialog>

class QPushButton;

namespace quarvane::ui {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QPushButton* BtBack;
};

} // namespace quarvane::ui
