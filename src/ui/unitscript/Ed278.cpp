/*
 * Builds the unit-script editor dialog. An EntryDocument loads, saves and tracks one entry's
 * bytes, and a parsed UnitScript in mScript is the pages' view of those bytes. The document's
 * adopt callback parses each entry, and its loaded and dropped signals lead to afterLoad, which
 * refills the unit combos, lists and listing. On the speed page a program and an event pick a
 * handler that HandlerView lays out; a selected wait line gets its ticks and type edited, and each
 * edit goes back through markModified. mUpdating mutes the slots while code refills widgets, and
 * mListingStale delays the whole listing until its tab is shown.
 */
#include "ui/unitscript/Ed278.h"

#include "base/Error.h"
#include "base/Ini.h"
#include "ui/common/Ed278ESave.h"
#include "ui/common/GroupBox.h"
#include "ui/common/Text.h"
#include "unitscript/Config.h"
#include "unitscript/Layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quarvane::ui {

namespace {

using namespace quarvane::unitscript;

// These are the keys under which keepSettings stores the checkbox and sort-radio states.
// SortByName1 belongs to the second sort box, whose choice orders GroupCombo in afterLoad.
constexpr const char* kKeyVerbose = "Verbose";
constexpr const char* kKeyOpcodes = "Opcodes";
constexpr const char* kKeySortByName = "SortByName";
constexpr const char* kKeySortByName1 = "SortByName1";
constexpr const char* kKeyKeepSize = "KeepSize";

constexpr const char* kSettingsNotSaved = "The speed editor's settings could not be saved.";

constexpr int kTickMarkInterval = 5;
constexpr int kMinListHeight = 25;
constexpr int kOthersHeight = 120;   // the upper list's first height; the listing gets twice that
// This grey is for lines that are not waits; updateLine also makes those lines unselectable.
const QColor kOtherLineColour(128, 128, 128);
// This is the index of the (Dis)assembler tab, the third one added in the constructor. Switching
// to it fills the whole listing.
constexpr int kAssemblerPage = 2;

// These captions and messages are handed to the document for its load and save titles, its
// unsaved-edits question and its read, write and settings errors.
const EntryTexts kEntryTexts{TEd278Form::kLoadTitle, TEd278Form::kSaveTitle, TEd278Form::kUnsavedQuestion,
    TEd278Form::kErrorReading, TEd278Form::kErrorWriting, kSettingsNotSaved};

} // namespace

QListWidget* TEd278Form::passiveList()
{
    // Clicking into it selects nothing.
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Without focus the list also receives no key presses.
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

QGroupBox* TEd278Form::makeSortBox(QRadioButton*& byName, QRadioButton*& byNumber)
{
    byName = new QRadioButton(QStringLiteral("by &name"));
    byNumber = new QRadioButton(QStringLiteral("by n&umber"));
    // The two buttons are returned through the references. "By number" starts checked, so a new
    // box orders units by number.
    byNumber->setChecked(true);
    return groupBoxOf(QStringLiteral("Sort units"), {byName, byNumber});
}

QLabel* TEd278Form::buddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// The configuration is read first. If reading it throws, the error is shown and null is returned,
// so callers must check the result before using the form. The write path reaches the document's
// settings only after construction.
std::unique_ptr<TEd278Form> TEd278Form::create(UiServices& services, const QString& iniPath,
    const QString& helpFile, QWidget* parent, const QString& writePath)
{
    UnitScriptConfig config;
    try {
        config = loadConfig(iniPath.toStdString());
    } catch (const Error& e) {
        services.message(parent, MessageKind::Error, QString::fromStdString(e.what()));
        return nullptr;
    }
    auto form = std::make_unique<TEd278Form>(services, std::move(config), iniPath, helpFile, parent);
    form->mDocument->settings().setWritePath(writePath);
    return form;
}

TEd278Form::TEd278Form(UiServices& services, UnitScriptConfig config, const QString& iniPath,
    const QString& helpFile, QWidget* parent)
    : QDialog(parent), mServices(services), mConfig(std::move(config)),
      mDocument(new EntryDocument(services, this, kEntryNumber, kMaxEntrySize, kEntryTexts, EditorSettings(iniPath))),
      mHelpFile(helpFile)
{
    setWindowTitle(QString::fromLatin1(kEditorCaption));
    setProperty(kHelpTopicProperty, kHelpTopic);
    // DirectForm points into the document, which owns that form, so it stays valid only as long as
    // mDocument does.
    DirectForm = &mDocument->directForm();
    // The entry is taken only when it parses; the script is the page's view
    // of the document's bytes.
    mDocument->setAdopt([this](const EntryDocument::Bytes& bytes) {
        // The bytes are parsed into a local first. If parsing throws, emplace is never reached and
        // mScript keeps its previous value.
        UnitScript loaded(bytes, mConfig);
        mScript.emplace(std::move(loaded));
    });
    // Both loaded and dropped end in afterLoad, which decides from mScript what the pages show.
    // Dropped clears the script first so that every page empties.
    connect(mDocument, &EntryDocument::loaded, this, [this] {
        setStatusText(kLoaded);
        afterLoad();
    });
    connect(mDocument, &EntryDocument::dropped, this, [this] {
        mScript.reset();
        setStatusText(kNotLoaded);
        afterLoad();
    });
    connect(mDocument, &EntryDocument::saved, this, [this] { setStatusText(kSaved); });
    connect(mDocument, &EntryDocument::modified, this, [this] { setStatusText(kModified); });

    Pages = new QTabWidget;
    Pages->addTab(makeSpeedPage(), QStringLiteral("Speed Editor"));
    Pages->addTab(makeGroupingPage(), QStringLiteral("Grouping"));
    Pages->addTab(makeAssemblerPage(), QStringLiteral("(Dis)assembler"));

    auto* menuBar = new QMenuBar;
    QMenu* pageMenu = menuBar->addMenu(QStringLiteral("&Page"));
    ActPageSpeed = pageMenu->addAction(QStringLiteral("&Speed Editor"));
    ActPageGrouping = pageMenu->addAction(QStringLiteral("&Grouping"));
    ActPageAssembler = pageMenu->addAction(QStringLiteral("(Dis)&assembler"));
    connect(ActPageSpeed, &QAction::triggered, this, [this] { Pages->setCurrentIndex(0); });
    connect(ActPageGrouping, &QAction::triggered, this, [this] { Pages->setCurrentIndex(1); });
    connect(ActPageAssembler, &QAction::triggered, this, [this] { Pages->setCurrentIndex(kAssemblerPage); });
    // The whole-entry listing is built only when its tab becomes current, and fillWholeListing
    // skips it unless it is stale.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == kAssemblerPage)
            fillWholeListing();
    });

    LbStatus278 = new QLabel(QString::fromLatin1(kNotLoaded));
    QFont statusFont = LbStatus278->font();
    statusFont.setBold(true);
    LbStatus278->setFont(statusFont);
    // The document creates and wires the four load and save buttons. They go after the status
    // label, which takes the spare width of the row.
    mDocument->makeButtons(BtLoad278, BtDirectLoad, BtSave, BtDirectSave);
    BtHelp = new QPushButton(QStringLiteral("&Help"));
    BtExit = new QPushButton(QStringLiteral("&Exit"));
    BtHelp->setAutoDefault(false);
    BtExit->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LbStatus278, 1);
    for (QPushButton* b : {BtLoad278, BtDirectLoad, BtSave, BtDirectSave, BtHelp, BtExit})
        buttons->addWidget(b);

    StatusBar = makeEditorStatusBar(StatusPanel0, StatusPanel1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar);

    connect(BtHelp, &QPushButton::clicked, this, [this] { mServices.showHelp(this, mHelpFile, kHelpTopic); });
    connect(BtExit, &QPushButton::clicked, this, &TEd278Form::reject);

    // These widgets send their key presses to eventFilter. It turns arrows, Home, End, plus, minus
    // and the digits 1 to 4 into moves between wait lines and edits of the selected wait.
    for (QWidget* w : std::initializer_list<QWidget*>{SrcList, TrackWait, RbType1, RbType2, RbType3, RbType4,
             CbOpcodes, CbVerbose})
        w->installEventFilter(this);

    // Each row names a key, a checkbox or radio button, the partner radio button of a sort pair
    // (null for checkboxes), and a default. Verbose defaults to on, which matches CbVerbose
    // starting checked.
    mDocument->keepSettings({{kKeyVerbose, CbVerbose, nullptr, true}, {kKeyOpcodes, CbOpcodes, nullptr, false},
        {kKeySortByName, RbSortByName, RbSortByNumber, false}, {kKeySortByName1, RbSortByName1, RbSortByNumber1, false},
        {kKeyKeepSize, CbKeepSize, nullptr, false}});

    // Nothing to edit until an entry is loaded.
    Pages->widget(0)->setEnabled(false);
    Pages->widget(1)->setEnabled(false);
    // The tick and type controls stay off until a wait line is selected.
    setWaitEditorEnabled(false);
    // The summary is shown from the still empty handler view.
    showSummary();
    resize(720, 600);
}

TEd278Form::~TEd278Form() = default;

QWidget* TEd278Form::makeSpeedPage()
{
    QGroupBox* sortBox = makeSortBox(RbSortByName, RbSortByNumber);

    ProgramCombo = new QComboBox;
    EventCombo = new QComboBox;
    auto* choices = new QGridLayout;
    choices->addWidget(buddyLabel(QStringLiteral("Select &program for unit"), ProgramCombo), 0, 0, Qt::AlignBottom);
    choices->addWidget(ProgramCombo, 1, 0, Qt::AlignTop);
    choices->addWidget(buddyLabel(QStringLiteral("Select &event"), EventCombo), 0, 1, Qt::AlignBottom);
    choices->addWidget(EventCombo, 1, 1, Qt::AlignTop);
    choices->setColumnStretch(0, 1);
    choices->setColumnStretch(1, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(sortBox);
    top->addLayout(choices, 1);

    OthersList = passiveList();
    auto* others = new QWidget;
    auto* othersLayout = new QVBoxLayout(others);
    othersLayout->setContentsMargins(0, 0, 0, 0);
    othersLayout->addWidget(new QLabel(QStringLiteral("Other units affected by selected program:")));
    othersLayout->addWidget(OthersList);

    SrcList = new QListWidget;
    // The listing uses the system's fixed-pitch font.
    SrcList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SrcList->setSelectionMode(QAbstractItemView::SingleSelection);
    LbGlobalEvent = new QLabel(QString::fromUtf8(kGlobalHandlerLabel.data(), kGlobalHandlerLabel.size()));
    LbGlobalEvent->setStyleSheet(QStringLiteral("QLabel { background: #1f4e79; color: white; font-weight: bold; }"));
    // fillListing shows this label only when a handler is listed and the view marks it as global.
    LbGlobalEvent->setVisible(false);
    CbOpcodes = new QCheckBox(QStringLiteral("Show &Opcodes"));
    CbVerbose = new QCheckBox(QStringLiteral("&verbose"));
    CbVerbose->setChecked(true);
    auto* listingHead = new QHBoxLayout;
    listingHead->addWidget(buddyLabel(QStringLiteral("Event &Handler:"), SrcList));
    listingHead->addWidget(LbGlobalEvent);
    listingHead->addStretch();
    listingHead->addWidget(CbOpcodes);
    listingHead->addWidget(CbVerbose);
    auto* listing = new QWidget;
    auto* listingLayout = new QVBoxLayout(listing);
    listingLayout->setContentsMargins(0, 0, 0, 0);
    listingLayout->addLayout(listingHead);
    listingLayout->addWidget(SrcList);

    // The bar between the two lists: while it is dragged a line follows the
    // mouse, and each list keeps some height.
    DragPanel = new QSplitter(Qt::Vertical);
    DragPanel->setObjectName(QStringLiteral("DragPanel"));
    DragPanel->setOpaqueResize(false);
    DragPanel->setChildrenCollapsible(false);
    DragPanel->addWidget(others);
    DragPanel->addWidget(listing);
    OthersList->setMinimumHeight(kMinListHeight);
    SrcList->setMinimumHeight(kMinListHeight);
    DragPanel->setStretchFactor(0, 1);
    DragPanel->setStretchFactor(1, 2);
    // With kOthersHeight at 120, the lists start at 120 and 240 pixels. The 1:2 stretch factors
    // keep that ratio on resize, and the minimum heights of 25 stop either list from shrinking
    // away.
    DragPanel->setSizes({kOthersHeight, 2 * kOthersHeight});

    LbWait = new QLabel(QString::fromUtf8(kTicksLabel.data(), kTicksLabel.size()));
    TrackWait = new QSlider(Qt::Horizontal);
    TrackWait->setRange(0, kMaxTicks);
    TrackWait->setTickPosition(QSlider::TicksBelow);
    TrackWait->setTickInterval(kTickMarkInterval);
    LbWait->setBuddy(TrackWait);
    // This reserves the width of a three-digit tick label, so the slider does not shift when the
    // label text changes.
    LbWait->setMinimumWidth(LbWait->fontMetrics().horizontalAdvance(QStringLiteral("Ticks: 255 ")));
    RbType1 = new QRadioButton(QStringLiteral("&1"));
    RbType2 = new QRadioButton(QStringLiteral("&2"));
    RbType3 = new QRadioButton(QStringLiteral("&3"));
    RbType4 = new QRadioButton(QStringLiteral("&4"));
    mTypeGroup = new QButtonGroup(this);
    TypeBox = new QGroupBox(QStringLiteral("Type:"));
    auto* typeLayout = new QHBoxLayout(TypeBox);
    // The button ids 1 to 4 are the wait types. showSelection and listingKey look buttons up by
    // these ids, so they must match mView.type().
    int id = 1;
    for (QRadioButton* b : {RbType1, RbType2, RbType3, RbType4}) {
        mTypeGroup->addButton(b, id++);
        typeLayout->addWidget(b);
    }
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(LbWait);
    waitRow->addWidget(TrackWait, 1);
    waitRow->addWidget(TypeBox);

    WaitSummary = new QLabel;

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(DragPanel, 1);
    layout->addLayout(waitRow);
    layout->addWidget(WaitSummary);

    // Only the button that turns on reacts, so switching between the two sort buttons calls
    // sortChanged once.
    connect(RbSortByName, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            sortChanged();
    });
    connect(RbSortByNumber, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            sortChanged();
    });
    // While widgets are refilled under mUpdating, these index changes must not start a second
    // rebuild of the event list or listing.
    connect(ProgramCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!mUpdating)
            programSelected();
    });
    connect(EventCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!mUpdating)
            eventSelected();
    });
    connect(SrcList, &QListWidget::currentRowChanged, this, &TEd278Form::lineClicked);
    connect(CbOpcodes, &QCheckBox::toggled, this, &TEd278Form::optionsChanged);
    connect(CbVerbose, &QCheckBox::toggled, this, &TEd278Form::optionsChanged);
    connect(TrackWait, &QSlider::valueChanged, this, &TEd278Form::ticksChanged);
    // idClicked is not emitted by the setChecked call in showSelection. Showing a wait therefore
    // never counts as an edit; only a click does, including the click() issued from listingKey.
    connect(mTypeGroup, &QButtonGroup::idClicked, this, &TEd278Form::typeClicked);
    return page;
}

QWidget* TEd278Form::makeAssemblerPage()
{
    ListingMemo = new QPlainTextEdit;
    ListingMemo->setReadOnly(true);
    ListingMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ListingMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ListingMemo);
    return page;
}

void TEd278Form::fillWholeListing()
{
    // The listing is rebuilt only after a load, an edit or an option change has marked it stale.
    if (!mListingStale)
        return;
    // The stale flag is cleared before the listing is built, so a listing that throws is not
    // retried until the next change. Without a script the memo is left empty. A listing error is
    // shown as text in the memo in place of the listing.
    mListingStale = false;
    QStringList lines;
    if (mScript) {
        const ListingOptions options{CbVerbose->isChecked(), CbOpcodes->isChecked()};
        try {
            for (const std::string& line : listEntry(*mScript, options))
                lines << qs(line);
        } catch (const Error& e) {
            lines << qs(e.what());
        }
    }
    ListingMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

// --- Settings ----------------------------------------------------------

void TEd278Form::reject()
{
    // The document decides whether leaving may go on, since it deals with unsaved edits. The
    // dialog closes only when it agrees.
    if (mDocument->leave())
        QDialog::reject();
}

// --- Loading and saving ------------------------------------------------

void TEd278Form::afterLoad()
{
    // The grouping and handler view are reset, and both combos are refilled with slot -1. That
    // slot matches no unit, so the first item becomes current. The combo signals are muted during
    // the refill, so programSelected and groupSelected are then called directly.
    const bool loaded = mScript.has_value();
    mGrouping = Grouping();
    mView = HandlerView();
    rebuildUnitLists();
    const bool wasUpdating = std::exchange(mUpdating, true);
    fillUnitCombo(ProgramCombo, RbSortByName->isChecked(), -1);
    fillUnitCombo(GroupCombo, RbSortByName1->isChecked(), -1);
    mUpdating = wasUpdating;
    Pages->widget(0)->setEnabled(loaded);
    Pages->widget(1)->setEnabled(loaded);
    programSelected();
    groupSelected();
    fillGroupLists();
    showSize();
    // The listing is marked stale so the new entry is listed. If its tab is already open, it is
    // filled right away, because no tab change will happen.
    mListingStale = true;
    if (Pages->currentIndex() == kAssemblerPage)
        fillWholeListing();
}

void TEd278Form::setStatusText(const char* text)
{
    LbStatus278->setText(QString::fromLatin1(text));
}

// Every edit ends here. The script's current bytes go to the document, which reports the change.
// mScript must hold a script, and each caller checks that first.
void TEd278Form::markModified()
{
    mListingStale = true;
    mDocument->change(mScript->bytes());
}

void TEd278Form::showSize()
{
    // Without a script the size panel is cleared.
    StatusPanel1->setText(mScript ? QString::fromLatin1(kSizeText).arg(mScript->size()) : QString());
}

// --- Unit lists --------------------------------------------------------

UnitOrder TEd278Form::order(bool byName) const
{
    return byName ? UnitOrder::ByName : UnitOrder::ByNumber;
}

void TEd278Form::rebuildUnitLists()
{
    // Both orders are built once per load, so switching the sort order only refills the combo.
    mByNumber = mScript ? mScript->units(UnitOrder::ByNumber) : std::vector<UnitItem>{};
    mByName = mScript ? mScript->units(UnitOrder::ByName) : std::vector<UnitItem>{};
}

// Each item carries the unit's tag as data, and comboSlot later takes the slot back from it. The
// item whose slot matches is made current, otherwise the first one. For example, with units in
// slots 3, 7 and 9 in number order and slot 7 asked for, index 1 is selected.
void TEd278Form::fillUnitCombo(QComboBox* combo, bool byName, int slot)
{
    combo->clear();
    int selected = 0;
    for (const UnitItem& item : byName ? mByName : mByNumber) {
        if (item.slot == slot)
            selected = combo->count();
        combo->addItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(item.name)).arg(item.slot),
            QVariant::fromValue(item.tag()));
    }
    if (combo->count() > 0)
        combo->setCurrentIndex(selected);
}

// An empty combo gives -1. Otherwise the tag is shifted right by 16 bits, so a tag of 0x00070002
// gives slot 7.
int TEd278Form::comboSlot(const QComboBox* combo) const
{
    if (combo->currentIndex() < 0)
        return -1;
    return static_cast<int>(combo->currentData().toUInt() >> 16);
}

// --- Speed Editor ------------------------------------------------------

void TEd278Form::programSelected()
{
    // The event index is kept across units, and -1 from an empty combo becomes 0. If the new unit
    // has fewer events, the first event is taken: with index 3 before and 2 events now, index 0.
    const int previous = std::max(0, EventCombo->currentIndex());
    const bool wasUpdating = std::exchange(mUpdating, true);
    EventCombo->clear();
    OthersList->clear();
    const int unit = comboSlot(ProgramCombo);
    if (mScript && unit >= 0) {
        for (const EventItem& event : mScript->events(unit))
            EventCombo->addItem(QString::fromStdString(event.name), event.handlerOffset);
        if (EventCombo->count() > 0)
            EventCombo->setCurrentIndex(previous < EventCombo->count() ? previous : 0);
        for (const UnitItem& other : mScript->others(unit, order(RbSortByName->isChecked())))
            OthersList->addItem(QString::fromStdString(other.name));
    }
    mUpdating = wasUpdating;
    // The muted currentIndexChanged did not reach eventSelected, so it is called here.
    eventSelected();
}

void TEd278Form::eventSelected()
{
    // The event's item data is its handler offset. The view lays that handler out with the current
    // verbose and opcode options. Without a script or an event, the view is reset to empty.
    if (mScript && EventCombo->currentIndex() >= 0)
        mView.show(*mScript, static_cast<std::uint16_t>(EventCombo->currentData().toUInt()),
            ListingOptions{CbVerbose->isChecked(), CbOpcodes->isChecked()});
    else
        mView = HandlerView();
    fillListing();
    showSelection();
    showSummary();
}

void TEd278Form::fillListing()
{
    const bool wasUpdating = std::exchange(mUpdating, true);
    SrcList->clear();
    const bool listed = mScript && EventCombo->currentIndex() >= 0;
    if (listed) {
        // Blank items are added first, and updateLine then sets their text, colour and flags. That
        // way one routine serves both the first fill and later edits of a single line.
        for (std::size_t i = 0; i < mView.lines().size(); ++i) {
            SrcList->addItem(QString());
            updateLine(static_cast<int>(i));
        }
    }
    LbGlobalEvent->setVisible(listed && mView.isGlobal());
    mUpdating = wasUpdating;
}

void TEd278Form::updateLine(int index)
{
    // at() throws when the index lies outside the view's lines.
    const CommandLine& line = mView.lines().at(static_cast<std::size_t>(index));
    QListWidgetItem* item = SrcList->item(index);
    item->setText(QString::fromStdString(line.text));
    item->setForeground(line.isWait() ? QColor(Qt::black) : kOtherLineColour);
    // Only wait lines can be chosen.
    item->setFlags(line.isWait() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
}

void TEd278Form::showSelection()
{
    const bool wasUpdating = std::exchange(mUpdating, true);
    // The list and the wait controls are set under mUpdating, so currentRowChanged and
    // valueChanged do not come back as clicks or edits. mView.type() must be one of the button ids
    // 1 to 4, or button() returns null.
    if (mView.hasSelection()) {
        SrcList->setCurrentRow(mView.selected());
        SrcList->scrollToItem(SrcList->currentItem());
        LbWait->setText(QString::fromStdString(mView.waitLabel()));
        TrackWait->setValue(mView.ticks());
        mTypeGroup->button(mView.type())->setChecked(true);
        setWaitEditorEnabled(true);
    } else {
        SrcList->setCurrentRow(-1);
        SrcList->clearSelection();
        setWaitEditorEnabled(false);
    }
    mUpdating = wasUpdating;
}

void TEd278Form::setWaitEditorEnabled(bool enabled)
{
    LbWait->setEnabled(enabled);
    TrackWait->setEnabled(enabled);
    TypeBox->setEnabled(enabled);
}

// The view decides which row ends up selected, and showSelection then brings the list and the wait
// controls in line with it.
void TEd278Form::lineClicked(int row)
{
    if (mUpdating)
        return;
    mView.select(row);
    showSelection();
}

void TEd278Form::optionsChanged()
{
    // The listing is marked stale even when no handler is shown, so the assembler page is rebuilt
    // with the new options.
    mListingStale = true;
    if (mUpdating || !mScript || EventCombo->currentIndex() < 0)
        return;
    mView.setOptions(*mScript, ListingOptions{CbVerbose->isChecked(), CbOpcodes->isChecked()});
    fillListing();
    showSelection();
}

void TEd278Form::sortChanged()
{
    if (mUpdating)
        return;
    const bool wasUpdating = std::exchange(mUpdating, true);
    // The current unit's slot is passed on, so the same unit stays selected in the new order. The
    // muted signal leaves the event list and listing untouched.
    fillUnitCombo(ProgramCombo, RbSortByName->isChecked(), comboSlot(ProgramCombo));
    mUpdating = wasUpdating;
}

void TEd278Form::ticksChanged(int ticks)
{
    // Values set by showSelection arrive here with mUpdating set and are ignored. Only a change
    // made by the user is written back.
    if (mUpdating || !mScript || !mView.hasSelection())
        return;
    mView.setTicks(*mScript, ticks);
    updateLine(mView.selected());
    LbWait->setText(QString::fromStdString(mView.waitLabel()));
    showSummary();
    markModified();
}

void TEd278Form::typeClicked(int type)
{
    // Clicking the type the wait already has changes nothing, so it does not mark the entry
    // modified.
    if (mUpdating || !mScript || !mView.hasSelection() || type == mView.type())
        return;
    // When the script refuses the type, the error is shown and showSelection puts the check back
    // on the wait's own type.
    try {
        mView.setType(*mScript, type);
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, QString::fromStdString(e.what()));
        showSelection();   // the button of the wait's own type again
        return;
    }
    updateLine(mView.selected());
    showSelection();
    showSummary();
    markModified();
}

void TEd278Form::showSummary()
{
    WaitSummary->setText(QString::fromStdString(mView.summary()));
}

// Returns whether the key was used, so unused keys still reach the widget. In the listing, arrows,
// Home and End move between wait lines, Left and Right act as minus and plus, and other keys go on
// to the wait-editor keys. Elsewhere, plus and minus step the ticks, clamped to the range 0 to
// kMaxTicks; at the limit the value stays the same and no edit is made.
bool TEd278Form::listingKey(int key, bool inListing)
{
    if (inListing) {
        switch (key) {
        case Qt::Key_Up:
            mView.selectPreviousWait();
            break;
        case Qt::Key_Down:
            mView.selectNextWait();
            break;
        case Qt::Key_Home:
            mView.selectFirstWait();
            break;
        case Qt::Key_End:
            mView.selectLastWait();
            break;
        case Qt::Key_Left:
            return listingKey(Qt::Key_Minus, false);
        case Qt::Key_Right:
            return listingKey(Qt::Key_Plus, false);
        default:
            return listingKey(key, false);
        }
        showSelection();
        return true;
    }
    // The wait keys apply only while a wait is selected and its controls are on.
    if (!mView.hasSelection() || !TrackWait->isEnabled())
        return false;
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        TrackWait->setValue(std::clamp(TrackWait->value() + (key == Qt::Key_Plus ? 1 : -1), 0, kMaxTicks));
        return true;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        // Key_3 minus Key_0 gives button id 3. click() emits idClicked, so the type change goes
        // through typeClicked like a mouse click.
        mTypeGroup->button(key - Qt::Key_0)->click();
        return true;
    default:
        return false;
    }
}

bool TEd278Form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt with a digit is the type buttons' own mnemonic.
        if (!(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            && listingKey(key->key(), watched == SrcList))
            return true;
    }
    // Keys that listingKey did not use go on to the normal handling of the watched widget.
    return QDialog::eventFilter(watched, event);
}

// --- Grouping ----------------------------------------------------------

} // namespace quarvane::ui
