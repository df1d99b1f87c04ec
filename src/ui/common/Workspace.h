// What the main window offers the windows of every subsystem: the open
// archive and the selected entry, the settings, the services, the status
// bar and the working files. A subsystem's windows get a Workspace and
// never see the main window itself.
#pragma once

#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Status.h"
#include "ui/common/Environment.h"
#include "ui/common/Services.h"

#include <QString>

#include <exception>

class QAction;
class QWidget;

namespace quarvane::ui {

// The MIDI player's buttons at the right end of the main window's toolbar.
enum class MidiButton { Play, Pause, Stop };

class Workspace {
public:
    virtual ~Workspace() = default;

    // The main window, as the parent of dialogs and tool windows.
    virtual QWidget* window() = 0;
    virtual UiServices& services() = 0;
    virtual const Environment& environment() const = 0;
    // The settings of "Quarvane.ini"; written back at exit.
    virtual Settings& settings() = 0;
    virtual WarArchive& archive() = 0;
    // The status bar, the wait cursor and the progress window.
    virtual StatusSink& status() = 0;
    virtual bool debugMode() const = 0;
    // The MIDI player's toolbar buttons (owned by the main window; they
    // exist once the window is built, not yet while windows register).
    virtual QAction* midiButton(MidiButton which) = 0;

    // Extracts entry to the working file "Quarvane.tmp", decoded or as
    // stored; empty when it failed (the error was shown).
    virtual QString extractToTemp(const TWarEntry& entry, bool decode) = 0;
    // Whether to decode a compressed entry: "Decompress automatically", or
    // the user's answer to question. False for a stored entry.
    virtual bool askDecompress(const TWarEntry& entry, const char* question) = 0;
    // Reopens the open archive after its file changed (replaced is the
    // result flag of an import or a save), keeping the selected entry.
    virtual void reopenAfterChange(bool replaced) = 0;
    // The error box of an operation.
    virtual void showError(const std::exception& e) = 0;
    // A short confirmation in the status bar that something was written
    // ("Saved …"); it stays until the next status text.
    virtual void confirm(const QString& text) = 0;
};

} // namespace quarvane::ui
