// The AI editor of entry #277: browses the AIs of the entry in three
// listings (program, items, build rates), changes single values in place,
// turns an AI into source text, compiles sources and puts the compiled AI in
// place of one of the entry's AIs. The entry is an EntryDocument: it comes
// from a file or straight out of a maindat.war and goes back the same ways.
// The window shows what the AI core lists and forwards the user's actions
// to it. AIEd.cpp holds the window and its "View AIs" page, AIEdCompiler.cpp
// the "Compiler" page.
#pragma once

#include "ai/AiDefinitions.h"
#include "ai/AiEdit.h"
#include "ai/AiEntry.h"
#include "ai/AiListing.h"
#include "ui/common/EntryDocument.h"
#include "ui/common/Services.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace quarvane::ui {

class TEd278ESaveForm;
class AiSourceHighlighter;

class TAIEdForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 110;

    // Reads the definitions from the AIEd.ini at iniPath. A file that cannot
    // be read is reported and nothing is returned: the editor does not open.
    // A fault inside the file is reported and the editor opens with what was
    // read before it. The settings are kept in section Environment of the
    // file at writePath (empty: iniPath itself); the first write there starts
    // from a copy of iniPath's whole text. includeDir is where an "#include"
    // looks after the source's own folder (the shipped aidefs.inc).
    static std::unique_ptr<TAIEdForm> create(UiServices& services, const QString& iniPath, const QString& includeDir,
        const QString& helpFile, QWidget* parent = nullptr, const QString& writePath = {});

    TAIEdForm(UiServices& services, ai::AiDefinitions defs, const QString& iniPath, const QString& includeDir,
        const QString& helpFile, QWidget* parent = nullptr);
    ~TAIEdForm() override;

    // What "Set PUD AI..." opens (the PUD player settings, modal over the
    // given parent); without one the button stays disabled.
    void setPudPlayersDialog(std::function<void(QWidget* parent)> open);

    // Asked before the entry or a source is written to a file or into an
    // archive (false refuses; the guard says why), and told the path after.
    void setWriteGuard(EntryDocument::WriteGuard guard) { mDocument->setWriteGuard(std::move(guard)); }
    void setWrittenHook(EntryDocument::WrittenHook hook) { mDocument->setWrittenHook(std::move(hook)); }
    // Loads entry #277 straight out of the archive at archivePath, as
    // "Direct L&oad..." would from there; false when it could not be had.
    bool loadDirect(const QString& archivePath) { return mDocument->loadDirect(archivePath); }
    EntryDocument& document() const { return *mDocument; }

    // The entry held (none before a load), whether it changed since it was
    // loaded or saved, the compiled AI block (empty: none), the records of
    // slots 0..83 and the selected slot (-1: none).
    const ai::Bytes* entry() const { return mDocument->bytes(); }
    bool isModified() const { return mDocument->isModified(); }
    const ai::Bytes& compiled() const { return mCompiled; }
    const ai::AiRecords& records() const { return mRecords; }
    int selectedSlot() const { return mSelected; }
    bool isSourceModified() const;
    const QString& sourceFile() const { return mSourceFile; }

    // Asks about the unsaved entry and the unsaved source, then writes the
    // settings and closes.
    void reject() override;

    // View AIs
    QTabWidget* Pages;
    QGroupBox* NamesPanel;
    QRadioButton* RbBlizzard;
    QRadioButton* RbVorbelt;
    QComboBox* ComboAINames;
    QPushButton* BtCreateSrc;
    QPushButton* BtReplaceAI;
    QGroupBox* ListPanel;
    QStackedWidget* ListStack;
    QListWidget* CodeList;
    QListWidget* W1List;
    QListWidget* W2List;
    QRadioButton* RbShowProg;
    QRadioButton* RbShowW1;
    QRadioButton* RbShowW2;
    QRadioButton* RbHuman;
    QRadioButton* RbOrc;
    QCheckBox* CbOpcodes;
    QCheckBox* CbLookupItems;
    QPushButton* BtModify;
    QPushButton* BtLoad278;
    QPushButton* BtDirectLoad;
    QPushButton* BtSave;
    QPushButton* BtDirectSave;
    QPushButton* BtSetPUDAI;
    QPushButton* BtHelp;
    QPushButton* BtExit;

    // Compiler
    QPlainTextEdit* SourceMemo;
    QToolButton* BtNewSrc;
    QToolButton* BtOpenSrc;
    QToolButton* BtSaveSrc;
    QToolButton* BtCompile;
    QLabel* LbSrcFile;

    QAction* ActPageView;
    QAction* ActPageCompiler;
    QAction* ActNewSource;
    QAction* ActOpenSource;
    QAction* ActSaveSource;
    QAction* ActSaveSourceAs;
    QAction* ActCompile;

    QStatusBar* StatusBar;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;

    // The document's direct load/save dialog.
    TEd278ESaveForm* DirectForm;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeViewPage();
    QWidget* makeCompilerPage();
    void makeMenus(QMenuBar* bar);

    // Entry
    // A new entry: the version question, where its size asks it, then
    // the analysis.
    void entryLoaded();
    void entryDropped();
    void showEntryStatus();

    // Analysis, selection, listings
    // Analyses the entry (as the version question was answered for it) and
    // shows the records with slot selected (slot 0 when that is no AI).
    void analyse(int slot);
    void showRecords(int slot);
    void fillNames(int slot);
    void aiSelected();
    void relist(bool keepView);
    QListWidget* currentList() const;
    void showChanged();
    void updateModify();
    std::optional<ai::LineEdit> editOf(const QListWidget* list, int row) const;
    void modifyLine(QListWidget* list, int row);
    ai::AiView view() const;
    ai::ListingOptions options() const;
    ai::Style displayStyle() const;

    // Source
    bool confirmSourceLeave();
    void newSource();
    void openSource();
    bool saveSource();
    bool saveSourceAs();
    bool writeSource(const QString& path);
    void setSourceText(const std::vector<std::string>& lines);
    void showSourceFile();
    void createSource();
    void compileSource();
    void replaceClicked();

    UiServices& mServices;
    ai::AiDefinitions mDefs;
    EntryDocument* mDocument;
    QString mIncludeDir;
    QString mHelpFile;
    std::function<void(QWidget*)> mPudPlayers;
    AiSourceHighlighter* mHighlighter;

    bool mOldVersion = false;   // the version question's answer for the entry
    ai::Bytes mCompiled;
    ai::AiRecords mRecords{};
    int mSelected = -1;
    int mListed = -1;     // the slot the lists show
    QString mSourceFile;  // empty: unnamed
    // Set while the window itself changes controls: their change handlers
    // then do nothing.
    bool mUpdating = false;
};

// The texts the window shows.
namespace aied {
constexpr const char* kCaption = "Artificial Intelligence Editor";
constexpr const char* kNotLoaded = "Entry #277: not loaded";
constexpr const char* kLoaded = "Entry #277: %1 bytes";
constexpr const char* kModified = "Entry #277: %1 bytes (* modified *)";
constexpr const char* kNoCompiled = "Compiled data: none";
constexpr const char* kCompiledSize = "Compiled data: %1 bytes";
constexpr const char* kCompiledMessage = "Source compiled successfully.";
constexpr const char* kUnnamed = "unnamed";
constexpr const char* kOpenEntryTitle = "Open entry #277";
constexpr const char* kSaveEntryTitle = "Save entry #277 as";
constexpr const char* kOpenSourceTitle = "Open AI Source Code";
constexpr const char* kSaveSourceTitle = "Save AI Source as";
constexpr const char* kSourceFilter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
constexpr const char* kEntryQuestion = "Entry #277 was modified. Save changes ?";
constexpr const char* kSourceQuestion = "Source code was modified. Save changes ?";
constexpr const char* kErrorReading = "Error reading file \"%1\": %2";
constexpr const char* kErrorWriting = "Error writing file \"%1\": %2";
// The editor's fixed choices.
constexpr const char* kWaitChoices[] = {
    "wait until you have a Keep/Stronghold",
    "wait until you have a Castle/Fortress",
    "wait until peasants/peons are complete",
    "wait until land attack parties are complete",
    "wait until naval attack parties are complete",
    "wait until air attack parties are complete",
    "wait type 7 (unknown, but exists)",
};
constexpr const char* kLowAggressiveness = "Low aggressiveness";
constexpr const char* kHighAggressiveness = "High aggressiveness";
constexpr const char* kStrategyOff = "Strategy off";
constexpr const char* kStrategyOn = "Strategy on";
} // namespace aied

} // namespace quarvane::ui
