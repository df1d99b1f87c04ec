// One run of the program with one archive open: the archive, the settings
// of "Quarvane.ini", the working files and the services. Every window that
// writes a file asks the session first (mayReplace) and tells it afterwards
// (written): the session refuses what would replace the open archive from
// underneath it, and reopens the archive when a window wrote into it in
// place (a direct save), so the main window's entry table never shows an
// archive that is no longer there. The session knows no window; the main
// window listens for the reopening. Window tests make a session without
// the main window.
#pragma once

#include "archive/KnowledgeBase.h"
#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Status.h"
#include "mpq/ContainedArchive.h"
#include "ui/common/SettingsStore.h"
#include "ui/common/Environment.h"
#include "ui/common/Services.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QWidget;

namespace quarvane::ui {

class Session {
public:
    // Reads the settings from env.settingsFile (design: the placement of a
    // main window without a saved one).
    Session(UiServices& services, const Environment& env, const WindowPlacement& design);
    // Writes the settings back and removes the working files, unless debug
    // mode is on (then the working folder stays for a look).
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    UiServices& services() { return mServices; }
    const Environment& environment() const { return mEnv; }
    Settings& settings() { return mStore.settings(); }
    const Settings& settings() const { return mStore.settings(); }
    WindowPlacement& placement() { return mStore.placement(); }
    WarArchive& archive() { return mArchive; }
    const WarArchive& archive() const { return mArchive; }

    // Opens the archive at path in place of the open one. When it cannot
    // be read (Error thrown, or Cancelled) the open archive stays as it was.
    // An archive that was saved under a name of its own gets the section
    // remembered for it (its entries keep their names). A path of the form
    // CONTAINER::INNER opens the WAR archive INNER inside the MPQ archive
    // CONTAINER from a working copy, read only.
    void open(const std::string& path, StatusSink& status);
    // The open archive as the user named it: its path, or CONTAINER::INNER.
    std::string displayName() const { return mContained ? mContained->displayName() : mArchive.path(); }
    // The open archive lies inside an MPQ archive: nothing writes into it in
    // place, and a changed archive is saved as a new file.
    bool readOnly() const { return mContained.has_value(); }
    // What a window says when it would write into a read-only archive.
    QString readOnlyRefusal() const;
    // Asked before a window writes into the archive at path in place (a
    // direct save): false, after saying so over parent, when path is the
    // open archive and it is read only.
    bool mayWriteInPlace(QWidget* parent, const QString& path);
    // The section remembered for the open archive (saved under a name of its
    // own); empty when none is.
    const std::string& rememberedSection() const { return mRememberedSection; }
    // The knowledge-base section whose names the entries carry; empty when
    // none applied.
    const std::string& namingSection() const { return mNamingSection; }
    // Told that the open archive, rebuilt, was saved as path: the section
    // that names its entries is remembered for path.
    void savedAs(const QString& path);

    bool debugMode() const { return mDebugMode; }
    void setDebugMode(bool on) { mDebugMode = on; }

    // Whether path is the open archive's file (under any name: a link or a
    // second path to it counts), or the MPQ archive the open one lies in.
    bool isOpenArchive(const QString& path) const;
    // Asked before a window writes a whole new file at path: false, after
    // saying so over parent, when path is the open archive (writing over
    // it would pull the archive away from under the entry table; import
    // and delete replace it through their own save).
    bool mayReplace(QWidget* parent, const QString& path);
    // Told after a window wrote path in place (a direct save into an
    // archive): when it is the open archive, the archive is reopened.
    void written(const QString& path);
    // What reopens the open archive and keeps the selected entry (the main
    // window's list); without it written() reopens the bare archive.
    void setReopen(std::function<void()> reopen) { mReopen = std::move(reopen); }

    // Loads the knowledge base file with section (empty: the archive's own)
    // over the open archive's entries and remembers the file in the
    // settings. On a failure (thrown: Error, or Cancelled) nothing changed:
    // the knowledge base and section in use stay.
    KnowledgeBaseReport applyKnowledgeBase(const std::string& file, const std::string& section, StatusSink& status);

    // The user's answer to a decompression question, kept until another
    // archive opens (each question is asked once per archive).
    std::optional<bool> decompressAnswer(const std::string& question) const;
    void rememberDecompressAnswer(const std::string& question, bool decode);

    // Extracts entry to the working file "Quarvane.tmp", decoded or as
    // stored; throws Error.
    QString extractToTemp(const TWarEntry& entry, bool decode, StatusSink& status);

private:
    void removeWorkingFiles();

    UiServices& mServices;
    Environment mEnv;
    SettingsStore mStore;
    WarArchive mArchive;
    std::optional<ContainedArchive> mContained;   // the MPQ the open archive lies in
    bool mDebugMode = false;
    std::string mNamingSection;
    std::string mRememberedSection;
    std::map<std::string, bool> mDecompressAnswers;
    std::function<void()> mReopen;
};

// What the session says when a window would write over the open archive.
QString openArchiveRefusal(const QString& path);

} // namespace quarvane::ui
