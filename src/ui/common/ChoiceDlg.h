// A small dialog offering a list of choices, one of which is picked with
// "&Ok" or a double-click.
#pragma once

#include "ui/common/Services.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace quarvane::ui {

class TChoiceDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TChoiceDlgForm(UiServices& services, QWidget* parent = nullptr);

    // Sets the caption and the choices and selects the row index (-1 for
    // none); index() returns it until another row is picked.
    void setup(const QString& caption, const QStringList& choices, int index);

    // The row picked last, or the one given to setup.
    int index() const { return mIndex; }

    QListWidget* ListChoices;
    QPushButton* BtOk;
    QPushButton* BtCancel;

private:
    void okClicked();

    UiServices& mServices;
    int mIndex = -1;
};

} // namespace quarvane::ui
