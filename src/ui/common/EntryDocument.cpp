/*
 * Holds the bytes of one archive entry for an editor window and runs its load, save, direct load
 * and direct save. It also handles the settings that remember the files and the archive used.
 * EntryDocument is a child of the window, owns a direct load/save dialog set to its entry number,
 * and reports through the loaded, modified, saved and dropped signals. take and drop update the
 * held bytes, the modified flag and the saving buttons together, while change records an edit.
 * confirmLeave guards every path that would discard edits. joinSession ties the write checks and
 * written notices to the workspace session.
 */
#include "ui/common/EntryDocument.h"

#include "ui/common/Workspace.h"

#include "archive/DirectIO.h"
#include "archive/ExtractFormats.h"
#include "base/Error.h"
#include "base/File.h"
#include "ui/common/Ed278ESave.h"
#include "ui/common/Text.h"
#include "ui/common/WaitCursor.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

#include <new>
#include <utility>

namespace quarvane::ui {

namespace {

constexpr const char* kKeyMaindat = "Maindat";
constexpr const char* kKeyEntryPrefix = "Entry";   // followed by the entry number
constexpr const char* kOutOfMemory = "Out of memory.";
// Filled in loadFile as %1 the file's size, %2 the entry number and %3 the largest size the entry
// holds.
constexpr const char* kTooLargeFile = "the file has %1 bytes; entry #%2 holds %3 at most";

} // namespace

// The first panel stretches across the bar, and the second stays at the right end as a permanent
// widget; both labels are returned through the references.
QStatusBar* makeEditorStatusBar(QLabel*& panel0, QLabel*& panel1)
{
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    panel0 = new QLabel;
    panel1 = new QLabel;
    bar->addWidget(panel0, 1);
    bar->addPermanentWidget(panel1);
    return bar;
}

// --- Settings ------------------------------------------------------------

EditorSettings::EditorSettings(QString iniPath, QString writePath)
    : mIniPath(std::move(iniPath)), mWritePath(std::move(writePath))
{
}

IniFile EditorSettings::read() const
{
    try {
        // A file that is missing or unreadable gives an empty IniFile, so every later read falls
        // back to its default.
        return IniFile::load(mIniPath.toStdString());
    } catch (const Error&) {
        // The editor read its definitions from this file a moment ago;
        // should it have gone since, the defaults serve.
        return {};
    }
}

void EditorSettings::write(const std::function<void(IniFile&)>& store)
{
    const QString to = target();
    // Only a target other than the file read needs its folder made, and only before it exists.
    if (to != mIniPath && !QFileInfo::exists(to))
        QDir().mkpath(QFileInfo(to).absolutePath());
    // The first write to a new target starts from the file read, so keys this editor does not
    // store are carried over. IniFile::load may throw Error here, and storeSettings catches it.
    IniFile ini = IniFile::load(QFileInfo::exists(to) ? to.toStdString() : mIniPath.toStdString());
    store(ini);
    ini.save(to.toStdString());
    // After a write, later reads come from the file just written.
    mIniPath = to;
}

// --- Document ------------------------------------------------------------

EntryDocument::EntryDocument(UiServices& services, QWidget* window, int entryNumber, std::uint64_t maxSize,
    const EntryTexts& texts, EditorSettings settings)
    : QObject(window), mServices(services), mWindow(window), mEntryNumber(entryNumber), mMaxSize(maxSize),
      mTexts(texts), mSettings(std::move(settings)), mDirect(new TEd278ESaveForm(services, window))
{
    mDirect->setProperty(kHelpTopicProperty, TEd278ESaveForm::kHelpTopic);
    mDirect->EdEntry->setText(QString::number(mEntryNumber));
    // Direct saves go through the same guard as file saves, marked as writes into an archive.
    mDirect->setWriteGuard([this](const QString& path) { return mayWrite(path, WriteKind::IntoArchive); });
    // The filter lets restoreSettings wait until the window is first shown.
    window->installEventFilter(this);
}

EntryDocument::~EntryDocument() = default;

bool EntryDocument::mayWrite(const QString& path, WriteKind kind) const
{
    // With no guard set, every write is allowed.
    return !mWriteGuard || mWriteGuard(path, kind);
}

void EntryDocument::wasWritten(const QString& path) const
{
    if (mWrittenHook)
        mWrittenHook(path);
}

QString EntryDocument::text(const char* format, const QString& path, const QString& reason) const
{
    return QString::fromLatin1(format).arg(path, reason);
}

void EntryDocument::makeButtons(QPushButton*& load, QPushButton*& directLoad, QPushButton*& save,
    QPushButton*& directSave)
{
    load = new QPushButton(QStringLiteral("&Load..."));
    directLoad = new QPushButton(QStringLiteral("Direct L&oad..."));
    // The two save buttons are kept so that enableSaving can update them as bytes come and go.
    save = mSave = new QPushButton(QStringLiteral("&Save..."));
    directSave = mDirectSave = new QPushButton(QStringLiteral("Direct Sa&ve..."));
    for (QPushButton* b : {load, directLoad, save, directSave})
        b->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, &EntryDocument::loadFile);
    connect(directLoad, &QPushButton::clicked, this, &EntryDocument::directLoadDialog);
    connect(save, &QPushButton::clicked, this, &EntryDocument::saveFile);
    connect(directSave, &QPushButton::clicked, this, &EntryDocument::directSaveDialog);
    enableSaving();
}

void EntryDocument::enableSaving()
{
    // The pointers stay null until makeButtons runs, and then this does nothing.
    for (QPushButton* b : {mSave, mDirectSave})
        if (b)
            b->setEnabled(mBytes.has_value());
}

void EntryDocument::change(Bytes bytes)
{
    mBytes = std::move(bytes);
    mModified = true;
    emit modified();
}

bool EntryDocument::confirmLeave()
{
    if (!mModified)
        return true;
    // Yes saves through the file dialog and leaves only if that save succeeds; cancelling the save
    // dialog keeps the window. No discards the edits.
    switch (mServices.question(mWindow, QString::fromLatin1(mTexts.question), Buttons::YesNoCancel)) {
    case Answer::Yes:
        return saveFile();
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void EntryDocument::take(Bytes bytes)
{
    // mAdopt sees the bytes before anything changes, so an Error it throws leaves the held bytes
    // and flags as they were; directLoadDialog relies on this.
    if (mAdopt)
        mAdopt(bytes);
    mBytes = std::move(bytes);
    mModified = false;
    enableSaving();
    emit loaded();
}

void EntryDocument::drop()
{
    mBytes.reset();
    mModified = false;
    enableSaving();
    emit dropped();
}

void EntryDocument::loadFile()
{
    if (!confirmLeave())
        return;
    FileRequest request;
    request.title = QString::fromLatin1(mTexts.openTitle);
    request.filter = QString::fromLatin1(extract::kAllFilesFilter);
    request.preset = dialogStart(mFileName);
    const auto chosen = mServices.openFileName(mWindow, request);
    if (!chosen)
        return;
    // The chosen name is kept even if reading fails, so the next dialog starts there.
    mFileName = *chosen;
    try {
        // Refused before it is read: an entry never holds more.
        const qint64 size = QFileInfo(*chosen).size();
        // With a maximum of 4096 and a 5000-byte file, the read is refused, the error message is
        // shown and the held bytes are dropped.
        if (size > static_cast<qint64>(mMaxSize))
            throw Error(QString::fromLatin1(kTooLargeFile).arg(size).arg(mEntryNumber).arg(mMaxSize).toStdString());
        take(readWholeFile(chosen->toStdString(), mMaxSize));
    } catch (const std::bad_alloc&) {
        mServices.message(mWindow, MessageKind::Error, QString::fromLatin1(kOutOfMemory));
        drop();
    } catch (const Error& e) {
        mServices.message(mWindow, MessageKind::Error, text(mTexts.readError, *chosen, qs(e.what())));
        drop();
    }
}

bool EntryDocument::saveFile()
{
    if (!mBytes)
        return false;
    FileRequest request;
    request.title = QString::fromLatin1(mTexts.saveTitle);
    request.filter = QString::fromLatin1(extract::kAllFilesFilter);
    request.preset = dialogStart(mFileName);
    request.confirmOverwrite = true;
    const auto chosen = mServices.saveFileName(mWindow, request);
    // A refusing guard makes the save fail without a message of its own.
    if (!chosen || !mayWrite(*chosen))
        return false;
    try {
        writeWholeFile(chosen->toStdString(), *mBytes);
    } catch (const Error& e) {
        mServices.message(mWindow, MessageKind::Error, text(mTexts.writeError, *chosen, qs(e.what())));
        return false;
    }
    mModified = false;
    emit saved();
    wasWritten(*chosen);
    return true;
}

void EntryDocument::directLoadDialog()
{
    if (!confirmLeave())
        return;
    mDirect->setLoadMode(true);
    mServices.exec(*mDirect);
    if (!mDirect->success())
        return;
    try {
        // take can throw only through the adopt hook; the data the dialog read is then discarded.
        take(mDirect->takeData());
    } catch (const Error& e) {
        // A damaged entry is not taken; the one held stays.
        mServices.message(mWindow, MessageKind::Error, qs(e.what()));
    }
}

bool EntryDocument::directSaveDialog()
{
    if (!mBytes)
        return false;
    mDirect->setLoadMode(false);
    // The dialog gets a copy to write, and takeData afterwards clears that copy whatever the
    // outcome.
    mDirect->setData(*mBytes);
    mServices.exec(*mDirect);
    mDirect->takeData();
    if (!mDirect->success())
        return false;
    mModified = false;
    emit saved();
    // Reports the archive path from the dialog's field, which is the one written to.
    wasWritten(mDirect->EdMaindat->text());
    return true;
}

bool EntryDocument::loadDirect(const QString& archivePath)
{
    if (!confirmLeave())
        return false;
    try {
        Bytes bytes;
        {
            WaitCursor wait;
            bytes = directLoad(archivePath.toStdString(), mEntryNumber);
        }
        take(std::move(bytes));
    } catch (const Error& e) {
        mServices.message(mWindow, MessageKind::Error, qs(e.what()));
        return false;
    }
    // Later direct loads and saves offer the same archive.
    mDirect->EdMaindat->setText(archivePath);
    return true;
}

bool EntryDocument::leave()
{
    // The extra leave check runs only once edits are settled, and settings are stored only when
    // leaving is allowed. A failure to store them gives a warning but does not stop the leave.
    if (!confirmLeave() || (mLeaveCheck && !mLeaveCheck()))
        return false;
    storeSettings();
    return true;
}

bool EntryDocument::eventFilter(QObject* watched, QEvent* event)
{
    // The settings come into effect as the window first shows, after
    // whoever made it had their say about its fields.
    if (watched == mWindow && event->type() == QEvent::Show && !mSettingsRestored) {
        mSettingsRestored = true;
        restoreSettings();
    }
    return QObject::eventFilter(watched, event);
}

void EntryDocument::restoreSettings()
{
    const IniFile ini = mSettings.read();
    const std::string entryKey = kKeyEntryPrefix + std::to_string(mEntryNumber);
    // An archive offered through offerArchive wins over the stored path. A missing stored path
    // falls back to the field's current text.
    mDirect->EdMaindat->setText(mOfferedArchive.isEmpty()
            ? qs(ini.readString(kEditorSettingsSection, kKeyMaindat, mDirect->EdMaindat->text().toStdString()))
            : mOfferedArchive);
    mFileName = qs(ini.readString(kEditorSettingsSection, entryKey, ""));
    // The entry field is reset to the document's own number, whatever was typed into it before.
    mDirect->EdEntry->setText(QString::number(mEntryNumber));
    for (const SettingKey& k : mSettingKeys) {
        const bool on = ini.readBool(kEditorSettingsSection, k.key, k.fallback);
        // Without an off button, on is set to the stored value. With one, one of the pair is
        // checked: on when the value is true, off when it is false. The blockers keep restoring
        // from firing the buttons' handlers.
        QAbstractButton* checked = on || !k.off ? k.on : k.off;
        const QSignalBlocker blockOn(k.on);
        const QSignalBlocker blockOff(k.off);
        checked->setChecked(k.off || on);
    }
}

void EntryDocument::storeSettings()
{
    try {
        mSettings.write([&](IniFile& ini) {
            ini.writeString(kEditorSettingsSection, kKeyMaindat, mDirect->EdMaindat->text().toStdString());
            ini.writeString(kEditorSettingsSection, kKeyEntryPrefix + std::to_string(mEntryNumber),
                mFileName.toStdString());
            for (const SettingKey& k : mSettingKeys)
                ini.writeBool(kEditorSettingsSection, k.key, k.on->isChecked());
        });
    } catch (const Error& e) {
        mServices.message(mWindow, MessageKind::Warning, QString::fromLatin1(mTexts.settingsNotSaved),
            text(mTexts.writeError, mSettings.target(), qs(e.what())));
    }
}

void joinSession(EntryDocument& document, Workspace& ws, QWidget* window)
{
    // Direct saves into an archive ask whether it may be written in place; every other write asks
    // whether the file may be replaced.
    document.setWriteGuard([&ws, window](const QString& path, EntryDocument::WriteKind kind) {
        return kind == EntryDocument::WriteKind::IntoArchive ? ws.session().mayWriteInPlace(window, path)
                                                             : ws.session().mayReplace(window, path);
    });
    document.setWrittenHook([&ws](const QString& path) { ws.session().written(path); });
    // The open archive, not the one of the last run, so the entry edited is
    // the one in view.
    document.offerArchive(QString::fromStdString(ws.archive().path()));
}

} // namespace quarvane::ui
