// The program's workspace: menus, toolbar, the list of the open archive's
// entries and a status bar. It opens archives, enables the actions that fit
// the selected entry and runs them through the action table that the
// windows of every subsystem register into, finds and goes to entries, and
// switches the hidden debug mode. It owns the one open archive; the
// settings (SettingsStore) are read at creation and written back when it is
// destroyed, and the status bar and progress window are a StatusPanel.
#pragma once

#include "archive/KnowledgeBase.h"
#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Status.h"
#include "ui/app/SettingsStore.h"
#include "ui/common/EntryActions.h"
#include "ui/common/Environment.h"
#include "ui/common/Services.h"
#include "ui/common/Workspace.h"

#include <QMainWindow>

#include <map>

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

    // Reads the settings from env.settingsFile and registers the windows of
    // every subsystem; nothing is opened yet.
    TMainForm(UiServices& services, const Environment& env, QWidget* parent = nullptr);
    // Writes the settings back and removes the working files unless debug
    // mode is on (then the working folder stays for a look).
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
    UiServices& services() override { return mServices; }
    const Environment& environment() const override { return mEnv; }
    Settings& settings() override { return mStore.settings(); }
    WarArchive& archive() override { return mArchive; }
    StatusSink& status() override;
    bool debugMode() const override { return mDebugMode; }
    QAction* midiButton(MidiButton which) override;
    QString extractToTemp(const TWarEntry& entry, bool decode) override;
    bool askDecompress(const TWarEntry& entry, const char* question) override;
    void reopenAfterChange(bool replaced) override;
    void showError(const std::exception& e) override;
    void confirm(const QString& text) override;

    const Settings& settings() const { return mStore.settings(); }
    TFileList* fileList() const { return FileList; }
    int selectedEntry() const;
    void selectEntry(int row);
    QAction* entryAction(EntryAction action) const;
    // The Tools menu's item of a tool.
    QAction* toolAction(Tool tool) const;
    const ActionTable& actions() const { return mActions; }
    QMenu* sectionMenu() const { return MenuSelectKnw; }
    QMenu* debugMenu() const { return MenuDebug; }
    QMenu* recentMenu() const { return MenuRecent; }
    QString statusText() const;
    StatusPanel& statusPanel() const { return *mStatus; }

    // Menu and toolbar actions, public so tests can trigger them.
    QAction* ActOpen;
    QAction* ActLoadKnw;
    QAction* ActExit;
    QAction* ActExtract;
    QAction* ActImport;
    QAction* ActDelete;
    QAction* ActFind;
    QAction* ActFindNext;
    QAction* ActGoTo;
    QAction* ActShowDump;
    QAction* ActShowImage;
    QAction* ActShowPalette;
    QAction* ActPlayWav;
    QAction* ActPlayMidi;
    QAction* ActShowTexts;
    QAction* ActPlayAnim;
    QAction* ActShowPud;
    QAction* ActShowGfx;
    QAction* ActShowTerrain;
    QAction* ActDecompAlways;
    QAction* ActAutoloadKnw;
    QAction* ActAskForPal;
    QAction* ActPaths;
    QAction* ActHelpTopics;
    QAction* ActAbout;
    QAction* ActEnableAll;
    QAction* ActStats;
    QAction* ActPaletteBmp;
    QAction* ActMidiPlay;
    QAction* ActMidiPause;
    QAction* ActMidiStop;

    // The window's Find and Find Next, also without the dialog.
    void findFrom(const FindRequest& request);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void removeWorkingFiles();

    void updateTitle();
    void updateActions();
    void rebuildRecentMenu();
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
    void runEntryAction(EntryAction action);
    void findClicked();
    void findNextClicked();
    void goToClicked();
    void pathsClicked();
    void helpClicked();
    void aboutClicked();
    void statsClicked();
    void dispatchSelected();

    const TWarEntry* selected() const;

    UiServices& mServices;
    Environment mEnv;
    SettingsStore mStore;
    WarArchive mArchive;
    ActionTable mActions;
    bool mDebugMode = false;
    int mDebugCount = 0;
    bool mTitleShowsKnowledgeBase = false;
    FindRequest mLastFind;   // Find Next repeats it while its text is not empty
    QString mStartArchive;
    bool mShownOnce = false;

    EntryListModel* mModel;
    TFileList* FileList;
    StatusPanel* mStatus;
    QLabel* mCountLabel;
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
    std::map<EntryAction, QAction*> mEntryActions;
    std::map<Tool, QAction*> mToolActions;

    // The dialogs made once and kept for the whole run.
    TPathsForm* mPaths;
    TAboutForm* mAbout;
};

} // namespace quarvane::ui
