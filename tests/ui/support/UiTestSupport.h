// Helpers of the window tests: UiServices answered from a script, scratch
// folders for settings and working files, and the program's real main
// window run offscreen.
#pragma once

#include "support/TestSupport.h"
#include "ui/common/Environment.h"
#include "ui/app/Main.h"
#include "ui/common/Services.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quarvane::ui::test {

using quarvane::test::Bytes;
using quarvane::test::ScratchDir;

// One thing a window asked of the services, as it asked it.
struct Call {
    enum Kind { Message, Question, OpenFile, SaveFile, Folder, Find, Dialog, PlayWave, Start, Help };
    Call(Kind k, QString t = {}, QString d = {}) : kind(k), text(std::move(t)), detail(std::move(d)) {}

    Kind kind;
    QString text;            // message or question text; dialog title; played file; started program; help file
    QString detail;          // the smaller text under a message or question
    MessageKind messageKind = MessageKind::Information;
    Buttons buttons = Buttons::YesNo;
    FileRequest file;        // OpenFile, SaveFile; Folder: the title and the start folder as preset
    FindRequest find;        // Find: the preset
    QStringList arguments;   // Start
    int topic = 0;           // Help
};

// UiServices that answer from queues filled by the test and record every
// call. A question, file dialog, find or dialog with no scripted answer left
// is recorded as unexpected and answered No / cancelled, so a test that
// forgot an answer fails instead of hanging.
class ScriptedServices final : public UiServices {
public:
    std::deque<Answer> answers;
    std::deque<std::optional<QString>> fileNames;   // the file and folder dialogs' answers, in order
    std::deque<std::optional<FindRequest>> finds;
    // Each runs a dialog in place of the user: it may fill fields and click
    // buttons; its return value is the dialog's result.
    std::deque<std::function<int(QDialog&)>> dialogs;
    bool startSucceeds = true;
    bool playSucceeds = true;

    std::vector<Call> calls;
    QStringList unexpected;

    void message(QWidget* parent, MessageKind kind, const QString& text, const QString& detail) override;
    Answer question(QWidget* parent, const QString& text, Buttons buttons, const QString& detail) override;
    std::optional<QString> openFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QString> folderName(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<FindRequest> find(QWidget* parent, const FindRequest& preset) override;
    int exec(QDialog& dialog) override;
    bool playWave(const QString& path) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    void showHelp(QWidget* parent, const QString& helpFile, int topic) override;

    // The calls of one kind, in order.
    std::vector<Call> callsOf(Call::Kind kind) const;
    // The texts of every message box shown, in order.
    QStringList messages() const;
    // True when every scripted answer was used and nothing unexpected was asked.
    bool allAnswered() const;
    QString describeLeftovers() const;
};

// A scratch program folder, settings file and working folder.
struct ScratchEnvironment {
    ScratchDir dir;
    Environment env;
    ScratchEnvironment();
};

QString qstr(const std::string& text);

// The program's real main window, run offscreen over scratch folders and
// scripted services. Settings can be written before the window is made.
class MainWindowRig {
public:
    MainWindowRig();
    ~MainWindowRig();

    // Writes text as "Quarvane.ini" before start().
    void writeSettings(const std::string& text);
    // Writes an archive into the scratch folder and returns its path.
    QString writeArchive(const std::string& name, const Bytes& image);
    // Makes and shows the window; with an archive, waits until it is open.
    void start(const QString& archive = {});
    // Destroys the window (which writes its settings and cleans up).
    void stop();

    ScratchEnvironment scratch;
    ScriptedServices services;
    std::unique_ptr<TMainForm> form;
};

} // namespace quarvane::ui::test
