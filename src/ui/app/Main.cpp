/*
 * The main window: a list of the open archive's entries, with menus and a toolbar built from one
 * command table. mSession holds the archive, settings and window placement. Every change of
 * selection or archive ends in updateActions, which enables each command from commandState.
 * Commands become QActions in mActions keyed by id, so every registration must finish before
 * createActions, and menus and toolbar can only name ids already made. Opening an archive resets
 * the model around mSession.open, then applies the knowledge base when autoload is on.
 */
#include "ui/app/Main.h"

#include "archive/ExtractFormats.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Ini.h"
#include "ui/app/About.h"
#include "ui/app/Paths.h"
#include "ui/app/StatusPanel.h"
#include "ui/app/WindowRegistry.h"
#include "ui/archive/FileListView.h"
#include "ui/archive/ModKitCommands.h"
#include "ui/archive/MpqBrowser.h"
#include "ui/common/Icons.h"
#include "ui/common/IntDlg.h"
#include "ui/common/Text.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace quarvane::ui {

namespace {

constexpr const char* kUntitled = "Quarvane [Untitled]";
constexpr const char* kDebugPrefix = "- DEBUGMODE - ";
constexpr const char* kOpenTitle = "Select WAR file to open";
constexpr const char* kBottomReached = "Bottom of list reached. Continue search from top ?";
constexpr const char* kTopReached = "Top of list reached. Continue search from bottom ?";
constexpr const char* kNoMatches = "No matches found.";
constexpr const char* kGoToCaption = "Go to entry";

// Help topics of the menus.
constexpr int kFileMenuTopic = 10;
constexpr int kEditMenuTopic = 20;
constexpr int kOptionsMenuTopic = 30;
constexpr int kToolsMenuTopic = 40;

} // namespace

TMainForm::TMainForm(UiServices& services, const Environment& env, QWidget* parent)
    : QMainWindow(parent)
    , mSession(services, env, kDesignPlacement)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(qs(kUntitled));
    setWindowIcon(quarvaneIcon(IconId::App));
    setAcceptDrops(true);

    // The model is built over the session archive's entry list; openArchive brackets each opening
    // with beginReset and endReset.
    mModel = new EntryListModel(archive().entries(), this);
    FileList = new TFileList(mModel, this);
    setCentralWidget(FileList);
    // Commands are enabled by the selected entry's kind, so every selection change re-evaluates
    // them.
    connect(FileList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateActions(); });
    // A double-click and the list's own activation both open the entry with the best command for
    // it.
    connect(FileList, &QAbstractItemView::doubleClicked, this, [this] { dispatchSelected(); });
    connect(FileList, &TFileList::entryActivated, this, [this] { dispatchSelected(); });

    mStatus = new StatusPanel(*this);
    mSectionLabel = new QLabel;
    statusBar()->addPermanentWidget(mSectionLabel);
    mCountLabel = new QLabel;
    statusBar()->addPermanentWidget(mCountLabel);

    // The windows of every subsystem register their commands; the main
    // window's own join them, and the menus and toolbar are built from the
    // whole table.
    registerOwnCommands();
    registerWindows(mCommands, *this);
    // Must come after all registration: createMenus and createToolBar fetch actions by id through
    // action(), whose map at() throws for an id not yet made.
    createActions();
    createMenus();
    createToolBar();

    // The Paths and About dialogs are made once and reused each time they open.
    mPaths = new TPathsForm(mSession.services(), this);
    mAbout = new TAboutForm(this);
    mPaths->setProperty(kHelpTopicProperty, TPathsForm::kHelpTopic);

    MenuDebug->menuAction()->setVisible(false);
    qApp->installEventFilter(this);
    rebuildRecentMenu();
    updateActions();
    // The design size until the first show, when showEvent applies the stored placement.
    resize(kDesignPlacement.width, kDesignPlacement.height);
    // A window that wrote into the open archive in place has it reopened.
    mSession.setReopen([this] { reopenAfterChange(true); });
}

TMainForm::~TMainForm()
{
    // Removed first, so no application event reaches this window's filter while it is being taken
    // apart.
    qApp->removeEventFilter(this);
    // A window that was never shown keeps the placement it read.
    if (mShownOnce && isVisible())
        recordPlacement();
    // The list and its model go before the session that holds the entries
    // they show: the widgets' own teardown may still lay the list out.
    FileList->selectionModel()->disconnect(this);
    // The list's signals are cut so their handlers, which call updateActions and dispatchSelected
    // on this window, cannot run during teardown.
    FileList->disconnect(this);
    delete FileList;
    FileList = nullptr;
    delete mModel;
    mModel = nullptr;
}

// ---- building the window ----------------------------------------------------

void TMainForm::registerOwnCommands()
{
    // Binds a member function of this window as the command's run.
    auto own = [this](Command c, void (TMainForm::*slot)()) {
        c.run = [this, slot](QWidget*) { (this->*slot)(); };
        mCommands.add(std::move(c));
    };
    // A checkable command that, when triggered, copies its action's check state into one Settings
    // flag; ticking Decompress automatically sets decompAlways to true.
    auto setting = [this](Command c, bool Settings::*flag) {
        c.checkable = true;
        // The id is copied out because c is moved into the table below.
        const std::string id = c.id;
        c.run = [this, id, flag](QWidget*) { settings().*flag = action(id)->isChecked(); };
        mCommands.add(std::move(c));
    };
    own({.id = "open", .text = "&Open archive...", .icon = IconId::Open, .tip = "Open an existing archive",
            .shortcut = QKeySequence(Qt::CTRL | Qt::Key_O), .toolbarSlot = 0},
        &TMainForm::openClicked);
    // The MPQ and mod kit commands open archives in this window, so they get openArchive as a
    // callback.
    registerMpqCommands(mCommands, *this, [this](const QString& path) { openArchive(path); });
    own({.id = "load-knowledge-base", .text = "(Re)load &knowledge base...", .shortcut = QKeySequence(Qt::CTRL | Qt::Key_K)},
        &TMainForm::loadKnowledgeBaseClicked);
    registerModKitCommands(mCommands, *this, [this](const QString& path) { openArchive(path); });
    // close() runs closeEvent, where an open tool window may refuse and keep the program running.
    mCommands.add({.id = "exit", .text = "E&xit", .run = [this](QWidget*) { close(); }});
    own({.id = "find", .text = "&Find...", .icon = IconId::Find, .shortcut = QKeySequence(Qt::CTRL | Qt::Key_F),
            .menu = CommandMenu::Edit, .order = 101},
        &TMainForm::findClicked);
    own({.id = "find-next", .text = "Find &Next", .shortcut = QKeySequence(Qt::Key_F3), .menu = CommandMenu::Edit,
            .order = 102},
        &TMainForm::findNextClicked);
    own({.id = "go-to", .text = "&Go to...", .icon = IconId::GoTo, .shortcut = QKeySequence(Qt::CTRL | Qt::Key_G),
            .menu = CommandMenu::Edit, .order = 103},
        &TMainForm::goToClicked);
    // Their initial check marks come from the settings in createActions.
    setting({.id = "decompress-always", .text = "&Decompress automatically"}, &Settings::decompAlways);
    setting({.id = "autoload-knowledge-base", .text = "Autoload &knowledge base"}, &Settings::autoloadKnwB);
    setting({.id = "ask-for-palette", .text = "Ask for &palette always"}, &Settings::askForPal);
    own({.id = "utility-paths", .text = "&Utility paths..."}, &TMainForm::pathsClicked);
    mCommands.add({.id = "help-topics", .text = "&Help Topics", .icon = IconId::Help, .tip = "Display Help Topics",
        .shortcut = QKeySequence(Qt::Key_F1), .toolbarSlot = 12,
        .run = [this](QWidget*) { services().showHelp(this, qs(settings().helpFile), kHelpTopic); }});
    // Shows the single About dialog made in the constructor.
    mCommands.add({.id = "about", .text = "&About", .run = [this](QWidget*) { services().exec(*mAbout); }});
    // commandState reads this check, so toggling it only needs updateActions; it counts only in
    // debug mode.
    mCommands.add({.id = "enable-all-viewers", .text = "Enable all viewers", .checkable = true,
        .run = [this](QWidget*) { updateActions(); }});
}

void TMainForm::createActions()
{
    // One QAction per command, owned by the window and stored under the command's id.
    for (const Command& c : mCommands.commands()) {
        auto* a = new QAction(qs(c.text), this);
        if (c.icon)
            a->setIcon(quarvaneIcon(*c.icon));
        if (!c.tip.empty())
            a->setToolTip(qs(c.tip));
        if (!c.shortcut.isEmpty())
            a->setShortcut(c.shortcut);
        a->setCheckable(c.checkable);
        mActions[c.id] = a;
        const Command* command = &c;   // the table keeps its commands where they are
        // Entry commands go through runEntryCommand, which hands them a copy of the selected
        // entry; the others get the window as parent.
        if (c.runEntry)
            connect(a, &QAction::triggered, this, [this, command] { runEntryCommand(*command); });
        else
            connect(a, &QAction::triggered, this, [this, command] { command->run(this); });
    }
    action("decompress-always")->setChecked(settings().decompAlways);
    action("autoload-knowledge-base")->setChecked(settings().autoloadKnwB);
    action("ask-for-palette")->setChecked(settings().askForPal);
}

void TMainForm::addCommands(QMenu* menu, CommandMenu which)
{
    // The stable sort keeps registration order among equal orders. A separator goes between orders
    // in different hundreds, so 101, 102 and 103 form one group and 7 and 101 are split.
    std::vector<const Command*> placed;
    for (const Command& c : mCommands.commands())
        if (c.menu == which)
            placed.push_back(&c);
    std::stable_sort(placed.begin(), placed.end(), [](const Command* a, const Command* b) { return a->order < b->order; });
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (i > 0 && placed[i]->order / 100 != placed[i - 1]->order / 100)
            menu->addSeparator();
        menu->addAction(action(placed[i]->id));
    }
}

void TMainForm::createMenus()
{
    MenuFile = menuBar()->addMenu(QStringLiteral("&File"));
    MenuFile->addAction(action("open"));
    // These ids come from commands registered by other modules; action() throws if one is missing.
    MenuFile->addAction(action(kOpenMpqCommand));
    MenuRecent = MenuFile->addMenu(QStringLiteral("&Recent archives"));
    MenuFile->addSeparator();
    MenuFile->addAction(action("load-knowledge-base"));
    MenuSelectKnw = MenuFile->addMenu(QStringLiteral("&Select knowledge base entry"));
    mSectionGroup = new QActionGroup(this);
    // Exclusive, so only one knowledge base section is checked at a time.
    mSectionGroup->setExclusive(true);
    // With no report, the menu holds only the no-section item.
    rebuildSectionMenu({});
    MenuFile->addSeparator();
    MenuFile->addAction(action(kUnpackCommand));
    MenuFile->addAction(action(kPackCommand));
    MenuFile->addSeparator();
    MenuFile->addAction(action("exit"));

    MenuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    addCommands(MenuEdit, CommandMenu::Edit);
    MenuEdit->addSeparator();
    MenuShow = MenuEdit->addMenu(QStringLiteral("&Show entry"));
    addCommands(MenuShow, CommandMenu::Show);

    MenuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    MenuOptions->addAction(action("decompress-always"));
    MenuOptions->addAction(action("autoload-knowledge-base"));
    MenuOptions->addAction(action("ask-for-palette"));
    MenuOptions->addSeparator();
    MenuOptions->addAction(action("utility-paths"));

    MenuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    addCommands(MenuTools, CommandMenu::Tools);

    MenuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    MenuHelp->addAction(action("help-topics"));
    MenuHelp->addAction(action("about"));

    MenuDebug = menuBar()->addMenu(QStringLiteral("Debug"));
    MenuDebug->addAction(action("enable-all-viewers"));
    QMenu* special = MenuDebug->addMenu(QStringLiteral("Special"));
    addCommands(special, CommandMenu::Debug);

    // F1 on an open menu shows that menu's help.
    const std::pair<QMenu*, int> menuTopics[] = {{MenuFile, kFileMenuTopic}, {MenuEdit, kEditMenuTopic},
        {MenuOptions, kOptionsMenuTopic}, {MenuTools, kToolsMenuTopic}};
    for (const auto& [menu, topic] : menuTopics)
        menu->setProperty(kHelpTopicProperty, topic);
}

void TMainForm::createToolBar()
{
    mToolBar = addToolBar(QStringLiteral("Toolbar"));
    mToolBar->setObjectName(QStringLiteral("Toolbar"));
    mToolBar->setMovable(false);
    mToolBar->setIconSize(QSize(24, 24));
    // The buttons in the order of their slots; the slots from
    // kToolbarRightSlots on (the MIDI player) sit at the right end.
    std::vector<const Command*> buttons;
    // Only commands with a slot of zero or more get a button.
    for (const Command& c : mCommands.commands())
        if (c.toolbarSlot >= 0)
            buttons.push_back(&c);
    std::stable_sort(buttons.begin(), buttons.end(),
        [](const Command* a, const Command* b) { return a->toolbarSlot < b->toolbarSlot; });
    bool right = false;
    for (const Command* c : buttons) {
        // One expanding spacer goes before the first right-hand slot and pushes it and the later
        // slots to the right edge; with no such slot there is no spacer.
        if (!right && c->toolbarSlot >= kToolbarRightSlots) {
            right = true;
            auto* spacer = new QWidget;
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            mToolBar->addWidget(spacer);
        }
        mToolBar->addAction(action(c->id));
    }
}

QAction* TMainForm::commandAction(const std::string& id)
{
    // Unlike action(), an unknown id gives nullptr rather than throwing.
    const auto it = mActions.find(id);
    return it == mActions.end() ? nullptr : it->second;
}

QAction* TMainForm::action(const std::string& id) const
{
    // Throws std::out_of_range for an unknown id, as map at() does.
    return mActions.at(id);
}

// ---- title, actions, menus ---------------------------------------------------

void TMainForm::updateTitle()
{
    QString title;
    // Once a knowledge base has loaded, the title also names its file, as "Quarvane [name] [KnwB:
    // file]"; an open archive alone gives "Quarvane [name]".
    if (mTitleShowsKnowledgeBase)
        title = QStringLiteral("Quarvane [") + qs(mSession.displayName()) + QStringLiteral("] [KnwB: ") + qs(settings().knwFile)
            + QLatin1Char(']');
    else if (archive().isOpen())
        title = QStringLiteral("Quarvane [") + qs(mSession.displayName()) + QLatin1Char(']');
    else
        title = qs(kUntitled);
    // Debug mode puts its prefix in front of any of the three forms.
    if (debugMode())
        title.prepend(qs(kDebugPrefix));
    setWindowTitle(title);
}

const TWarEntry* TMainForm::selected() const
{
    const int row = FileList->selectedRow();
    // No row (-1) or a row outside the current entries gives null. The pointer is into the
    // archive's entry list, so it holds only until the archive is reopened.
    if (row < 0 || row >= static_cast<int>(archive().entries().size()))
        return nullptr;
    return &archive().entries()[static_cast<std::size_t>(row)];
}

int TMainForm::selectedEntry() const
{
    return FileList->selectedRow();
}

void TMainForm::selectEntry(int row)
{
    FileList->selectRow(row);
    updateActions();
}

CommandState TMainForm::commandState() const
{
    // Describes the selection for commandEnabled and the table's opener: with nothing selected the
    // kind is Unknown and the number is -1, and allViewers needs both debug mode and the Debug
    // menu's check.
    const TWarEntry* entry = selected();
    CommandState state;
    state.selected = entry != nullptr;
    state.kind = entry ? entry->kind : EntryType::Unknown;
    state.allViewers = debugMode() && action("enable-all-viewers")->isChecked();
    state.number = entry ? entry->number : -1;
    return state;
}

void TMainForm::updateActions()
{
    const CommandState state = commandState();
    for (const Command& c : mCommands.commands())
        action(c.id)->setEnabled(commandEnabled(c, state));
    // These follow the selection directly, overriding what the loop above set for find and go-to.
    MenuEdit->setEnabled(state.selected);
    action("find")->setEnabled(state.selected);
    action("go-to")->setEnabled(state.selected);
    // Find Next needs a selection and a remembered non-empty search text.
    action("find-next")->setEnabled(state.selected && !mLastFind.text.isEmpty());
    const auto count = archive().entries().size();
    // Blank with no archive open, "1 entry" for one, otherwise "N entries", which gives "0
    // entries" for an open empty archive.
    mCountLabel->setText(count == 0 && !archive().isOpen() ? QString()
                         : count == 1                     ? QStringLiteral("1 entry")
                                                          : QStringLiteral("%1 entries").arg(count));
}

void TMainForm::rebuildRecentMenu()
{
    MenuRecent->clear();
    int number = 1;
    for (const std::string& path : settings().recentArchives) {
        const QString name = qs(path);
        // Numbered from 1, the number serving as the accelerator.
        QAction* a = MenuRecent->addAction(QStringLiteral("&%1  %2").arg(number++).arg(name));
        // The path is captured by value, as the settings list may change before the action is
        // triggered.
        connect(a, &QAction::triggered, this, [this, name] { openArchive(name); });
    }
    MenuRecent->setEnabled(!settings().recentArchives.empty());
}

void TMainForm::rebuildSectionMenu(const KnowledgeBaseReport& report)
{
    // Old items are deleted later, not at once, because choosing a section runs this from the
    // triggered handler of one of them.
    for (QAction* a : MenuSelectKnw->actions()) {
        mSectionGroup->removeAction(a);
        MenuSelectKnw->removeAction(a);
        a->deleteLater();
    }
    auto add = [this](const QString& name, bool checked) {
        QAction* a = MenuSelectKnw->addAction(name);
        a->setCheckable(true);
        a->setChecked(checked);
        mSectionGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] { sectionChosen(name); });
    };
    // The no-section item is checked when the archive has no section; a listed section is checked
    // where appliedSection equals its index.
    add(qs(knw::kNoSection), archive().knowledgeSection() == knw::kNoSection);
    for (std::size_t i = 0; i < report.sections.size(); ++i)
        add(qs(report.sections[i]), report.appliedSection == i);
}

void TMainForm::updateSectionLabel()
{
    const std::string& section = mSession.namingSection();
    // Blank when the session names entries from no section.
    mSectionLabel->setText(section.empty() ? QString() : QStringLiteral("Names from [%1]").arg(qs(section)));
}

QString TMainForm::sectionText() const
{
    return mSectionLabel->text();
}

QString TMainForm::statusText() const
{
    return mStatus->text();
}

StatusSink& TMainForm::status()
{
    return *mStatus;
}

void TMainForm::confirm(const QString& text)
{
    mStatus->setStatus(text.toStdString());
}

// ---- window events ---------------------------------------------------------------

void TMainForm::applyPlacement()
{
    // Bounds first, then state, so a maximised window keeps its normal bounds for restoring.
    setGeometry(mSession.placement().left, mSession.placement().top, mSession.placement().width, mSession.placement().height);
    switch (mSession.placement().state) {
    case WindowState::Maximized: setWindowState(Qt::WindowMaximized); break;
    case WindowState::Minimized: setWindowState(Qt::WindowMinimized); break;
    case WindowState::Normal: setWindowState(Qt::WindowNoState); break;
    }
}

void TMainForm::recordPlacement()
{
    // The normal bounds are kept also for a maximised or minimised window.
    const QRect normal = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
    mSession.placement().left = normal.left();
    mSession.placement().top = normal.top();
    mSession.placement().width = normal.width();
    mSession.placement().height = normal.height();
    mSession.placement().state = isMaximized() ? WindowState::Maximized
                     : isMinimized() ? WindowState::Minimized
                                     : WindowState::Normal;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show applies the placement and the start archive; later shows leave the
    // window as it is.
    if (mShownOnce)
        return;
    mShownOnce = true;
    applyPlacement();
    if (!mStartArchive.isEmpty()) {
        const QString path = mStartArchive;
        // Cleared before the deferred call, so the start archive is opened only once.
        mStartArchive.clear();
        // Deferred to the event loop so the window is on screen before the opening, with its
        // progress and messages, starts.
        QTimer::singleShot(0, this, [this, path] { openArchive(path); });
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The tool windows go first, each asking about its unsaved work; one
    // whose user stays keeps the program open.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only visible top-level windows parented to this one are asked; close() returns false
        // when one refuses.
        if (w == this || !w->isVisible() || w->parentWidget() != this)
            continue;
        if (!w->close()) {
            event->ignore();
            return;
        }
    }
    // The placement is recorded only once every tool window has closed.
    recordPlacement();
    QMainWindow::closeEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only a drag of exactly one local file is accepted; anything else shows as not droppable.
    if (urls.size() == 1 && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    const QString path = urls.first().toLocalFile();
    // Deferred so the drop finishes before the archive opens.
    QTimer::singleShot(0, this, [this, path] { openArchive(path); });
}

// ---- opening ---------------------------------------------------------------------

void TMainForm::openClicked()
{
    FileRequest request;
    request.title = qs(kOpenTitle);
    request.filter = qs(war::kFileFilter);
    request.preset = qs(settings().loadFile);
    const auto chosen = services().openFileName(this, request);
    if (!chosen)
        return;
    // The chosen file is remembered before opening, even if the opening then fails.
    settings().loadFile = chosen->toStdString();
    openArchive(*chosen);
}

void TMainForm::openArchive(const QString& path)
{
    // The selection and title form are kept so they can be restored if the opening fails.
    const int previousRow = FileList->selectedRow();
    const bool previousTitle = mTitleShowsKnowledgeBase;
    mTitleShowsKnowledgeBase = false;
    // The model reset brackets the opening because the session replaces the entries it shows; the
    // list is disabled meanwhile.
    mModel->beginReset();
    FileList->setEnabled(false);
    bool failed = false;
    std::string failure;   // empty for a cancelled opening
    try {
        mSession.open(path.toStdString(), *mStatus);
    } catch (const Cancelled&) {
        // A cancel leaves failure empty, so no message follows.
        failed = true;
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
    }
    // Reached on both outcomes, so the view is back in step with the entries even after a failure.
    mModel->endReset();
    FileList->setEnabled(true);
    // An archive that cannot be read leaves the open one as it was.
    if (failed) {
        mTitleShowsKnowledgeBase = previousTitle;
        updateTitle();
        if (previousRow >= 0)
            FileList->selectRow(previousRow);
        updateActions();
        if (!failure.empty())
            services().message(this, MessageKind::Error, qs(failure));
        return;
    }
    updateTitle();
    // The recent list gets the session's display name, which the Recent menu opens again.
    addRecentArchive(settings().recentArchives, mSession.displayName());
    rebuildRecentMenu();
    updateSectionLabel();
    if (settings().autoloadKnwB) {
        // An archive saved under a name of its own keeps the section that
        // named its entries; any other is named by its file name.
        archive().setKnowledgeSection(mSession.rememberedSection());
        // Loads the configured knowledge base file with that section through applyKnowledgeBase.
        loadKnowledgeBase();
    }
    // An archive shorter than its offset table says so until the next status.
    if (const std::string warning = archive().truncationWarning(); !warning.empty())
        mStatus->setStatus(warning);
    if (!archive().entries().empty())
        FileList->selectRow(0);
    FileList->setFocus();
    updateActions();
}

void TMainForm::reopenAfterChange(bool replaced)
{
    if (!replaced)
        return;
    // Taken before reopening, which selects the first entry; row 40 is selected again only if the
    // reopened list has at least 41 entries, otherwise the first entry stays selected.
    const int row = FileList->selectedRow();
    openArchive(qs(archive().path()));
    // The user goes on where he was.
    if (row >= 0 && row < static_cast<int>(archive().entries().size()))
        selectEntry(row);
}

// ---- knowledge base ----------------------------------------------------------------

void TMainForm::loadKnowledgeBaseClicked()
{
    FileRequest request;
    request.title = QStringLiteral("Select knowledge base");
    request.filter = qs(knw::kFileFilter);
    request.preset = qs(settings().knwFile);
    const auto chosen = services().openFileName(this, request);
    if (!chosen)
        return;
    // A newly chosen file is applied with no section given.
    applyKnowledgeBase(chosen->toStdString(), {});
}

void TMainForm::sectionChosen(const QString& name)
{
    // A section picked from the menu is applied to the file already in use.
    applyKnowledgeBase(settings().knwFile, name.toStdString());
}

void TMainForm::loadKnowledgeBase()
{
    // The configured file with the archive's own section, which openArchive sets before calling
    // this.
    applyKnowledgeBase(settings().knwFile, archive().knowledgeSection());
}

bool TMainForm::applyKnowledgeBase(const std::string& file, const std::string& section)
{
    // The knowledge base and section in use stay until another one loads:
    // a file that is not a knowledge base changes nothing but says so.
    KnowledgeBaseReport report;
    try {
        // On any failure this returns false, and the title, menus and list keep the previous
        // knowledge base.
        report = mSession.applyKnowledgeBase(file, section, *mStatus);
    } catch (const Cancelled&) {
        return false;
    } catch (const std::exception& e) {
        services().message(this, MessageKind::Error, qs(e.what()));
        return false;
    }
    mTitleShowsKnowledgeBase = true;
    updateTitle();
    rebuildSectionMenu(report);
    updateSectionLabel();
    // Refreshed so the list shows the names just applied.
    mModel->refresh();
    updateActions();
    // The unknown-codes warning is given only when a section was actually applied.
    if (report.appliedSection && report.unknownCodes)
        services().message(this, MessageKind::Warning, qs(knw::kUnknownCodesWarning));
    return true;
}

// ---- entry actions ------------------------------------------------------------------

void TMainForm::dispatchSelected()
{
    // Refreshed first, so the commandState used below matches the current selection when the
    // opener is chosen.
    updateActions();
    const TWarEntry* entry = selected();
    if (!entry)
        return;
    // The enabled command of highest rank that opens the kind (the hex
    // dump opens any).
    if (const Command* opener = mCommands.opener(commandState()))
        action(opener->id)->trigger();
}

void TMainForm::runEntryCommand(const Command& command)
{
    // A copy: the command may reopen the archive, which replaces the list.
    const TWarEntry* entry = selected();
    if (!entry)
        return;
    const TWarEntry copy = *entry;
    command.runEntry(copy);
}

void TMainForm::findClicked()
{
    if (archive().entries().empty())
        return;
    // The dialog opens with the last request.
    const auto request = services().find(this, mLastFind);
    if (!request)
        return;
    findFrom(*request);
}

void TMainForm::findNextClicked()
{
    // Repeats the last request from the current selection.
    if (!mLastFind.text.isEmpty())
        findFrom(mLastFind);
}

void TMainForm::findFrom(const FindRequest& request)
{
    const int start = FileList->selectedRow();
    // Nothing is searched without a selected row.
    if (start < 0)
        return;
    // An empty search text switches Find Next off.
    mLastFind = request;
    // Find Next's state follows the request just stored.
    updateActions();
    if (request.text.isEmpty())
        return;

    const Qt::CaseSensitivity cs = request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int count = static_cast<int>(archive().entries().size());
    int row = start;
    // Starts at the row next to the selection and takes at most count steps, so each row is tested
    // once, the start row last. With 5 entries, start 3 and down, it tests row 4, then after a yes
    // to the wrap question rows 0, 1, 2 and 3; a no ends the search without a message.
    for (int steps = 0; steps < count; ++steps) {
        row += request.down ? 1 : -1;
        if (row >= count) {
            if (services().question(this, qs(kBottomReached), Buttons::YesNo) != Answer::Yes)
                return;
            row = 0;
        } else if (row < 0) {
            if (services().question(this, qs(kTopReached), Buttons::YesNo) != Answer::Yes)
                return;
            row = count - 1;
        }
        // Matches against the description as the list displays it.
        const QString description = displayText(archive().entries()[static_cast<std::size_t>(row)].description);
        if (description.contains(request.text, cs)) {
            selectEntry(row);
            return;
        }
    }
    // Reached only when no row matched, the start row included.
    services().message(this, MessageKind::Information, qs(kNoMatches));
}

void TMainForm::goToClicked()
{
    const int count = static_cast<int>(archive().entries().size());
    if (count == 0)
        return;
    TIntDlgForm dialog(services(), this);
    // With no selection the dialog starts at 0.
    const int current = std::max(0, FileList->selectedRow());
    // The number as the list shows it, in decimal or hexadecimal.
    const bool hex = (mModel->hexToggles() & 1u) != 0;
    // The range is 0 to count - 1, which is 0 to 99 for 100 entries.
    dialog.setup(qs(kGoToCaption), 0, count - 1, current, hex);
    // Only an accepted dialog moves the selection.
    if (services().exec(dialog) == QDialog::Accepted)
        selectEntry(dialog.value());
}

void TMainForm::pathsClicked()
{
    // Filled from the settings on every opening, so edits in a cancelled dialog are dropped.
    mPaths->load(settings());
    if (services().exec(*mPaths) == QDialog::Accepted) {
        mPaths->store(settings());
        // Commands are re-evaluated after the paths change.
        updateActions();
    }
}

} // namespace quarvane::ui
