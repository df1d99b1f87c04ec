// What the main window offers the windows of every subsystem: the session
// (the open archive, the settings, the services, the working files), the
// status bar, and the actions of the registered commands. A subsystem's
// windows get a Workspace and never see the main window itself.
#pragma once

#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Status.h"
#include "ui/common/Environment.h"
#include "ui/common/Services.h"
#include "ui/common/Session.h"

#include <QString>

#include <exception>
#include <string>

class QAction;
class QWidget;

namespace quarvane::ui {

class Workspace {
public:
    virtual ~Workspace() = default;

    // The main window, as the parent of dialogs and tool windows.
    virtual QWidget* window() = 0;
    virtual Session& session() = 0;
    virtual const Session& session() const = 0;
    // The status bar, the wait cursor and the progress window.
    virtual StatusSink& status() = 0;
    // The action the main window made for a registered command; null for an
    // id nobody registered, and while the windows register (the actions are
    // made after).
    virtual QAction* commandAction(const std::string& id) = 0;
    // Enables the commands anew, after what a command's availability
    // depends on changed (the player started or stopped).
    virtual void refreshCommands() = 0;
    // Reopens the open archive after its file changed (replaced is the
    // result flag of an import or a save), keeping the selected entry.
    virtual void reopenAfterChange(bool replaced) = 0;
    // A short confirmation in the status bar that something was written
    // ("Saved …"); it stays until the next status text.
    virtual void confirm(const QString& text) = 0;

    UiServices& services() { return session().services(); }
    const Environment& environment() const { return session().environment(); }
    // The settings of "Quarvane.ini"; written back at exit.
    Settings& settings() { return session().settings(); }
    WarArchive& archive() { return session().archive(); }
    const WarArchive& archive() const { return session().archive(); }
    bool debugMode() const { return session().debugMode(); }

    // Extracts entry to the working file "Quarvane.tmp", decoded or as
    // stored; empty when it failed (the error was shown).
    QString extractToTemp(const TWarEntry& entry, bool decode);
    // Whether to decode a compressed entry: "Decompress automatically", or
    // the user's answer to question, asked once for the open archive. False
    // for a stored entry.
    bool askDecompress(const TWarEntry& entry, const char* question);
    // The error box of an operation.
    void showError(const std::exception& e);
    // Before a window writes a whole new file at path: false (and said)
    // when it is the open archive.
    bool mayReplace(const QString& path) { return session().mayReplace(window(), path); }
};

} // namespace quarvane::ui
