#include "ui/music/MidiPlayerControl.h"

#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Status.h"
#include "music/XmiToMidi.h"

#include <QAction>

namespace quarvane::ui {

MidiPlayerControl::MidiPlayerControl(Workspace& workspace) : ws(workspace)
{
    connect(this, &MidiPlayerControl::playFinished, this, &MidiPlayerControl::updateButtons);
}

MidiPlayerControl::~MidiPlayerControl()
{
    // Joins the player's thread before this object goes, so no end-of-play
    // report can arrive for it afterwards.
    mPlayer.reset();
}

void MidiPlayerControl::ensurePlayer()
{
    music::SynthOptions options;
    options.soundFont = ws.settings().soundFont;
    options.audioDriver = ws.environment().audioDriver.toStdString();
    options.audioFile = ws.environment().audioFile.toStdString();
    // A changed soundfont setting takes a new synthesizer.
    const bool same = mPlayer && options.soundFont == mOptions.soundFont && options.audioDriver == mOptions.audioDriver
        && options.audioFile == mOptions.audioFile;
    if (same)
        return;
    mPlayer.reset();
    mOptions = options;
    mPlayer = std::make_unique<music::MidiPlayer>(mOptions);
    // The player reports the end of the music from its own thread; the
    // report crosses into the window's thread through the event queue, and
    // the signal is emitted there.
    mPlayer->setFinishedCallback(
        [this] { QMetaObject::invokeMethod(this, [this] { emit playFinished(); }, Qt::QueuedConnection); });
}

void MidiPlayerControl::playEntry(const TWarEntry& entry)
{
    const QString temp = ws.extractToTemp(entry, entry.isCompressed());
    if (temp.isEmpty())
        return;
    const QString midi = ws.environment().workFile(workfile::kMidi);
    runStep([&] {
        {
            const StatusScope converting(ws.status(), kConvertingMidi);
            if (mPlayer)
                mPlayer->close();
            updateButtons();
            music::xmiToMidiFile(temp.toStdString(), midi.toStdString());
        }
        ensurePlayer();
        mPlayer->open(midi.toStdString());
        mPlayer->play();
    });
}

void MidiPlayerControl::play()
{
    if (!mPlayer)
        return;
    runStep([this] { mPlayer->play(); });
}

void MidiPlayerControl::runStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        updateButtons();
        ws.showError(e);
        return;
    }
    updateButtons();
}

void MidiPlayerControl::pause()
{
    if (!mPlayer)
        return;
    if (mPlayer->state() == State::Paused) {
        play();
        return;
    }
    mPlayer->pause();
    updateButtons();
}

void MidiPlayerControl::stop()
{
    if (mPlayer)
        mPlayer->stop();
    updateButtons();
}

MidiPlayerControl::State MidiPlayerControl::state() const
{
    return mPlayer ? mPlayer->state() : State::Closed;
}

bool MidiPlayerControl::canPlay() const
{
    return state() == State::Stopped;
}

bool MidiPlayerControl::running() const
{
    const State now = state();
    return now == State::Playing || now == State::Paused;
}

void MidiPlayerControl::updateButtons()
{
    ws.refreshCommands();
    // The pause button stays pressed while the music is paused.
    if (QAction* pause = ws.commandAction(kMidiPauseCommand))
        pause->setChecked(state() == State::Paused);
}

} // namespace quarvane::ui
