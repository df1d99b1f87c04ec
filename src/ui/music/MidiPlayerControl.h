// The main window's MIDI player: plays XMI entries converted to the working
// file "Quarvane.mid" on the software synthesizer, driven by the three
// player commands at the right end of the toolbar.
#pragma once

#include "music/MidiPlayer.h"
#include "ui/common/Workspace.h"

#include <QObject>

#include <functional>
#include <memory>

namespace quarvane {
struct TWarEntry;
}

namespace quarvane::ui {

// The status text while an entry is converted for playing.
constexpr const char* kConvertingMidi = "Converting MIDI file";

// The player's commands.
constexpr const char* kMidiPlayCommand = "midi-play";
constexpr const char* kMidiPauseCommand = "midi-pause";
constexpr const char* kMidiStopCommand = "midi-stop";

class MidiPlayerControl : public QObject {
    Q_OBJECT
public:
    using State = music::MidiPlayer::State;

    explicit MidiPlayerControl(Workspace& workspace);
    // Closes the player (the music stops).
    ~MidiPlayerControl() override;

    // "Play Midi file": extracts the entry, stops and closes the player,
    // converts the entry to "Quarvane.mid", opens that and plays it. A
    // failure (a broken entry, no soundfont, no sound device) is shown; the
    // player then keeps what it could open.
    void playEntry(const TWarEntry& entry);

    // The toolbar buttons: play starts or resumes; pause pauses, and
    // resumes when paused; stop stops and rewinds.
    void play();
    void pause();
    void stop();

    State state() const;
    // When the play, and the pause and stop commands, are available.
    bool canPlay() const;
    bool running() const;

signals:
    // The music played to its end; emitted in the window's thread.
    void playFinished();

private:
    void updateButtons();
    void ensurePlayer();
    // Runs a step of the player; the buttons then follow the state it left,
    // and a failure is shown after them.
    void runStep(const std::function<void()>& step);

    Workspace& ws;
    std::unique_ptr<music::MidiPlayer> mPlayer;
    music::SynthOptions mOptions;   // what mPlayer was made with
};

} // namespace quarvane::ui
