// The music windows run offscreen: the MIDI player in the main window's
// toolbar (playing into a file instead of a sound device), the Music
// Converter window and the MIDI file extracting an XMI entry offers.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "archive/Settings.h"
#include "base/Error.h"
#include "base/Text.h"
#include "music/MidiPlayer.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"
#include "ui/app/Application.h"
#include "ui/app/Main.h"
#include "ui/app/Paths.h"
#include "ui/archive/FileListView.h"
#include "ui/archive/ExtractAs.h"
#include "ui/music/MusicConvert.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// A rising C major chord, one note after the other, about two seconds long:
// long enough to press the buttons while it plays.
Bytes chordMidi()
{
    Bytes track = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,   // 500,000 µs per quarter note
        0x00, 0xC0, 0x00,                           // piano
        0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00,
        0x00, 0x90, 0x40, 0x64, 0x60, 0x80, 0x40, 0x00,
        0x00, 0x90, 0x43, 0x64, 0x81, 0x40, 0x80, 0x43, 0x00,
        0x00, 0xFF, 0x2F, 0x00,
    };
    Bytes midi = qt::bytesOf("MThd");
    const Bytes header = {0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    midi.insert(midi.end(), header.begin(), header.end());
    const Bytes trackTag = qt::bytesOf("MTrk");
    midi.insert(midi.end(), trackTag.begin(), trackTag.end());
    const auto size = static_cast<std::uint32_t>(track.size());
    for (int shift : {24, 16, 8, 0})
        midi.push_back(static_cast<std::uint8_t>(size >> shift));
    midi.insert(midi.end(), track.begin(), track.end());
    return midi;
}

Bytes chordXmi()
{
    return music::convertMidiToXmi(chordMidi());
}

// A stored XMI tune at row 0, the same compressed at row 1, and an "XMI"
// whose event data breaks off at row 2.
Bytes musicArchive()
{
    Bytes broken = chordXmi();
    broken.resize(broken.size() - 6);
    return qt::buildArchive({qt::storedEntry(chordXmi()), qt::compressedEntry(chordXmi()), qt::storedEntry(broken)});
}

bool haveSoundFont()
{
    try {
        music::chooseSoundFont();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Which of play, pause and stop are enabled, as "P.S" style letters.
QString buttons(const TMainForm& form)
{
    QString s;
    s += form.action("midi-play")->isEnabled() ? QLatin1Char('P') : QLatin1Char('.');
    s += form.action("midi-pause")->isEnabled() ? QLatin1Char('H') : QLatin1Char('.');
    s += form.action("midi-stop")->isEnabled() ? QLatin1Char('S') : QLatin1Char('.');
    return s;
}

void markMusic(TMainForm& form)
{
    for (auto& entry : form.archive().entries())
        entry.kind = EntryType::Xmi;
}

} // namespace

class MusicWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void playerButtonsFollowThePlayerStates();
    void playerFailuresAreShownAndNothingHangs();
    void soundFontSettingIsShownStoredAndUsed();
    void extractOffersMidiFirstAndConvertsByTheChosenItem();
    void converterWindowConvertsBothWaysWithItsMessages();
};

void MusicWindowsTest::playerButtonsFollowThePlayerStates()
{
    if (!haveSoundFont())
        QSKIP("no General MIDI soundfont installed (timgm6mb-soundfont)");
    MainWindowRig rig;
    rig.start(rig.writeArchive("music.war", musicArchive()));
    TMainForm& form = *rig.form;
    markMusic(form);
    QCOMPARE(buttons(form), QStringLiteral("..."));

    // The compressed tune: decoded, converted to the working file, playing.
    form.selectEntry(1);
    QVERIFY(form.action("play-midi")->isEnabled());
    form.action("play-midi")->trigger();
    QVERIFY2(rig.services.calls.empty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
    const Bytes converted = qt::readFile(rig.scratch.env.workFile(workfile::kMidi).toStdString());
    QCOMPARE(converted, music::convertXmiEntryToMidi(chordXmi()));
    QCOMPARE(form.statusText(), QString());

    // Each press and the state it leaves, as the buttons show it.
    struct Step {
        QAction* press;
        const char* expected;
        bool pausePressed;
    };
    const Step steps[] = {
        {nullptr, ".HS", false},              // just started
        {form.action("midi-pause"), ".HS", true},     // paused
        {form.action("midi-pause"), ".HS", false},    // a second pause resumes
        {form.action("midi-stop"), "P..", false},     // stopped and rewound
        {form.action("midi-play"), ".HS", false},     // playing from the start
    };
    for (const Step& step : steps) {
        if (step.press)
            step.press->trigger();
        QCOMPARE(buttons(form), QString::fromLatin1(step.expected));
        QCOMPARE(form.action("midi-pause")->isChecked(), step.pausePressed);
    }
    // The end of the music comes from the player's thread and leaves only
    // play enabled.
    QTRY_COMPARE_WITH_TIMEOUT(buttons(form), QStringLiteral("P.."), 15000);
    QVERIFY(rig.services.calls.empty());
    QVERIFY(QFileInfo(rig.scratch.env.audioFile).size() > 0);

    // Enter on another entry while one plays starts that one; closing the
    // window while it plays closes the player.
    form.action("midi-play")->trigger();
    form.selectEntry(0);
    QTest::keyClick(form.fileList(), Qt::Key_Return);
    QCOMPARE(buttons(form), QStringLiteral(".HS"));
    rig.stop();
    QVERIFY(!QFileInfo::exists(rig.scratch.env.workFile(workfile::kMidi)));
}

void MusicWindowsTest::playerFailuresAreShownAndNothingHangs()
{
    if (!haveSoundFont())
        QSKIP("no General MIDI soundfont installed (timgm6mb-soundfont)");
    MainWindowRig rig;
    rig.scratch.env.audioDriver = QStringLiteral("no-such-driver");
    rig.start(rig.writeArchive("music.war", musicArchive()));
    TMainForm& form = *rig.form;
    markMusic(form);

    // No sound device: the player's message; the music stays loaded, so
    // play can be tried again.
    form.selectEntry(0);
    form.action("play-midi")->trigger();
    QCOMPARE(rig.services.messages(), QStringList{QString::fromLatin1(music::kNoSoundDevice)});
    QCOMPARE(buttons(form), QStringLiteral("P.."));
    form.action("midi-play")->trigger();
    QCOMPARE(rig.services.messages().size(), 2);
    rig.services.calls.clear();

    // A broken tune: the conversion's message, and nothing to play.
    form.selectEntry(2);
    form.action("play-midi")->trigger();
    const QStringList messages = rig.services.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QString::fromLatin1(music::kXmiConvertFailed)), qPrintable(messages[0]));
    QCOMPARE(buttons(form), QStringLiteral("..."));
    QCOMPARE(form.statusText(), QString());
}

void MusicWindowsTest::soundFontSettingIsShownStoredAndUsed()
{
    if (!haveSoundFont())
        QSKIP("no General MIDI soundfont installed (timgm6mb-soundfont)");
    MainWindowRig rig;
    const std::string font = rig.scratch.dir.file("fonts/My Font.sf2");
    rig.writeSettings("[Environment]\nSoundFont=" + font + "\n");
    rig.start(rig.writeArchive("music.war", musicArchive()));
    TMainForm& form = *rig.form;
    markMusic(form);
    ScriptedServices& s = rig.services;

    // The player takes the soundfont of the settings.
    form.selectEntry(0);
    form.action("play-midi")->trigger();
    QCOMPARE(s.messages(), QStringList{QString::fromStdString(format(music::kSoundFontFailed, inQuotes(font).c_str()))});
    s.calls.clear();

    // "Utility paths" shows it; its browse button fills it; emptied, the
    // player is back on the system's soundfont.
    QString shown;
    const QString picked = qstr(rig.scratch.dir.file("other.sf2"));
    s.fileNames.push_back(picked);
    s.dialogs.push_back([&](QDialog& d) {
        auto& paths = static_cast<TPathsForm&>(d);
        shown = paths.EdSoundFont->text();
        paths.BtSoundFontBrowse->click();
        return int(QDialog::Rejected);
    });
    form.action("utility-paths")->trigger();
    QCOMPARE(shown, QString::fromStdString(font));
    QCOMPARE(s.callsOf(Call::OpenFile).at(0).text, QStringLiteral("Please locate a General MIDI soundfont"));
    // Cancel discards the chosen file.
    QCOMPARE(QString::fromStdString(form.settings().soundFont), QString::fromStdString(font));

    s.dialogs.push_back([](QDialog& d) {
        static_cast<TPathsForm&>(d).EdSoundFont->clear();
        return int(QDialog::Accepted);
    });
    form.action("utility-paths")->trigger();
    QCOMPARE(form.settings().soundFont, std::string());
    form.action("play-midi")->trigger();
    QVERIFY2(s.messages().isEmpty(), qPrintable(s.messages().join(QLatin1Char('\n'))));
    QCOMPARE(buttons(form), QStringLiteral(".HS"));

    // Written back under its key at exit.
    form.settings().soundFont = font;
    rig.stop();
    const Bytes iniBytes = qt::readFile(rig.scratch.env.settingsFile.toStdString());
    const std::string ini(iniBytes.begin(), iniBytes.end());
    QVERIFY(ini.find("SoundFont=" + font + "\n") != std::string::npos);
}

void MusicWindowsTest::extractOffersMidiFirstAndConvertsByTheChosenItem()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("music.war", musicArchive()));
    TMainForm& form = *rig.form;
    markMusic(form);
    ScriptedServices& s = rig.services;
    const QString mid = qstr(rig.scratch.dir.file("tune.mid"));
    const QString xmi = qstr(rig.scratch.dir.file("tune.XMI"));

    // MIDI chosen in the extract options (their first item): the
    // compressed entry decoded and converted, with no question about
    // decoding.
    const auto choose = [](int tag) {
        return [tag](QDialog& d) {
            dynamic_cast<TExtractAsForm&>(d).setTag(tag);
            return int(QDialog::Accepted);
        };
    };
    form.selectEntry(1);
    s.dialogs.push_back(choose(1));
    s.fileNames.push_back(mid);
    form.action("extract")->trigger();
    QCOMPARE(s.callsOf(Call::SaveFile).size(), std::size_t{1});
    const FileRequest request = s.callsOf(Call::SaveFile)[0].file;
    QCOMPARE(request.filter, QStringLiteral("Window Midi files (*.mid)|*.mid|All files (*.*)|*.*"));
    QVERIFY2(request.preset.endsWith(QStringLiteral("/001.mid")), qPrintable(request.preset));
    QCOMPARE(qt::readFile(mid.toStdString()), music::convertXmiEntryToMidi(chordXmi()));
    s.calls.clear();

    // Saved as it is: decoded as the options' box says.
    s.dialogs.push_back(choose(0));
    s.fileNames.push_back(xmi);
    form.action("extract")->trigger();
    QCOMPARE(s.callsOf(Call::SaveFile).at(0).file.filter, QStringLiteral("XMI Midi files (*.xmi)|*.xmi|All files (*.*)|*.*"));
    QCOMPARE(qt::readFile(xmi.toStdString()), chordXmi());
    s.calls.clear();

    // A broken tune: the conversion's message, and the file is not written.
    const QString brokenMid = qstr(rig.scratch.dir.file("broken.mid"));
    form.selectEntry(2);
    s.dialogs.push_back(choose(1));
    s.fileNames.push_back(brokenMid);
    form.action("extract")->trigger();
    QCOMPARE(s.messages().size(), 1);
    QVERIFY(s.messages()[0].startsWith(QString::fromLatin1(music::kXmiConvertFailed)));
    QVERIFY(!QFileInfo::exists(brokenMid));
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
}

void MusicWindowsTest::converterWindowConvertsBothWaysWithItsMessages()
{
    MainWindowRig rig;
    rig.start();
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;
    const std::string midiPath = rig.scratch.dir.file("march.mid");
    qt::writeFile(midiPath, chordMidi());
    const QString xmiOut = qstr(rig.scratch.dir.file("march.xmi"));
    const QString midiBack = qstr(rig.scratch.dir.file("back.mid"));
    const std::string notMidi = rig.scratch.dir.file("notes.txt");
    qt::writeFile(notMidi, qt::bytesOf("not music at all"));

    QAction* tool = form.action("tool-music-converter");
    QVERIFY(tool->isEnabled());
    QString caption;
    QStringList results;
    s.dialogs.push_back([&](QDialog& d) {
        auto& window = static_cast<TMusicConvertForm&>(d);
        caption = window.windowTitle();
        // MIDI to XMI, then back.
        s.fileNames.push_back(qstr(midiPath));
        s.fileNames.push_back(xmiOut);
        window.BtMid2XMI->click();
        results << window.LbResult->text();
        s.fileNames.push_back(xmiOut);
        s.fileNames.push_back(midiBack);
        window.BtXMI2Mid->click();
        results << window.LbResult->text();
        window.resize(window.sizeHint());
        const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
        QDir().mkpath(folder);
        window.grab().save(folder + QStringLiteral("/music-converter.png"));
        // Cancelling either dialog does nothing.
        s.fileNames.push_back(std::nullopt);
        window.BtMid2XMI->click();
        s.fileNames.push_back(qstr(midiPath));
        s.fileNames.push_back(std::nullopt);
        window.BtXMI2Mid->click();
        // A file that is no MIDI file, and an output over the input.
        s.fileNames.push_back(qstr(notMidi));
        s.fileNames.push_back(qstr(rig.scratch.dir.file("notes.xmi")));
        window.BtMid2XMI->click();
        s.fileNames.push_back(qstr(midiPath));
        s.fileNames.push_back(qstr(midiPath));
        window.BtMid2XMI->click();
        return int(QDialog::Rejected);
    });
    tool->trigger();
    QCOMPARE(caption, QStringLiteral("Music Converter"));
    QCOMPARE(results, (QStringList{QStringLiteral("Converted march.mid to march.xmi."),
                          QStringLiteral("Converted march.xmi to back.mid.")}));
    QCOMPARE(qt::readFile(xmiOut.toStdString()), chordXmi());
    QCOMPARE(qt::readFile(midiBack.toStdString()), music::convertXmiEntryToMidi(chordXmi()));
    QCOMPARE(qt::readFile(midiPath), chordMidi());   // the input is never overwritten

    // The dialogs as asked.
    const std::vector<Call> opens = s.callsOf(Call::OpenFile);
    const std::vector<Call> saves = s.callsOf(Call::SaveFile);
    QCOMPARE(opens.at(0).text, QStringLiteral("Select Midi file to convert"));
    QCOMPARE(opens.at(0).file.filter, QStringLiteral("Midi files (*.mid)|*.mid|All files (*.*)|*.*"));
    QCOMPARE(saves.at(0).text, QStringLiteral("Save XMID file as"));
    QCOMPARE(saves.at(0).file.filter, QStringLiteral("XMID files (*.xmi)|*.xmi|All files (*.*)|*.*"));
    QCOMPARE(saves.at(0).file.defaultSuffix, QStringLiteral("xmi"));
    QVERIFY(saves.at(0).file.confirmOverwrite);
    QCOMPARE(opens.at(1).text, QStringLiteral("Select XMID file to convert"));
    QCOMPARE(opens.at(1).file.filter, QStringLiteral("XMID files (*.xmi)|*.xmi|All files (*.*)|*.*"));
    QCOMPARE(saves.at(1).text, QStringLiteral("Save Midi file as"));
    QCOMPARE(saves.at(1).file.defaultSuffix, QStringLiteral("mid"));
    QVERIFY2(saves.at(1).file.preset.endsWith(QStringLiteral("/march.mid")), qPrintable(saves.at(1).file.preset));

    QCOMPARE(s.messages(), (QStringList{QStringLiteral("Error converting: Not a valid MIDI file."),
                               QString::fromLatin1(TMusicConvertForm::kSameFile)}));
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
}

// The program's own application, so that its guard for failures escaping
// a slot is what the tests run under.
QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, MusicWindowsTest)
#include "MusicWindowsTest.moc"
