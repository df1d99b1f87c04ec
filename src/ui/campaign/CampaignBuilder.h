// TWCMBuilderForm, the campaign builder, with its patch dialog TWCMEditForm
// and description dialog TWCMDescForm: a list of patches (each puts one file
// into entry n of a named game archive), edited and saved as a template and
// built into a campaign data file.
#pragma once

#include "campaign/Campaign.h"

#include <QDialog>
#include <QMainWindow>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace quarvane::ui {

class UiServices;

// One patch: archive name, entry number, file, action and compression.
class TWCMEditForm final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kBadEntry = "Entry # must be a non-negative integer value";

    explicit TWCMEditForm(UiServices& services, QWidget* parent = nullptr);

    void setPatch(const campaign::TWCMEntry& patch);
    // The patch as the fields show it; the name in upper case.
    campaign::TWCMEntry patch() const;

    QComboBox* CbArchive;
    QLineEdit* EdEntry;
    QLineEdit* EdFile;
    QPushButton* BtBrowse;
    QRadioButton* RbBefore;
    QRadioButton* RbReplace;
    QRadioButton* RbAfter;
    QCheckBox* CbCompress;
    QPushButton* BtOk;
    QPushButton* BtCancel;

private:
    void okClicked();

    UiServices& mServices;
};

// The campaign's description: free text, each line one description line.
class TWCMDescForm final : public QDialog {
    Q_OBJECT
public:
    explicit TWCMDescForm(QWidget* parent = nullptr);

    QPlainTextEdit* MmDescription;
    QPushButton* BtClose;
};

class TWCMBuilderForm final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kTemplateFilter = "Quarvane Campaign Template (*.wct)|*.wct|All files (*.*)|*.*";
    static constexpr const char* kDataFilter = "Quarvane Campaign Data (*.wcd)|*.wcd|All files (*.*)|*.*";
    static constexpr const char* kSaveChanges = "Save changes to current campaign template ?";

    explicit TWCMBuilderForm(UiServices& services, QWidget* parent = nullptr);

    const campaign::CampaignTemplate& campaign() const { return mCampaign; }
    bool modified() const { return mModified; }

    // Reads a template (no question asked); false when it failed (the
    // error was shown; the patches read so far stay).
    bool openTemplate(const QString& path);

    QAction* BtNew;
    QAction* BtOpen;
    QAction* BtSave;
    QAction* ActSaveAs;
    QAction* BtAdd;
    QAction* BtRemove;
    QAction* ActEdit;
    QAction* BtDescription;
    QAction* BtBuild;
    QTreeWidget* ListPatches;
    TWCMEditForm* EditForm;
    TWCMDescForm* DescForm;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setModified(bool on);
    void updateCaption();
    void fillList();
    int selectedPatch() const;
    // The question about unsaved changes; true when the caller may go on.
    bool askSaveChanges();
    bool save();
    bool saveAs();
    bool writeTo(const QString& path);
    void newClicked();
    void openClicked();
    void addClicked();
    void removeClicked();
    void editClicked();
    void descriptionClicked();
    void buildClicked();

    UiServices& mServices;
    campaign::CampaignTemplate mCampaign;
    campaign::SortColumn mColumn = campaign::SortColumn::Archive;
    QString mFileName;
    bool mModified = false;
};

} // namespace quarvane::ui
