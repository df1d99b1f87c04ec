/*
 * Builds the AI editor dialog: a view page that lists the AIs found in the loaded entry and shows
 * each one's program, items and build rates, and a compiler page. An EntryDocument holds the entry
 * bytes and signals loads, drops, changes and saves. entryLoaded and entryDropped call analyse,
 * which fills mRecords, and showRecords, which adds the compiled block (mCompiled) as the record
 * at kCompiledSlot, fills the name combo and calls aiSelected and relist. modifyLine and
 * replaceClicked give new bytes to the document or change mCompiled, then relist or analyse again.
 * mUpdating mutes the widgets' own signal handlers while code refills them.
 */
#include "ui/ai/AIEd.h"

#include "ai/AiEdit.h"
#include "base/Error.h"
#include "base/Ini.h"
#include "ui/common/ChoiceDlg.h"
#include "ui/common/Ed278ESave.h"
#include "ui/common/GroupBox.h"
#include "ui/common/IntDlg.h"
#include "ui/common/Text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quarvane::ui {

using namespace aied;
using namespace quarvane::ai;

namespace {

// The setting names keepSettings binds to the style pair, the race pair and the two check boxes.
constexpr const char* kKeyVorStyle = "VorStyle";
constexpr const char* kKeyOrc = "Orc";
constexpr const char* kKeyOpcodes = "Opcodes";
constexpr const char* kKeyLookupItems = "IItemD";

constexpr int kEntryNumber = ai::kEntryNumber;
constexpr const char* kSettingsNotSaved = "The AI editor's settings could not be saved.";
// The largest value an int holds, since the sleep dialog takes int bounds.
constexpr int kMaxSleep = 2147483647;
// The rate dialog's upper bound; its lower bound -1 stands for kRateDisabled.
constexpr int kMaxRate = 65535;
// Tab indices; they must match the order of addTab in the constructor.
constexpr int kViewPage = 0;
constexpr int kCompilerPage = 1;

// The titles, question and messages EntryDocument uses for loading and saving this entry.
const EntryTexts kEntryTexts{kOpenEntryTitle, kSaveEntryTitle, kEntryQuestion, kErrorReading, kErrorWriting,
    kSettingsNotSaved};

QListWidget* makeListing()
{
    auto* list = new QListWidget;
    // A fixed-width font so the columns of the listing lines line up; uniform item sizes keep long
    // listings quick to lay out.
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setUniformItemSizes(true);
    return list;
}

} // namespace

std::unique_ptr<TAIEdForm> TAIEdForm::create(UiServices& services, const QString& iniPath, const QString& includeDir,
    const QString& helpFile, QWidget* parent, const QString& writePath)
{
    // If the definitions cannot be read, a message is shown and nullptr is returned, so callers
    // must check. A non-empty loaded.error is only reported, and the form is still built.
    LoadedDefinitions loaded;
    try {
        loaded = loadAiDefinitions(iniPath.toStdString());
    } catch (const Error& e) {
        services.message(parent, MessageKind::Error, QString::fromLatin1(kErrorReading).arg(iniPath, qs(e.what())));
        return nullptr;
    }
    if (!loaded.error.empty())
        services.message(parent, MessageKind::Error, qs(loaded.error));
    auto form = std::make_unique<TAIEdForm>(services, std::move(loaded.defs), iniPath, includeDir, helpFile, parent);
    // Set after construction, on the settings the document was given.
    form->mDocument->settings().setWritePath(writePath);
    return form;
}

TAIEdForm::TAIEdForm(UiServices& services, AiDefinitions defs, const QString& iniPath, const QString& includeDir,
    const QString& helpFile, QWidget* parent)
    : QDialog(parent), mServices(services), mDefs(std::move(defs)),
      mDocument(new EntryDocument(services, this, kEntryNumber, kMaxEntrySize, kEntryTexts, EditorSettings(iniPath))),
      mIncludeDir(includeDir), mHelpFile(helpFile)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setProperty(kHelpTopicProperty, kHelpTopic);
    DirectForm = &mDocument->directForm();
    connect(mDocument, &EntryDocument::loaded, this, &TAIEdForm::entryLoaded);
    connect(mDocument, &EntryDocument::dropped, this, &TAIEdForm::entryDropped);
    connect(mDocument, &EntryDocument::modified, this, &TAIEdForm::showEntryStatus);
    connect(mDocument, &EntryDocument::saved, this, &TAIEdForm::showEntryStatus);

    // makeViewPage creates the widgets that the rest of the constructor and keepSettings use, so
    // the pages must be built first.
    Pages = new QTabWidget;
    Pages->addTab(makeViewPage(), QStringLiteral("View AIs"));
    Pages->addTab(makeCompilerPage(), QStringLiteral("Compiler"));

    auto* menuBar = new QMenuBar;
    makeMenus(menuBar);

    StatusBar = makeEditorStatusBar(StatusPanel0, StatusPanel1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(Pages, 1);
    layout->addWidget(StatusBar);

    // Runs after the status bar exists. Until an entry loads, the status shows kNotLoaded.
    showEntryStatus();
    StatusPanel1->setText(QString::fromLatin1(kNoCompiled));
    LbSrcFile->setText(QString::fromLatin1(kUnnamed));
    // Each key is bound to widgets made in makeViewPage.
    mDocument->keepSettings({{kKeyVorStyle, RbVorbelt, RbBlizzard, false}, {kKeyOrc, RbOrc, RbHuman, false},
        {kKeyOpcodes, CbOpcodes, nullptr, false}, {kKeyLookupItems, CbLookupItems, nullptr, true}});
    // The document is given confirmSourceLeave as its leave check.
    mDocument->setLeaveCheck([this] { return confirmSourceLeave(); });
    // The panels stay off until showRecords finds an entry or a compiled block.
    NamesPanel->setEnabled(false);
    ListPanel->setEnabled(false);
    // Enabled only once setPudPlayersDialog supplies a callable.
    BtSetPUDAI->setEnabled(false);
    resize(820, 620);
}

TAIEdForm::~TAIEdForm() = default;

void TAIEdForm::setPudPlayersDialog(std::function<void(QWidget*)> open)
{
    mPudPlayers = std::move(open);
    // An empty std::function disables the button again.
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
    // aiSelected enables this once a slot other than kCompiledSlot is selected.
    BtReplaceAI->setEnabled(false);

    NamesPanel = new QGroupBox(QStringLiteral("AI-Names"));
    // The button groups keep the style pair and the race pair exclusive on their own.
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
    QGroupBox* showBox = groupBoxOf(QStringLiteral("Show"), {RbShowProg, RbShowW1, RbShowW2});

    RbHuman = new QRadioButton(QStringLiteral("&Human"));
    RbOrc = new QRadioButton(QStringLiteral("O&rc"));
    RbHuman->setChecked(true);
    CbOpcodes = new QCheckBox(QStringLiteral("Show Op&codes"));
    CbLookupItems = new QCheckBox(QStringLiteral("Intelligent item display"));
    CbLookupItems->setChecked(true);
    QGroupBox* optionsBox = groupBoxOf(QStringLiteral("Display options:"), {RbHuman, RbOrc, CbOpcodes, CbLookupItems});
    auto* races = new QButtonGroup(optionsBox);
    races->addButton(RbHuman);
    races->addButton(RbOrc);

    BtModify = new QPushButton(QStringLiteral("&Modify"));
    // updateModify enables this once the current row has an edit.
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

    // The document creates the load and save buttons into these members before they are laid out
    // below.
    mDocument->makeButtons(BtLoad278, BtDirectLoad, BtSave, BtDirectSave);
    BtSetPUDAI = new QPushButton(QStringLiteral("Set PUD AI..."));
    BtHelp = new QPushButton(QStringLiteral("Help"));
    BtExit = new QPushButton(QStringLiteral("E&xit"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtLoad278, BtDirectLoad, BtSave, BtDirectSave})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {BtSetPUDAI, BtHelp, BtExit}) {
        // In a dialog, push buttons would otherwise become the default on Return; this keeps
        // Return from pressing them.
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

    // Runs the slot only for the button switched on, not for the one switched off, and not while
    // mUpdating is set.
    const auto onToggle = [this](QRadioButton* b, auto slot) {
        connect(b, &QRadioButton::toggled, this, [this, slot](bool on) {
            if (on && !mUpdating)
                (this->*slot)();
        });
    };
    // Refills the names in the other style with mUpdating raised, so the combo's index change does
    // not run aiSelected; the selected slot and the listings stay as they are.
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
    // Connected to toggled, so it runs on both on and off. Only RbOrc is connected, because in an
    // exclusive pair it toggles whenever RbHuman does.
    const auto relistKeeping = [this] {
        if (!mUpdating)
            relist(true);
    };
    connect(RbOrc, &QRadioButton::toggled, this, relistKeeping);
    connect(CbOpcodes, &QCheckBox::toggled, this, relistKeeping);
    connect(CbLookupItems, &QCheckBox::toggled, this, relistKeeping);
    for (QListWidget* list : {CodeList, W1List, W2List}) {
        // Return, Enter and Space in a list reach eventFilter through this filter; a double click
        // edits the clicked row.
        connect(list, &QListWidget::currentRowChanged, this, [this] { updateModify(); });
        connect(list, &QListWidget::itemDoubleClicked, this,
            [this, list](QListWidgetItem* item) { modifyLine(list, list->row(item)); });
        list->installEventFilter(this);
    }
    connect(BtModify, &QPushButton::clicked, this, [this] {
        // Modify acts on the list the Show buttons have made visible.
        QListWidget* list = currentList();
        modifyLine(list, list->currentRow());
    });
    connect(BtCreateSrc, &QPushButton::clicked, this, &TAIEdForm::createSource);
    connect(BtReplaceAI, &QPushButton::clicked, this, &TAIEdForm::replaceClicked);
    connect(BtSetPUDAI, &QPushButton::clicked, this, [this] {
        if (mPudPlayers)
            mPudPlayers(this);
    });
    connect(BtHelp, &QPushButton::clicked, this, [this] { mServices.showHelp(this, mHelpFile, kHelpTopic); });
    // Exit goes through reject and so through the document's leave check.
    connect(BtExit, &QPushButton::clicked, this, &TAIEdForm::reject);
    return page;
}

void TAIEdForm::makeMenus(QMenuBar* bar)
{
    QMenu* page = bar->addMenu(QStringLiteral("&Page"));
    ActPageView = page->addAction(QStringLiteral("&View AIs"));
    ActPageCompiler = page->addAction(QStringLiteral("&Compiler"));
    // The menu switches pages by the same indices as the tabs.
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

void TAIEdForm::reject()
{
    // Closes only when the document's leave() allows it; the Escape key also reaches
    // QDialog::reject through this override.
    if (mDocument->leave())
        QDialog::reject();
}

// --- Entry -------------------------------------------------------------

void TAIEdForm::showEntryStatus()
{
    // bytes() is null while no entry is loaded.
    const Bytes* entry = mDocument->bytes();
    if (!entry)
        StatusPanel0->setText(QString::fromLatin1(kNotLoaded));
    else
        StatusPanel0->setText(QString::fromLatin1(mDocument->isModified() ? kModified : kLoaded).arg(entry->size()));
}

void TAIEdForm::entryLoaded()
{
    showEntryStatus();
    // Asked once per entry: later analyses of the same entry (after a
    // compile or a replacement) keep the answer.
    mOldVersion = looksLikeOldVersion(mDocument->bytes()->size())
        && mServices.question(this, qs(kOldVersionQuestion), Buttons::YesNo) == Answer::Yes;
    // Asks for slot 0. If that record is not valid, showRecords still uses 0, and fillNames then
    // selects nothing.
    analyse(0);
}

void TAIEdForm::entryDropped()
{
    showEntryStatus();
    mOldVersion = false;
    // With no entry loaded, analyse resets mRecords to empty records.
    analyse(-1);
}

// --- Analysis and listings ---------------------------------------------

void TAIEdForm::analyse(int slot)
{
    const Bytes* entry = mDocument->bytes();
    // mOldVersion selects how the entry is read.
    mRecords = entry ? analyseAiEntry(*entry, mOldVersion) : AiRecords{};
    showRecords(slot);
}

void TAIEdForm::showRecords(int slot)
{
    // The compiled slot is always rebuilt from mCompiled, overwriting whatever analyse put there.
    mRecords[kCompiledSlot] = mCompiled.empty() ? AiRecord{} : compiledRecord(mCompiled);
    const bool any = mDocument->bytes() || !mCompiled.empty();
    NamesPanel->setEnabled(any);
    ListPanel->setEnabled(any);
    BtModify->setEnabled(false);
    // A slot that is out of range or not valid falls back to 0.
    if (slot < 0 || slot >= kAiSlots || !mRecords[static_cast<std::size_t>(slot)].valid)
        slot = 0;
    // mUpdating is raised so the combo's index changes during the fill do not call aiSelected;
    // aiSelected then runs once below.
    const bool wasUpdating = std::exchange(mUpdating, true);
    fillNames(slot);
    mUpdating = wasUpdating;
    aiSelected();
}

void TAIEdForm::fillNames(int slot)
{
    // styleIndex picks the Blizzard (0) or Vorbelt (1) column of each slot's names.
    const std::size_t styleIndex = RbVorbelt->isChecked() ? 1 : 0;
    ComboAINames->clear();
    int index = -1;
    for (int i = 0; i < kAiSlots; ++i) {
        if (!mRecords[static_cast<std::size_t>(i)].valid)
            continue;
        // Combo positions differ from slots because invalid slots are skipped: with slots 0 and 2
        // valid, slot 2 is at position 1. Each item's data keeps its slot.
        if (i == slot)
            index = ComboAINames->count();
        ComboAINames->addItem(qs(mDefs.names[static_cast<std::size_t>(i)][styleIndex]), i);
    }
    // -1 clears the selection when slot is not listed.
    ComboAINames->setCurrentIndex(index);
}

void TAIEdForm::aiSelected()
{
    const int index = ComboAINames->currentIndex();
    // The slot comes from the item data, not from the combo position.
    const int slot = index < 0 ? -1 : ComboAINames->itemData(index).toInt();
    mSelected = slot >= 0 && mRecords[static_cast<std::size_t>(slot)].valid ? slot : -1;
    // The compiled block cannot replace itself.
    BtReplaceAI->setEnabled(mSelected >= 0 && mSelected != kCompiledSlot);
    BtCreateSrc->setEnabled(mSelected >= 0);
    relist(false);
}

AiView TAIEdForm::view() const
{
    // A fresh copy of the entry, the compiled block and the records, taken on each call from
    // relist and editOf.
    AiView v;
    if (const Bytes* entry = mDocument->bytes())
        v.entry = *entry;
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
    // The row and scroll position are kept only when asked for and only for the AI that was listed
    // last time.
    const bool same = keepView && mSelected >= 0 && mSelected == mListed;
    const bool wasUpdating = std::exchange(mUpdating, true);
    QStringList errors;
    const AiView v = view();
    using Lister = AiListing (*)(const AiView&, int, const AiDefinitions&, const ListingOptions&);
    const std::pair<QListWidget*, Lister> lists[] = {{CodeList, &listAiProgram}, {W1List, &listAiItems}, {W2List, &listAiRates}};
    for (const auto& [list, lister] : lists) {
        // Read before clear(), which resets them.
        const int row = list->currentRow();
        const int top = list->verticalScrollBar()->value();
        list->clear();
        // With no AI selected, the lists stay empty.
        if (mSelected < 0)
            continue;
        AiListing listing;
        try {
            // A thrown Error leaves this list empty with its message; a listing can also return
            // lines together with an error.
            listing = lister(v, mSelected, mDefs, options());
        } catch (const Error& e) {
            listing.error = e.what();
        }
        for (const ListingLine& line : listing.lines) {
            auto* item = new QListWidgetItem(qs(line.text));
            // Lines without an offset get an invalid QVariant, which editOf refuses.
            item->setData(Qt::UserRole, line.offset ? QVariant(int(*line.offset)) : QVariant());
            list->addItem(item);
        }
        if (!listing.error.empty())
            errors << qs(kDecodingErrorPrefix) + qs(listing.error);
        if (same && list->count() > 0) {
            // Clamped to the new length: row 40 in a 30-line listing becomes row 29.
            if (row >= 0)
                list->setCurrentRow(std::min(row, list->count() - 1));
            list->verticalScrollBar()->setValue(std::min(top, list->verticalScrollBar()->maximum()));
        } else {
            list->setCurrentRow(-1);
            list->scrollToTop();
        }
    }
    // mListed is remembered for the next relist(true).
    mListed = mSelected;
    mUpdating = wasUpdating;
    updateModify();
    // One message per failed listing, shown after the lists are filled and mUpdating is restored.
    for (const QString& e : errors)
        mServices.message(this, MessageKind::Error, e);
}

QListWidget* TAIEdForm::currentList() const
{
    // The program list is the fallback when neither of the other Show buttons is checked.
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

std::optional<LineEdit> TAIEdForm::editOf(const QListWidget* list, int row) const
{
    // The first line of each listing is its heading.
    if (mSelected < 0 || row < 1 || row >= list->count())
        return std::nullopt;
    const QVariant key = list->item(row)->data(Qt::UserRole);
    if (!key.isValid())
        return std::nullopt;
    // The listing is identified by which widget it is.
    const AiList kind = list == W1List ? AiList::Items : list == W2List ? AiList::Rates : AiList::Program;
    return lineEditAt(view(), mSelected, kind, static_cast<std::size_t>(key.toInt()), mDefs, displayStyle());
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
        // A dialog accepted with nothing chosen counts as cancelled.
        if (mServices.exec(dialog) != QDialog::Accepted || dialog.index() < 0)
            return std::nullopt;
        return dialog.index();
    };

    std::optional<std::int64_t> value;
    switch (edit->kind) {
    case LineEditKind::Sleep:
        value = askInt("New sleep time", 0, kMaxSleep, static_cast<int>(edit->current));
        break;
    case LineEditKind::Wait: {
        QStringList waits;
        for (const char* w : kWaitChoices)
            waits << QString::fromLatin1(w);
        // Choice index = wait type - 1, and the chosen index + 1 is written back. A current value
        // outside kMinWaitType..kMaxWaitType opens with nothing chosen.
        const int preset = edit->current >= kMinWaitType && edit->current <= kMaxWaitType ? int(edit->current) - 1 : -1;
        if (const auto c = askChoice("Select wait type", waits, preset))
            value = *c + 1;
        break;
    }
    case LineEditKind::Aggressiveness: {
        // The two choices are written back as 0 or 255.
        const int preset = edit->current == 0 ? 0 : edit->current == kBuildAll ? 1 : -1;
        if (const auto c = askChoice("Select aggressiveness",
                {QString::fromLatin1(kLowAggressiveness), QString::fromLatin1(kHighAggressiveness)}, preset))
            value = *c == 0 ? 0 : 255;
        break;
    }
    case LineEditKind::Strategy: {
        const int preset = edit->current == 0 || edit->current == 1 ? int(edit->current) : -1;
        if (const auto c = askChoice("Select strategy",
                {QString::fromLatin1(kStrategyOff), QString::fromLatin1(kStrategyOn)}, preset))
            value = *c;
        break;
    }
    case LineEditKind::Value:
        value = askInt("New value", 0, 255, static_cast<int>(edit->current));
        break;
    case LineEditKind::Item: {
        std::vector<const ItemRecord*> items;
        for (const ItemRecord& r : mDefs.items)
            items.push_back(&r);
        // A stable sort by item value keeps the definition order among equal items, and the preset
        // is the first name whose item matches.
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
    case LineEditKind::Rate:
        // -1 in the dialog stands for kRateDisabled.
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
        } else if (const Bytes* entry = mDocument->bytes()) {
            Bytes changed = *entry;
            setAiValue(changed, mRecords, edit->offset, *value);
            // Only bytes that actually differ are given to the document.
            if (changed != *entry)
                mDocument->change(std::move(changed));
        }
    } catch (const Error& e) {
        // After a failed edit, the listings are not rebuilt.
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    // Keeps the row and scroll position, since the same AI is still selected.
    relist(true);
}

bool TAIEdForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Only the three listings install this filter, so watched is one of them.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            auto* list = static_cast<QListWidget*>(watched);
            updateModify();
            modifyLine(list, list->currentRow());
            // Consuming the key keeps Space and Return from reaching the list or the dialog as
            // well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAIEdForm::replaceClicked()
{
    const Bytes* entry = mDocument->bytes();
    // Only slots below kAiCount can be replaced, and only when both an entry and a compiled block
    // exist.
    if (!entry || mCompiled.empty() || mSelected < 0 || mSelected >= kAiCount)
        return;
    const int slot = mSelected;
    try {
        mDocument->change(replaceAi(*entry, mRecords, slot, mCompiled));
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, qs(kReplaceErrorPrefix) + qs(e.what()));
    }
    // Runs even after a failed replacement; analyse reads the entry again and reselects the same
    // slot, with showRecords' fallback when it is no longer valid.
    showEntryStatus();
    analyse(slot);
}

} // namespace quarvane::ui
