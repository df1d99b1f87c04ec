// The program's workspace: menus, toolbar, the list of the open archive's
// entries and a status bar. It opens archives, enables the actions that fit
// the selected entry, starts viewers, extraction, import and delete, finds
// and goes to entries, and switches the hidden debug mode. It owns the one
// open archive and the settings, which it reads at creation and writes back
// when it is destroyed.
#pragma once

#include "archive/KnowledgeBase.h"
#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Status.h"
#include "ui/common/EntryActions.h"
#include "ui/common/Environment.h"
#include "ui/common/Services.h"

#include <QMainWindow>
#include <QPointer>

#include <map>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressDialog;
class QToolBar;

namespace quarvane::ui {

class EntryListModel;
class TFileList;
class TImportForm;
class TPathsForm;
class TAboutForm;

class TMainForm final : public QMainWindow, public StatusSink {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 1;
    // The five letters that switch debug mode, typed anywhere in the window.
    static constexpr const char* kDebugCode = "KWYRZ";
    // Bounds and state of a window that has no saved placement.
    static constexpr WindowPlacement kDesignPlacement{120, 90, 980, 640, WindowState::Normal};

    // Reads the settings from env.settingsFile; nothing is opened yet.
    TMainForm(UiServices& services, const Environment& env, QWidget* parent = nullptr);
    // Writes the settings back and removes the working files unless debug
    // mode is on.
    ~TMainForm() override;

    // An archive to open as soon as the window is first shown.
    void setStartArchive(const QString& path) { mStartArchive = path; }

    // Opens the archive at path without the file dialog, as a start-up
    // argument, a recent archive or a dropped file does.
    void openArchive(const QString& path);

    // Loads the current knowledge base with the chosen section.
    void loadKnowledgeBase();

    WarArchive& archive() { return mArchive; }
    const Settings& settings() const { return mSettings; }
    TFileList* fileList() const { return FileList; }
    int selectedEntry() const;
    void selectEntry(int row);
    bool debugMode() const { return mDebugMode; }
    // Whether the action has a window to run in this version.
    static bool actionAvailable(EntryAction action);
    QAction* entryAction(EntryAction action) const;
    QMenu* sectionMenu() const { return MenuSelectKnw; }
    QMenu* debugMenu() const { return MenuDebug; }
    QMenu* recentMenu() const { return MenuRecent; }
    QString statusText() const;

    // StatusSink: the status bar, the wait cursor and the progress window.
    void setStatus(std::string_view text) override;
    void setBusy(bool busy) override;
    void beginProgress(std::string_view caption) override;
    void setProgress(int percent) override;
    void endProgress() override;
    void breathe() override;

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
    void readSettingsFile();
    void writeSettingsFile();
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
    void extractClicked();
    void importClicked();
    void deleteClicked();
    void findClicked();
    void findNextClicked();
    void goToClicked();
    void showDumpClicked();
    void playWavClicked();
    void playAnimClicked();
    void pathsClicked();
    void helpClicked();
    void aboutClicked();
    void statsClicked();
    void dispatchSelected();
    void reopenAfterChange(bool replaced);

    // Extracts the selected entry to "Quarvane.tmp"; empty on failure (the
    // error was shown).
    QString extractToTemp(const TWarEntry& entry, bool decode);
    // Whether to decode a compressed entry: "Decompress automatically", or
    // the user's answer to question. False for a stored entry.
    bool askDecompress(const TWarEntry& entry, const char* question);
    const TWarEntry* selected() const;
    void showError(const std::exception& e);

    UiServices& mServices;
    Environment mEnv;
    Settings mSettings;
    WarArchive mArchive;
    bool mDebugMode = false;
    int mDebugCount = 0;
    bool mTitleShowsKnowledgeBase = false;
    FindRequest mLastFind;   // Find Next repeats it while its text is not empty
    QString mStartArchive;
    bool mShownOnce = false;
    int mBusy = 0;
    WindowPlacement mPlacement;

    EntryListModel* mModel;
    TFileList* FileList;
    QLabel* mStatusLabel;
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

    // The dialogs made once and kept for the whole run.
    TImportForm* mImport;
    TPathsForm* mPaths;
    TAboutForm* mAbout;
    QPointer<QProgressDialog> mProgress;
};

} // namespace quarvane::ui
