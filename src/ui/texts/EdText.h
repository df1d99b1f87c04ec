// The text editor: the strings of a text-table entry in a list, the
// selected one in a memo in its readable display form, the control-character
// reference beside it, and the choice of where the edited entry goes.
#pragma once

#include "texts/TextEditor.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace quarvane::ui {

class UiServices;

// The reference of control words; read-only, always on top.
class TConCharForm final : public QDialog {
    Q_OBJECT
public:
    explicit TConCharForm(QWidget* parent = nullptr);

    QPlainTextEdit* MmReference;

    void reject() override;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Where the edited entry goes. The dialog's result is one of Choice.
class TSaveTextForm final : public QDialog {
    Q_OBJECT
public:
    enum Choice { Cancel = 0, SeparateFile = 1, ReplaceEntry = 2 };

    explicit TSaveTextForm(QWidget* parent = nullptr);

    QPushButton* BtSeparate;
    QPushButton* BtReplace;
    QPushButton* BtCancel;
};

class TEdTextForm final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 50;
    static constexpr const char* kSaveCaption = "Save text strings entry";
    static constexpr const char* kSeparateFilter = "All files (*.*)|*.*";
    // Asked when the editor is left with edits; %1 is the entry's number.
    static constexpr const char* kUnsavedQuestion = "Entry #%1 was modified. Save changes ?";

    // archiveTarget is the working file the entry is written to for the
    // archive ("Quarvane.t00").
    TEdTextForm(UiServices& services, QString helpFile, QString archiveTarget, QWidget* parent = nullptr);

    // Reads the entry from path and shows its first string; false (the
    // error was shown) when the file is no text table.
    bool load(const QString& path, int entryNumber);

    // Where the edited entry was written, once "&Ok" went through with a
    // target; whether that target is the one for the archive.
    const std::optional<QString>& target() const { return mTarget; }
    bool forArchive() const { return mForArchive; }

    // "&Cancel", Esc and closing the window: with edits, asks whether to
    // save them first; "Yes" goes on only when they were saved.
    void reject() override;

    QListWidget* LbStrings;
    QPlainTextEdit* MmText;
    QPushButton* BtOk;
    QPushButton* BtCancel;
    QPushButton* BtHelp;
    QCheckBox* CbReference;
    QCheckBox* CbWordWrap;
    TConCharForm* ReferenceForm;
    TSaveTextForm* SaveForm;

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillList();
    // Reads the memo back into the string shown; false (the error was
    // shown) when it is no valid display form.
    bool applyMemo();
    void showString(int row);
    void rowChanged(int row);
    // Reads the memo back, asks where the entry goes and writes it there;
    // the editor closes once it was written.
    void okClicked();
    // Whether there are edits that leaving would drop.
    bool hasEdits() const;
    void wordWrapToggled(bool on);
    void referenceToggled(bool on);

    UiServices& mServices;
    QString mHelpFile;
    QString mArchiveTarget;
    std::optional<texts::TextEditor> mEditor;
    int mShown = -1;
    int mEntryNumber = 0;
    bool mRestoring = false;
    std::optional<QString> mTarget;
    bool mForArchive = false;
};

} // namespace quarvane::ui
