// The "Music Converter" window: standard MIDI files to the game's XMI music
// and back, each way through an open and a save dialog.
#pragma once

#include "music/MidiToXmi.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/Services.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

namespace quarvane::ui {

class TMusicConvertForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Music Converter";
    // Refused before anything is written: the conversion would overwrite
    // the file it reads.
    static constexpr const char* kSameFile = music::kMusicSameFile;

    // folders: where the file dialogs remember their folders (the settings'
    // list); null: only while the window is open.
    explicit TMusicConvertForm(UiServices& services, QWidget* parent = nullptr, FolderMemory* folders = nullptr);

    // Asks for a MIDI file and where to save it as XMI, and converts it at
    // 120 XMI ticks a second. A failure is shown in an error box.
    void convertMidiToXmi();
    // Asks for an XMI file and where to save it as a MIDI file, and
    // converts its first sequence.
    void convertXmiToMidi();

    QPushButton* BtMid2XMI;
    QPushButton* BtXMI2Mid;
    QPushButton* BtClose;
    // What the last conversion wrote.
    QLabel* LbResult;

private:
    // The input and output names; nullopt when a dialog was cancelled or
    // the two are the same file (then it was said).
    struct Names {
        QString input;
        QString output;
    };
    std::optional<Names> askNames(const char* openTitle, const char* openFilter, const char* openKind,
        const char* saveTitle, const char* saveFilter, const char* saveKind, const char* suffix);
    void converted(const Names& names);

    UiServices& mServices;
    FileDialogs mDialogs;
};

} // namespace quarvane::ui
