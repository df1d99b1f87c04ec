// The window shown while the program starts: name, version and
// "Initializing...", frameless and centred on the primary screen.
#pragma once

#include <QWidget>

class QLabel;

namespace quarvane::ui {

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    QLabel* LbTitle;
    QLabel* LbVersion;
    QLabel* LbStatus;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace quarvane::ui
