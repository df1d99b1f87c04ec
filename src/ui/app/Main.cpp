#include "ui/app/Main.h"

#include "archive/ExtractFormats.h"
#include "archive/Stats.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Ini.h"
#include "ui/app/About.h"
#include "ui/app/Paths.h"
#include "ui/app/StatusPanel.h"
#include "ui/app/WindowRegistry.h"
#include "ui/archive/FileListView.h"
#include "ui/common/Icons.h"
#include "ui/common/IntDlg.h"
#include "ui/images/ImageWindows.h"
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
constexpr const char* kDebugOn = "Debug Mode activated";
constexpr const char* kDebugOff = "Debug Mode deactivated";
constexpr const char* kNotYet = "Comes with a later version";

// Help topics of the menus.
constexpr int kFileMenuTopic = 10;
constexpr int kEditMenuTopic = 20;
constexpr int kOptionsMenuTopic = 30;
constexpr int kToolsMenuTopic = 40;

} // namespace

TMainForm::TMainForm(UiServices& services, const Environment& env, QWidget* parent)
    : QMainWindow(parent)
    , mServices(services)
    , mEnv(env)
    , mStore(env.settingsFile.toStdString(), env.programDir.toStdString(), kDesignPlacement)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(qs(kUntitled));
    setWindowIcon(quarvaneIcon(IconId::App));
    setAcceptDrops(true);

    mModel = new EntryListModel(mArchive.entries(), this);
    FileList = new TFileList(mModel, this);
    setCentralWidget(FileList);
    connect(FileList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateActions(); });
    connect(FileList, &QAbstractItemView::doubleClicked, this, [this] { dispatchSelected(); });
    connect(FileList, &TFileList::entryActivated, this, [this] { dispatchSelected(); });

    mStatus = new StatusPanel(*this);
    mCountLabel = new QLabel;
    statusBar()->addPermanentWidget(mCountLabel);

    // The windows of every subsystem say what they run; the shared dialogs
    // are made here once, in a fixed order.
    registerWindows(mActions, *this);
    createActions();
    createMenus();
    createToolBar();

    mPaths = new TPathsForm(mServices, this);
    mAbout = new TAboutForm(this);
    mPaths->setProperty(kHelpTopicProperty, TPathsForm::kHelpTopic);

    MenuDebug->menuAction()->setVisible(false);
    qApp->installEventFilter(this);
    rebuildRecentMenu();
    updateActions();
    resize(kDesignPlacement.width, kDesignPlacement.height);
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    // A window that was never shown keeps the placement it read.
    if (mShownOnce && isVisible())
        recordPlacement();
    mStore.save();
    if (mDebugMode) {
        if (mEnv.workFolder)
            mEnv.workFolder->keep();
    } else {
        removeWorkingFiles();
    }
}

// ---- working files ---------------------------------------------------------------

void TMainForm::removeWorkingFiles()
{
    for (const char* name : workfile::kAll) {
        try {
            removeFile(mEnv.workFile(name).toStdString());
        } catch (const std::exception&) {
        }
    }
}

// ---- building the window ----------------------------------------------------

void TMainForm::createActions()
{
    auto make = [this](const char* text, IconId icon, const char* hint, QKeySequence key = {}) {
        auto* a = new QAction(quarvaneIcon(icon), qs(text), this);
        if (hint)
            a->setToolTip(qs(hint));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    auto plain = [this](const char* text, QKeySequence key = {}) {
        auto* a = new QAction(qs(text), this);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };

    ActOpen = make("&Open archive...", IconId::Open, "Open an existing archive", QKeySequence(Qt::CTRL | Qt::Key_O));
    ActLoadKnw = plain("(Re)load &knowledge base...", QKeySequence(Qt::CTRL | Qt::Key_K));
    ActExit = plain("E&xit");
    ActExtract = make("&Extract file...", IconId::Extract, "Extract selected file", QKeySequence(Qt::CTRL | Qt::Key_E));
    ActImport = make("Im&port file...", IconId::Import, "Import a file", QKeySequence(Qt::CTRL | Qt::Key_I));
    ActDelete = make("&Delete file", IconId::Delete, "Delete selected file");
    ActFind = make("&Find...", IconId::Find, nullptr, QKeySequence(Qt::CTRL | Qt::Key_F));
    ActFindNext = plain("Find &Next", QKeySequence(Qt::Key_F3));
    ActGoTo = make("&Go to...", IconId::GoTo, nullptr, QKeySequence(Qt::CTRL | Qt::Key_G));
    ActShowDump = make("Show as &hex dump", IconId::Dump, "Show hex dump of selected file");
    ActShowImage = make("Show &Image data", IconId::View, "View selected file as image");
    ActShowPalette = make("Show Color Pa&lette", IconId::ViewPalette, "Show Color Palette");
    ActPlayWav = make("Play &WAV file", IconId::Sound, "Play WAV file");
    ActPlayMidi = make("Play &Midi file", IconId::PlayMidi, "Play Midi File");
    ActShowTexts = make("Display/Edit Te&xts", IconId::Strings, "Display/Edit texts");
    ActPlayAnim = make("Play Smacker &animation", IconId::Anim, "Play Smacker animation");
    ActShowPud = make("Show &PUD map", IconId::PUDView, "Show PUD map");
    ActShowGfx = make("Show G&raphics", IconId::ViewGfx, "Show Icon-, Unit- or Building-Graphics");
    ActShowTerrain = make("Show/Edit &Terrain Tiles", IconId::ViewTerrain, "Show/Edit Terrain Tiles");
    ActDecompAlways = plain("&Decompress automatically");
    ActAutoloadKnw = plain("Autoload &knowledge base");
    ActAskForPal = plain("Ask for &palette always");
    ActPaths = plain("&Utility paths...");
    ActHelpTopics = make("&Help Topics", IconId::Help, "Display Help Topics", QKeySequence(Qt::Key_F1));
    ActAbout = plain("&About");
    ActEnableAll = plain("Enable all viewers");
    ActStats = plain("Create archive stats file");
    ActPaletteBmp = plain("Create palette - bmp");
    ActMidiPlay = make("Play", IconId::Play, "Play");
    ActMidiPause = make("Pause", IconId::Pause, "Pause");
    ActMidiStop = make("Stop", IconId::Stop, "Stop");

    for (QAction* check : {ActDecompAlways, ActAutoloadKnw, ActAskForPal, ActEnableAll})
        check->setCheckable(true);
    ActDecompAlways->setChecked(settings().decompAlways);
    ActAutoloadKnw->setChecked(settings().autoloadKnwB);
    ActAskForPal->setChecked(settings().askForPal);

    mEntryActions = {
        {EntryAction::Extract, ActExtract}, {EntryAction::Import, ActImport}, {EntryAction::Delete, ActDelete},
        {EntryAction::ShowDump, ActShowDump}, {EntryAction::ShowImage, ActShowImage},
        {EntryAction::ShowPalette, ActShowPalette}, {EntryAction::PlayWav, ActPlayWav},
        {EntryAction::PlayMidi, ActPlayMidi}, {EntryAction::ShowTexts, ActShowTexts},
        {EntryAction::PlayAnim, ActPlayAnim}, {EntryAction::ShowPud, ActShowPud},
        {EntryAction::ShowGfx, ActShowGfx}, {EntryAction::ShowTerrain, ActShowTerrain},
    };

    connect(ActOpen, &QAction::triggered, this, &TMainForm::openClicked);
    connect(ActLoadKnw, &QAction::triggered, this, &TMainForm::loadKnowledgeBaseClicked);
    connect(ActExit, &QAction::triggered, this, &QWidget::close);
    connect(ActFind, &QAction::triggered, this, &TMainForm::findClicked);
    connect(ActFindNext, &QAction::triggered, this, &TMainForm::findNextClicked);
    connect(ActGoTo, &QAction::triggered, this, &TMainForm::goToClicked);
    for (const auto& [action, qaction] : mEntryActions) {
        const EntryAction which = action;
        connect(qaction, &QAction::triggered, this, [this, which] { runEntryAction(which); });
    }
    connect(ActDecompAlways, &QAction::toggled, this, [this](bool on) { settings().decompAlways = on; });
    connect(ActAutoloadKnw, &QAction::toggled, this, [this](bool on) { settings().autoloadKnwB = on; });
    connect(ActAskForPal, &QAction::toggled, this, [this](bool on) { settings().askForPal = on; });
    connect(ActPaths, &QAction::triggered, this, &TMainForm::pathsClicked);
    connect(ActHelpTopics, &QAction::triggered, this, &TMainForm::helpClicked);
    connect(ActAbout, &QAction::triggered, this, &TMainForm::aboutClicked);
    connect(ActEnableAll, &QAction::toggled, this, [this] { updateActions(); });
    connect(ActStats, &QAction::triggered, this, &TMainForm::statsClicked);

    // What has no window yet says so instead of doing nothing.
    for (const auto& [action, qaction] : mEntryActions)
        if (!mActions.has(action))
            qaction->setStatusTip(qs(kNotYet));
    connect(ActPaletteBmp, &QAction::triggered, this, [this] { createPaletteChart(*this); });
}

void TMainForm::createMenus()
{
    MenuFile = menuBar()->addMenu(QStringLiteral("&File"));
    MenuFile->addAction(ActOpen);
    MenuRecent = MenuFile->addMenu(QStringLiteral("&Recent archives"));
    MenuFile->addSeparator();
    MenuFile->addAction(ActLoadKnw);
    MenuSelectKnw = MenuFile->addMenu(QStringLiteral("&Select knowledge base entry"));
    mSectionGroup = new QActionGroup(this);
    mSectionGroup->setExclusive(true);
    rebuildSectionMenu({});
    MenuFile->addSeparator();
    MenuFile->addAction(ActExit);

    MenuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    MenuEdit->addAction(ActExtract);
    MenuEdit->addAction(ActImport);
    MenuEdit->addAction(ActDelete);
    MenuEdit->addSeparator();
    MenuEdit->addAction(ActFind);
    MenuEdit->addAction(ActFindNext);
    MenuEdit->addAction(ActGoTo);
    MenuEdit->addSeparator();
    MenuShow = MenuEdit->addMenu(QStringLiteral("&Show entry"));
    for (QAction* a : {ActShowDump, ActShowImage, ActShowPalette, ActPlayWav, ActPlayMidi, ActShowTexts, ActPlayAnim,
             ActShowPud, ActShowGfx, ActShowTerrain})
        MenuShow->addAction(a);

    MenuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    MenuOptions->addAction(ActDecompAlways);
    MenuOptions->addAction(ActAutoloadKnw);
    MenuOptions->addAction(ActAskForPal);
    MenuOptions->addSeparator();
    MenuOptions->addAction(ActPaths);

    MenuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    for (const Tool tool : kTools) {
        QAction* a = MenuTools->addAction(qs(toolCaption(tool)));
        mToolActions[tool] = a;
        if (mActions.has(tool)) {
            connect(a, &QAction::triggered, this, [this, tool] { mActions.run(tool); });
        } else {
            a->setEnabled(false);
            a->setStatusTip(qs(kNotYet));
        }
    }

    MenuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    MenuHelp->addAction(ActHelpTopics);
    MenuHelp->addAction(ActAbout);

    MenuDebug = menuBar()->addMenu(QStringLiteral("Debug"));
    MenuDebug->addAction(ActEnableAll);
    QMenu* special = MenuDebug->addMenu(QStringLiteral("Special"));
    special->addAction(ActStats);
    special->addAction(ActPaletteBmp);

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
    // The toolbar's buttons in their order, as the program has always had them.
    for (QAction* a : {ActOpen, ActExtract, ActShowImage, ActShowDump, ActPlayWav, ActShowTexts, ActImport,
             ActDelete, ActPlayAnim, ActPlayMidi, ActShowPud, ActShowGfx, ActHelpTopics, ActShowTerrain,
             ActShowPalette})
        mToolBar->addAction(a);
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mToolBar->addWidget(spacer);
    // The MIDI player at the right end; the music windows enable it.
    for (QAction* a : {ActMidiPlay, ActMidiPause, ActMidiStop}) {
        mToolBar->addAction(a);
        a->setEnabled(false);
    }
}

QAction* TMainForm::midiButton(MidiButton which)
{
    switch (which) {
    case MidiButton::Play: return ActMidiPlay;
    case MidiButton::Pause: return ActMidiPause;
    case MidiButton::Stop: return ActMidiStop;
    }
    return nullptr;
}

// ---- title, actions, menus ---------------------------------------------------

void TMainForm::updateTitle()
{
    QString title;
    if (mTitleShowsKnowledgeBase)
        title = QStringLiteral("Quarvane [") + qs(mArchive.path()) + QStringLiteral("] [KnwB: ") + qs(settings().knwFile)
            + QLatin1Char(']');
    else if (mArchive.isOpen())
        title = QStringLiteral("Quarvane [") + qs(mArchive.path()) + QLatin1Char(']');
    else
        title = qs(kUntitled);
    if (mDebugMode)
        title.prepend(qs(kDebugPrefix));
    setWindowTitle(title);
}

const TWarEntry* TMainForm::selected() const
{
    const int row = FileList->selectedRow();
    if (row < 0 || row >= static_cast<int>(mArchive.entries().size()))
        return nullptr;
    return &mArchive.entries()[static_cast<std::size_t>(row)];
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

QAction* TMainForm::entryAction(EntryAction action) const
{
    return mEntryActions.at(action);
}

QAction* TMainForm::toolAction(Tool tool) const
{
    return mToolActions.at(tool);
}



void TMainForm::updateActions()
{
    const TWarEntry* entry = selected();
    ActionContext context;
    context.selected = entry != nullptr;
    context.kind = entry ? entry->kind : EntryType::Unknown;
    context.allViewers = mDebugMode && ActEnableAll->isChecked();
    context.smackPlaySet = !settings().smkPlay.empty();
    for (EntryAction action : kEntryActions)
        entryAction(action)->setEnabled(mActions.has(action) && actionAllowed(action, context));
    MenuEdit->setEnabled(context.selected);
    ActFind->setEnabled(context.selected);
    ActGoTo->setEnabled(context.selected);
    ActFindNext->setEnabled(context.selected && !mLastFind.text.isEmpty());
    ActStats->setEnabled(mArchive.isOpen());
    const auto count = mArchive.entries().size();
    mCountLabel->setText(count == 0 && !mArchive.isOpen() ? QString()
                         : count == 1                     ? QStringLiteral("1 entry")
                                                          : QStringLiteral("%1 entries").arg(count));
}

void TMainForm::rebuildRecentMenu()
{
    MenuRecent->clear();
    int number = 1;
    for (const std::string& path : settings().recentArchives) {
        const QString name = qs(path);
        QAction* a = MenuRecent->addAction(QStringLiteral("&%1  %2").arg(number++).arg(name));
        connect(a, &QAction::triggered, this, [this, name] { openArchive(name); });
    }
    MenuRecent->setEnabled(!settings().recentArchives.empty());
}

void TMainForm::rebuildSectionMenu(const KnowledgeBaseReport& report)
{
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
    add(qs(knw::kNoSection), mArchive.knowledgeSection() == knw::kNoSection);
    for (std::size_t i = 0; i < report.sections.size(); ++i)
        add(qs(report.sections[i]), report.appliedSection == i);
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
    setGeometry(mStore.placement().left, mStore.placement().top, mStore.placement().width, mStore.placement().height);
    switch (mStore.placement().state) {
    case WindowState::Maximized: setWindowState(Qt::WindowMaximized); break;
    case WindowState::Minimized: setWindowState(Qt::WindowMinimized); break;
    case WindowState::Normal: setWindowState(Qt::WindowNoState); break;
    }
}

void TMainForm::recordPlacement()
{
    // The normal bounds are kept also for a maximised or minimised window.
    const QRect normal = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
    mStore.placement().left = normal.left();
    mStore.placement().top = normal.top();
    mStore.placement().width = normal.width();
    mStore.placement().height = normal.height();
    mStore.placement().state = isMaximized() ? WindowState::Maximized
                     : isMinimized() ? WindowState::Minimized
                                     : WindowState::Normal;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (mShownOnce)
        return;
    mShownOnce = true;
    applyPlacement();
    if (!mStartArchive.isEmpty()) {
        const QString path = mStartArchive;
        mStartArchive.clear();
        QTimer::singleShot(0, this, [this, path] { openArchive(path); });
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    recordPlacement();
    QMainWindow::closeEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool keyPress = event->type() == QEvent::KeyPress;
    if (!(keyPress || event->type() == QEvent::ShortcutOverride) || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);

    // F1 in an open menu or in a dialog shows that menu's or dialog's help;
    // elsewhere the main window's own shortcut shows topic 1. Taking the
    // shortcut override keeps that shortcut from answering first.
    if (key->key() == Qt::Key_F1) {
        for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
            const QVariant topic = w->property(kHelpTopicProperty);
            if (!topic.isValid())
                continue;
            if (!keyPress) {
                event->accept();
                return false;
            }
            mServices.showHelp(w, qs(settings().helpFile), topic.toInt());
            return true;
        }
    }

    if (keyPress) {
        // A key travels from the focused control up to its parents; it is
        // counted once, where it first arrives.
        QWidget* first = QApplication::focusWidget();
        if (!first || first->window() != this)
            first = focusWidget() ? focusWidget() : this;
        if (widget == first && widget->window() == this) {
            const QString text = key->text();
            if (text.size() == 1 && text[0].isPrint())
                debugKey(text[0]);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::debugKey(QChar key)
{
    const QString code = QString::fromLatin1(kDebugCode);
    ++mDebugCount;
    if (mDebugCount <= code.size() && key.toUpper() == code[mDebugCount - 1]) {
        if (mDebugCount == code.size()) {
            mDebugCount = 0;
            mDebugMode = !mDebugMode;
            mServices.message(this, MessageKind::Information, qs(mDebugMode ? kDebugOn : kDebugOff));
            MenuDebug->menuAction()->setVisible(mDebugMode);
            mTitleShowsKnowledgeBase = true;
            updateTitle();
            updateActions();
        }
        return;
    }
    mDebugCount = key.toUpper() == code[0] ? 1 : 0;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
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
    QTimer::singleShot(0, this, [this, path] { openArchive(path); });
}

// ---- opening ---------------------------------------------------------------------

void TMainForm::openClicked()
{
    FileRequest request;
    request.title = qs(kOpenTitle);
    request.filter = qs(war::kFileFilter);
    request.preset = qs(settings().loadFile);
    const auto chosen = mServices.openFileName(this, request);
    if (!chosen)
        return;
    settings().loadFile = chosen->toStdString();
    openArchive(*chosen);
}

void TMainForm::openArchive(const QString& path)
{
    mTitleShowsKnowledgeBase = false;
    mModel->beginReset();
    FileList->setEnabled(false);
    std::string failure;
    try {
        mArchive.open(path.toStdString(), *mStatus);
    } catch (const Cancelled&) {
    } catch (const std::exception& e) {
        failure = e.what();
    }
    mModel->endReset();
    FileList->setEnabled(true);
    updateTitle();
    if (!failure.empty()) {
        updateActions();
        mServices.message(this, MessageKind::Error, qs(failure));
        return;
    }
    addRecentArchive(settings().recentArchives, mArchive.path());
    rebuildRecentMenu();
    if (settings().autoloadKnwB) {
        mArchive.setKnowledgeSection({});
        loadKnowledgeBase();
    }
    if (!mArchive.entries().empty())
        FileList->selectRow(0);
    FileList->setFocus();
    updateActions();
}

void TMainForm::reopenAfterChange(bool replaced)
{
    if (!replaced)
        return;
    const int row = FileList->selectedRow();
    openArchive(qs(mArchive.path()));
    // The user goes on where he was.
    if (row >= 0 && row < static_cast<int>(mArchive.entries().size()))
        selectEntry(row);
}

// ---- knowledge base ----------------------------------------------------------------

void TMainForm::loadKnowledgeBaseClicked()
{
    FileRequest request;
    request.title = QStringLiteral("Select knowledge base");
    request.filter = qs(knw::kFileFilter);
    request.preset = qs(settings().knwFile);
    const auto chosen = mServices.openFileName(this, request);
    if (!chosen)
        return;
    applyKnowledgeBase(chosen->toStdString(), {});
}

void TMainForm::sectionChosen(const QString& name)
{
    applyKnowledgeBase(settings().knwFile, name.toStdString());
}

void TMainForm::loadKnowledgeBase()
{
    applyKnowledgeBase(settings().knwFile, mArchive.knowledgeSection());
}

bool TMainForm::applyKnowledgeBase(const std::string& file, const std::string& section)
{
    // The knowledge base and section in use stay until another one loads:
    // a file that is not a knowledge base changes nothing but says so.
    const std::string previousSection = mArchive.knowledgeSection();
    mArchive.setKnowledgeSection(section);
    KnowledgeBaseReport report;
    std::string failure;
    try {
        quarvane::loadKnowledgeBase(file, section, mArchive, report, *mStatus);
    } catch (const Cancelled&) {
        mArchive.setKnowledgeSection(previousSection);
        return false;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        mArchive.setKnowledgeSection(previousSection);
        mServices.message(this, MessageKind::Error, qs(failure));
        return false;
    }
    settings().knwFile = file;
    mTitleShowsKnowledgeBase = true;
    updateTitle();
    rebuildSectionMenu(report);
    mModel->refresh();
    updateActions();
    if (report.appliedSection && report.unknownCodes)
        mServices.message(this, MessageKind::Warning, qs(knw::kUnknownCodesWarning));
    return true;
}

// ---- entry actions ------------------------------------------------------------------

void TMainForm::showError(const std::exception& e)
{
    mServices.message(this, MessageKind::Error, qs(e.what()));
}

QString TMainForm::extractToTemp(const TWarEntry& entry, bool decode)
{
    const QString temp = mEnv.workFile(workfile::kTemp);
    try {
        extractEntry(mArchive, entry, decode, temp.toStdString(), *mStatus);
    } catch (const std::exception& e) {
        showError(e);
        return {};
    }
    return temp;
}

bool TMainForm::askDecompress(const TWarEntry& entry, const char* question)
{
    if (!entry.isCompressed())
        return false;
    return settings().decompAlways || mServices.question(this, qs(question), Buttons::YesNo) == Answer::Yes;
}

void TMainForm::dispatchSelected()
{
    updateActions();
    const TWarEntry* entry = selected();
    if (!entry)
        return;
    QAction* action = entryAction(defaultAction(entry->kind));
    // Until a kind's viewer exists its bytes are shown.
    if (!action->isEnabled())
        action = ActShowDump;
    if (action->isEnabled())
        action->trigger();
}

void TMainForm::runEntryAction(EntryAction action)
{
    // A copy: the handler may reopen the archive, which replaces the list.
    const TWarEntry* entry = selected();
    if (!entry)
        return;
    const TWarEntry copy = *entry;
    mActions.run(action, copy);
}

void TMainForm::findClicked()
{
    if (mArchive.entries().empty())
        return;
    const auto request = mServices.find(this, mLastFind);
    if (!request)
        return;
    findFrom(*request);
}

void TMainForm::findNextClicked()
{
    if (!mLastFind.text.isEmpty())
        findFrom(mLastFind);
}

void TMainForm::findFrom(const FindRequest& request)
{
    const int start = FileList->selectedRow();
    if (start < 0)
        return;
    // An empty search text switches Find Next off.
    mLastFind = request;
    updateActions();
    if (request.text.isEmpty())
        return;

    const Qt::CaseSensitivity cs = request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int count = static_cast<int>(mArchive.entries().size());
    int row = start;
    for (int steps = 0; steps < count; ++steps) {
        row += request.down ? 1 : -1;
        if (row >= count) {
            if (mServices.question(this, qs(kBottomReached), Buttons::YesNo) != Answer::Yes)
                return;
            row = 0;
        } else if (row < 0) {
            if (mServices.question(this, qs(kTopReached), Buttons::YesNo) != Answer::Yes)
                return;
            row = count - 1;
        }
        const QString description = displayText(mArchive.entries()[static_cast<std::size_t>(row)].description);
        if (description.contains(request.text, cs)) {
            selectEntry(row);
            return;
        }
    }
    mServices.message(this, MessageKind::Information, qs(kNoMatches));
}

void TMainForm::goToClicked()
{
    const int count = static_cast<int>(mArchive.entries().size());
    if (count == 0)
        return;
    TIntDlgForm dialog(mServices, this);
    const int current = std::max(0, FileList->selectedRow());
    dialog.setup(qs(kGoToCaption), 0, count - 1, current);
    if (mServices.exec(dialog) == QDialog::Accepted)
        selectEntry(dialog.value());
}

void TMainForm::pathsClicked()
{
    mPaths->load(settings());
    if (mServices.exec(*mPaths) == QDialog::Accepted) {
        mPaths->store(settings());
        updateActions();
    }
}

void TMainForm::helpClicked()
{
    mServices.showHelp(this, qs(settings().helpFile), kHelpTopic);
}

void TMainForm::aboutClicked()
{
    mServices.exec(*mAbout);
}

void TMainForm::statsClicked()
{
    if (!mArchive.isOpen())
        return;
    FileRequest request;
    request.title = QStringLiteral("Create archive stats file");
    request.filter = qs(extract::kAllFilesFilter);
    request.confirmOverwrite = true;
    const auto target = mServices.saveFileName(this, request);
    if (!target)
        return;
    const bool detailed = mServices.question(this, QStringLiteral("Detailed?"), Buttons::YesNo) == Answer::Yes;
    try {
        writeArchiveStats(mArchive, detailed, target->toStdString(),
            [this](int number) {
                // The entry number in the caption is the progress.
                setWindowTitle(QString::number(number));
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            *mStatus);
    } catch (const std::exception& e) {
        updateTitle();
        showError(e);
        return;
    }
    updateTitle();
    mServices.message(this, MessageKind::Information, QStringLiteral("done"));
}

} // namespace quarvane::ui
