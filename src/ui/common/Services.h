// Everything a window asks of the person in front of it, or of the desktop
// around it, goes through UiServices: message boxes, questions, file
// dialogs, the find dialog, running a modal dialog, playing a sound,
// starting another program and showing help. The program uses
// DesktopServices; the window tests answer from a script instead.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QLineEdit;
class QWidget;

namespace quarvane::ui {

// The property that gives a window or menu its help topic: F1 inside it
// shows that topic.
constexpr const char* kHelpTopicProperty = "helpTopic";

enum class MessageKind { Information, Warning, Error };

enum class Answer { Yes, No, Cancel };

enum class Buttons { YesNo, YesNoCancel };

// A file dialog. filter is written as the program spells it everywhere,
// "Description|pattern;pattern|Description|pattern" (for example
// "PUD files (*.pud)|*.pud|All files (*.*)|*.*"); the desktop turns it
// into Qt's form.
struct FileRequest {
    QString title;
    QString filter;
    QString preset;                 // a path, or a file name in the dialog's folder
    bool confirmOverwrite = false;  // save dialogs: ask before replacing a file
    QString defaultSuffix = {};     // save dialogs: added to a name without one ("xmi")
};

// The find dialog's fields: what to look for, match case, and the
// direction (down = towards higher rows).
struct FindRequest {
    QString text;
    bool matchCase = false;
    bool down = true;

    bool operator==(const FindRequest&) const = default;
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // A modal message box with an OK button. detail is shown under text in
    // a smaller font (it never changes the program's own wording in text).
    virtual void message(QWidget* parent, MessageKind kind, const QString& text, const QString& detail = {}) = 0;

    // A modal question; with Buttons::YesNo the answer is never Cancel
    // (closing the box answers No).
    virtual Answer question(QWidget* parent, const QString& text, Buttons buttons, const QString& detail = {}) = 0;

    // File dialogs; nullopt when the user cancelled.
    virtual std::optional<QString> openFileName(QWidget* parent, const FileRequest& request) = 0;
    virtual std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request) = 0;
    // A folder dialog titled title, starting in start (a folder; when it
    // does not exist, where a file dialog would start); nullopt when the
    // user cancelled.
    virtual std::optional<QString> folderName(QWidget* parent, const QString& title, const QString& start) = 0;

    // The find dialog, preset with the last search; nullopt when closed
    // without pressing Find.
    virtual std::optional<FindRequest> find(QWidget* parent, const FindRequest& preset) = 0;

    // Runs a modal dialog and returns its result (QDialog::Accepted or
    // Rejected).
    virtual int exec(QDialog& dialog) = 0;

    // Starts playing a WAV file and returns once it plays (the file may be
    // reused then); false when it cannot be played (not a sound this
    // computer plays, or no sound device). The caller says so.
    virtual bool playWave(const QString& path) = 0;

    // Starts program with arguments, without a shell and without waiting;
    // false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;

    // Shows the help page helpFile at topic (an anchor "topic-<n>").
    virtual void showHelp(QWidget* parent, const QString& helpFile, int topic) = 0;
};

// A "&Browse..." button's work: the open dialog preset with edit's text; a
// chosen name goes into edit.
void browseInto(UiServices& services, QLineEdit& edit, const QString& title, const QString& filter);

// Where a file dialog starts for preset (a path used last, or a file name):
// preset itself when its folder exists; else the home folder, with the
// preset's file name (a stored Windows path such as C:\WAR2\DATA\MAINDAT.WAR
// names no folder here, and gives MAINDAT.WAR in the home folder).
// Without a folder of the preset's own the dialog starts in fallback (the
// folder a dialog was last used in) when it exists, else in the home folder.
QString dialogStart(const QString& preset, const QString& fallback = {});

// The program's title for message boxes: "Quarvane", then "Quarvane 1.4a"
// once the splash window has been shown.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The filter the program spells "Text|*.a;*.b|All files (*.*)|*.*" in Qt's
// form "Text (*.a *.A *.b *.B);;All files (*)". Patterns also match upper
// case, since Linux file names are case-sensitive and the game ships
// MAINDAT.WAR; "*.*" means every file.
QString qtFileFilter(const QString& filter);

} // namespace quarvane::ui
