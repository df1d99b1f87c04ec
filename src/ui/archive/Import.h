// The import dialog: put a file of the user's into the archive in place of
// the selected entry, or before or after it, optionally compressed. The
// archive is rebuilt into the working file "Quarvane.war" and saved where the
// user chooses; "&Fast Import" instead overwrites the entry in place when the
// new content fits. The same rebuild deletes the selected entry.
#pragma once

#include "archive/EntryType.h"

#include "archive/Rebuild.h"
#include "ui/common/Environment.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarvane {
class StatusSink;
}

namespace quarvane::ui {

class UiServices;

class TImportForm final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 20;

    TImportForm(UiServices& services, const Environment& env, StatusSink& status, QWidget* parent = nullptr);

    // Prepares a showing for the entry at entryNumber of the archive at
    // archivePath, which holds entryCount entries: clears the result flag
    // and the confirmation, and sets the caption.
    void prepare(const QString& archivePath, int entryNumber, int entryCount);
    // The kind of the entry a replacement goes into; a file that looks like
    // another kind is questioned before it replaces the entry.
    void setEntryKind(EntryType kind) { mKind = kind; }
    // The archive lies inside an MPQ archive (refusal: what Fast Import
    // says, empty for a plain archive): nothing is written into it, and the
    // rebuilt archive is proposed as savePreset.
    void setReadOnly(const QString& refusal, const QString& savePreset)
    {
        mReadOnlyRefusal = refusal;
        mSavePreset = savePreset;
    }
    // The question when the file at path looks like another kind than
    // kind; empty when it does not (or either kind is unknown).
    static QString kindWarning(const QString& path, EntryType kind, int entryNumber);

    // Rebuilds the archive without the selected entry and runs the save
    // loop, without showing the dialog. Returns false when it failed (the
    // error was shown).
    bool runDelete();

    // Whether the open archive itself was replaced (rebuilt over, or written
    // in place by Fast Import): the main window then reopens it.
    bool archiveReplaced() const { return mReplaced; }
    // What was written, for the status bar ("Archive saved as …"); empty
    // when nothing was.
    const QString& confirmation() const { return mConfirmation; }
    // Where the rebuilt archive was saved; empty when it was not.
    const QString& savedAs() const { return mSavedAs; }

    // The question asked before an insertion, and the note under the
    // question before a deletion: both shift the numbers of later entries.
    // Empty where no entry comes after the place (inserting after the last
    // entry, deleting the last), and then nothing is asked or noted.
    static QString insertWarning(int entryNumber, bool before, int entryCount);
    static QString deleteWarning(int entryNumber, int entryCount);

    QLineEdit* EdFilename;
    QPushButton* BtBrowse;
    QRadioButton* RbBefore;
    QRadioButton* RbReplace;
    QRadioButton* RbAfter;
    QCheckBox* CbCompress;
    QPushButton* BtImport;
    QPushButton* BtFastImport;
    QPushButton* BtCancel;

private:
    RebuildMode chosenMode() const;
    void updateCaption();
    void browseClicked();
    void importClicked();
    void fastImportClicked();
    // Rebuilds into the working archive and runs the save loop; false when
    // the rebuild failed.
    bool rebuild(RebuildMode mode);

    UiServices& mServices;
    Environment mEnv;
    StatusSink& mStatus;
    QString mArchivePath;
    QString mReadOnlyRefusal;
    QString mSavePreset;
    int mEntry = 0;
    int mCount = 0;
    bool mReplaced = false;
    QString mConfirmation;
    QString mSavedAs;
    EntryType mKind = EntryType::Unknown;
};

} // namespace quarvane::ui
