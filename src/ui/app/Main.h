// The program's workspace: menus, toolbar, the list of the open archive's
// entries and a status bar. The menus and the toolbar are built from the
// command table that the windows of every subsystem register into (the
// main window's own commands — opening, finding, the options, help — join
// the same table); the window enables what fits the selected entry, runs
// the command a double-click opens, finds and goes to entries, and switches
// the hidden debug mode. The session (the open archive, the settings, the
// working files) is its own object; the status bar and progress window are
// a StatusPanel.
#pragma once

#include "archive/KnowledgeBase.h"
#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Status.h"
#include "ui/common/Commands.h"
#include "ui/common/Environment.h"
#include "ui/common/Services.h"
#include "ui/common/Session.h"
#include "ui/common/Workspace.h"

#include <QMainWindow>

#include <map>
#include <string>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;

namespace quarvane::ui {

class EntryListModel;
class StatusPanel;
class TFileList;
class TPathsForm;
class TAboutForm;

class TMainForm final : public QMainWindow, public Workspace {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 1;
    // The five letters that switch debug mode, typed anywhere in the window.
    static constexpr const char* kDebugCode = "KWYRZ";
    // Bounds and state of a window that has no saved placement.
    static constexpr WindowPlacement kDesignPlacement{120, 90, 980, 640, WindowState::Normal};

    // Reads the settings from env.settingsFile and registers the commands of
    // every subsystem; nothing is opened yet.
    TMainForm(UiServices& services, const Environment& env, QWidget* parent = nullptr);
    // Records the placement; the session then writes the settings back and
    // removes the working files.
    ~TMainForm() override;

    // An archive to open as soon as the window is first shown.
    void setStartArchive(const QString& path) { mStartArchive = path; }

    // Opens the archive at path without the file dialog, as a start-up
    // argument, a recent archive or a dropped file does.
    void openArchive(const QString& path);

    // Loads the current knowledge base with the chosen section.
    void loadKnowledgeBase();

    // Workspace: what the windows of the subsystems get.
    QWidget* window() override { return this; }
    Session& session() override { return mSession; }
    const Session& session() const override { return mSession; }
    StatusSink& status() override;
    QAction* commandAction(const std::string& id) override;
    void refreshCommands() override { updateActions(); }
    void reopenAfterChange(bool replaced) override;
    void confirm(const QString& text) override;

    const Settings& settings() const { return mSession.settings(); }
    using Workspace::settings;
    TFileList* fileList() const { return FileList; }
    int selectedEntry() const;
    void selectEntry(int row);
    // The action of a command, the main window's own or a registered one
    // ("open", "find", "extract", "show-gfx", "tool-ai-editor" …); throws
    // std::out_of_range for an unknown id.
    QAction* action(const std::string& id) const;
    const CommandTable& commands() const { return mCommands; }
    QMenu* sectionMenu() const { return MenuSelectKnw; }
    QMenu* debugMenu() const { return MenuDebug; }
    QMenu* recentMenu() const { return MenuRecent; }
    QString statusText() const;
    // The status bar's note of the section that names the entries
    // ("Names from [MAINDAT.WAR]"); empty when none does.
    QString sectionText() const;
    StatusPanel& statusPanel() const { return *mStatus; }

    // The window's Find and Find Next, also without the dialog.
    void findFrom(const FindRequest& request);

protected:
    void showEvent(QShowEvent* event) override;
    // Closes the tool windows first; one that keeps unsaved work open (its
    // user chose to stay) keeps the program open too.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void registerOwnCommands();
    void createActions();
    void createMenus();
    void createToolBar();
    void addCommands(QMenu* menu, CommandMenu which);

    void updateTitle();
    void updateActions();
    void rebuildRecentMenu();
    // The status bar's note of the knowledge-base section naming the entries.
    void updateSectionLabel();
    void rebuildSectionMenu(const KnowledgeBaseReport& report);
    void applyPlacement();
    void recordPlacement();
    void debugKey(QChar key);

    // Actions.
    void openClicked();
    void loadKnowledgeBaseClicked();
    void sectionChosen(const QString& name);
    // Loads file with section (empty: the archive's own) over the entries;
    // false when it failed, and then nothing changed.
    bool applyKnowledgeBase(const std::string& file, const std::string& section);
    void runEntryCommand(const Command& command);
    void findClicked();
    void findNextClicked();
    void goToClicked();
    void pathsClicked();
    void dispatchSelected();

    const TWarEntry* selected() const;
    CommandState commandState() const;

    Session mSession;
    CommandTable mCommands;
    int mDebugCount = 0;
    bool mTitleShowsKnowledgeBase = false;
    FindRequest mLastFind;   // Find Next repeats it while its text is not empty
    QString mStartArchive;
    bool mShownOnce = false;

    EntryListModel* mModel;
    TFileList* FileList;
    StatusPanel* mStatus;
    QLabel* mCountLabel;
    QLabel* mSectionLabel;
    QMenu* MenuFile;
    QMenu* MenuEdit;
    QMenu* MenuSelectKnw;
    QMenu* MenuRecent;
    QMenu* MenuShow;
    QMenu* MenuOptions;
    QMenu* MenuTools;
    QMenu* MenuHelp;
    QMenu* MenuDebug;
    QActionGroup* mSectionGroup;
    QToolBar* mToolBar;
    std::map<std::string, QAction*> mActions;   // by command id

    // The dialogs made once and kept for the whole run.
    TPathsForm* mPaths;
    TAboutForm* mAbout;
};

} // namespace quarvane::ui
