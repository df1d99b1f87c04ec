/*
 * Implements UiServices with real Qt dialogs and devices. The file dialogs share mLastFolder: each
 * accepted choice records its folder, and dialogStart gets it as the fallback start of the next
 * dialog. playWave keeps one QSoundEffect alive in mSound until the next sound replaces it.
 * showHelp keeps one help window in mHelp, made on first use.
 */
#include "ui/app/DesktopServices.h"

#include "ui/common/Find.h"
#include "ui/app/Help.h"
#include "ui/common/WaitCursor.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMessageBox>
#include <QProcess>
#include <QSoundEffect>
#include <QUrl>

namespace quarvane::ui {

namespace {

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    // Information falls through to the icon returned after the switch.
    case MessageKind::Information: break;
    }
    return QMessageBox::Information;
}

// How long a sound may take to load before playing is given up.
constexpr qint64 kSoundLoadTimeoutMs = 10000;
// How long a loaded sound may take to report that it is playing.
constexpr qint64 kSoundStartTimeoutMs = 1000;

} // namespace

DesktopServices::DesktopServices() = default;

DesktopServices::~DesktopServices()
{
    // The QPointer is null once the help window was destroyed elsewhere, and deleting null does
    // nothing.
    delete mHelp.data();
}

void DesktopServices::message(QWidget* parent, MessageKind kind, const QString& text, const QString& detail)
{
    QMessageBox box(iconOf(kind), applicationTitle(), text, QMessageBox::Ok, parent);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.exec();
}

Answer DesktopServices::question(QWidget* parent, const QString& text, Buttons buttons, const QString& detail)
{
    QMessageBox::StandardButtons set = QMessageBox::Yes | QMessageBox::No;
    if (buttons == Buttons::YesNoCancel)
        set |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, applicationTitle(), text, set, parent);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape answers Cancel when there are three buttons and No when there are two; any other
    // result of exec is mapped the same way below.
    box.setEscapeButton(buttons == Buttons::YesNoCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: break;
    }
    return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
}

std::optional<QString> DesktopServices::openFileName(QWidget* parent, const FileRequest& request)
{
    const QString name = QFileDialog::getOpenFileName(parent, request.title, dialogStart(request.preset, mLastFolder),
        qtFileFilter(request.filter));
    // An empty name means the dialog was cancelled; the folder is remembered only for a chosen
    // file.
    if (name.isEmpty())
        return std::nullopt;
    mLastFolder = QFileInfo(name).absolutePath();
    return name;
}

std::optional<QString> DesktopServices::saveFileName(QWidget* parent, const FileRequest& request)
{
    QFileDialog::Options options;
    // Overwrite confirmation stays on unless the request turns it off.
    if (!request.confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    QFileDialog dialog(parent, request.title, dialogStart(request.preset, mLastFolder), qtFileFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOptions(options);
    // The dialog adds the suffix before it asks about overwriting.
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    mLastFolder = QFileInfo(dialog.selectedFiles().constFirst()).absolutePath();
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> DesktopServices::folderName(QWidget* parent, const QString& title, const QString& start)
{
    // A start folder that exists is used as given; otherwise dialogStart picks the start, with the
    // last folder as fallback.
    const QString folder = QDir(start).exists() ? start : dialogStart(start, mLastFolder);
    const QString name = QFileDialog::getExistingDirectory(parent, title, folder);
    if (name.isEmpty())
        return std::nullopt;
    mLastFolder = name;
    return name;
}

std::optional<FindRequest> DesktopServices::find(QWidget* parent, const FindRequest& preset)
{
    TFindForm dialog(parent);
    dialog.setRequest(preset);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.request();
}

int DesktopServices::exec(QDialog& dialog)
{
    return dialog.exec();
}

bool DesktopServices::playWave(const QString& path)
{
    // Without a sound device a sound effect reports that it plays, and
    // only the log says otherwise.
    if (QMediaDevices::audioOutputs().isEmpty())
        return false;
    // The sound is loaded before this returns, with the wait cursor, so the
    // working file it came from may be reused at once.
    mSound = std::make_unique<QSoundEffect>();
    // Replacing mSound destroys the effect made by the previous call.
    mSound->setSource(QUrl::fromLocalFile(path));
    {
        WaitCursor wait;
        QElapsedTimer timer;
        timer.start();
        // Polls the load status for at most ten seconds, handling non-user events for up to 50 ms
        // each time while user input stays queued. Null is waited through as well as Loading.
        while (mSound->status() == QSoundEffect::Loading || mSound->status() == QSoundEffect::Null) {
            if (timer.elapsed() > kSoundLoadTimeoutMs)
                break;
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        }
    }
    // A load that timed out or failed reports false.
    if (mSound->status() != QSoundEffect::Ready)
        return false;
    mSound->play();
    // Without a sound device the effect stays silent without a word: it
    // counts as played only once it says it plays.
    QElapsedTimer timer;
    timer.start();
    // Waits up to one second for playing to begin, and stops early if the effect leaves Ready.
    while (!mSound->isPlaying() && mSound->status() == QSoundEffect::Ready && timer.elapsed() < kSoundStartTimeoutMs)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    return mSound->isPlaying();
}

bool DesktopServices::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

void DesktopServices::showHelp(QWidget* parent, const QString& helpFile, int topic)
{
    if (!mHelp)
        mHelp = new THelpForm(parent ? parent->window() : nullptr);
    mHelp->showTopic(helpFile, topic);
}

} // namespace quarvane::ui
