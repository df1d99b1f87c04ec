// The speed editor of entry #278: lists the event handlers of each unit's
// program, changes the ticks and the type of every wait ("Speed Editor"),
// and moves a unit from the program it shares to another group's program or
// to a copy of its own ("Grouping"); "(Dis)assembler" lists the whole
// entry. The entry is an EntryDocument: it comes from a file or straight out
// of a maindat.war and goes back the same ways. The window only shows the
// core's HandlerView and Grouping and forwards the user's actions. Ed278.cpp
// holds the window and its "Speed Editor" page, Ed278Grouping.cpp the
// "Grouping" page.
#pragma once

#include "ui/common/EntryDocument.h"
#include "ui/common/Services.h"
#include "unitscript/Editor.h"
#include "unitscript/UnitScript.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSplitter;
class QStatusBar;
class QTabWidget;

namespace quarvane::ui {

class TEd278ESaveForm;

class TEd278Form : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 70;
    // The texts the window shows.
    static constexpr const char* kEditorCaption = "Entry 278 Editor";
    static constexpr const char* kNotLoaded = "Entry #278 is not loaded.";
    static constexpr const char* kLoaded = "Entry #278 is loaded.";
    static constexpr const char* kSaved = "Entry #278 is saved.";
    static constexpr const char* kModified = "Entry #278 is modified";
    static constexpr const char* kSaveTitle = "Save entry #278 as";
    static constexpr const char* kLoadTitle = "Load entry #278";
    static constexpr const char* kUnsavedQuestion = "You modified some values. Do you want to save the changes ?";
    static constexpr const char* kSizeText = "Size: %1 bytes";
    static constexpr const char* kErrorReading = "Error reading \"%1\" : %2";
    static constexpr const char* kErrorWriting = "Error writing \"%1\" : %2";

    // Reads the editor's configuration from the Ed278.ini at iniPath. When
    // that fails, says why ("Error reading "<path>" : <reason>") and returns
    // nothing: the editor does not open. Its settings are kept in section
    // Environment of the file at writePath (empty: iniPath itself); the
    // first write there starts from a copy of iniPath's whole text, and
    // later reads take that copy.
    static std::unique_ptr<TEd278Form> create(UiServices& services, const QString& iniPath,
        const QString& helpFile, QWidget* parent = nullptr, const QString& writePath = {});

    TEd278Form(UiServices& services, unitscript::UnitScriptConfig config, const QString& iniPath,
        const QString& helpFile, QWidget* parent = nullptr);
    ~TEd278Form() override;

    // Asked before the entry is written to a file or into an archive (false
    // refuses; the guard says why), and told the path after.
    void setWriteGuard(EntryDocument::WriteGuard guard) { mDocument->setWriteGuard(std::move(guard)); }
    void setWrittenHook(EntryDocument::WrittenHook hook) { mDocument->setWrittenHook(std::move(hook)); }
    // Loads entry #278 straight out of the archive at archivePath, as
    // "Direct L&oad..." would from there; false when it could not be had.
    bool loadDirect(const QString& archivePath) { return mDocument->loadDirect(archivePath); }
    EntryDocument& document() const { return *mDocument; }

    // The entry held, or none before a load succeeded.
    const unitscript::UnitScript* script() const { return mScript ? &*mScript : nullptr; }
    bool isModified() const { return mDocument->isModified(); }
    const unitscript::HandlerView& view() const { return mView; }

    // Asks about unsaved changes, then writes the settings and closes.
    void reject() override;

    // Bottom
    QLabel* LbStatus278;
    QPushButton* BtLoad278;
    QPushButton* BtDirectLoad;
    QPushButton* BtSave;
    QPushButton* BtDirectSave;
    QPushButton* BtHelp;
    QPushButton* BtExit;
    QStatusBar* StatusBar;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QTabWidget* Pages;
    QAction* ActPageSpeed;
    QAction* ActPageGrouping;
    QAction* ActPageAssembler;

    // Speed Editor
    QRadioButton* RbSortByName;
    QRadioButton* RbSortByNumber;
    QComboBox* ProgramCombo;
    QComboBox* EventCombo;
    QListWidget* OthersList;
    QSplitter* DragPanel;
    QListWidget* SrcList;
    QLabel* LbGlobalEvent;
    QCheckBox* CbOpcodes;
    QCheckBox* CbVerbose;
    QLabel* LbWait;
    QSlider* TrackWait;
    QGroupBox* TypeBox;
    QRadioButton* RbType1;
    QRadioButton* RbType2;
    QRadioButton* RbType3;
    QRadioButton* RbType4;
    QLabel* WaitSummary;

    // Grouping
    QRadioButton* RbSortByName1;
    QRadioButton* RbSortByNumber1;
    QComboBox* GroupCombo;
    QListWidget* GroupList;
    QPushButton* BtSetSrcGroup;
    QPushButton* BtSetDstGroup;
    QPushButton* BtClrDstGroup;
    QListWidget* SrcGroupList;
    QListWidget* DstGroupList;
    QPushButton* BtMoveSrcToDst;
    QCheckBox* CbKeepSize;

    // (Dis)assembler
    QPlainTextEdit* ListingMemo;

    // The document's direct load/save dialog.
    TEd278ESaveForm* DirectForm;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A list that clicks select nothing in, and a label for buddy.
    static QListWidget* passiveList();
    static QLabel* buddyLabel(const QString& text, QWidget* buddy);
    // The "Sort units" box of a page.
    static QGroupBox* makeSortBox(QRadioButton*& byName, QRadioButton*& byNumber);

    QWidget* makeSpeedPage();
    QWidget* makeGroupingPage();
    QWidget* makeAssemblerPage();

    void afterLoad();
    void setStatusText(const char* text);
    // Hands the edited entry to the document.
    void markModified();
    void showSize();
    // The whole entry's listing, made when its page is shown after a change.
    void fillWholeListing();

    void rebuildUnitLists();
    void fillUnitCombo(QComboBox* combo, bool byName, int slot);
    int comboSlot(const QComboBox* combo) const;
    unitscript::UnitOrder order(bool byName) const;

    void programSelected();
    void eventSelected();
    void fillListing();
    void updateLine(int index);
    void showSelection();
    void lineClicked(int row);
    void optionsChanged();
    void sortChanged();
    void ticksChanged(int ticks);
    void typeClicked(int type);
    void showSummary();
    void setWaitEditorEnabled(bool enabled);
    // The listing's keys; true when the key was used.
    bool listingKey(int key, bool inListing);

    void groupSelected();
    void groupSortChanged();
    void setSourceGroup();
    void setDestinationGroup();
    void clearDestinationGroup();
    void fillGroupLists();
    void moveClicked();

    UiServices& mServices;
    unitscript::UnitScriptConfig mConfig;
    EntryDocument* mDocument;
    QString mHelpFile;
    std::optional<unitscript::UnitScript> mScript;
    unitscript::HandlerView mView;
    unitscript::Grouping mGrouping;
    std::vector<unitscript::UnitItem> mByNumber;
    std::vector<unitscript::UnitItem> mByName;
    QButtonGroup* mTypeGroup;
    bool mListingStale = true;   // the whole entry's listing needs making
    // Set while the window itself changes controls: their change handlers
    // then do nothing.
    bool mUpdating = false;
};

} // namespace quarvane::ui
