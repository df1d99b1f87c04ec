/*
 * Stands in for the main window's dialogs, message boxes, help, sound and program starts with
 * ScriptedServices, which records each call in calls and answers it from queues the test fills
 * beforehand. Each method first appends its Call, then takes the front of its queue; an empty
 * queue yields a fallback and notes the call in unexpected, which allAnswered and
 * describeLeftovers report. ScratchEnvironment lays out program, config and work folders under a
 * scratch directory, and MainWindowRig builds the main form on those services and that
 * environment, with start waiting until a given archive has opened or something was reported.
 */
#include "UiTestSupport.h"

#include "base/File.h"

#include <QDir>
#include <QTest>

namespace quarvane::ui::test {

namespace {

// The next scripted answer, or fallback when the script has none left (the
// call is then recorded as unexpected).
template <typename T>
T nextAnswer(std::deque<T>& queue, QStringList& unexpected, const QString& what, T fallback)
{
    // No scripted answer is left: the call is noted by what it was and the fallback returned.
    if (queue.empty()) {
        unexpected << what;
        return fallback;
    }
    // Answers are used in the order pushed; open, save and folder dialogs all draw from the one
    // fileNames queue.
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

} // namespace

void ScriptedServices::message(QWidget*, MessageKind kind, const QString& text, const QString& detail)
{
    Call c{Call::Message, text, detail};
    c.messageKind = kind;
    calls.push_back(c);
}

Answer ScriptedServices::question(QWidget*, const QString& text, Buttons buttons, const QString& detail)
{
    Call c{Call::Question, text, detail};
    c.buttons = buttons;
    calls.push_back(c);
    // An unscripted question answers Cancel where Cancel is offered, otherwise No.
    return nextAnswer(answers, unexpected, QStringLiteral("question: ") + text,
        buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No);
}

std::optional<QString> ScriptedServices::openFileName(QWidget*, const FileRequest& request)
{
    Call c{Call::OpenFile, request.title};
    c.file = request;
    calls.push_back(c);
    // An unscripted file dialog returns no name, as if cancelled.
    return nextAnswer(fileNames, unexpected, QStringLiteral("open dialog: ") + request.title, {});
}

std::optional<QString> ScriptedServices::saveFileName(QWidget*, const FileRequest& request)
{
    Call c{Call::SaveFile, request.title};
    c.file = request;
    calls.push_back(c);
    return nextAnswer(fileNames, unexpected, QStringLiteral("save dialog: ") + request.title, {});
}

std::optional<QString> ScriptedServices::folderName(QWidget*, const QString& title, const QString& start)
{
    Call c{Call::Folder, title};
    c.file.title = title;
    c.file.preset = start;
    calls.push_back(c);
    return nextAnswer(fileNames, unexpected, QStringLiteral("folder dialog: ") + title, {});
}

std::optional<FindRequest> ScriptedServices::find(QWidget*, const FindRequest& preset)
{
    Call c{Call::Find, preset.text};
    c.find = preset;
    calls.push_back(c);
    return nextAnswer(finds, unexpected, QStringLiteral("find dialog"), {});
}

int ScriptedServices::exec(QDialog& dialog)
{
    calls.push_back(Call{Call::Dialog, dialog.windowTitle()});
    // A dialog is scripted as a function that gets the dialog, sets it up and returns exec's
    // result.
    const auto run = nextAnswer(dialogs, unexpected, QStringLiteral("dialog: ") + dialog.windowTitle(), {});
    // With no function left, exec returns Rejected without running the dialog.
    return run ? run(dialog) : int(QDialog::Rejected);
}

bool ScriptedServices::playWave(const QString& path)
{
    calls.push_back(Call{Call::PlayWave, path});
    // Nothing plays; the test chooses the result with playSucceeds.
    return playSucceeds;
}

bool ScriptedServices::startDetached(const QString& program, const QStringList& arguments)
{
    Call c{Call::Start, program};
    c.arguments = arguments;
    calls.push_back(c);
    // Nothing starts; the test chooses the result with startSucceeds.
    return startSucceeds;
}

void ScriptedServices::showHelp(QWidget*, const QString& helpFile, int topic)
{
    Call c{Call::Help, helpFile};
    c.topic = topic;
    calls.push_back(c);
}

std::vector<Call> ScriptedServices::callsOf(Call::Kind kind) const
{
    // Copies of the matching calls, in the order they were made.
    std::vector<Call> result;
    for (const auto& c : calls)
        if (c.kind == kind)
            result.push_back(c);
    return result;
}

QStringList ScriptedServices::messages() const
{
    QStringList result;
    for (const auto& c : callsOf(Call::Message))
        result << c.text;
    return result;
}

bool ScriptedServices::allAnswered() const
{
    // True only when nothing was asked unscripted and every queue has been used up.
    return unexpected.isEmpty() && answers.empty() && fileNames.empty() && finds.empty() && dialogs.empty();
}

QString ScriptedServices::describeLeftovers() const
{
    return QStringLiteral("unexpected: [%1]; unused answers %2, file names %3, finds %4, dialogs %5")
        .arg(unexpected.join(QStringLiteral(" | ")))
        .arg(answers.size())
        .arg(fileNames.size())
        .arg(finds.size())
        .arg(dialogs.size());
}

ScratchEnvironment::ScratchEnvironment()
{
    // Every path lives under the scratch directory, so each rig starts from empty folders.
    const QString root = QString::fromStdString(dir.path().string());
    env.programDir = QDir(root).filePath(QStringLiteral("program"));
    env.settingsFile = QDir(root).filePath(QStringLiteral("config/Quarvane.ini"));
    env.workDir = QDir(root).filePath(QStringLiteral("work"));
    QDir().mkpath(env.programDir);
    QDir().mkpath(QDir(root).filePath(QStringLiteral("config")));
    makePrivateDirectory(env.workDir.toStdString());
    // Music plays into a file in real time, never on the machine's speakers.
    env.audioDriver = QStringLiteral("file");
    env.audioFile = QDir(root).filePath(QStringLiteral("audio.raw"));
}

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

MainWindowRig::MainWindowRig() = default;

MainWindowRig::~MainWindowRig()
{
    // Deletes the form in the destructor body, before the services and scratch folders it uses are
    // destroyed.
    stop();
}

void MainWindowRig::writeSettings(const std::string& text)
{
    quarvane::test::writeFile(scratch.env.settingsFile.toStdString(), quarvane::test::bytesOf(text));
}

QString MainWindowRig::writeArchive(const std::string& name, const Bytes& image)
{
    const std::string path = scratch.dir.file(name);
    quarvane::test::writeFile(path, image);
    return qstr(path);
}

void MainWindowRig::start(const QString& archive)
{
    // A new form on each start, built on this rig's services and environment.
    form = std::make_unique<TMainForm>(services, scratch.env);
    if (!archive.isEmpty())
        form->setStartArchive(archive);
    form->show();
    // Waits up to five seconds, ending early once the archive is open or any call, such as an
    // error message, has been recorded.
    if (!archive.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(form->archive().isOpen() || !services.calls.empty(), 5000);
}

void MainWindowRig::stop()
{
    // A second call finds the pointer empty and deletes nothing.
    form.reset();
}

} // namespace quarvane::ui::test
