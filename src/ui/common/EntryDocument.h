// One numbered entry of an archive under an editor: its bytes, whether they
// changed since they were last loaded or saved, and the ways in and out of
// the editor: a file, or straight out of and into a maindat.war through the
// direct dialog. It asks "Save changes ?" before edits are dropped and keeps
// the editor's settings in the user's copy of the editor's ini file. The
// editors' pages show the document and hand it their edits; they never
// write a file of the entry themselves.
#pragma once

#include "base/Ini.h"
#include "ui/common/Services.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

namespace quarvane::ui {

class TEd278ESaveForm;

// The section of an editor's ini file that holds its settings.
constexpr const char* kEditorSettingsSection = "Environment";

// An editor's settings in its ini file. They are read from the file the
// editor was started with; they are written to the user's copy (writePath),
// which the first write starts from the whole text of the file read, so the
// copy keeps every definition the editor needs. Later reads take the copy.
class EditorSettings {
public:
    // writePath empty: the settings go back into iniPath itself.
    EditorSettings(QString iniPath, QString writePath = {});

    void setWritePath(const QString& writePath) { mWritePath = writePath; }
    const QString& iniPath() const { return mIniPath; }
    // Where write() writes.
    QString target() const { return mWritePath.isEmpty() ? mIniPath : mWritePath; }

    // The ini the settings are read from; an empty one when it cannot be
    // read (the defaults serve then).
    IniFile read() const;
    // Loads the target (or, before it exists, the file read), lets store
    // set its keys and saves it. Throws Error; the target is then as it was.
    void write(const std::function<void(IniFile&)>& store);

private:
    QString mIniPath;
    QString mWritePath;
};

// The words one editor uses about its entry. readError and writeError take
// the path as %1 and the reason as %2.
struct EntryTexts {
    const char* openTitle;
    const char* saveTitle;
    const char* question;   // asked before edits are dropped
    const char* readError;
    const char* writeError;
    const char* settingsNotSaved;
};

// A check box, or a pair of radio buttons, kept under key in the editor's
// settings: 1 when on is checked. off is the pair's other button (null for
// a check box); fallback is the value without the key.
struct SettingKey {
    const char* key;
    QAbstractButton* on;
    QAbstractButton* off;
    bool fallback;
};

// An editor's status bar: panel 0 for the entry takes what panel 1 leaves.
QStatusBar* makeEditorStatusBar(QLabel*& panel0, QLabel*& panel1);

class EntryDocument final : public QObject {
    Q_OBJECT
public:
    using Bytes = std::vector<std::uint8_t>;
    // What a write does to the file at its path: replace the whole file (a
    // save), or write one entry into an archive in place (a direct save).
    enum class WriteKind { WholeFile, IntoArchive };
    // Asked with the path before anything is written there; false refuses
    // the write (the guard says why itself).
    using WriteGuard = std::function<bool(const QString& path, WriteKind kind)>;
    // Told the path after a write went through.
    using WrittenHook = std::function<void(const QString& path)>;
    // Takes the bytes of a load into the page's own model before the
    // document takes them; throws Error to refuse them.
    using Adopt = std::function<void(const Bytes&)>;

    // window parents the dialogs; it owns the document and the direct
    // dialog. maxSize is the largest entry of this number.
    EntryDocument(UiServices& services, QWidget* window, int entryNumber, std::uint64_t maxSize,
        const EntryTexts& texts, EditorSettings settings);
    ~EntryDocument() override;

    // The entry held; none before a load or after a failed one.
    const Bytes* bytes() const { return mBytes ? &*mBytes : nullptr; }
    bool isModified() const { return mModified; }
    int entryNumber() const { return mEntryNumber; }
    // The file the dialogs start at: the one last chosen for a load.
    const QString& fileName() const { return mFileName; }
    TEd278ESaveForm& directForm() const { return *mDirect; }
    EditorSettings& settings() { return mSettings; }

    void setAdopt(Adopt adopt) { mAdopt = std::move(adopt); }
    void setWriteGuard(WriteGuard guard) { mWriteGuard = std::move(guard); }
    void setWrittenHook(WrittenHook hook) { mWrittenHook = std::move(hook); }
    // The guard's verdict on path (true without a guard), and the notice
    // after a write, for whatever else the editor writes.
    bool mayWrite(const QString& path, WriteKind kind = WriteKind::WholeFile) const;
    void wasWritten(const QString& path) const;

    // The buttons "&Load...", "Direct L&oad...", "&Save..." and "Direct
    // Sa&ve...", connected to the actions below; the two that save are
    // enabled while there is an entry. The caller places them.
    void makeButtons(QPushButton*& load, QPushButton*& directLoad, QPushButton*& save, QPushButton*& directSave);

    // Takes an edited version of the entry and marks it modified.
    void change(Bytes bytes);

    // The unsaved-changes question, when there are changes: true when they
    // may go ("No", or "Yes" and the save went through).
    bool confirmLeave();

    // "&Load...": the question, the open dialog and the read. A file that
    // cannot be read or is refused drops the entry.
    void loadFile();
    // "&Save...": the save dialog and the write; false when nothing was
    // written.
    bool saveFile();
    // "Direct L&oad...": the question and the direct dialog in load mode. A
    // refused entry leaves the one held.
    void directLoadDialog();
    // "Direct Sa&ve...": the direct dialog in save mode.
    bool directSaveDialog();
    // Reads the entry straight out of the archive at archivePath, without
    // the dialog, which offers that archive afterwards; false when it could
    // not be had (said in a message) or the question was cancelled.
    bool loadDirect(const QString& archivePath);
    // The archive the direct dialog offers from the start, over the one
    // remembered from the last run (the main window's open archive; empty:
    // the remembered one).
    void offerArchive(const QString& archivePath) { mOfferedArchive = archivePath; }

    // The page's own settings, beside those the document keeps (the direct
    // dialog's archive, the file last loaded). They come into effect when
    // the window is first shown, without the buttons' signals, and are
    // written when the editor is left.
    void keepSettings(std::vector<SettingKey> keys) { mSettingKeys = std::move(keys); }
    // Asked after the entry's question when the editor is left (the page's
    // own unsaved work); false stays.
    void setLeaveCheck(std::function<bool()> check) { mLeaveCheck = std::move(check); }
    // Leaving the editor: the questions, then the settings are written (a
    // failure is shown as a warning). False when the user stays.
    bool leave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void loaded();     // new bytes, unmodified
    void dropped();    // a failed load left no entry
    void modified();   // an edit
    void saved();      // written to a file or into an archive

private:
    // Adopts bytes and takes them; throws the adoption's Error.
    void take(Bytes bytes);
    void drop();
    void enableSaving();
    void restoreSettings();
    void storeSettings();
    QString text(const char* format, const QString& path, const QString& reason) const;

    UiServices& mServices;
    QWidget* mWindow;
    int mEntryNumber;
    std::uint64_t mMaxSize;
    EntryTexts mTexts;
    EditorSettings mSettings;
    TEd278ESaveForm* mDirect;
    QPushButton* mSave = nullptr;
    QPushButton* mDirectSave = nullptr;
    std::optional<Bytes> mBytes;
    bool mModified = false;
    QString mFileName;
    QString mOfferedArchive;
    Adopt mAdopt;
    WriteGuard mWriteGuard;
    WrittenHook mWrittenHook;
    std::vector<SettingKey> mSettingKeys;
    std::function<bool()> mLeaveCheck;
    bool mSettingsRestored = false;
};

class Workspace;

// An editor of the open archive's entry joins the session: a save over the
// open archive is refused (over window), a direct save into it reopens the
// archive, and the direct dialog offers it from the start.
void joinSession(EntryDocument& document, Workspace& workspace, QWidget* window);

} // namespace quarvane::ui
