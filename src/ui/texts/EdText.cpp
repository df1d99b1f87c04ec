/*
 * Builds the text entry editor: a list of the entry's strings above a memo where the selected
 * string is edited, backed by a texts::TextEditor made from the file given to load. Before the
 * selection moves or the text is saved, applyMemo writes the memo back into that editor and
 * refreshes the list. Saving goes through a three-button chooser, then writes the editor's bytes
 * to a separate file or to the archive target. A floating read-only window lists control
 * characters and stays in step with its checkbox.
 */
#include "ui/texts/EdText.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "ui/common/Services.h"
#include "ui/common/Text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace quarvane::ui {


// A tool window that stays on top, so the reference can float beside the editor while typing.
TConCharForm::TConCharForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QString::fromLatin1(texts::kReferenceCaption));
    MmReference = new QPlainTextEdit(this);
    MmReference->setReadOnly(true);
    MmReference->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The TypeWriter hint lets Qt pick a fixed-pitch font when no family of that name exists, so
    // the reference's columns line up.
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    MmReference->setFont(mono);
    QStringList lines;
    for (const std::string& line : texts::controlReference())
        lines << qs(line);
    MmReference->setPlainText(lines.join(QLatin1Char('\n')));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MmReference);
    resize(360, 340);
}

// Closing by the title bar and closing by Esc both emit closed, which unticks the editor's
// reference checkbox.
void TConCharForm::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    emit closed();
}

void TConCharForm::reject()
{
    QDialog::reject();
    emit closed();
}

TSaveTextForm::TSaveTextForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(TEdTextForm::kSaveCaption));
    BtSeparate = new QPushButton(QStringLiteral("Save as a separate file..."), this);
    BtReplace = new QPushButton(QStringLiteral("Replace selected entry in WAR archive"), this);
    BtCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    for (QPushButton* b : {BtSeparate, BtReplace, BtCancel})
        layout->addWidget(b);
    // The chosen value becomes exec's result. okClicked treats anything other than SeparateFile or
    // ReplaceEntry, Esc included, as having no target.
    connect(BtSeparate, &QPushButton::clicked, this, [this] { done(SeparateFile); });
    connect(BtReplace, &QPushButton::clicked, this, [this] { done(ReplaceEntry); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { done(Cancel); });
}

TEdTextForm::TEdTextForm(UiServices& services, QString helpFile, QString archiveTarget, QWidget* parent)
    : QDialog(parent), mServices(services), mHelpFile(std::move(helpFile)), mArchiveTarget(std::move(archiveTarget))
{
    LbStrings = new QListWidget(this);
    MmText = new QPlainTextEdit(this);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    LbStrings->setFont(mono);
    MmText->setFont(mono);
    BtOk = new QPushButton(QStringLiteral("&Ok"), this);
    BtCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtHelp = new QPushButton(QStringLiteral("&Help"), this);
    CbReference = new QCheckBox(QStringLiteral("Control char &reference"), this);
    CbWordWrap = new QCheckBox(QStringLiteral("&Word Wrap"), this);
    CbWordWrap->setChecked(true);
    ReferenceForm = new TConCharForm(this);
    SaveForm = new TSaveTextForm(this);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(LbStrings);
    splitter->addWidget(MmText);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CbReference);
    buttons->addWidget(CbWordWrap);
    buttons->addStretch();
    for (QPushButton* b : {BtOk, BtCancel, BtHelp})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(640, 480);
    BtOk->setDefault(true);

    connect(LbStrings, &QListWidget::currentRowChanged, this, &TEdTextForm::rowChanged);
    connect(BtOk, &QPushButton::clicked, this, &TEdTextForm::okClicked);
    connect(BtCancel, &QPushButton::clicked, this, &TEdTextForm::reject);
    connect(BtHelp, &QPushButton::clicked, this, [this] { mServices.showHelp(this, mHelpFile, kHelpTopic); });
    connect(CbWordWrap, &QCheckBox::toggled, this, &TEdTextForm::wordWrapToggled);
    connect(CbReference, &QCheckBox::toggled, this, &TEdTextForm::referenceToggled);
    connect(ReferenceForm, &TConCharForm::closed, this, [this] { CbReference->setChecked(false); });
    // The checkbox was ticked before its signal was connected, so the wrap mode is set here by
    // hand.
    wordWrapToggled(true);
}

bool TEdTextForm::load(const QString& path, int entryNumber)
{
    try {
        // The read is capped at the archive's largest unpacked size. On a failure the title, list
        // and save target stay as they were.
        mEditor.emplace(readWholeFile(path.toStdString(), war::kMaxUnpackedSize));
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return false;
    }
    setWindowTitle(qs(texts::editorCaption(entryNumber)));
    mEntryNumber = entryNumber;
    mTarget.reset();
    mForArchive = false;
    // With no row shown, applyMemo has nothing to write, so the previous entry's memo is never
    // applied to the new text.
    mShown = -1;
    {
        const QSignalBlocker block(LbStrings);
        LbStrings->clear();
    }
    fillList();
    const int first = LbStrings->count() > 0 ? 0 : -1;
    {
        const QSignalBlocker block(LbStrings);
        LbStrings->setCurrentRow(first);
    }
    // Called directly because the selection change was blocked, and because an empty list (row -1)
    // would not change the current row at all.
    showString(first);
    return true;
}

void TEdTextForm::fillList()
{
    // Blocked so that clearing and refilling do not re-enter rowChanged. The current row is kept
    // when it still exists; for example, row 3 of 5 stays selected.
    const QSignalBlocker block(LbStrings);
    const int row = LbStrings->currentRow();
    LbStrings->clear();
    for (const std::string& r : mEditor->rows())
        LbStrings->addItem(qs(r));
    if (row >= 0 && row < LbStrings->count())
        LbStrings->setCurrentRow(row);
}

bool TEdTextForm::applyMemo()
{
    if (mShown < 0 || !MmText->document()->isModified())
        return true;
    std::vector<std::string> memo;
    // Qt keeps empty parts, so an empty memo gives one empty line, and a trailing newline adds an
    // empty last line.
    for (const QString& line : MmText->toPlainText().split(QLatin1Char('\n')))
        memo.push_back(line.toStdString());
    try {
        mEditor->apply(static_cast<std::size_t>(mShown), memo);
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return false;
    }
    MmText->document()->setModified(false);
    // Refilled because applying can change how the edited string appears in the list.
    fillList();
    return true;
}

void TEdTextForm::showString(int row)
{
    mShown = row;
    if (row < 0) {
        MmText->clear();
        MmText->document()->setModified(false);
        return;
    }
    const texts::TextEditor::Shown shown = mEditor->show(static_cast<std::size_t>(row));
    QStringList lines;
    for (const std::string& line : shown.lines)
        lines << qs(line);
    MmText->setPlainText(lines.join(QLatin1Char('\n')));
    // Marked unmodified so that moving away without typing does not write the shown text back.
    MmText->document()->setModified(false);
    if (!shown.warning.empty())
        mServices.message(this, MessageKind::Warning, qs(shown.warning));
}

void TEdTextForm::rowChanged(int row)
{
    // Set while the selection is put back below. That setCurrentRow re-enters here and must
    // neither apply again nor show another row.
    if (mRestoring)
        return;
    if (!applyMemo()) {
        // The edited string stays selected and the memo keeps its text.
        mRestoring = true;
        LbStrings->setCurrentRow(mShown);
        mRestoring = false;
        return;
    }
    showString(row);
}

bool TEdTextForm::hasEdits() const
{
    // Counts both edits already applied to the editor and typing that is still only in the memo.
    return mEditor && (mEditor->changed() || (mShown >= 0 && MmText->document()->isModified()));
}

void TEdTextForm::reject()
{
    if (hasEdits()) {
        switch (mServices.question(this, QString::fromLatin1(kUnsavedQuestion).arg(mEntryNumber), Buttons::YesNoCancel)) {
        case Answer::Yes:
            // A save that went through has closed the editor already.
            okClicked();
            return;
        case Answer::No:
            break;
        case Answer::Cancel:
            return;
        }
    }
    QDialog::reject();
}

void TEdTextForm::okClicked()
{
    if (!applyMemo())
        return;
    // Taken after applying, so it covers memo edits too. It decides below whether cancelling the
    // chooser closes the window.
    const bool changed = mEditor->changed();
    const int choice = mServices.exec(*SaveForm);
    std::optional<QString> target;
    bool forArchive = false;
    if (choice == TSaveTextForm::SeparateFile) {
        FileRequest request;
        request.title = QString::fromLatin1(kSaveCaption);
        request.filter = QString::fromLatin1(kSeparateFilter);
        request.confirmOverwrite = true;
        // A cancelled save dialog leaves target empty and takes the same path as cancelling the
        // chooser.
        target = mServices.saveFileName(this, request);
    } else if (choice == TSaveTextForm::ReplaceEntry) {
        target = mArchiveTarget;
        forArchive = true;
    }
    if (!target) {
        if (!changed)
            QDialog::reject();
        return;   // an edited entry keeps its editor open
    }
    // A write failure is shown, and the window stays open with its previous target and flag.
    try {
        writeWholeFile(target->toStdString(), mEditor->bytes());
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    // Recorded only after a successful write, just before accepting.
    mTarget = target;
    mForArchive = forArchive;
    accept();
}

void TEdTextForm::wordWrapToggled(bool on)
{
    MmText->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // While wrapping, lines never exceed the width, so the horizontal scrollbar is hidden.
    MmText->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TEdTextForm::referenceToggled(bool on)
{
    if (on) {
        ReferenceForm->show();
        ReferenceForm->raise();
    } else {
        ReferenceForm->hide();
    }
}

void TEdTextForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Raising the reference whenever the editor is activated keeps it from being hidden behind the
    // editor.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && ReferenceForm->isVisible())
        ReferenceForm->raise();
}

} // namespace quarvane::ui
