/*
 * Builds a modal list dialog whose result is the row index() returns. There are three ways out: Ok
 * accepts only once a row is selected, a double-click accepts the clicked row directly, and Cancel
 * rejects and leaves the index as setup gave it. setup fills the list and presets the row before
 * the dialog is shown.
 */
#include "ui/common/ChoiceDlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvane::ui {

TChoiceDlgForm::TChoiceDlgForm(UiServices& services, QWidget* parent) : QDialog(parent), mServices(services)
{
    setWindowTitle(QStringLiteral("Choose"));
    ListChoices = new QListWidget;
    ListChoices->setSelectionMode(QAbstractItemView::SingleSelection);
    BtOk = new QPushButton(QStringLiteral("&Ok"));
    BtCancel = new QPushButton(QStringLiteral("&Cancel"));
    BtOk->setDefault(true);
    connect(BtOk, &QPushButton::clicked, this, &TChoiceDlgForm::okClicked);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click skips okClicked's empty-selection check, because the clicked item is always a
    // row of the list.
    connect(ListChoices, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        mIndex = ListChoices->row(item);
        accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListChoices);
    layout->addLayout(buttons);
}

void TChoiceDlgForm::setup(const QString& caption, const QStringList& choices, int index)
{
    setWindowTitle(caption);
    ListChoices->clear();
    ListChoices->addItems(choices);
    mIndex = index;
    // An index outside the list, such as 5 with three choices, selects no row, but mIndex still
    // keeps 5, so a cancelled dialog reports what setup was given.
    if (index >= 0 && index < ListChoices->count()) {
        ListChoices->setCurrentRow(index);
    } else {
        ListChoices->setCurrentRow(-1);
        ListChoices->clearSelection();
    }
}

void TChoiceDlgForm::okClicked()
{
    const QList<QListWidgetItem*> selected = ListChoices->selectedItems();
    // Ok with nothing selected keeps the dialog open and puts focus back on the list so a row can
    // be picked.
    if (selected.isEmpty()) {
        mServices.message(this, MessageKind::Information, QStringLiteral("Please make a selection."));
        ListChoices->setFocus();
        return;
    }
    mIndex = ListChoices->row(selected.first());
    accept();
}

} // namespace quarvane::ui
