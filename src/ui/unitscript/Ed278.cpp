#include "ui/unitscript/Ed278.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Ini.h"
#include "base/Status.h"
#include "ui/common/Ed278ESave.h"
#include "unitscript/Config.h"
#include "unitscript/Layout.h"
#include "unitscript/Move.h"
#include "ui/common/Text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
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

using namespace ed278;

namespace {

using namespace quarvane::unitscript;

constexpr const char* kSection = "Environment";
constexpr const char* kKeyMaindat = "Maindat";
constexpr const char* kKeyEntry = "Entry278";
constexpr const char* kKeyVerbose = "Verbose";
constexpr const char* kKeyOpcodes = "Opcodes";
constexpr const char* kKeySortByName = "SortByName";
constexpr const char* kKeySortByName1 = "SortByName1";
constexpr const char* kKeyKeepSize = "KeepSize";

constexpr const char* kTooLargeFile = "the file has %1 bytes; entry #278 holds %2 at most";
constexpr const char* kSettingsNotSaved = "The speed editor's settings could not be saved.";

constexpr int kTickMarkInterval = 5;
constexpr int kMinListHeight = 25;
constexpr int kOthersHeight = 120;   // the upper list's first height; the listing gets twice that
const QColor kOtherLineColour(128, 128, 128);

QString fileMessage(const char* prefix, const QString& path, const QString& reason)
{
    return QString::fromLatin1(prefix) + QLatin1Char('"') + path + QStringLiteral("\" : ") + reason;
}

// Status panel 0 and the wait cursor, for the core's move.
class PanelStatus final : public StatusSink {
public:
    explicit PanelStatus(QLabel* panel) : mPanel(panel) {}
    ~PanelStatus() override
    {
        for (; mBusy > 0; --mBusy)
            QApplication::restoreOverrideCursor();
    }
    void setStatus(std::string_view text) override
    {
        mPanel->setText(qs(text));
        mPanel->repaint();
    }
    void setBusy(bool busy) override
    {
        if (busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ++mBusy;
        } else if (mBusy > 0) {
            QApplication::restoreOverrideCursor();
            --mBusy;
        }
    }

private:
    QLabel* mPanel;
    int mBusy = 0;
};

QListWidget* passiveList()
{
    // Clicking into it selects nothing.
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

QLabel* buddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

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
    form->mWritePath = writePath;
    return form;
}

TEd278Form::TEd278Form(UiServices& services, UnitScriptConfig config, const QString& iniPath,
    const QString& helpFile, QWidget* parent)
    : QDialog(parent), mServices(services), mConfig(std::move(config)), mIniPath(iniPath), mHelpFile(helpFile)
{
    setWindowTitle(QString::fromLatin1(kEditorCaption));
    setProperty(kHelpTopicProperty, kHelpTopic);
    DirectForm = new TEd278ESaveForm(services, this);
    DirectForm->setProperty(kHelpTopicProperty, TEd278ESaveForm::kHelpTopic);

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
    connect(ActPageAssembler, &QAction::triggered, this, [this] { Pages->setCurrentIndex(2); });

    LbStatus278 = new QLabel(QString::fromLatin1(kNotLoaded));
    QFont statusFont = LbStatus278->font();
    statusFont.setBold(true);
    LbStatus278->setFont(statusFont);
    BtLoad278 = new QPushButton(QStringLiteral("&Load..."));
    BtDirectLoad = new QPushButton(QStringLiteral("Direct L&oad..."));
    BtSave = new QPushButton(QStringLiteral("&Save..."));
    BtDirectSave = new QPushButton(QStringLiteral("Direct Sa&ve..."));
    BtHelp = new QPushButton(QStringLiteral("&Help"));
    BtExit = new QPushButton(QStringLiteral("&Exit"));
    BtSave->setEnabled(false);
    BtDirectSave->setEnabled(false);
    for (QPushButton* b : {BtLoad278, BtDirectLoad, BtSave, BtDirectSave, BtHelp, BtExit})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LbStatus278, 1);
    for (QPushButton* b : {BtLoad278, BtDirectLoad, BtSave, BtDirectSave, BtHelp, BtExit})
        buttons->addWidget(b);

    // Panel 0 takes what panel 1 leaves.
    StatusBar = new QStatusBar;
    StatusBar->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel;
    StatusPanel1 = new QLabel;
    StatusBar->addWidget(StatusPanel0, 1);
    StatusBar->addPermanentWidget(StatusPanel1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar);

    connect(BtLoad278, &QPushButton::clicked, this, &TEd278Form::loadClicked);
    connect(BtSave, &QPushButton::clicked, this, &TEd278Form::saveClicked);
    connect(BtDirectLoad, &QPushButton::clicked, this, &TEd278Form::directLoadClicked);
    connect(BtDirectSave, &QPushButton::clicked, this, &TEd278Form::directSaveClicked);
    connect(BtHelp, &QPushButton::clicked, this, [this] { mServices.showHelp(this, mHelpFile, kHelpTopic); });
    connect(BtExit, &QPushButton::clicked, this, &TEd278Form::reject);

    for (QWidget* w : std::initializer_list<QWidget*>{SrcList, TrackWait, RbType1, RbType2, RbType3, RbType4,
             CbOpcodes, CbVerbose})
        w->installEventFilter(this);

    // Nothing to edit until an entry is loaded.
    Pages->widget(0)->setEnabled(false);
    Pages->widget(1)->setEnabled(false);
    setWaitEditorEnabled(false);
    showSummary();
    resize(720, 600);
}

TEd278Form::~TEd278Form() = default;

QWidget* TEd278Form::makeSpeedPage()
{
    RbSortByName = new QRadioButton(QStringLiteral("by &name"));
    RbSortByNumber = new QRadioButton(QStringLiteral("by n&umber"));
    RbSortByNumber->setChecked(true);
    auto* sortBox = new QGroupBox(QStringLiteral("Sort units"));
    auto* sortLayout = new QVBoxLayout(sortBox);
    sortLayout->addWidget(RbSortByName);
    sortLayout->addWidget(RbSortByNumber);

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
    SrcList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SrcList->setSelectionMode(QAbstractItemView::SingleSelection);
    LbGlobalEvent = new QLabel(QString::fromUtf8(kGlobalHandlerLabel.data(), kGlobalHandlerLabel.size()));
    LbGlobalEvent->setStyleSheet(QStringLiteral("QLabel { background: #1f4e79; color: white; font-weight: bold; }"));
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
    DragPanel->setSizes({kOthersHeight, 2 * kOthersHeight});

    LbWait = new QLabel(QString::fromUtf8(kTicksLabel.data(), kTicksLabel.size()));
    TrackWait = new QSlider(Qt::Horizontal);
    TrackWait->setRange(0, kMaxTicks);
    TrackWait->setTickPosition(QSlider::TicksBelow);
    TrackWait->setTickInterval(kTickMarkInterval);
    LbWait->setBuddy(TrackWait);
    LbWait->setMinimumWidth(LbWait->fontMetrics().horizontalAdvance(QStringLiteral("Ticks: 255 ")));
    RbType1 = new QRadioButton(QStringLiteral("&1"));
    RbType2 = new QRadioButton(QStringLiteral("&2"));
    RbType3 = new QRadioButton(QStringLiteral("&3"));
    RbType4 = new QRadioButton(QStringLiteral("&4"));
    mTypeGroup = new QButtonGroup(this);
    TypeBox = new QGroupBox(QStringLiteral("Type:"));
    auto* typeLayout = new QHBoxLayout(TypeBox);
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

    connect(RbSortByName, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            sortChanged();
    });
    connect(RbSortByNumber, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            sortChanged();
    });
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
    connect(mTypeGroup, &QButtonGroup::idClicked, this, &TEd278Form::typeClicked);
    return page;
}

QWidget* TEd278Form::makeGroupingPage()
{
    RbSortByName1 = new QRadioButton(QStringLiteral("by &name"));
    RbSortByNumber1 = new QRadioButton(QStringLiteral("by n&umber"));
    RbSortByNumber1->setChecked(true);
    auto* sortBox = new QGroupBox(QStringLiteral("Sort units"));
    auto* sortLayout = new QVBoxLayout(sortBox);
    sortLayout->addWidget(RbSortByName1);
    sortLayout->addWidget(RbSortByNumber1);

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

    connect(RbSortByName1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            groupSortChanged();
    });
    connect(RbSortByNumber1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            groupSortChanged();
    });
    connect(GroupCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!mUpdating)
            groupSelected();
    });
    connect(BtSetSrcGroup, &QPushButton::clicked, this, &TEd278Form::setSourceGroup);
    connect(BtSetDstGroup, &QPushButton::clicked, this, &TEd278Form::setDestinationGroup);
    connect(BtClrDstGroup, &QPushButton::clicked, this, &TEd278Form::clearDestinationGroup);
    connect(SrcGroupList, &QListWidget::currentRowChanged, this,
        [this](int row) { BtMoveSrcToDst->setEnabled(row >= 0); });
    connect(BtMoveSrcToDst, &QPushButton::clicked, this, &TEd278Form::moveClicked);
    return page;
}

QWidget* TEd278Form::makeAssemblerPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    auto* sorry = new QLabel(QStringLiteral("Sorry, the assembler/disassembler isn't working yet."));
    auto* out = new QLabel(QStringLiteral("Out of order"));
    QFont big = out->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() * 2);
    out->setFont(big);
    for (QLabel* l : {sorry, out}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    layout->addStretch();
    return page;
}

// --- Settings ----------------------------------------------------------

void TEd278Form::showEvent(QShowEvent* event)
{
    if (!mSettingsApplied) {
        mSettingsApplied = true;
        applySettings();
    }
    QDialog::showEvent(event);
}

void TEd278Form::applySettings()
{
    IniFile ini;
    try {
        ini = IniFile::load(mIniPath.toStdString());
    } catch (const Error&) {
        // The configuration was read from this file a moment ago; should it
        // have gone since, the defaults serve.
    }
    const bool wasUpdating = std::exchange(mUpdating, true);
    DirectForm->EdMaindat->setText(QString::fromStdString(
        ini.readString(kSection, kKeyMaindat, DirectForm->EdMaindat->text().toStdString())));
    mFileName = QString::fromStdString(ini.readString(kSection, kKeyEntry, ""));
    CbVerbose->setChecked(ini.readBool(kSection, kKeyVerbose, true));
    CbOpcodes->setChecked(ini.readBool(kSection, kKeyOpcodes, false));
    (ini.readBool(kSection, kKeySortByName, false) ? RbSortByName : RbSortByNumber)->setChecked(true);
    (ini.readBool(kSection, kKeySortByName1, false) ? RbSortByName1 : RbSortByNumber1)->setChecked(true);
    CbKeepSize->setChecked(ini.readBool(kSection, kKeyKeepSize, false));
    mUpdating = wasUpdating;
    DirectForm->EdEntry->setText(QString::number(kEntryNumber));
}

void TEd278Form::writeSettings()
{
    try {
        // The first write into a user's copy starts from the shipped file's
        // whole text, so the copy keeps every unit's configuration.
        const QString target = mWritePath.isEmpty() ? mIniPath : mWritePath;
        const std::string path = target.toStdString();
        if (target != mIniPath && !QFileInfo::exists(target))
            QDir().mkpath(QFileInfo(target).absolutePath());
        IniFile ini = IniFile::load(QFileInfo::exists(target) ? path : mIniPath.toStdString());
        ini.writeString(kSection, kKeyMaindat, DirectForm->EdMaindat->text().toStdString());
        ini.writeString(kSection, kKeyEntry, mFileName.toStdString());
        ini.writeBool(kSection, kKeyVerbose, CbVerbose->isChecked());
        ini.writeBool(kSection, kKeyOpcodes, CbOpcodes->isChecked());
        ini.writeBool(kSection, kKeySortByName, RbSortByName->isChecked());
        ini.writeBool(kSection, kKeySortByName1, RbSortByName1->isChecked());
        ini.writeBool(kSection, kKeyKeepSize, CbKeepSize->isChecked());
        ini.save(path);
        mIniPath = target;
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Warning, QString::fromLatin1(kSettingsNotSaved),
            fileMessage(kErrorWriting, mWritePath.isEmpty() ? mIniPath : mWritePath, QString::fromStdString(e.what())));
    }
}

void TEd278Form::reject()
{
    if (!confirmLeave())
        return;
    writeSettings();
    QDialog::reject();
}

// --- Loading and saving ------------------------------------------------

bool TEd278Form::confirmLeave()
{
    if (!mModified)
        return true;
    switch (mServices.question(this, QString::fromLatin1(kUnsavedQuestion), Buttons::YesNoCancel)) {
    case Answer::Yes:
        saveClicked();
        return !mModified;
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void TEd278Form::takeEntry(std::vector<std::uint8_t> bytes)
{
    UnitScript loaded(std::move(bytes), mConfig);
    mScript.emplace(std::move(loaded));
}

void TEd278Form::loadClicked()
{
    if (!confirmLeave())
        return;
    FileRequest request;
    request.title = QString::fromLatin1(kLoadTitle);
    request.filter = QString::fromLatin1(kAllFilesFilter);
    request.preset = dialogStart(mFileName);
    const auto chosen = mServices.openFileName(this, request);
    if (!chosen)
        return;
    try {
        // Refused before reading: an entry never holds more.
        const qint64 size = QFileInfo(*chosen).size();
        if (size > static_cast<qint64>(kMaxEntrySize))
            throw Error(QString::fromLatin1(kTooLargeFile).arg(size).arg(kMaxEntrySize).toStdString());
        takeEntry(readWholeFile(chosen->toStdString(), kMaxEntrySize));
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error,
            fileMessage(kErrorReading, *chosen, QString::fromStdString(e.what())));
        setStatusText(kNotLoaded);
        mFileName.clear();
        mScript.reset();
        mModified = false;
        afterLoad();
        return;
    }
    mFileName = *chosen;
    // The entry held is now exactly the file's content.
    mModified = false;
    setStatusText(kLoaded);
    afterLoad();
}

void TEd278Form::saveClicked()
{
    if (!mScript)
        return;
    FileRequest request;
    request.title = QString::fromLatin1(kSaveTitle);
    request.filter = QString::fromLatin1(kAllFilesFilter);
    request.preset = dialogStart(mFileName);
    request.confirmOverwrite = true;
    const auto chosen = mServices.saveFileName(this, request);
    if (!chosen)
        return;
    try {
        writeWholeFile(chosen->toStdString(), mScript->bytes());
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error,
            fileMessage(kErrorWriting, *chosen, QString::fromStdString(e.what())));
        return;
    }
    mModified = false;
    setStatusText(kSaved);
}

void TEd278Form::directLoadClicked()
{
    DirectForm->setLoadMode(true);
    mServices.exec(*DirectForm);
    if (!DirectForm->success())
        return;
    try {
        takeEntry(DirectForm->takeData());
    } catch (const Error& e) {
        // A damaged entry is not taken; the one held stays.
        mServices.message(this, MessageKind::Error, QString::fromStdString(e.what()));
        return;
    }
    mModified = false;
    setStatusText(kLoaded);
    afterLoad();
}

void TEd278Form::directSaveClicked()
{
    if (!mScript)
        return;
    DirectForm->setLoadMode(false);
    DirectForm->setData(mScript->bytes());
    mServices.exec(*DirectForm);
    DirectForm->takeData();
    if (!DirectForm->success())
        return;
    mModified = false;
    setStatusText(kSaved);
}

void TEd278Form::afterLoad()
{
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
    BtSave->setEnabled(loaded);
    BtDirectSave->setEnabled(loaded);
    programSelected();
    groupSelected();
    fillGroupLists();
    showSize();
}

void TEd278Form::setStatusText(const char* text)
{
    LbStatus278->setText(QString::fromLatin1(text));
}

void TEd278Form::markModified()
{
    mModified = true;
    setStatusText(kModified);
}

void TEd278Form::showSize()
{
    StatusPanel1->setText(mScript ? QString::fromLatin1(kSizeText).arg(mScript->size()) : QString());
}

// --- Unit lists --------------------------------------------------------

UnitOrder TEd278Form::order(bool byName) const
{
    return byName ? UnitOrder::ByName : UnitOrder::ByNumber;
}

void TEd278Form::rebuildUnitLists()
{
    mByNumber = mScript ? mScript->units(UnitOrder::ByNumber) : std::vector<UnitItem>{};
    mByName = mScript ? mScript->units(UnitOrder::ByName) : std::vector<UnitItem>{};
}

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

int TEd278Form::comboSlot(const QComboBox* combo) const
{
    if (combo->currentIndex() < 0)
        return -1;
    return static_cast<int>(combo->currentData().toUInt() >> 16);
}

// --- Speed Editor ------------------------------------------------------

void TEd278Form::programSelected()
{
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
    eventSelected();
}

void TEd278Form::eventSelected()
{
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

void TEd278Form::lineClicked(int row)
{
    if (mUpdating)
        return;
    mView.select(row);
    showSelection();
}

void TEd278Form::optionsChanged()
{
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
    fillUnitCombo(ProgramCombo, RbSortByName->isChecked(), comboSlot(ProgramCombo));
    mUpdating = wasUpdating;
}

void TEd278Form::ticksChanged(int ticks)
{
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
    if (mUpdating || !mScript || !mView.hasSelection() || type == mView.type())
        return;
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
    return QDialog::eventFilter(watched, event);
}

// --- Grouping ----------------------------------------------------------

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
    const bool wasUpdating = std::exchange(mUpdating, true);
    fillUnitCombo(GroupCombo, RbSortByName1->isChecked(), comboSlot(GroupCombo));
    mUpdating = wasUpdating;
}

void TEd278Form::setSourceGroup()
{
    const int unit = comboSlot(GroupCombo);
    if (!mScript || unit < 0)
        return;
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

void TEd278Form::fillGroupLists()
{
    SrcGroupList->clear();
    DstGroupList->clear();
    if (mScript) {
        const auto label = [](const UnitItem& item) {
            return QStringLiteral("%1 (program $%2)")
                .arg(QString::fromStdString(item.name),
                    QString::number(item.programOffset, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        };
        for (const UnitItem& item : mGrouping.sourceItems(*mScript))
            SrcGroupList->addItem(label(item));
        for (const UnitItem& item : mGrouping.destinationItems(*mScript))
            DstGroupList->addItem(label(item));
    }
    BtMoveSrcToDst->setEnabled(false);
}

void TEd278Form::moveClicked()
{
    const int index = SrcGroupList->currentRow();
    if (!mScript || index < 0)
        return;
    const Confirm confirm = [this](const std::string& question) {
        return mServices.question(this, QString::fromStdString(question), Buttons::YesNo) == Answer::Yes;
    };
    bool moved = false;
    {
        PanelStatus status(StatusPanel0);
        try {
            mGrouping.move(*mScript, index, CbKeepSize->isChecked(), confirm, status);
            moved = true;
        } catch (const Error& e) {
            mServices.message(this, MessageKind::Error, QString::fromStdString(e.what()));
        } catch (const Cancelled&) {
        }
        StatusPanel0->clear();
    }
    if (!moved)
        return;
    markModified();
    // Programs may have moved: every list shows offsets read afresh.
    rebuildUnitLists();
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
