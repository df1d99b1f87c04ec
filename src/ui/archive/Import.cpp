/*
 * Runs the import dialog. Each showing is set up by prepare, and then by setEntryKind and
 * setReadOnly, which must come after prepare because it clears what they set. Import asks a kind
 * question (replace) or a shift question (insert), then hands everything to rebuildAndSave and
 * copies its outcome into the replaced, confirmation and savedAs fields. Fast Import builds the
 * entry from the file and writes it straight into the archive with directSave. runDelete uses the
 * same rebuild path without showing the dialog.
 */
#include "ui/archive/Import.h"

#include "archive/Detection.h"
#include "archive/DirectIO.h"
#include "archive/ExtractFormats.h"
#include "archive/Settings.h"
#include "base/Error.h"
#include "base/File.h"
#include "ui/common/RebuildSave.h"
#include "ui/common/Services.h"
#include "ui/common/Text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvane::ui {

namespace {


// The exception's what() text is shown as the error message.
QString errorText(const std::exception& e)
{
    return QString::fromStdString(e.what());
}

} // namespace

TImportForm::TImportForm(UiServices& services, const Environment& env, StatusSink& status, QWidget* parent)
    : QDialog(parent), mServices(services), mEnv(env), mStatus(status)
{
    EdFilename = new QLineEdit;
    BtBrowse = new QPushButton(QStringLiteral("&Browse..."));
    auto* fileGroup = new QGroupBox(QStringLiteral("Import &file"));
    auto* fileRow = new QHBoxLayout(fileGroup);
    fileRow->addWidget(EdFilename, 1);
    fileRow->addWidget(BtBrowse);

    RbBefore = new QRadioButton(QStringLiteral("Insert b&efore selected entry"));
    RbReplace = new QRadioButton(QStringLiteral("&Replace selected entry"));
    RbAfter = new QRadioButton(QStringLiteral("Insert &after selected entry"));
    CbCompress = new QCheckBox(QStringLiteral("Co&mpress"));
    // Replace is the default mode; prepare sets the caption to match.
    RbReplace->setChecked(true);
    auto* optionGroup = new QGroupBox(QStringLiteral("Import &options"));
    auto* options = new QVBoxLayout(optionGroup);
    options->addWidget(RbBefore);
    options->addWidget(RbReplace);
    options->addWidget(RbAfter);
    options->addSpacing(6);
    options->addWidget(CbCompress);

    auto* buttons = new QDialogButtonBox;
    BtImport = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::ActionRole);
    BtFastImport = buttons->addButton(QStringLiteral("&Fast Import"), QDialogButtonBox::ActionRole);
    BtCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    BtImport->setDefault(true);
    BtFastImport->setToolTip(QStringLiteral("Overwrite the entry inside the open archive, when the file fits its room"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileGroup);
    layout->addWidget(optionGroup);
    layout->addWidget(buttons);
    setMinimumWidth(460);

    connect(BtBrowse, &QPushButton::clicked, this, &TImportForm::browseClicked);
    connect(BtImport, &QPushButton::clicked, this, &TImportForm::importClicked);
    connect(BtFastImport, &QPushButton::clicked, this, &TImportForm::fastImportClicked);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each radio change retitles the window and enables or disables Fast Import.
    for (QRadioButton* rb : {RbBefore, RbReplace, RbAfter})
        connect(rb, &QRadioButton::toggled, this, &TImportForm::updateCaption);
}

void TImportForm::prepare(const QString& archivePath, int entryNumber, int entryCount)
{
    mArchivePath = archivePath;
    // Everything from the previous showing is cleared, including the read-only refusal, the save
    // preset and the entry kind.
    mReadOnlyRefusal.clear();
    mSavePreset.clear();
    mEntry = entryNumber;
    mCount = entryCount;
    mReplaced = false;
    mConfirmation.clear();
    mSavedAs.clear();
    mKind = EntryType::Unknown;
    // Closing the window without pressing a button now reads as rejected.
    setResult(QDialog::Rejected);
    updateCaption();
}

RebuildMode TImportForm::chosenMode() const
{
    if (RbBefore->isChecked())
        return RebuildMode::InsertBefore;
    if (RbAfter->isChecked())
        return RebuildMode::InsertAfter;
    return RebuildMode::Replace;
}

void TImportForm::updateCaption()
{
    const char* word = "Replace";
    if (RbBefore->isChecked())
        word = "Insert before";
    else if (RbAfter->isChecked())
        word = "Insert after";
    // Example: entry 26 in Replace mode is titled "Replace file #26 ($1a)".
    setWindowTitle(QString::fromLatin1(word) + QStringLiteral(" file #%1 ($%2)").arg(mEntry).arg(mEntry, 0, 16));
    // Fast Import is only possible for a replacement.
    BtFastImport->setEnabled(RbReplace->isChecked());
}

QString TImportForm::insertWarning(int entryNumber, bool before, int entryCount)
{
    // Example with 10 entries: after #9 gives firstShifted 10, which is not below 10, so no
    // warning; before #9 warns from #9.
    const int firstShifted = before ? entryNumber : entryNumber + 1;
    if (firstShifted >= entryCount)
        return {};
    return QStringLiteral("Every entry from #%1 on moves up by one number. The game finds its data by "
                          "entry number, so an archive with shifted entries may no longer work with it.\n"
                          "Insert the file anyway ?")
        .arg(firstShifted);
}

QString TImportForm::deleteWarning(int entryNumber, int entryCount)
{
    // Example with 10 entries: deleting #9 gives no note, deleting #3 notes that the entries after
    // #3 move.
    if (entryNumber + 1 >= entryCount)
        return {};
    return QStringLiteral("Every entry after #%1 moves down by one number. The game finds its data by "
                          "entry number, so an archive with shifted entries may no longer work with it.")
        .arg(entryNumber);
}

void TImportForm::browseClicked()
{
    browseInto(mServices, *EdFilename, QStringLiteral("Select file to import"),
        QString::fromLatin1(extract::kAllFilesFilter));
}

QString TImportForm::kindWarning(const QString& path, EntryType kind, int entryNumber)
{
    // With no entry kind set, nothing is compared.
    if (kind == EntryType::Unknown)
        return {};
    // Detection looks at the first bytes and the size only.
    std::vector<std::uint8_t> peek(war::kPeekSize);
    std::uint64_t size = 0;
    try {
        File file = File::open(path.toStdString(), FileMode::Read);
        size = file.size();
        // read returns the count of bytes read, so a file shorter than the peek size shrinks the
        // buffer to that count.
        peek.resize(file.read(peek));
    } catch (const std::exception&) {
        // A file that cannot be opened or read raises no question here.
        return {};   // the import itself says what is wrong with the file
    }
    // Oversized files stop here, so the size cast below cannot truncate.
    if (size > war::kMaxUnpackedSize)
        return {};   // too large for an entry: the import says so
    const EntryType found = detectEntryType(peek, static_cast<std::uint32_t>(size)).type;
    // The sprite kinds and the two map kinds are one family each.
    auto family = [](EntryType t) {
        switch (t) {
        case EntryType::Gfu:
        case EntryType::Gfa:
        case EntryType::Gua: return EntryType::Gfx;
        case EntryType::Vv4: return EntryType::Pud;
        default: return t;
        }
    };
    // A file whose kind cannot be detected is never questioned.
    if (found == EntryType::Unknown || family(found) == family(kind))
        return {};
    return QStringLiteral("The file looks like %1 data, but entry #%2 holds %3 data.\nImport it anyway ?")
        .arg(qs(knowledgeBaseCode(found)), QString::number(entryNumber), qs(knowledgeBaseCode(kind)));
}

void TImportForm::importClicked()
{
    const RebuildMode mode = chosenMode();
    // Declining either question leaves the dialog open and unchanged.
    if (mode == RebuildMode::Replace) {
        const QString warning = kindWarning(EdFilename->text(), mKind, mEntry);
        if (!warning.isEmpty() && mServices.question(this, warning, Buttons::YesNo) != Answer::Yes)
            return;
    } else {
        const QString warning = insertWarning(mEntry, mode == RebuildMode::InsertBefore, mCount);
        if (!warning.isEmpty() && mServices.question(this, warning, Buttons::YesNo) != Answer::Yes)
            return;
    }
    // The dialog stays open when the rebuild fails.
    if (rebuild(mode))
        accept();
}

void TImportForm::fastImportClicked()
{
    // The slot checks the mode itself, not only the button's enabled state.
    if (!RbReplace->isChecked())
        return;
    // An archive inside an MPQ archive is never written in place; the refusal text is shown
    // instead.
    if (!mReadOnlyRefusal.isEmpty()) {
        mServices.message(this, MessageKind::Error, mReadOnlyRefusal);
        return;
    }
    const QString warning = kindWarning(EdFilename->text(), mKind, mEntry);
    if (!warning.isEmpty() && mServices.question(this, warning, Buttons::YesNo) != Answer::Yes)
        return;
    try {
        // Any failure or cancel leaves the flags and confirmation as they were, and the dialog
        // stays open.
        const NewEntry entry = makeNewEntryFromFile(EdFilename->text().toStdString(), CbCompress->isChecked(), mStatus);
        directSave(mArchivePath.toStdString(), mEntry, entry.data, entry.header, mStatus);
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, errorText(e));
        return;
    }
    // This tells the main window to reopen the archive it has open.
    mReplaced = true;
    mConfirmation = QStringLiteral("Entry #%1 written into %2").arg(mEntry).arg(mArchivePath);
    accept();
}

bool TImportForm::runDelete()
{
    mReplaced = false;
    return rebuild(RebuildMode::Delete);
}

bool TImportForm::rebuild(RebuildMode mode)
{
    // The saved-title choice separates deletion from import, and mSavePreset carries the name
    // proposed for a read-only source.
    const RebuildOutcome outcome = rebuildAndSave(mServices, this, mEnv, mStatus, mArchivePath, mode, mEntry,
        EdFilename->text(), CbCompress->isChecked(),
        mode == RebuildMode::Delete ? kDeletionSavedTitle : kImportSavedTitle, mSavePreset);
    mReplaced = outcome.replaced;
    mConfirmation = outcome.confirmation;
    mSavedAs = outcome.savedAs;
    // The outcome fields are copied even when the rebuild did not succeed.
    return outcome.rebuilt;
}

} // namespace quarvane::ui
