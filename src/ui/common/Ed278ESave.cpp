/*
 * Implements the dialog that reads one entry out of a maindat.war or writes a buffer over one
 * entry in place. setLoadMode chooses whether Load or Save is shown and clears the success flag.
 * setData hands in the bytes that Save writes, and takeData hands back what Load read. Each button
 * parses the entry number and runs the archive call under a wait cursor. On an Error it shows the
 * message and stays open; otherwise it sets mSuccess and accepts. Save may first confirm
 * compression and consult the write guard.
 */
#include "ui/common/Ed278ESave.h"

#include "archive/DirectIO.h"
#include "archive/Settings.h"
#include "base/Error.h"
#include "base/Text.h"
#include "ui/common/WaitCursor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace quarvane::ui {

TEd278ESaveForm::TEd278ESaveForm(UiServices& services, QWidget* parent) : QDialog(parent), mServices(services)
{
    EdMaindat = new QLineEdit;
    // 278 is only the starting text; callers can put their own entry number into this field.
    EdEntry = new QLineEdit(QStringLiteral("278"));
    BtBrowse = new QPushButton(QStringLiteral("&Browse..."));
    CbCompress = new QCheckBox(QStringLiteral("&Compress"));
    BtSave = new QPushButton(QStringLiteral("&Save"));
    BtLoad = new QPushButton(QStringLiteral("&Load"));
    BtCancel = new QPushButton(QStringLiteral("Cancel"));

    auto* maindatLabel = new QLabel(QStringLiteral("&Maindat:"));
    maindatLabel->setBuddy(EdMaindat);
    auto* entryLabel = new QLabel(QStringLiteral("&Entry:"));
    entryLabel->setBuddy(EdEntry);
    auto* fields = new QGridLayout;
    fields->addWidget(maindatLabel, 0, 0);
    fields->addWidget(EdMaindat, 0, 1);
    fields->addWidget(BtBrowse, 0, 2);
    fields->addWidget(entryLabel, 1, 0);
    fields->addWidget(EdEntry, 1, 1);
    fields->addWidget(CbCompress, 1, 2);
    fields->setColumnStretch(1, 1);

    auto* note = new QLabel(QStringLiteral("Note:"));
    QFont noteFont = note->font();
    noteFont.setBold(true);
    note->setFont(noteFont);
    auto* noteText = new QVBoxLayout;
    noteText->addWidget(new QLabel(QStringLiteral("MAINDAT.WAR has to be prepared for direct load or save.")));
    noteText->addWidget(new QLabel(QStringLiteral("Read the instructions for details.")));
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(note, 0, Qt::AlignTop);
    noteRow->addLayout(noteText, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtSave);
    buttons->addWidget(BtLoad);
    buttons->addWidget(BtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(noteRow);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(BtBrowse, &QPushButton::clicked, this, &TEd278ESaveForm::browseClicked);
    connect(BtLoad, &QPushButton::clicked, this, &TEd278ESaveForm::loadClicked);
    connect(BtSave, &QPushButton::clicked, this, &TEd278ESaveForm::saveClicked);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog starts in save mode, so Load stays hidden until setLoadMode(true) is called.
    setLoadMode(false);
}

void TEd278ESaveForm::setLoadMode(bool load)
{
    mSuccess = false;
    BtLoad->setVisible(load);
    BtSave->setVisible(!load);
    // Compression only applies to what is written.
    CbCompress->setVisible(!load);
    // Only the visible button is the default, so Enter starts the action the current mode offers.
    BtLoad->setDefault(load);
    BtSave->setDefault(!load);
    setWindowTitle(QStringLiteral("Direct ") + (load ? QStringLiteral("load from") : QStringLiteral("save to"))
        + QStringLiteral(" maindat.war"));
}

void TEd278ESaveForm::setData(std::vector<std::uint8_t> content)
{
    mData = std::move(content);
}

std::vector<std::uint8_t> TEd278ESaveForm::takeData()
{
    // exchange leaves mData empty, so the dialog keeps no copy of the buffer after it has been
    // taken.
    return std::exchange(mData, {});
}

void TEd278ESaveForm::showEvent(QShowEvent* event)
{
    // Each show clears success, so a dialog that is cancelled this time does not report an earlier
    // load or save.
    mSuccess = false;
    QDialog::showEvent(event);
}

void TEd278ESaveForm::browseClicked()
{
    browseInto(mServices, *EdMaindat, QStringLiteral("Locate MAINDAT.WAR"),
        QStringLiteral("WAR files (*.war)|*.war|All files (*.*)|*.*"));
}

int TEd278ESaveForm::entryNumber() const
{
    // toInt throws Error on text that is not a number, and both click handlers turn that into a
    // message.
    return toInt(EdEntry->text().toStdString());
}

void TEd278ESaveForm::loadClicked()
{
    try {
        const int entry = entryNumber();
        std::vector<std::uint8_t> content;
        {
            WaitCursor wait;
            content = directLoad(EdMaindat->text().toStdString(), entry);
        }
        mData = std::move(content);
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, QString::fromStdString(e.what()));
        return;
    }
    mSuccess = true;
    accept();
}

void TEd278ESaveForm::saveClicked()
{
    bool compress = CbCompress->isChecked();
    if (compress) {
        // Yes keeps compression. No unchecks the box, so the dialog shows the uncompressed choice
        // from then on, and the save continues. Cancel abandons the save.
        switch (mServices.question(this, QString::fromUtf8(kDirectCompressQuestion), Buttons::YesNoCancel)) {
        case Answer::Cancel:
            return;
        case Answer::No:
            CbCompress->setChecked(false);
            compress = false;
            break;
        case Answer::Yes:
            break;
        }
    }
    // The guard runs before anything is parsed or written; a refusal returns without a message,
    // and the dialog stays open.
    if (mWriteGuard && !mWriteGuard(EdMaindat->text()))
        return;
    try {
        const int entry = entryNumber();
        const std::string path = EdMaindat->text().toStdString();
        // The wait cursor lives inside the try block, so it is gone before the catch shows an
        // error.
        WaitCursor wait;
        if (compress)
            directSaveCompressed(path, entry, mData);
        else
            directSave(path, entry, mData, 0);
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, QString::fromStdString(e.what()));
        return;
    }
    mSuccess = true;
    accept();
}

} // namespace quarvane::ui
