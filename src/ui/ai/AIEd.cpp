#include "ui/ai/AIEd.h"

#include "ai/AiCompiler.h"
#include "ai/AiEdit.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "base/Ini.h"
#include "ui/ai/AiSourceHighlighter.h"
#include "ui/common/ChoiceDlg.h"
#include "ui/common/Ed278ESave.h"
#include "ui/common/Icons.h"
#include "ui/common/IntDlg.h"
#include "ui/common/WaitCursor.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quarvane::ui {

using namespace aied;
using namespace quarvane::ai;

namespace {

constexpr const char* kSection = "Environment";
constexpr const char* kKeyMaindat = "Maindat";
constexpr const char* kKeyEntry = "Entry277";
constexpr const char* kKeyVorStyle = "VorStyle";
constexpr const char* kKeyOrc = "Orc";
constexpr const char* kKeyOpcodes = "Opcodes";
constexpr const char* kKeyLookupItems = "IItemD";

constexpr int kEntryNumber = 277;
constexpr const char* kTooLargeFile = "the file has %1 bytes; entry #277 holds %2 at most";
constexpr const char* kSettingsNotSaved = "The AI editor's settings could not be saved.";
constexpr int kMaxSleep = 2147483647;
constexpr int kMaxRate = 65535;
constexpr int kTabStopChars = 8;
constexpr int kViewPage = 0;
constexpr int kCompilerPage = 1;

QString fileMessage(const char* prefix, const QString& path, const QString& reason)
{
    return QString::fromLatin1(prefix) + QLatin1Char('"') + path + QStringLiteral("\": ") + reason;
}

// Sources are plain text; one that is not UTF-8 is read as Latin-1, the
// text files of older Windows editors.
QString decodeText(const std::vector<std::uint8_t>& bytes)
{
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(raw);
    if (utf8.hasError())
        text = QString::fromLatin1(raw);
    return text;
}

QListWidget* makeListing()
{
    auto* list = new QListWidget;
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setUniformItemSizes(true);
    return list;
}

QToolButton* speedButton(const QIcon& icon, const QString& hint)
{
    auto* b = new QToolButton;
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    return b;
}

} // namespace

enum class EditKind { Sleep, Wait, Aggressiveness, Strategy, Value, Item, Rate };

struct TAIEdForm::LineEdit {
    EditKind kind;
    std::size_t offset;   // the value's place, for setAiValue
    std::int64_t current;
};

std::unique_ptr<TAIEdForm> TAIEdForm::create(UiServices& services, const QString& iniPath, const QString& includeDir,
    const QString& helpFile, QWidget* parent, const QString& writePath)
{
    LoadedDefinitions loaded;
    try {
        loaded = loadAiDefinitions(iniPath.toStdString());
    } catch (const Error& e) {
        services.message(parent, MessageKind::Error, fileMessage(kErrorReading, iniPath, qs(e.what())));
        return nullptr;
    }
    if (!loaded.error.empty())
        services.message(parent, MessageKind::Error, qs(loaded.error));
    auto form = std::make_unique<TAIEdForm>(services, std::move(loaded.defs), iniPath, includeDir, helpFile, parent);
    form->mWritePath = writePath;
    return form;
}

TAIEdForm::TAIEdForm(UiServices& services, AiDefinitions defs, const QString& iniPath, const QString& includeDir,
    const QString& helpFile, QWidget* parent)
    : QDialog(parent), mServices(services), mDefs(std::move(defs)), mIniPath(iniPath), mIncludeDir(includeDir),
      mHelpFile(helpFile)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setProperty(kHelpTopicProperty, kHelpTopic);
    DirectForm = new TEd278ESaveForm(services, this);
    DirectForm->setProperty(kHelpTopicProperty, TEd278ESaveForm::kHelpTopic);
    DirectForm->EdEntry->setText(QString::number(kEntryNumber));

    Pages = new QTabWidget;
    Pages->addTab(makeViewPage(), QStringLiteral("View AIs"));
    Pages->addTab(makeCompilerPage(), QStringLiteral("Compiler"));

    auto* menuBar = new QMenuBar;
    makeMenus(menuBar);

    StatusBar = new QStatusBar;
    StatusBar->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel;
    StatusPanel1 = new QLabel;
    StatusBar->addWidget(StatusPanel0, 1);
    StatusBar->addPermanentWidget(StatusPanel1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(Pages, 1);
    layout->addWidget(StatusBar);

    showEntryStatus();
    StatusPanel1->setText(QString::fromLatin1(kNoCompiled));
    LbSrcFile->setText(QString::fromLatin1(kUnnamed));
    NamesPanel->setEnabled(false);
    ListPanel->setEnabled(false);
    BtSetPUDAI->setEnabled(false);
    resize(820, 620);
}

TAIEdForm::~TAIEdForm() = default;

void TAIEdForm::setPudPlayersDialog(std::function<void(QWidget*)> open)
{
    mPudPlayers = std::move(open);
    BtSetPUDAI->setEnabled(static_cast<bool>(mPudPlayers));
}

QWidget* TAIEdForm::makeViewPage()
{
    RbBlizzard = new QRadioButton(QStringLiteral("&Blizzard-style"));
    RbVorbelt = new QRadioButton(QStringLiteral("&Vorbelt-style"));
    RbBlizzard->setChecked(true);
    ComboAINames = new QComboBox;
    ComboAINames->setMinimumContentsLength(24);
    ComboAINames->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* selectLabel = new QLabel(QStringLiteral("Select &AI"));
    selectLabel->setBuddy(ComboAINames);
    BtCreateSrc = new QPushButton(QStringLiteral("Create source-code from selected AI"));
    BtReplaceAI = new QPushButton(QStringLiteral("Replace selected AI with compiled AI"));
    BtReplaceAI->setEnabled(false);

    NamesPanel = new QGroupBox(QStringLiteral("AI-Names"));
    auto* styles = new QButtonGroup(NamesPanel);
    styles->addButton(RbBlizzard);
    styles->addButton(RbVorbelt);
    auto* names = new QGridLayout(NamesPanel);
    names->addWidget(RbBlizzard, 0, 0);
    names->addWidget(RbVorbelt, 1, 0);
    names->addWidget(selectLabel, 0, 1);
    names->addWidget(ComboAINames, 1, 1);
    names->addWidget(BtCreateSrc, 0, 2);
    names->addWidget(BtReplaceAI, 1, 2);
    names->setColumnStretch(1, 1);

    CodeList = makeListing();
    W1List = makeListing();
    W2List = makeListing();
    ListStack = new QStackedWidget;
    ListStack->addWidget(CodeList);
    ListStack->addWidget(W1List);
    ListStack->addWidget(W2List);

    RbShowProg = new QRadioButton(QStringLiteral("AI-&Program"));
    RbShowW1 = new QRadioButton(QStringLiteral("&Items"));
    RbShowW2 = new QRadioButton(QStringLiteral("B&uild-Rate"));
    RbShowProg->setChecked(true);
    auto* showBox = new QGroupBox(QStringLiteral("Show"));
    auto* showLayout = new QVBoxLayout(showBox);
    for (QRadioButton* b : {RbShowProg, RbShowW1, RbShowW2})
        showLayout->addWidget(b);

    RbHuman = new QRadioButton(QStringLiteral("&Human"));
    RbOrc = new QRadioButton(QStringLiteral("O&rc"));
    RbHuman->setChecked(true);
    CbOpcodes = new QCheckBox(QStringLiteral("Show Op&codes"));
    CbLookupItems = new QCheckBox(QStringLiteral("Intelligent item display"));
    CbLookupItems->setChecked(true);
    auto* optionsBox = new QGroupBox(QStringLiteral("Display options:"));
    auto* races = new QButtonGroup(optionsBox);
    races->addButton(RbHuman);
    races->addButton(RbOrc);
    auto* optionsLayout = new QVBoxLayout(optionsBox);
    for (QWidget* w : std::initializer_list<QWidget*>{RbHuman, RbOrc, CbOpcodes, CbLookupItems})
        optionsLayout->addWidget(w);

    BtModify = new QPushButton(QStringLiteral("&Modify"));
    BtModify->setEnabled(false);

    auto* side = new QVBoxLayout;
    side->addWidget(showBox);
    side->addWidget(optionsBox);
    side->addWidget(BtModify);
    side->addStretch();

    ListPanel = new QGroupBox;
    ListPanel->setFlat(true);
    auto* listLayout = new QHBoxLayout(ListPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(ListStack, 1);
    listLayout->addLayout(side);

    BtLoad278 = new QPushButton(QStringLiteral("&Load..."));
    BtDirectLoad = new QPushButton(QStringLiteral("Direct L&oad..."));
    BtSave = new QPushButton(QStringLiteral("&Save..."));
    BtDirectSave = new QPushButton(QStringLiteral("Direct Sa&ve..."));
    BtSetPUDAI = new QPushButton(QStringLiteral("Set PUD AI..."));
    BtHelp = new QPushButton(QStringLiteral("Help"));
    BtExit = new QPushButton(QStringLiteral("E&xit"));
    BtSave->setEnabled(false);
    BtDirectSave->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtLoad278, BtDirectLoad, BtSave, BtDirectSave}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    for (QPushButton* b : {BtSetPUDAI, BtHelp, BtExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    for (QPushButton* b : {BtCreateSrc, BtReplaceAI, BtModify})
        b->setAutoDefault(false);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(NamesPanel);
    layout->addWidget(ListPanel, 1);
    layout->addLayout(buttons);

    const auto onToggle = [this](QRadioButton* b, auto slot) {
        connect(b, &QRadioButton::toggled, this, [this, slot](bool on) {
            if (on && !mUpdating)
                (this->*slot)();
        });
    };
    const auto restyle = [this] {
        const bool wasUpdating = std::exchange(mUpdating, true);
        fillNames(mSelected);
        mUpdating = wasUpdating;
    };
    connect(RbBlizzard, &QRadioButton::toggled, this, [this, restyle](bool on) {
        if (on && !mUpdating)
            restyle();
    });
    connect(RbVorbelt, &QRadioButton::toggled, this, [this, restyle](bool on) {
        if (on && !mUpdating)
            restyle();
    });
    connect(ComboAINames, &QComboBox::currentIndexChanged, this, [this] {
        if (!mUpdating)
            aiSelected();
    });
    for (QRadioButton* b : {RbShowProg, RbShowW1, RbShowW2})
        onToggle(b, &TAIEdForm::showChanged);
    const auto relistKeeping = [this] {
        if (!mUpdating)
            relist(true);
    };
    connect(RbOrc, &QRadioButton::toggled, this, relistKeeping);
    connect(CbOpcodes, &QCheckBox::toggled, this, relistKeeping);
    connect(CbLookupItems, &QCheckBox::toggled, this, relistKeeping);
    for (QListWidget* list : {CodeList, W1List, W2List}) {
        connect(list, &QListWidget::currentRowChanged, this, [this] { updateModify(); });
        connect(list, &QListWidget::itemDoubleClicked, this,
            [this, list](QListWidgetItem* item) { modifyLine(list, list->row(item)); });
        list->installEventFilter(this);
    }
    connect(BtModify, &QPushButton::clicked, this, [this] {
        QListWidget* list = currentList();
        modifyLine(list, list->currentRow());
    });
    connect(BtCreateSrc, &QPushButton::clicked, this, &TAIEdForm::createSource);
    connect(BtReplaceAI, &QPushButton::clicked, this, &TAIEdForm::replaceClicked);
    connect(BtLoad278, &QPushButton::clicked, this, &TAIEdForm::loadClicked);
    connect(BtSave, &QPushButton::clicked, this, [this] { saveEntry(); });
    connect(BtDirectLoad, &QPushButton::clicked, this, &TAIEdForm::directLoadClicked);
    connect(BtDirectSave, &QPushButton::clicked, this, &TAIEdForm::directSaveClicked);
    connect(BtSetPUDAI, &QPushButton::clicked, this, [this] {
        if (mPudPlayers)
            mPudPlayers(this);
    });
    connect(BtHelp, &QPushButton::clicked, this, [this] { mServices.showHelp(this, mHelpFile, kHelpTopic); });
    connect(BtExit, &QPushButton::clicked, this, &TAIEdForm::reject);
    return page;
}

QWidget* TAIEdForm::makeCompilerPage()
{
    QStyle* st = style();
    BtNewSrc = speedButton(st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Create a new AI source-code"));
    BtOpenSrc = speedButton(quarvaneIcon(IconId::Open), QStringLiteral("Open an existing AI source-code"));
    BtSaveSrc = speedButton(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save current AI source-code"));
    BtCompile = speedButton(quarvaneIcon(IconId::Play), QStringLiteral("Compile current AI source-code"));
    LbSrcFile = new QLabel;

    SourceMemo = new QPlainTextEdit;
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    SourceMemo->setFont(fixed);
    SourceMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    SourceMemo->setTabChangesFocus(false);
    SourceMemo->setTabStopDistance(QFontMetricsF(fixed).horizontalAdvance(QLatin1Char(' ')) * kTabStopChars);
    SourceMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SourceMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mHighlighter = new AiSourceHighlighter(SourceMemo->document());
    // The readable words of the include file the sources name.
    try {
        const std::vector<std::uint8_t> inc = readWholeFile(
            QDir(mIncludeDir).filePath(QString::fromLatin1(kIncludeFileName.data(), kIncludeFileName.size())).toStdString(),
            kMaxSourceFileSize);
        mHighlighter->setWords(AiSourceHighlighter::definedNames(decodeText(inc)));
    } catch (const Error&) {
        // Without it only the language's own words are coloured.
    }

    auto* bar = new QHBoxLayout;
    for (QToolButton* b : {BtNewSrc, BtOpenSrc, BtSaveSrc, BtCompile})
        bar->addWidget(b);
    bar->addSpacing(12);
    bar->addWidget(LbSrcFile, 1);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(SourceMemo, 1);

    connect(BtNewSrc, &QToolButton::clicked, this, &TAIEdForm::newSource);
    connect(BtOpenSrc, &QToolButton::clicked, this, &TAIEdForm::openSource);
    connect(BtSaveSrc, &QToolButton::clicked, this, [this] { saveSource(); });
    connect(BtCompile, &QToolButton::clicked, this, &TAIEdForm::compileSource);
    connect(SourceMemo->document(), &QTextDocument::modificationChanged, this, [this] { showSourceFile(); });
    return page;
}

void TAIEdForm::makeMenus(QMenuBar* bar)
{
    QMenu* page = bar->addMenu(QStringLiteral("&Page"));
    ActPageView = page->addAction(QStringLiteral("&View AIs"));
    ActPageCompiler = page->addAction(QStringLiteral("&Compiler"));
    connect(ActPageView, &QAction::triggered, this, [this] { Pages->setCurrentIndex(kViewPage); });
    connect(ActPageCompiler, &QAction::triggered, this, [this] { Pages->setCurrentIndex(kCompilerPage); });

    QMenu* compiler = bar->addMenu(QStringLiteral("&Compiler"));
    ActNewSource = compiler->addAction(QStringLiteral("&New source"));
    ActOpenSource = compiler->addAction(QStringLiteral("&Open source..."));
    ActOpenSource->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ActSaveSource = compiler->addAction(QStringLiteral("&Save source"));
    ActSaveSource->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ActSaveSourceAs = compiler->addAction(QStringLiteral("Save source &as..."));
    compiler->addSeparator();
    ActCompile = compiler->addAction(QStringLiteral("&Compile"));
    // Inside the memo the same keys copy the selected text, as in every
    // text field; the memo takes them first.
    ActCompile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(ActNewSource, &QAction::triggered, this, &TAIEdForm::newSource);
    connect(ActOpenSource, &QAction::triggered, this, &TAIEdForm::openSource);
    connect(ActSaveSource, &QAction::triggered, this, [this] { saveSource(); });
    connect(ActSaveSourceAs, &QAction::triggered, this, [this] { saveSourceAs(); });
    connect(ActCompile, &QAction::triggered, this, &TAIEdForm::compileSource);
}

// --- Settings ----------------------------------------------------------

void TAIEdForm::showEvent(QShowEvent* event)
{
    if (!mSettingsApplied) {
        mSettingsApplied = true;
        applySettings();
    }
    QDialog::showEvent(event);
}

void TAIEdForm::applySettings()
{
    IniFile ini;
    try {
        ini = IniFile::load(mIniPath.toStdString());
    } catch (const Error&) {
        // The definitions were read from this file a moment ago; should it
        // have gone since, the defaults serve.
    }
    const bool wasUpdating = std::exchange(mUpdating, true);
    DirectForm->EdMaindat->setText(qs(ini.readString(kSection, kKeyMaindat, DirectForm->EdMaindat->text().toStdString())));
    mEntryFile = qs(ini.readString(kSection, kKeyEntry, ""));
    (ini.readBool(kSection, kKeyVorStyle, false) ? RbVorbelt : RbBlizzard)->setChecked(true);
    (ini.readBool(kSection, kKeyOrc, false) ? RbOrc : RbHuman)->setChecked(true);
    CbOpcodes->setChecked(ini.readBool(kSection, kKeyOpcodes, false));
    CbLookupItems->setChecked(ini.readBool(kSection, kKeyLookupItems, true));
    mUpdating = wasUpdating;
    DirectForm->EdEntry->setText(QString::number(kEntryNumber));
}

void TAIEdForm::writeSettings()
{
    const QString target = mWritePath.isEmpty() ? mIniPath : mWritePath;
    try {
        // The first write into a user's copy starts from the shipped file's
        // whole text, so the copy keeps every definition.
        if (target != mIniPath && !QFileInfo::exists(target))
            QDir().mkpath(QFileInfo(target).absolutePath());
        IniFile ini = IniFile::load(QFileInfo::exists(target) ? target.toStdString() : mIniPath.toStdString());
        ini.writeString(kSection, kKeyMaindat, DirectForm->EdMaindat->text().toStdString());
        ini.writeString(kSection, kKeyEntry, mEntryFile.toStdString());
        ini.writeBool(kSection, kKeyVorStyle, RbVorbelt->isChecked());
        ini.writeBool(kSection, kKeyOrc, RbOrc->isChecked());
        ini.writeBool(kSection, kKeyOpcodes, CbOpcodes->isChecked());
        ini.writeBool(kSection, kKeyLookupItems, CbLookupItems->isChecked());
        ini.save(target.toStdString());
        mIniPath = target;
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Warning, QString::fromLatin1(kSettingsNotSaved),
            fileMessage(kErrorWriting, target, qs(e.what())));
    }
}

void TAIEdForm::reject()
{
    if (!confirmEntryLeave() || !confirmSourceLeave())
        return;
    writeSettings();
    QDialog::reject();
}

// --- Entry -------------------------------------------------------------

bool TAIEdForm::confirmEntryLeave()
{
    if (!mModified)
        return true;
    switch (mServices.question(this, QString::fromLatin1(kEntryQuestion), Buttons::YesNoCancel)) {
    case Answer::Yes:
        return saveEntry();
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void TAIEdForm::showEntryStatus()
{
    if (!mEntry)
        StatusPanel0->setText(QString::fromLatin1(kNotLoaded));
    else
        StatusPanel0->setText(QString::fromLatin1(mModified ? kModified : kLoaded).arg(mEntry->size()));
}

void TAIEdForm::takeEntry(Bytes bytes)
{
    mEntry = std::move(bytes);
    mModified = false;
    BtSave->setEnabled(true);
    BtDirectSave->setEnabled(true);
    showEntryStatus();
    analyse(0);
}

void TAIEdForm::dropEntry()
{
    mEntry.reset();
    mModified = false;
    BtSave->setEnabled(false);
    BtDirectSave->setEnabled(false);
    showEntryStatus();
    analyse(-1);
}

void TAIEdForm::loadClicked()
{
    if (!confirmEntryLeave())
        return;
    FileRequest request;
    request.title = QString::fromLatin1(kOpenEntryTitle);
    request.filter = QString::fromLatin1(kEntryFilter);
    request.preset = dialogStart(mEntryFile);
    const auto chosen = mServices.openFileName(this, request);
    if (!chosen)
        return;
    mEntryFile = *chosen;
    Bytes bytes;
    try {
        // Offsets in the entry are 16-bit: a larger file is no entry #277,
        // and is refused before it is read.
        const qint64 size = QFileInfo(*chosen).size();
        if (size > static_cast<qint64>(kMaxEntrySize))
            throw Error(QString::fromLatin1(kTooLargeFile).arg(size).arg(kMaxEntrySize).toStdString());
        bytes = readWholeFile(chosen->toStdString(), kMaxEntrySize);
    } catch (const std::bad_alloc&) {
        mServices.message(this, MessageKind::Error, QString::fromLatin1(kOutOfMemory));
        dropEntry();
        return;
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, fileMessage(kErrorReading, *chosen, qs(e.what())));
        dropEntry();
        return;
    }
    takeEntry(std::move(bytes));
}

bool TAIEdForm::saveEntry()
{
    if (!mEntry)
        return false;
    FileRequest request;
    request.title = QString::fromLatin1(kSaveEntryTitle);
    request.filter = QString::fromLatin1(kEntryFilter);
    request.preset = dialogStart(mEntryFile);
    request.confirmOverwrite = true;
    const auto chosen = mServices.saveFileName(this, request);
    if (!chosen)
        return false;
    try {
        writeWholeFile(chosen->toStdString(), *mEntry);
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, fileMessage(kErrorWriting, *chosen, qs(e.what())));
        return false;
    }
    mModified = false;
    showEntryStatus();
    return true;
}

void TAIEdForm::directLoadClicked()
{
    if (!confirmEntryLeave())
        return;
    DirectForm->setLoadMode(true);
    mServices.exec(*DirectForm);
    if (!DirectForm->success())
        return;
    takeEntry(DirectForm->takeData());
}

void TAIEdForm::directSaveClicked()
{
    if (!mEntry)
        return;
    DirectForm->setLoadMode(false);
    DirectForm->setData(*mEntry);
    mServices.exec(*DirectForm);
    DirectForm->takeData();
    if (!DirectForm->success())
        return;
    mModified = false;
    showEntryStatus();
}

// --- Analysis and listings ---------------------------------------------

void TAIEdForm::analyse(int slot)
{
    bool oldVersion = false;
    if (mEntry && looksLikeOldVersion(mEntry->size()))
        oldVersion = mServices.question(this, qs(kOldVersionQuestion), Buttons::YesNo) == Answer::Yes;
    mRecords = mEntry ? analyseAiEntry(*mEntry, oldVersion) : AiRecords{};
    showRecords(slot);
}

void TAIEdForm::showRecords(int slot)
{
    mRecords[kCompiledSlot] = mCompiled.empty() ? AiRecord{} : compiledRecord(mCompiled);
    const bool any = mEntry || !mCompiled.empty();
    NamesPanel->setEnabled(any);
    ListPanel->setEnabled(any);
    BtModify->setEnabled(false);
    if (slot < 0 || slot >= kAiSlots || !mRecords[static_cast<std::size_t>(slot)].valid)
        slot = 0;
    const bool wasUpdating = std::exchange(mUpdating, true);
    fillNames(slot);
    mUpdating = wasUpdating;
    aiSelected();
}

void TAIEdForm::fillNames(int slot)
{
    const std::size_t styleIndex = RbVorbelt->isChecked() ? 1 : 0;
    ComboAINames->clear();
    int index = -1;
    for (int i = 0; i < kAiSlots; ++i) {
        if (!mRecords[static_cast<std::size_t>(i)].valid)
            continue;
        if (i == slot)
            index = ComboAINames->count();
        ComboAINames->addItem(qs(mDefs.names[static_cast<std::size_t>(i)][styleIndex]), i);
    }
    ComboAINames->setCurrentIndex(index);
}

void TAIEdForm::aiSelected()
{
    const int index = ComboAINames->currentIndex();
    const int slot = index < 0 ? -1 : ComboAINames->itemData(index).toInt();
    mSelected = slot >= 0 && mRecords[static_cast<std::size_t>(slot)].valid ? slot : -1;
    BtReplaceAI->setEnabled(mSelected >= 0 && mSelected != kCompiledSlot);
    BtCreateSrc->setEnabled(mSelected >= 0);
    relist(false);
}

AiView TAIEdForm::view() const
{
    AiView v;
    if (mEntry)
        v.entry = *mEntry;
    v.compiled = mCompiled;
    v.records = mRecords;
    return v;
}

Style TAIEdForm::displayStyle() const
{
    return RbOrc->isChecked() ? Style::Orc : Style::Human;
}

ListingOptions TAIEdForm::options() const
{
    return ListingOptions{displayStyle(), CbOpcodes->isChecked(), CbLookupItems->isChecked()};
}

void TAIEdForm::relist(bool keepView)
{
    const bool same = keepView && mSelected >= 0 && mSelected == mListed;
    const bool wasUpdating = std::exchange(mUpdating, true);
    QStringList errors;
    const AiView v = view();
    using Lister = AiListing (*)(const AiView&, int, const AiDefinitions&, const ListingOptions&);
    const std::pair<QListWidget*, Lister> lists[] = {{CodeList, &listAiProgram}, {W1List, &listAiItems}, {W2List, &listAiRates}};
    for (const auto& [list, lister] : lists) {
        const int row = list->currentRow();
        const int top = list->verticalScrollBar()->value();
        list->clear();
        if (mSelected < 0)
            continue;
        AiListing listing;
        try {
            listing = lister(v, mSelected, mDefs, options());
        } catch (const Error& e) {
            listing.error = e.what();
        }
        for (const ListingLine& line : listing.lines) {
            auto* item = new QListWidgetItem(qs(line.text));
            item->setData(Qt::UserRole, line.offset ? QVariant(int(*line.offset)) : QVariant());
            list->addItem(item);
        }
        if (!listing.error.empty())
            errors << qs(kDecodingErrorPrefix) + qs(listing.error);
        if (same && list->count() > 0) {
            if (row >= 0)
                list->setCurrentRow(std::min(row, list->count() - 1));
            list->verticalScrollBar()->setValue(std::min(top, list->verticalScrollBar()->maximum()));
        } else {
            list->setCurrentRow(-1);
            list->scrollToTop();
        }
    }
    mListed = mSelected;
    mUpdating = wasUpdating;
    updateModify();
    for (const QString& e : errors)
        mServices.message(this, MessageKind::Error, e);
}

QListWidget* TAIEdForm::currentList() const
{
    return RbShowW1->isChecked() ? W1List : RbShowW2->isChecked() ? W2List : CodeList;
}

void TAIEdForm::showChanged()
{
    ListStack->setCurrentWidget(currentList());
    updateModify();
}

void TAIEdForm::updateModify()
{
    QListWidget* list = currentList();
    BtModify->setEnabled(editOf(list, list->currentRow()).has_value());
}

std::optional<TAIEdForm::LineEdit> TAIEdForm::editOf(const QListWidget* list, int row) const
{
    // The first line of each listing is its heading.
    if (mSelected < 0 || row < 1 || row >= list->count())
        return std::nullopt;
    const QVariant key = list->item(row)->data(Qt::UserRole);
    if (!key.isValid())
        return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(key.toInt());
    const AiView v = view();
    const std::span<const std::uint8_t> bytes = v.dataOf(mSelected);
    const AiRecord& r = mRecords[static_cast<std::size_t>(mSelected)];
    if (at >= bytes.size())
        return std::nullopt;
    if (list == W1List)
        return LineEdit{EditKind::Item, at, bytes[at]};
    if (list == W2List) {
        if (bytes.size() < 2 || at > bytes.size() - 2)
            return std::nullopt;
        const std::uint16_t rate = loadU16le(&bytes[at]);
        return LineEdit{EditKind::Rate, at, rate == kRateDisabled ? -1 : rate};
    }
    const std::uint8_t op = bytes[at];
    const auto length = operandLength(op);
    if (!length || *length > bytes.size() - at - 1)
        return std::nullopt;
    switch (op) {
    case kOpSleep:
        return LineEdit{EditKind::Sleep, at, static_cast<std::int32_t>(loadU32le(&bytes[at + 1]))};
    case kOpWait:
        return LineEdit{EditKind::Wait, at, bytes[at + 1]};
    case kOpSetVar: {
        const int variable = bytes[at + 1];
        const int value = bytes[at + 2];
        if (variable == kBuildVariable) {
            // The build line changes the item it builds up to.
            std::size_t count = r.itemsLength;
            if (count > 0 && bytes[r.items + count - 1] == kItemEnd)
                --count;
            if (value < 1 || static_cast<std::size_t>(value) > count)
                return std::nullopt;
            const std::size_t itemAt = r.items + static_cast<std::size_t>(value) - 1;
            const ItemRecord* item = mDefs.findItem(bytes[itemAt]);
            if (!item || item->form.get(displayStyle()).empty())
                return std::nullopt;
            return LineEdit{EditKind::Item, itemAt, bytes[itemAt]};
        }
        const VarRecord* record = mDefs.findVar(variable, value);
        if (variable == kAggressivenessVariable && record)
            return LineEdit{EditKind::Aggressiveness, at, value};
        if (variable == kStrategyVariable && record)
            return LineEdit{EditKind::Strategy, at, value};
        const VarRecord& any = record ? *record : mDefs.defaultVar;
        if (startsWith(any.templ.get(displayStyle()), "#"))
            return LineEdit{EditKind::Value, at, value};
        return std::nullopt;
    }
    default:
        return std::nullopt;   // the jump
    }
}

void TAIEdForm::modifyLine(QListWidget* list, int row)
{
    const std::optional<LineEdit> edit = editOf(list, row);
    if (!edit)
        return;

    // Asks for the new value; nothing when the user cancelled.
    const auto askInt = [this](const char* caption, int min, int max, int value) -> std::optional<std::int64_t> {
        TIntDlgForm dialog(mServices, this);
        dialog.setup(QString::fromLatin1(caption), min, max, value);
        if (mServices.exec(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.value();
    };
    const auto askChoice = [this](const char* caption, const QStringList& choices, int index) -> std::optional<int> {
        TChoiceDlgForm dialog(mServices, this);
        dialog.setup(QString::fromLatin1(caption), choices, index);
        if (mServices.exec(dialog) != QDialog::Accepted || dialog.index() < 0)
            return std::nullopt;
        return dialog.index();
    };

    std::optional<std::int64_t> value;
    switch (edit->kind) {
    case EditKind::Sleep:
        value = askInt("New sleep time", 0, kMaxSleep, static_cast<int>(edit->current));
        break;
    case EditKind::Wait: {
        QStringList waits;
        for (const char* w : kWaitChoices)
            waits << QString::fromLatin1(w);
        const int preset = edit->current >= kMinWaitType && edit->current <= kMaxWaitType ? int(edit->current) - 1 : -1;
        if (const auto c = askChoice("Select wait type", waits, preset))
            value = *c + 1;
        break;
    }
    case EditKind::Aggressiveness: {
        const int preset = edit->current == 0 ? 0 : edit->current == kBuildAll ? 1 : -1;
        if (const auto c = askChoice("Select aggressiveness",
                {QString::fromLatin1(kLowAggressiveness), QString::fromLatin1(kHighAggressiveness)}, preset))
            value = *c == 0 ? 0 : 255;
        break;
    }
    case EditKind::Strategy: {
        const int preset = edit->current == 0 || edit->current == 1 ? int(edit->current) : -1;
        if (const auto c = askChoice("Select strategy",
                {QString::fromLatin1(kStrategyOff), QString::fromLatin1(kStrategyOn)}, preset))
            value = *c;
        break;
    }
    case EditKind::Value:
        value = askInt("New value", 0, 255, static_cast<int>(edit->current));
        break;
    case EditKind::Item: {
        std::vector<const ItemRecord*> items;
        for (const ItemRecord& r : mDefs.items)
            items.push_back(&r);
        std::stable_sort(items.begin(), items.end(), [](const ItemRecord* a, const ItemRecord* b) { return a->item < b->item; });
        QStringList names;
        int preset = -1;
        for (const ItemRecord* r : items) {
            if (r->item == edit->current && preset < 0)
                preset = static_cast<int>(names.size());
            names << qs(r->description.get(displayStyle()));
        }
        if (const auto c = askChoice("Select item", names, preset))
            value = items[static_cast<std::size_t>(*c)]->item;
        break;
    }
    case EditKind::Rate:
        if (const auto v = askInt("New rate", -1, kMaxRate, static_cast<int>(edit->current)))
            value = *v < 0 ? kRateDisabled : *v;
        break;
    }
    if (!value)
        return;

    const bool compiledAi = mSelected == kCompiledSlot;
    try {
        if (compiledAi) {
            // The compiled block is an entry of one AI as far as the edit
            // goes: its offsets count from the block's start.
            AiRecords own{};
            own[0] = mRecords[kCompiledSlot];
            setAiValue(mCompiled, own, edit->offset, *value);
        } else if (mEntry) {
            const Bytes before = *mEntry;
            setAiValue(*mEntry, mRecords, edit->offset, *value);
            if (*mEntry != before) {
                mModified = true;
                showEntryStatus();
            }
        }
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    relist(true);
}

bool TAIEdForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            auto* list = static_cast<QListWidget*>(watched);
            updateModify();
            modifyLine(list, list->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Source ------------------------------------------------------------

bool TAIEdForm::isSourceModified() const
{
    return SourceMemo->document()->isModified();
}

bool TAIEdForm::confirmSourceLeave()
{
    if (!isSourceModified())
        return true;
    switch (mServices.question(this, QString::fromLatin1(kSourceQuestion), Buttons::YesNoCancel)) {
    case Answer::Yes:
        saveSourceAs();
        return !isSourceModified();
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void TAIEdForm::showSourceFile()
{
    const QString name = mSourceFile.isEmpty() ? QString::fromLatin1(kUnnamed) : mSourceFile;
    LbSrcFile->setText(isSourceModified() ? QStringLiteral("* ") + name : name);
}

void TAIEdForm::setSourceText(const std::vector<std::string>& lines)
{
    QStringList text;
    for (const std::string& line : lines)
        text << qs(line);
    SourceMemo->setPlainText(text.join(QLatin1Char('\n')));
}

void TAIEdForm::newSource()
{
    if (!confirmSourceLeave())
        return;
    setSourceText(newAiSource());
    mSourceFile.clear();
    SourceMemo->document()->setModified(false);
    showSourceFile();
    Pages->setCurrentIndex(kCompilerPage);
}

void TAIEdForm::openSource()
{
    if (!confirmSourceLeave())
        return;
    FileRequest request;
    request.title = QString::fromLatin1(kOpenSourceTitle);
    request.filter = QString::fromLatin1(kSourceFilter);
    request.preset = dialogStart(mSourceFile);
    const auto chosen = mServices.openFileName(this, request);
    if (!chosen)
        return;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readWholeFile(chosen->toStdString(), kMaxSourceFileSize);
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, fileMessage(kErrorReading, *chosen, qs(e.what())));
        return;
    }
    SourceMemo->setPlainText(decodeText(bytes));
    mSourceFile = *chosen;
    SourceMemo->document()->setModified(false);
    showSourceFile();
    Pages->setCurrentIndex(kCompilerPage);
}

bool TAIEdForm::writeSource(const QString& path)
{
    QString text = SourceMemo->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    try {
        writeWholeFile(path.toStdString(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
            static_cast<std::size_t>(bytes.size())));
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, fileMessage(kErrorWriting, path, qs(e.what())));
        return false;
    }
    mSourceFile = path;
    SourceMemo->document()->setModified(false);
    showSourceFile();
    return true;
}

bool TAIEdForm::saveSource()
{
    return mSourceFile.isEmpty() ? saveSourceAs() : writeSource(mSourceFile);
}

bool TAIEdForm::saveSourceAs()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSaveSourceTitle);
    request.filter = QString::fromLatin1(kSourceFilter);
    request.preset = dialogStart(mSourceFile);
    request.confirmOverwrite = true;
    request.defaultSuffix = QStringLiteral("txt");
    const auto chosen = mServices.saveFileName(this, request);
    return chosen && writeSource(*chosen);
}

void TAIEdForm::createSource()
{
    if (mSelected < 0 || !confirmSourceLeave())
        return;
    std::vector<std::string> lines;
    try {
        lines = createAiSource(view(), mSelected, mDefs, displayStyle());
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    setSourceText(lines);
    // A generated source is new text: unsaved until the user saves it.
    SourceMemo->document()->setModified(true);
    showSourceFile();
    Pages->setCurrentIndex(kCompilerPage);
}

void TAIEdForm::compileSource()
{
    std::vector<std::string> lines;
    for (QTextBlock b = SourceMemo->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    CompileOptions compile;
    if (!mSourceFile.isEmpty())
        compile.sourceDir = QFileInfo(mSourceFile).absolutePath().toStdString();
    compile.includeDir = mIncludeDir.toStdString();
    Bytes block;
    try {
        WaitCursor wait;
        block = compileAiSource(lines, compile);
    } catch (const AiCompileError& e) {
        mCompiled.clear();
        StatusPanel1->setText(QString::fromLatin1(kNoCompiled));
        // The message shows the offending line below its text.
        QString text = qs(e.what());
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        mServices.message(this, MessageKind::Error, text);
        // The cursor goes to the line (an error found after the last line
        // points at the last one).
        const int count = SourceMemo->document()->blockCount();
        const QTextBlock at = SourceMemo->document()->findBlockByNumber(std::clamp(e.line(), 1, count) - 1);
        QTextCursor cursor(at);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        SourceMemo->setTextCursor(cursor);
        SourceMemo->setFocus();
        showRecords(mSelected == kCompiledSlot ? 0 : mSelected);
        return;
    } catch (const Error& e) {
        mCompiled.clear();
        StatusPanel1->setText(QString::fromLatin1(kNoCompiled));
        mServices.message(this, MessageKind::Error, qs(e.what()));
        showRecords(mSelected == kCompiledSlot ? 0 : mSelected);
        return;
    }
    mCompiled = std::move(block);
    StatusPanel1->setText(QString::fromLatin1(kCompiledSize).arg(mCompiled.size()));
    Pages->setCurrentIndex(kViewPage);
    analyse(kCompiledSlot);
}

void TAIEdForm::replaceClicked()
{
    if (!mEntry || mCompiled.empty() || mSelected < 0 || mSelected >= kAiCount)
        return;
    const int slot = mSelected;
    try {
        Bytes replaced = replaceAi(*mEntry, mRecords, slot, mCompiled);
        mEntry = std::move(replaced);
        mModified = true;
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, qs(kReplaceErrorPrefix) + qs(e.what()));
    }
    showEntryStatus();
    analyse(slot);
}

} // namespace quarvane::ui
