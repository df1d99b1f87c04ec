// The speed editor's "Grouping" page: which units share a program, and the
// move of a unit from one group to another or to a program of its own.
#include "ui/unitscript/Ed278.h"

#include "base/Error.h"
#include "ui/common/ProgressSink.h"
#include "ui/common/Text.h"
#include "unitscript/Move.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace quarvane::ui {

using namespace quarvane::unitscript;

// Builds the page and wires it. The move button starts disabled and is enabled only while the
// source list has a current row. fillGroupLists disables it again after every refill.
QWidget* TEd278Form::makeGroupingPage()
{
    QGroupBox* sortBox = makeSortBox(RbSortByName1, RbSortByNumber1);

    GroupCombo = new QComboBox;
    GroupList = passiveList();
    BtSetSrcGroup = new QPushButton(QStringLiteral("Set &source group"));
    BtSetDstGroup = new QPushButton(QStringLiteral("Set &destination group"));
    BtClrDstGroup = new QPushButton(QStringLiteral("&Clear"));
    SrcGroupList = new QListWidget;
    SrcGroupList->setSelectionMode(QAbstractItemView::SingleSelection);
    DstGroupList = passiveList();
    BtMoveSrcToDst = new QPushButton(QStringLiteral("&Move unit from source to destination group"));
    BtMoveSrcToDst->setEnabled(false);
    CbKeepSize = new QCheckBox(QStringLiteral("Try to &keep the same filesize (for direct save)"));
    // In a QDialog, push buttons are auto-default. Without this, Enter would press whichever of
    // these buttons last had focus.
    for (QPushButton* b : {BtSetSrcGroup, BtSetDstGroup, BtClrDstGroup, BtMoveSrcToDst})
        b->setAutoDefault(false);

    auto* choose = new QVBoxLayout;
    choose->addWidget(buddyLabel(QStringLiteral("Select a unit of the &group"), GroupCombo));
    choose->addWidget(GroupCombo);
    choose->addWidget(GroupList, 1);
    auto* groupButtons = new QHBoxLayout;
    groupButtons->addWidget(BtSetSrcGroup);
    groupButtons->addWidget(BtSetDstGroup);
    groupButtons->addWidget(BtClrDstGroup);
    choose->addLayout(groupButtons);

    auto* top = new QHBoxLayout;
    top->addWidget(sortBox, 0, Qt::AlignTop);
    top->addLayout(choose, 1);

    auto* lists = new QGridLayout;
    lists->addWidget(buddyLabel(QStringLiteral("Source group:"), SrcGroupList), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Destination group (empty: a program of its own):")), 0, 1);
    lists->addWidget(SrcGroupList, 1, 0);
    lists->addWidget(DstGroupList, 1, 1);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addLayout(lists, 1);
    layout->addWidget(BtMoveSrcToDst);
    layout->addWidget(CbKeepSize);

    // Both buttons of the pair emit toggled on a switch, one off and one on. Reacting only to "on"
    // refills the combo once per switch.
    connect(RbSortByName1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            groupSortChanged();
    });
    connect(RbSortByNumber1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            groupSortChanged();
    });
    // While the window refills GroupCombo itself, mUpdating is set, so the index changes of that
    // refill do not relist the group one by one.
    connect(GroupCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!mUpdating)
            groupSelected();
    });
    connect(BtSetSrcGroup, &QPushButton::clicked, this, &TEd278Form::setSourceGroup);
    connect(BtSetDstGroup, &QPushButton::clicked, this, &TEd278Form::setDestinationGroup);
    connect(BtClrDstGroup, &QPushButton::clicked, this, &TEd278Form::clearDestinationGroup);
    // currentRowChanged gives -1 when the list is cleared or loses its row, which disables the
    // move again.
    connect(SrcGroupList, &QListWidget::currentRowChanged, this,
        [this](int row) { BtMoveSrcToDst->setEnabled(row >= 0); });
    connect(BtMoveSrcToDst, &QPushButton::clicked, this, &TEd278Form::moveClicked);
    return page;
}


// Lists the units of the group of the unit chosen in GroupCombo, in the page's sort order. The
// list stays empty before a load or when the combo has no unit (comboSlot below 0).
void TEd278Form::groupSelected()
{
    GroupList->clear();
    const int unit = comboSlot(GroupCombo);
    if (!mScript || unit < 0)
        return;
    for (const UnitItem& item : mScript->group(unit, order(RbSortByName1->isChecked())))
        GroupList->addItem(QString::fromStdString(item.name));
}

void TEd278Form::groupSortChanged()
{
    if (mUpdating)
        return;
    // std::exchange keeps the earlier flag, so a call made while the flag was already set leaves
    // it set on the way out instead of clearing it.
    const bool wasUpdating = std::exchange(mUpdating, true);
    fillUnitCombo(GroupCombo, RbSortByName1->isChecked(), comboSlot(GroupCombo));
    mUpdating = wasUpdating;
}

void TEd278Form::setSourceGroup()
{
    const int unit = comboSlot(GroupCombo);
    if (!mScript || unit < 0)
        return;
    // The page's current sort order is handed to the Grouping together with the chosen unit.
    mGrouping.setSource(*mScript, unit, order(RbSortByName1->isChecked()));
    fillGroupLists();
}

void TEd278Form::setDestinationGroup()
{
    const int unit = comboSlot(GroupCombo);
    if (!mScript || unit < 0)
        return;
    mGrouping.setDestination(*mScript, unit, order(RbSortByName1->isChecked()));
    fillGroupLists();
}

void TEd278Form::clearDestinationGroup()
{
    mGrouping.clearDestination();
    fillGroupLists();
}

// Rebuilds both lists from the Grouping. The row of a source item is the index moveClicked hands
// to mGrouping.move.
void TEd278Form::fillGroupLists()
{
    SrcGroupList->clear();
    DstGroupList->clear();
    if (mScript) {
        const auto label = [](const UnitItem& item) {
            // Gives the offset in upper-case hex, padded to four digits but never cut. For
            // example, offset 418 gives "$01A2" and 0x12345 gives "$12345".
            return QStringLiteral("%1 (program $%2)")
                .arg(QString::fromStdString(item.name),
                    QString::number(item.programOffset, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        };
        for (const UnitItem& item : mGrouping.sourceItems(*mScript))
            SrcGroupList->addItem(label(item));
        for (const UnitItem& item : mGrouping.destinationItems(*mScript))
            DstGroupList->addItem(label(item));
    }
    // Freshly filled lists have no chosen row, so the move waits until a source unit is picked
    // again.
    BtMoveSrcToDst->setEnabled(false);
}

void TEd278Form::moveClicked()
{
    const int index = SrcGroupList->currentRow();
    if (!mScript || index < 0)
        return;
    // Turns each yes/no question the core asks during the move into a dialog. Only Yes counts as
    // consent.
    const Confirm confirm = [this](const std::string& question) {
        return mServices.question(this, QString::fromStdString(question), Buttons::YesNo) == Answer::Yes;
    };
    bool moved = false;
    {
        // The window's own status label; the progress, when the move lasts,
        // in a progress window over it with its Cancel.
        ProgressSink status(*StatusPanel0, *this);
        // An Error is shown to the user, while a Cancelled from the progress window ends quietly.
        // In both cases moved stays false, so nothing below runs.
        try {
            mGrouping.move(*mScript, index, CbKeepSize->isChecked(), confirm, status);
            moved = true;
        } catch (const Error& e) {
            mServices.message(this, MessageKind::Error, QString::fromStdString(e.what()));
        } catch (const Cancelled&) {
        }
        // The label is cleared whether the move succeeded, failed or was cancelled, while the sink
        // still exists in its scope.
        StatusPanel0->clear();
    }
    if (!moved)
        return;
    markModified();
    // Programs may have moved: every list shows offsets read afresh.
    rebuildUnitLists();
    // Both combos are refilled with their slots kept while mUpdating is set, so their change
    // handlers stay quiet. Each page is then refreshed once by the explicit calls below.
    const bool wasUpdating = std::exchange(mUpdating, true);
    fillUnitCombo(ProgramCombo, RbSortByName->isChecked(), comboSlot(ProgramCombo));
    fillUnitCombo(GroupCombo, RbSortByName1->isChecked(), comboSlot(GroupCombo));
    mUpdating = wasUpdating;
    programSelected();
    groupSelected();
    fillGroupLists();
    showSize();
}

} // namespace quarvane::ui
