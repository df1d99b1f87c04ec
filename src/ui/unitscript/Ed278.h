// The speed editor of entry #278: lists the event handlers of each unit's
// program, changes the ticks and the type of every wait ("Speed Editor"),
// and moves a unit from the program it shares to another group's program or
// to a copy of its own ("Grouping"). The entry comes from a file or straight
// out of a maindat.war and goes back the same ways. The window only shows
// the core's HandlerView and Grouping and forwards the user's actions.
#pragma once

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

    // The entry held, or none before a load succeeded.
    const unitscript::UnitScript* script() const { return mScript ? &*mScript : nullptr; }
    bool isModified() const { return mModified; }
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

    // The direct load/save dialog, made once for the window.
    TEd278ESaveForm* DirectForm;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeSpeedPage();
    QWidget* makeGroupingPage();
    QWidget* makeAssemblerPage();

    void applySettings();
    void writeSettings();

    void loadClicked();
    void saveClicked();
    void directLoadClicked();
    void directSaveClicked();
    // The unsaved-changes question; false when the user cancelled (or the
    // save they asked for did not go through).
    bool confirmLeave();
    // Takes a loaded entry; throws the check's Error and keeps the old one.
    void takeEntry(std::vector<std::uint8_t> bytes);
    void afterLoad();
    void setStatusText(const char* text);
    void markModified();
    void showSize();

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
    QString mIniPath;
    QString mWritePath;  // where the settings are saved; empty: mIniPath
    QString mHelpFile;
    std::optional<unitscript::UnitScript> mScript;
    unitscript::HandlerView mView;
    unitscript::Grouping mGrouping;
    std::vector<unitscript::UnitItem> mByNumber;
    std::vector<unitscript::UnitItem> mByName;
    QButtonGroup* mTypeGroup;
    QString mFileName;
    bool mModified = false;
    bool mSettingsApplied = false;
    // Set while the window itself changes controls: their change handlers
    // then do nothing.
    bool mUpdating = false;
};

// The texts the window shows (in a namespace of their own: other editors
// say "loaded" and "saved" in their own words).
namespace ed278 {
constexpr const char* kEditorCaption = "Entry 278 Editor";
constexpr const char* kNotLoaded = "Entry #278 is not loaded.";
constexpr const char* kLoaded = "Entry #278 is loaded.";
constexpr const char* kSaved = "Entry #278 is saved.";
constexpr const char* kModified = "Entry #278 is modified";
constexpr const char* kSaveTitle = "Save entry #278 as";
constexpr const char* kLoadTitle = "Load entry #278";
constexpr const char* kAllFilesFilter = "All files (*.*)|*.*";
constexpr const char* kUnsavedQuestion = "You modified some values. Do you want to save the changes ?";
constexpr const char* kSizeText = "Size: %1 bytes";
constexpr const char* kErrorReading = "Error reading ";
constexpr const char* kErrorWriting = "Error writing ";
} // namespace ed278

} // namespace quarvane::ui
