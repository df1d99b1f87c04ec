/*
 * Lists the files of an opened MPQ archive in a dialog and acts on the chosen row, and registers
 * the command that opens that dialog. The command asks for an MPQ file, opens it as an MpqArchive
 * and hands it to TMpqForm, which keeps it for its whole life. The form copies the archive's file
 * list once, with WAR archives first, and every button works on the file under the current
 * selection, found through chosen(). Opening a WAR archive closes the form and passes
 * CONTAINER::INNER to the caller's open callback; extracting and playing both read through the
 * archive's extract.
 */
#include "ui/archive/MpqBrowser.h"

#include "base/Error.h"
#include "base/File.h"
#include "mpq/ContainedArchive.h"
#include "ui/archive/ArchiveWindows.h"
#include "ui/common/Commands.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/Services.h"
#include "ui/common/Session.h"
#include "ui/common/Text.h"
#include "ui/common/Workspace.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quarvane::ui {

namespace {

// Title of the save dialog that extract uses.
constexpr const char* kExtractTitle = "Extract file from MPQ archive";

// WAR archives first, then the rest; each group in the archive's order.
std::vector<MpqFileInfo> listed(const MpqArchive& archive)
{
    // stable_partition keeps the archive's order inside each group, so for [a.wav, x.war, b.smk,
    // y.war] the list becomes [x.war, y.war, a.wav, b.smk].
    std::vector<MpqFileInfo> files = archive.files();
    std::stable_partition(files.begin(), files.end(),
        [](const MpqFileInfo& f) { return f.kind == mpq::ContentKind::War; });
    return files;
}

} // namespace

// mFiles is built from mArchive after the move, so the order of the members in the class matters
// here: mArchive must be set up first.
TMpqForm::TMpqForm(Workspace& workspace, MpqArchive archive, std::function<void(const QString&)> open,
    QWidget* parent)
    : QDialog(parent), ws(workspace), mArchive(std::move(archive)), mFiles(listed(mArchive)), mOpen(std::move(open))
{
    setWindowTitle(QStringLiteral("%1 - %2").arg(QString::fromLatin1(kOpenMpqTitle), qs(mArchive.path())));
    // Counts the WAR rows for the summary; the partition has already put them first.
    int archives = 0;
    for (const MpqFileInfo& f : mFiles)
        archives += f.kind == mpq::ContentKind::War ? 1 : 0;
    // Singular and plural are chosen by hand, so 1 gives "1 file" and 3 gives "3 files".
    const QString count = mFiles.size() == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(mFiles.size());
    const QString wars
        = archives == 1 ? QStringLiteral("1 WAR archive") : QStringLiteral("%1 WAR archives").arg(archives);
    LbSummary = new QLabel(QStringLiteral("%1, %2 among them. Open a WAR archive to see its entries (read only); "
                                          "extract any file, or play a sound or a film.")
                               .arg(count, wars));
    LbSummary->setWordWrap(true);

    // One table row per entry of mFiles, in the same order, so a row number is an index into
    // mFiles everywhere in this class.
    Files = new QTableWidget(static_cast<int>(mFiles.size()), 3);
    Files->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Kind")});
    Files->setSelectionBehavior(QAbstractItemView::SelectRows);
    Files->setSelectionMode(QAbstractItemView::SingleSelection);
    Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Files->verticalHeader()->hide();
    Files->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int row = 0; row < static_cast<int>(mFiles.size()); ++row) {
        const MpqFileInfo& f = mFiles[static_cast<std::size_t>(row)];
        auto* name = new QTableWidgetItem(qs(f.name));
        // Files without a stored name are named by the core; the tooltip says so.
        if (!f.named)
            name->setToolTip(QStringLiteral("The archive has no name for this file; its number and its kind name it."));
        auto* size = new QTableWidgetItem(QString::number(f.size));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Files->setItem(row, 0, name);
        Files->setItem(row, 1, size);
        Files->setItem(row, 2, new QTableWidgetItem(QString::fromLatin1(mpq::kindName(f.kind))));
    }
    Files->resizeColumnToContents(1);
    Files->resizeColumnToContents(2);

    auto* buttons = new QDialogButtonBox;
    BtOpen = buttons->addButton(QStringLiteral("&Open archive"), QDialogButtonBox::ActionRole);
    BtExtract = buttons->addButton(QStringLiteral("&Extract..."), QDialogButtonBox::ActionRole);
    BtPlay = buttons->addButton(QStringLiteral("&Play"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BtOpen, &QPushButton::clicked, this, &TMpqForm::openClicked);
    connect(BtExtract, &QPushButton::clicked, this, &TMpqForm::extractClicked);
    connect(BtPlay, &QPushButton::clicked, this, &TMpqForm::playClicked);
    connect(Files, &QTableWidget::itemSelectionChanged, this, &TMpqForm::updateButtons);
    // A double click opens only WAR rows; other kinds do nothing here.
    connect(Files, &QTableWidget::cellDoubleClicked, this, [this] {
        if (const MpqFileInfo* f = chosen(); f && f->kind == mpq::ContentKind::War)
            openClicked();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LbSummary);
    layout->addWidget(Files, 1);
    layout->addWidget(buttons);
    resize(640, 420);
    // Selecting the first row, which is a WAR archive when there is one, makes Open the default
    // ready action.
    if (!mFiles.empty())
        selectRow(0);
    // Also needed when the list is empty, so that all three buttons start disabled.
    updateButtons();
}

int TMpqForm::rowOf(const QString& name) const
{
    // The name is normalised by the core before it is compared without regard to case with each
    // listed name; the first match wins.
    const QString wanted = qs(mpq::archiveName(name.toStdString()));
    for (std::size_t i = 0; i < mFiles.size(); ++i)
        if (QString::compare(qs(mFiles[i].name), wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void TMpqForm::selectRow(int row)
{
    Files->selectRow(row);
}

const MpqFileInfo* TMpqForm::chosen() const
{
    const int row = Files->currentRow();
    // currentRow can stay set after the selection is cleared, so an empty selection also counts as
    // nothing chosen.
    if (row < 0 || row >= static_cast<int>(mFiles.size()) || Files->selectedItems().isEmpty())
        return nullptr;
    return &mFiles[static_cast<std::size_t>(row)];
}

void TMpqForm::updateButtons()
{
    const MpqFileInfo* f = chosen();
    // Open only for WAR archives, Play only for WAV sounds and Smacker films, Extract for any row.
    BtOpen->setEnabled(f && f->kind == mpq::ContentKind::War);
    BtExtract->setEnabled(f != nullptr);
    BtPlay->setEnabled(f && (f->kind == mpq::ContentKind::Wav
                                || f->kind == mpq::ContentKind::Smk));
}

void TMpqForm::openClicked()
{
    const MpqFileInfo* f = chosen();
    if (!f || f->kind != mpq::ContentKind::War)
        return;
    // The name handed to the main window is the MPQ path, the core's separator and the inner name.
    const QString name = qs(mArchive.path()) + qs(std::string(mpq::kContainerSeparator)) + qs(f->name);
    // The dialog is accepted before the callback runs, so it is closed while the main window opens
    // the inner archive.
    accept();
    mOpen(name);
}

void TMpqForm::extractClicked()
{
    const MpqFileInfo* f = chosen();
    if (!f)
        return;
    FileRequest request;
    request.title = QString::fromLatin1(kExtractTitle);
    request.filter = QStringLiteral("All files (*.*)|*.*");
    // Only the last part of the core's safe relative path is offered as the file name.
    request.preset = QFileInfo(qs(mpq::safeRelativePath(f->name))).fileName();
    request.confirmOverwrite = true;
    const auto target = FileDialogs(ws.services(), &ws.settings().folders).save(this, filekind::kMpq, request);
    // A cancelled dialog, or a target the session will not let be replaced, ends the command with
    // nothing written.
    if (!target || !ws.session().mayReplace(this, *target))
        return;
    try {
        mArchive.extract(f->name, target->toStdString());
    } catch (const std::exception& e) {
        ws.services().message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    ws.confirm(QStringLiteral("%1 saved as %2").arg(qs(f->name), *target));
}

void TMpqForm::playClicked()
{
    const MpqFileInfo* f = chosen();
    if (!f || (f->kind != mpq::ContentKind::Wav && f->kind != mpq::ContentKind::Smk))
        return;
    // Played from a working file, as the archive's own entries are.
    const QString temp = ws.session().environment().workFile(workfile::kTemp);
    try {
        mArchive.extract(f->name, temp.toStdString());
    } catch (const std::exception& e) {
        ws.services().message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    // Wav goes to the sound player; any other kind passing the check above is Smk and goes to the
    // film player with its name.
    if (f->kind == mpq::ContentKind::Wav)
        playWaveFile(ws, temp);
    else
        playSmackerFile(ws, temp, qs(f->name));
}

void registerMpqCommands(CommandTable& table, Workspace& workspace, std::function<void(const QString&)> open)
{
    // The lambda keeps a pointer to the workspace and its own copy of open; the workspace must
    // outlive the command table's use of it.
    Workspace* ws = &workspace;
    table.add({.id = kOpenMpqCommand, .text = "Open from &MPQ...",
        .tip = "Open a WAR archive inside an MPQ archive (the Battle.net edition)",
        .run = [ws, open](QWidget*) {
            FileRequest request;
            request.title = QString::fromLatin1(kOpenMpqTitle);
            request.filter = QString::fromLatin1(mpq::kFileFilter);
            FileDialogs dialogs(ws->services(), &ws->settings().folders);
            const auto path = dialogs.open(ws->window(), filekind::kMpq, request);
            if (!path)
                return;
            // The archive is built inside the try but the form outside it, so an error from the
            // form itself is not reported as a failure to open.
            std::optional<MpqArchive> archive;
            try {
                archive.emplace(MpqArchive::open(path->toStdString()));
            } catch (const std::exception& e) {
                ws->showError(e);
                return;
            }
            // The form is modal and lives on the stack; the archive is moved into it and closed
            // with it when the command returns.
            TMpqForm form(*ws, std::move(*archive), open, ws->window());
            ws->services().exec(form);
        }});
}

} // namespace quarvane::ui
