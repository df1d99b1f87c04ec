/*
 * A modal dialog that edits the race, controller and AI program of each player of a PUD map file.
 * openClicked reads the player bytes into mBuffer. showBuffer then copies them to the controls
 * with mUpdating set, so the change signals this raises don't count as edits. After that, every
 * change signal of a control reaches changed, which marks the form modified. saveClicked lays the
 * controls over a copy of mBuffer and writes that copy; it becomes mBuffer only if the write
 * succeeds. Exit and opening another map both pass through confirmLeave first, which can save,
 * discard or cancel.
 */
#include "ui/maps/PudPlayers.h"

#include "base/Error.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace quarvane::ui {

namespace {

using namespace quarvane::players;

constexpr const char* kCaption = "Set PUD Player properties";
constexpr const char* kNoPud = "No PUD loaded";
constexpr const char* kModified = "* modified *   ";
constexpr const char* kAskSave = "Settings were modified. Save changes before exiting ?";
// Asked before another map replaces unsaved settings.
constexpr const char* kAskSaveBeforeOpen = "Settings were modified. Save changes ?";
constexpr const char* kOpenTitle = "Open PUD";
constexpr const char* kOpenFilter = "PUD files (*.pud)|*.pud|All files (*.*)|*.*";
constexpr const char* kOpenButton = "&Open PUD...";
constexpr const char* kSaveButton = "&Save changes";
constexpr const char* kExitButton = "E&xit";

// Copies a table of Latin-1 names into combo items in table order, so an item's index equals its
// position in the table; showBuffer and saveClicked rely on that.
QStringList itemsOf(std::span<const char* const> names)
{
    QStringList items;
    for (const char* n : names)
        items << QString::fromLatin1(n);
    return items;
}

} // namespace

// Builds one grid row per player below a header row. It ends with setLoaded(false), so the edit
// panel starts disabled and the status shows the no-PUD text until a map is read.
TSetPUDPlayersForm::TSetPUDPlayersForm(UiServices& services, QWidget* parent) : QDialog(parent), mServices(services)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    BtOpenPUD = new QPushButton(QString::fromLatin1(kOpenButton));
    BtSaveChanges = new QPushButton(QString::fromLatin1(kSaveButton));
    BtExit = new QPushButton(QString::fromLatin1(kExitButton));
    // With auto-default off, no button becomes the default when it gets focus, so Enter doesn't
    // press Open, Save or Exit.
    for (QPushButton* b : {BtOpenPUD, BtSaveChanges, BtExit})
        b->setAutoDefault(false);

    EditPanel = new QWidget;
    auto* grid = new QGridLayout(EditPanel);
    grid->addWidget(new QLabel(QStringLiteral("Player")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Race")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Controller")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("AI")), 0, 3);
    const QStringList controllers = itemsOf(controllerNames());
    const QStringList programs = itemsOf(aiProgramNames());
    const auto names = playerNames();
    const auto races = raceNames();
    for (int n = 0; n < kPlayers; ++n) {
        const auto i = static_cast<std::size_t>(n);
        RbHuman[i] = new QRadioButton(QString::fromLatin1(races[kHuman]));
        RbOrc[i] = new QRadioButton(QString::fromLatin1(races[kOrc]));
        PanelRace[i] = new QFrame;
        // The race panel takes Tab focus and is the row label's buddy; eventFilter passes that
        // focus on to one of its radio buttons.
        PanelRace[i]->setFocusPolicy(Qt::TabFocus);
        PanelRace[i]->installEventFilter(this);
        auto* raceLayout = new QHBoxLayout(PanelRace[i]);
        raceLayout->setContentsMargins(0, 0, 0, 0);
        raceLayout->addWidget(RbHuman[i]);
        raceLayout->addWidget(RbOrc[i]);
        // One exclusive group per row, with the race values as ids, so the two buttons of a row
        // exclude each other but not the buttons of other rows.
        mRaces[i] = new QButtonGroup(this);
        mRaces[i]->addButton(RbHuman[i], kHuman);
        mRaces[i]->addButton(RbOrc[i], kOrc);
        ComboController[i] = new QComboBox;
        ComboController[i]->addItems(controllers);
        ComboAI[i] = new QComboBox;
        ComboAI[i]->addItems(programs);
        ComboAI[i]->setMaxVisibleItems(20);
        // "&1 (Red):": the player's number is the accelerator of the row.
        auto* label = new QLabel(QStringLiteral("&") + QString::fromLatin1(names[i]) + QStringLiteral(":"));
        label->setBuddy(PanelRace[i]);
        grid->addWidget(label, n + 1, 0);
        grid->addWidget(PanelRace[i], n + 1, 1);
        grid->addWidget(ComboController[i], n + 1, 2);
        grid->addWidget(ComboAI[i], n + 1, 3);

        // Both buttons of a group report a toggle when the choice moves; reacting only to the one
        // switched on makes a race change call changed once.
        connect(mRaces[i], &QButtonGroup::idToggled, this, [this](int, bool on) {
            if (on)
                changed();
        });
        connect(ComboController[i], &QComboBox::currentIndexChanged, this, &TSetPUDPlayersForm::changed);
        connect(ComboAI[i], &QComboBox::currentIndexChanged, this, &TSetPUDPlayersForm::changed);
    }
    grid->setColumnStretch(3, 1);

    StatusPanel = new QLabel;
    StatusPanel->setFrameShape(QFrame::StyledPanel);
    StatusPanel->setFrameShadow(QFrame::Sunken);
    StatusPanel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtOpenPUD);
    buttons->addStretch();
    buttons->addWidget(BtSaveChanges);
    buttons->addWidget(BtExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EditPanel);
    layout->addLayout(buttons);
    layout->addWidget(StatusPanel);

    connect(BtOpenPUD, &QPushButton::clicked, this, &TSetPUDPlayersForm::openClicked);
    connect(BtSaveChanges, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(BtExit, &QPushButton::clicked, this, &TSetPUDPlayersForm::reject);

    setLoaded(false);
}

// The modified state is reset for both outcomes: after a fresh load the controls match the map,
// and without a map there is nothing to save.
void TSetPUDPlayersForm::setLoaded(bool loaded)
{
    mLoaded = loaded;
    mModified = false;
    EditPanel->setEnabled(loaded);
    BtSaveChanges->setEnabled(false);
    showStatus();
}

void TSetPUDPlayersForm::showStatus()
{
    if (!mLoaded)
        StatusPanel->setText(QString::fromLatin1(kNoPud));
    else
        StatusPanel->setText(mModified ? QString::fromLatin1(kModified) + mPath : mPath);
}

void TSetPUDPlayersForm::openClicked()
{
    // Unsaved edits are settled first; a cancel, or a Yes whose save fails, leaves the current map
    // open.
    if (!confirmLeave(kAskSaveBeforeOpen))
        return;
    FileRequest request;
    request.title = QString::fromLatin1(kOpenTitle);
    request.filter = QString::fromLatin1(kOpenFilter);
    request.preset = dialogStart(mPath);
    // No result means the user cancelled; the current map and any unsaved edits stay as they are.
    const auto chosen = mServices.openFileName(this, request);
    if (!chosen)
        return;
    // mPath takes the chosen name before the read, so after a failed read it still names that file
    // while the form shows no map.
    mPath = *chosen;
    try {
        mBuffer = readPlayerSettings(mPath.toStdString());
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, QString::fromLatin1(kLoadPrefix) + QString::fromStdString(e.what()));
        setLoaded(false);
        return;
    }
    // showBuffer runs before setLoaded(true), and setLoaded then clears any modified flag a
    // previous map left.
    showBuffer();
    setLoaded(true);
}

void TSetPUDPlayersForm::showBuffer()
{
    // mUpdating is saved and restored rather than cleared, so a nested call can't end the outer
    // suppression early; while it is set, changed ignores the signals the setters raise.
    const bool wasUpdating = std::exchange(mUpdating, true);
    for (std::size_t i = 0; i < kPlayers; ++i) {
        // A race byte other than Human's and Orc's checks neither.
        const auto race = raceItem(mBuffer[kSideStart + i]);
        // Exclusivity is lifted while setting, so both buttons of a row can stay unchecked when
        // the byte is neither race.
        mRaces[i]->setExclusive(false);
        RbHuman[i]->setChecked(race == kHuman);
        RbOrc[i]->setChecked(race == kOrc);
        mRaces[i]->setExclusive(true);
        // A byte with no matching item gives index -1, which empties the combo; saveClicked then
        // leaves that byte untouched.
        ComboController[i]->setCurrentIndex(controllerItem(mBuffer[kOwnerStart + i]).value_or(-1));
        ComboAI[i]->setCurrentIndex(aiItem(mBuffer[kAiStart + i]).value_or(-1));
    }
    mUpdating = wasUpdating;
}

void TSetPUDPlayersForm::changed()
{
    // Ignored without a map as well, so signals from setting up the controls before any load mark
    // nothing.
    if (mUpdating || !mLoaded)
        return;
    mModified = true;
    BtSaveChanges->setEnabled(true);
    showStatus();
}

bool TSetPUDPlayersForm::saveClicked()
{
    if (!mLoaded)
        return false;
    // What no control shows stays as the map has it.
    PlayerBuffer buffer = mBuffer;
    // Per row: the race comes from whichever button is checked, the controller goes through
    // controllerByte, and the AI byte is the combo index itself, so AI item 3 writes byte 3.
    for (std::size_t i = 0; i < kPlayers; ++i) {
        if (RbHuman[i]->isChecked())
            buffer[kSideStart + i] = kHuman;
        else if (RbOrc[i]->isChecked())
            buffer[kSideStart + i] = kOrc;
        if (ComboController[i]->currentIndex() >= 0)
            buffer[kOwnerStart + i] = controllerByte(ComboController[i]->currentIndex());
        if (ComboAI[i]->currentIndex() >= 0)
            buffer[kAiStart + i] = static_cast<std::uint8_t>(ComboAI[i]->currentIndex());
    }
    try {
        writePlayerSettings(mPath.toStdString(), buffer);
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, QString::fromLatin1(kSavePrefix) + QString::fromStdString(e.what()));
        // On failure mBuffer and the modified state stay as they were, so the edits can be saved
        // again.
        return false;
    }
    mBuffer = buffer;
    mModified = false;
    BtSaveChanges->setEnabled(false);
    showStatus();
    return true;
}

bool TSetPUDPlayersForm::confirmLeave(const char* question)
{
    if (!mModified)
        return true;
    // Yes saves and lets the caller go on only if that save succeeded; No drops the edits; Cancel
    // falls through to false.
    switch (mServices.question(this, QString::fromLatin1(question), Buttons::YesNoCancel)) {
    case Answer::Yes:
        return saveClicked();
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void TSetPUDPlayersForm::reject()
{
    // Exit is connected here, and Qt's Escape handling calls reject too, so both pass the
    // unsaved-changes question.
    if (confirmLeave(kAskSave))
        QDialog::reject();
}

bool TSetPUDPlayersForm::eventFilter(QObject* watched, QEvent* event)
{
    // The focus goes on from a race panel to its checked button.
    if (event->type() == QEvent::FocusIn) {
        for (std::size_t i = 0; i < kPlayers; ++i) {
            if (watched == PanelRace[i]) {
                (RbOrc[i]->isChecked() ? RbOrc[i] : RbHuman[i])->setFocus(Qt::TabFocusReason);
                // Returning true stops the panel's own focus-in. When neither button is checked,
                // as for an unknown race byte, the Human button gets focus.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quarvane::ui
