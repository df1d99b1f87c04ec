/*
 * Edits a campaign template, a description plus a list of patches that each name an archive, an
 * entry number, a file, an action and a compression flag, and builds a campaign data file from it.
 * The builder window owns the template in mCampaign and two dialogs it reuses: the edit dialog
 * fills in one patch and the description dialog edits the free text. Each change to mCampaign
 * marks the window modified and refills the list; saving, opening a template or starting a new one
 * clears the mark. fillList sorts mCampaign.patches itself before it shows them, so a row of the
 * list is always the index of its patch. Actions that would drop unsaved changes first ask whether
 * to save.
 */
#include "ui/campaign/CampaignBuilder.h"

#include "base/Error.h"
#include "base/File.h"
#include "ui/common/Services.h"
#include "ui/common/WaitCursor.h"
#include "ui/common/Text.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace quarvane::ui {

namespace {

using campaign::Action;
using campaign::TWCMEntry;

// Offered in the editable combo box; any other name may be typed in.
constexpr std::array<const char*, 5> kArchiveChoices = {
    "MAINDAT.WAR", "MUDDAT.CUD", "REZDAT.WAR", "SFXDAT.SUD", "STRDAT.WAR"};
constexpr std::array<const char*, 5> kColumns = {"Archive", "Action", "Entry #", "Compress", "File"};
// Four widths for five columns: the last one, File, stretches to the window.
constexpr std::array<int, 4> kColumnWidths = {100, 75, 60, 80};

QString actionText(Action a)
{
    switch (a) {
    case Action::InsertBefore: return QStringLiteral("insert before");
    case Action::InsertAfter: return QStringLiteral("insert after");
    // Replace leaves the switch; the shared return below also gives "replace" for any value the
    // switch does not list.
    case Action::Replace: break;
    }
    return QStringLiteral("replace");
}

} // namespace

TWCMEditForm::TWCMEditForm(UiServices& services, QWidget* parent) : QDialog(parent), mServices(services)
{
    setWindowTitle(QStringLiteral("Add to campaign"));
    CbArchive = new QComboBox(this);
    CbArchive->setEditable(true);
    for (const char* name : kArchiveChoices)
        CbArchive->addItem(QString::fromLatin1(name));
    CbArchive->setCurrentIndex(0);
    // A new dialog starts at entry 0, Replace and compressed.
    EdEntry = new QLineEdit(QStringLiteral("0"), this);
    EdFile = new QLineEdit(this);
    BtBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    RbBefore = new QRadioButton(QStringLiteral("Insert &before"), this);
    RbReplace = new QRadioButton(QStringLiteral("&Replace"), this);
    RbAfter = new QRadioButton(QStringLiteral("Insert &after"), this);
    RbReplace->setChecked(true);
    // Templates may hold insertions; the dialog makes replacements only.
    RbBefore->setEnabled(false);
    RbAfter->setEnabled(false);
    CbCompress = new QCheckBox(QStringLiteral("&Compress"), this);
    CbCompress->setChecked(true);
    BtOk = new QPushButton(QStringLiteral("&Ok"), this);
    BtCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtOk->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Archive &name"), CbArchive);
    form->addRow(QStringLiteral("&Entry #"), EdEntry);
    auto* file = new QHBoxLayout;
    file->addWidget(EdFile, 1);
    file->addWidget(BtBrowse);
    // A label beside a layout gets no buddy of its own, and without one
    // its "&" would show.
    auto* fileLabel = new QLabel(QStringLiteral("&File"), this);
    fileLabel->setBuddy(EdFile);
    form->addRow(fileLabel, file);
    auto* actions = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{RbBefore, RbReplace, RbAfter, CbCompress})
        actions->addWidget(w);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(actions);
    layout->addLayout(buttons);

    connect(BtOk, &QPushButton::clicked, this, &TWCMEditForm::okClicked);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtBrowse, &QPushButton::clicked, this, [this] {
        FileRequest request;
        request.title = QStringLiteral("Select file to add");
        request.filter = QStringLiteral("All files (*.*)|*.*");
        request.preset = EdFile->text();
        if (const auto chosen = mServices.openFileName(this, request))
            EdFile->setText(*chosen);
    });
}

void TWCMEditForm::setPatch(const TWCMEntry& patch)
{
    // The combo box is editable, so the saved name is set as text even when it is not one of the
    // choices.
    CbArchive->setEditText(qs(patch.archiveName));
    EdEntry->setText(QString::number(patch.entryNumber));
    EdFile->setText(qs(patch.fileName));
    RbBefore->setChecked(patch.action == Action::InsertBefore);
    RbAfter->setChecked(patch.action == Action::InsertAfter);
    RbReplace->setChecked(patch.action == Action::Replace);
    CbCompress->setChecked(patch.compress);
}

TWCMEntry TWCMEditForm::patch() const
{
    TWCMEntry p;
    // Upper-cased, so "rezdat.war" is stored as "REZDAT.WAR".
    p.archiveName = CbArchive->currentText().toUpper().toStdString();
    // No check here: okClicked has already rejected any text that toInt cannot read, so " 12 "
    // gives 12 after trimming.
    p.entryNumber = EdEntry->text().trimmed().toInt();
    p.fileName = EdFile->text().toStdString();
    p.action = RbBefore->isChecked() ? Action::InsertBefore
        : RbAfter->isChecked()       ? Action::InsertAfter
                                     : Action::Replace;
    p.compress = CbCompress->isChecked();
    return p;
}

void TWCMEditForm::okClicked()
{
    bool ok = false;
    const int n = EdEntry->text().trimmed().toInt(&ok);
    // Empty text, "abc" and "-1" all keep the dialog open with the error and the focus back on the
    // entry field.
    if (!ok || n < 0) {
        mServices.message(this, MessageKind::Error, QString::fromLatin1(kBadEntry));
        EdEntry->setFocus();
        return;
    }
    accept();
}

TWCMDescForm::TWCMDescForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Campaign description"));
    MmDescription = new QPlainTextEdit(this);
    MmDescription->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab is typed into the text rather than moving the focus.
    MmDescription->setTabChangesFocus(false);
    BtClose = new QPushButton(QStringLiteral("&Ok"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MmDescription);
    layout->addWidget(BtClose, 0, Qt::AlignRight);
    connect(BtClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 260);
}

TWCMBuilderForm::TWCMBuilderForm(UiServices& services, QWidget* parent) : QMainWindow(parent), mServices(services)
{
    // The window deletes itself when a close goes through; closeEvent can still refuse the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // A null hint and an empty key sequence are both skipped, so actions such as Save As get
    // neither.
    auto make = [this](const char* text, const char* hint, QKeySequence key) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        if (hint)
            a->setStatusTip(QString::fromUtf8(hint));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    BtNew = make("&New", "Create a new campaign template", {});
    BtOpen = make("&Open...", "Open a campaign template", QKeySequence(Qt::CTRL | Qt::Key_O));
    BtSave = make("&Save", "Save the campaign template", QKeySequence(Qt::CTRL | Qt::Key_S));
    ActSaveAs = make("Save &As...", nullptr, {});
    BtAdd = make("&Add file...", "Add a file to the campaign", QKeySequence(Qt::Key_Insert));
    BtRemove = make("&Remove file", "Remove the selected file", QKeySequence(Qt::Key_Delete));
    ActEdit = make("&Edit file...", nullptr, {});
    BtDescription = make("&Description...", "Edit the campaign's description", {});
    BtBuild = make("&Build data file...", "Build the campaign data file", {});

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addActions({BtNew, BtOpen, BtSave, ActSaveAs});
    QMenu* camp = menuBar()->addMenu(QStringLiteral("&Campaign"));
    camp->addActions({BtAdd, BtRemove, ActEdit, BtDescription, BtBuild});
    QToolBar* bar = addToolBar(QStringLiteral("Campaign"));
    bar->addActions({BtNew, BtOpen, BtSave});
    bar->addSeparator();
    bar->addActions({BtAdd, BtRemove, BtDescription, BtBuild});

    ListPatches = new QTreeWidget(this);
    ListPatches->setRootIsDecorated(false);
    ListPatches->setColumnCount(static_cast<int>(kColumns.size()));
    QStringList headers;
    for (const char* h : kColumns)
        headers << QString::fromLatin1(h);
    ListPatches->setHeaderLabels(headers);
    for (std::size_t i = 0; i < kColumnWidths.size(); ++i)
        ListPatches->setColumnWidth(static_cast<int>(i), kColumnWidths[i]);
    ListPatches->header()->setStretchLastSection(true);
    ListPatches->header()->setSectionsClickable(true);
    setCentralWidget(ListPatches);
    // Both dialogs are made once and reused; their fields keep the last values between uses.
    EditForm = new TWCMEditForm(services, this);
    DescForm = new TWCMDescForm(this);
    resize(600, 360);

    connect(BtNew, &QAction::triggered, this, &TWCMBuilderForm::newClicked);
    connect(BtOpen, &QAction::triggered, this, &TWCMBuilderForm::openClicked);
    connect(BtSave, &QAction::triggered, this, &TWCMBuilderForm::save);
    connect(ActSaveAs, &QAction::triggered, this, &TWCMBuilderForm::saveAs);
    connect(BtAdd, &QAction::triggered, this, &TWCMBuilderForm::addClicked);
    connect(BtRemove, &QAction::triggered, this, &TWCMBuilderForm::removeClicked);
    connect(ActEdit, &QAction::triggered, this, &TWCMBuilderForm::editClicked);
    connect(BtDescription, &QAction::triggered, this, &TWCMBuilderForm::descriptionClicked);
    connect(BtBuild, &QAction::triggered, this, &TWCMBuilderForm::buildClicked);
    connect(ListPatches, &QTreeWidget::itemDoubleClicked, this, &TWCMBuilderForm::editClicked);
    // The clicked column's index is taken as the sort column; fillList sorts the patches again and
    // redraws them.
    connect(ListPatches->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        mColumn = static_cast<campaign::SortColumn>(column);
        fillList();
    });
    // Every edit in the description dialog rewrites the description and marks the template
    // modified; loading it with signals blocked avoids that.
    connect(DescForm->MmDescription, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = DescForm->MmDescription->toPlainText();
        mCampaign.description.clear();
        // Empty text gives no lines at all rather than one empty line, while "a\nb" gives two.
        if (!text.isEmpty())
            for (const QString& line : text.split(QLatin1Char('\n')))
                mCampaign.description.push_back(line.toStdString());
        setModified(true);
    });
    updateCaption();
}

void TWCMBuilderForm::setModified(bool on)
{
    mModified = on;
    updateCaption();
}

void TWCMBuilderForm::updateCaption()
{
    const QString name = mFileName.isEmpty() ? QStringLiteral("unnamed") : QFileInfo(mFileName).fileName();
    // For example "Campaign Builder - [unnamed] *" for a new, changed template.
    setWindowTitle(QStringLiteral("Campaign Builder - [%1]%2").arg(name, mModified ? QStringLiteral(" *") : QString()));
}

void TWCMBuilderForm::fillList()
{
    // Sorts the stored patches, not just the view, which keeps the row indexes that removeClicked
    // and editClicked use equal to the patch indexes.
    campaign::sortPatches(mCampaign.patches, mColumn);
    ListPatches->clear();
    for (const TWCMEntry& p : mCampaign.patches) {
        auto* item = new QTreeWidgetItem(ListPatches);
        item->setText(0, qs(p.archiveName));
        item->setText(1, actionText(p.action));
        item->setText(2, QString::number(p.entryNumber));
        item->setText(3, p.compress ? QStringLiteral("CMP") : QString());
        item->setText(4, qs(p.fileName));
    }
}

int TWCMBuilderForm::selectedPatch() const
{
    QTreeWidgetItem* item = ListPatches->currentItem();
    // The top-level index is the index into mCampaign.patches, because fillList adds items in the
    // order of the sorted vector.
    return item ? ListPatches->indexOfTopLevelItem(item) : -1;
}

bool TWCMBuilderForm::askSaveChanges()
{
    if (!mModified)
        return true;
    switch (mServices.question(this, QString::fromLatin1(kSaveChanges), Buttons::YesNoCancel)) {
    // Yes goes on only when the save succeeds; a cancelled save dialog or a failed write stops the
    // caller.
    case Answer::Yes: return save();
    case Answer::No: return true;
    case Answer::Cancel: break;
    }
    return false;
}

bool TWCMBuilderForm::save()
{
    // A template with no file name yet goes through the Save As dialog.
    return mFileName.isEmpty() ? saveAs() : writeTo(mFileName);
}

bool TWCMBuilderForm::saveAs()
{
    FileRequest request;
    request.title = QStringLiteral("Save campaign template as");
    request.filter = QString::fromLatin1(kTemplateFilter);
    request.defaultSuffix = QStringLiteral("wct");
    request.preset = mFileName;
    request.confirmOverwrite = true;
    const auto chosen = mServices.saveFileName(this, request);
    return chosen && writeTo(*chosen);
}

bool TWCMBuilderForm::writeTo(const QString& path)
{
    try {
        campaign::saveTemplate(path.toStdString(), mCampaign);
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return false;
    }
    // The name and the saved state change only after a successful write; a failure keeps both.
    mFileName = path;
    setModified(false);
    return true;
}

bool TWCMBuilderForm::openTemplate(const QString& path)
{
    std::string text;
    try {
        // Reading is capped at the template format's maximum size.
        const std::vector<std::uint8_t> bytes = readWholeFile(path.toStdString(), campaign::kMaxTemplateSize);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return false;
    }
    bool ok = true;
    try {
        campaign::readTemplate(text, mCampaign);
    } catch (const std::exception& e) {
        // The patches read before the bad line stay in the list.
        mServices.message(this, MessageKind::Error, qs(e.what()));
        ok = false;
    }
    {
        const QSignalBlocker block(DescForm->MmDescription);
        QStringList lines;
        for (const std::string& line : mCampaign.description)
            lines << qs(line);
        DescForm->MmDescription->setPlainText(lines.join(QLatin1Char('\n')));
    }
    // Even a template that failed partway becomes the current file and is marked unchanged.
    mFileName = path;
    setModified(false);
    fillList();
    return ok;
}

void TWCMBuilderForm::newClicked()
{
    if (!askSaveChanges())
        return;
    // The blocker keeps the cleared text from marking the fresh template modified.
    mCampaign = {};
    {
        const QSignalBlocker block(DescForm->MmDescription);
        DescForm->MmDescription->clear();
    }
    mFileName.clear();
    setModified(false);
    fillList();
}

void TWCMBuilderForm::openClicked()
{
    if (!askSaveChanges())
        return;
    FileRequest request;
    request.title = QStringLiteral("Open campaign template");
    request.filter = QString::fromLatin1(kTemplateFilter);
    if (const auto chosen = mServices.openFileName(this, request))
        openTemplate(*chosen);
}

void TWCMBuilderForm::addClicked()
{
    EditForm->setWindowTitle(QStringLiteral("Add to campaign"));
    // Only the file field is cleared; archive, entry, action and compression keep the values from
    // the last add or edit.
    EditForm->EdFile->clear();
    if (mServices.exec(*EditForm) != QDialog::Accepted)
        return;
    mCampaign.patches.push_back(EditForm->patch());
    setModified(true);
    fillList();
}

void TWCMBuilderForm::removeClicked()
{
    const int row = selectedPatch();
    if (row < 0)
        return;
    // Valid because the list rows are in the same order as mCampaign.patches.
    mCampaign.patches.erase(mCampaign.patches.begin() + row);
    setModified(true);
    fillList();
}

void TWCMBuilderForm::editClicked()
{
    const int row = selectedPatch();
    if (row < 0)
        return;
    EditForm->setPatch(mCampaign.patches[static_cast<std::size_t>(row)]);
    if (mServices.exec(*EditForm) != QDialog::Accepted)
        return;
    // The edited patch replaces the one in place; fillList may move it to another row.
    mCampaign.patches[static_cast<std::size_t>(row)] = EditForm->patch();
    setModified(true);
    fillList();
}

void TWCMBuilderForm::descriptionClicked()
{
    mServices.exec(*DescForm);
}

void TWCMBuilderForm::buildClicked()
{
    // With no patches, Build does nothing and shows no message.
    if (mCampaign.patches.empty())
        return;
    FileRequest request;
    request.title = QStringLiteral("Save campaign data file as");
    request.filter = QString::fromLatin1(kDataFilter);
    request.defaultSuffix = QStringLiteral("wcd");
    request.confirmOverwrite = true;
    const auto chosen = mServices.saveFileName(this, request);
    if (!chosen)
        return;
    try {
        // The wait cursor lasts only for the build, and is gone before either message appears.
        const WaitCursor wait;
        campaign::buildDataFileTo(chosen->toStdString(), mCampaign);
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    mServices.message(this, MessageKind::Information, QString::fromLatin1(campaign::kBuildDone));
}

void TWCMBuilderForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open and, with it, the template.
    if (askSaveChanges())
        event->accept();
    else
        event->ignore();
}

} // namespace quarvane::ui
