// The program's own Smacker window, run offscreen (no sound device, so the
// pictures play alone): the demo archive's film opened by a double-click
// when no outside player is set, stepped, sought, zoomed and played to its
// end; "Play Smacker file..." on a damaged film, which stops at the frame
// that cannot be decoded and names it, and on a file that is no film; and
// the screenshot of the window.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "DemoVideo.h"
#include "support/DemoFixture.h"
#include "ui/app/Main.h"
#include "ui/archive/ExtractAs.h"
#include "ui/archive/FileListView.h"
#include "ui/video/VideoWindow.h"
#include "ui/video/VideoWindows.h"
#include "video/VideoReader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

TVideoForm* openVideoForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TVideoForm*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

void closeVideoForms()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TVideoForm*>(w))
            form->close();
    QApplication::processEvents();
}

// The film's bytes as the demo archive stores them.
const Bytes& film()
{
    static const Bytes bytes = demo::demoFilm();
    return bytes;
}

} // namespace

class VideoWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { closeVideoForms(); }
    void theDemoFilmPlaysStepsAndSeeks();
    void aDamagedFilmStopsAtTheFrameItCannotDecode();
    void extractOffersAVideoTheSoundAndTheFrames();
};

void VideoWindowTest::theDemoFilmPlaysStepsAndSeeks()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("demo.war", qt::demoArchiveBytes()));
    TMainForm& form = *rig.form;
    form.selectEntry(demo::kSmackerEntry);
    QTest::keyClick(form.fileList(), Qt::Key_Return);
    TVideoForm* video = openVideoForm();
    QVERIFY2(video, qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
    QCOMPARE(video->windowTitle(), QStringLiteral("Smacker animation #%1").arg(demo::kSmackerEntry));
    QCOMPARE(video->frameCount(), demo::kFilmFrames);
    QCOMPARE(video->currentFrame(), 0);
    QCOMPARE(video->frameImage().size(), QSize(demo::kFilmWidth, demo::kFilmHeight));
    QCOMPARE(video->positionText(), QStringLiteral("Frame 1 of 80    0:00.00 / 0:05.33"));
    QVERIFY(video->info().hasAudio);

    // Steps, and a seek that lands on the same picture as stepping there.
    for (int i = 0; i < 30; ++i)
        video->stepForward();
    QCOMPARE(video->currentFrame(), 30);
    const QImage stepped = video->frameImage();
    video->stepBack();
    QCOMPARE(video->currentFrame(), 29);
    video->seekTo(70);
    QCOMPARE(video->currentFrame(), 70);
    video->seekTo(30);
    QCOMPARE(video->currentFrame(), 30);
    QCOMPARE(video->frameImage(), stepped);
    QCOMPARE(video->positionText(), QStringLiteral("Frame 31 of 80    0:02.00 / 0:05.33"));

    // Zoom keeps pixels whole: 1× to 4×, clamped.
    video->setZoom(3);
    QCOMPARE(video->findChild<VideoView*>()->size(), QSize(3 * demo::kFilmWidth, 3 * demo::kFilmHeight));
    QTest::keyClick(video, Qt::Key_Plus);
    QTest::keyClick(video, Qt::Key_Plus);
    QCOMPARE(video->findChild<VideoView*>()->zoom(), TVideoForm::kMaxZoom);

    // Played from frame 60 to the end.
    video->setZoom(2);
    video->seekTo(60);
    QSignalSpy finished(video, &TVideoForm::finished);
    QTest::keyClick(video, Qt::Key_Space);
    QVERIFY(video->isPlaying());
    QVERIFY(finished.wait(20000));
    QVERIFY(!video->isPlaying());
    QCOMPARE(video->currentFrame(), demo::kFilmFrames - 1);
    QVERIFY(video->failure().isEmpty());

    // The screenshot: the last frame at twice its size.
    QApplication::processEvents();
    const QString shots = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(shots);
    QVERIFY(video->grab().toImage().save(shots + QStringLiteral("/video-player.png")));

    // With an outside player set, the entry goes to it instead.
    closeVideoForms();
    form.settings().smkPlay = "smackplay";
    QTest::keyClick(form.fileList(), Qt::Key_Return);
    QCOMPARE(rig.services.callsOf(Call::Start).size(), std::size_t{1});
    QVERIFY(!openVideoForm());
}

void VideoWindowTest::aDamagedFilmStopsAtTheFrameItCannotDecode()
{
    MainWindowRig rig;
    rig.start();
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;

    // The film with the second half of its frame data overwritten: the
    // window opens on the first frame and stops where decoding fails.
    Bytes damaged = film();
    for (std::size_t i = damaged.size() / 2; i < damaged.size(); i += 7)
        damaged[i] = static_cast<std::uint8_t>(damaged[i] * 31 + 0x5A);
    const std::string damagedPath = rig.scratch.dir.file("damaged.smk");
    qt::writeFile(damagedPath, damaged);
    s.fileNames.push_back(qstr(damagedPath));
    form.action(kPlaySmackerFileCommand)->trigger();
    TVideoForm* video = openVideoForm();
    QVERIFY2(video, qPrintable(s.messages().join(QLatin1Char('\n'))));
    QCOMPARE(video->windowTitle(), QStringLiteral("damaged.smk"));
    QCOMPARE(s.callsOf(Call::OpenFile).at(0).file.filter, QString::fromLatin1(kSmackerFileFilter));
    video->seekTo(demo::kFilmFrames - 1);
    QVERIFY2(video->failure().startsWith(QStringLiteral("Frame ")), qPrintable(video->failure()));
    QVERIFY(video->failure().contains(QStringLiteral(" of damaged.smk is damaged: ")));
    QVERIFY(video->currentFrame() < demo::kFilmFrames - 1);
    QCOMPARE(s.messages(), QStringList{video->failure()});
    QCOMPARE(video->positionText().isEmpty(), false);
    // Playing on stops at the same frame again, with the same message.
    video->play();
    QTRY_VERIFY(!video->isPlaying());
    QCOMPARE(s.messages().size(), qsizetype{2});
    QCOMPARE(s.messages().at(1), s.messages().at(0));
    s.calls.clear();
    closeVideoForms();

    // A file that is no film: FFmpeg's reason in an error box, no window.
    const std::string text = rig.scratch.dir.file("notes.smk");
    qt::writeFile(text, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'f', 'i', 'l', 'm', '\n'});
    s.fileNames.push_back(qstr(text));
    form.action(kPlaySmackerFileCommand)->trigger();
    QVERIFY(!openVideoForm());
    QCOMPARE(s.messages().size(), qsizetype{1});
    QVERIFY2(s.messages().at(0).contains(QStringLiteral("notes.smk")), qPrintable(s.messages().at(0)));
}

void VideoWindowTest::extractOffersAVideoTheSoundAndTheFrames()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("demo.war", qt::demoArchiveBytes()));
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;
    form.selectEntry(demo::kSmackerEntry);

    // Extract with the chosen option to path; the options' type line and
    // items recorded.
    QString type;
    QStringList items;
    int preselected = -1;
    const auto extractAs = [&](int tag, const std::string& path) {
        s.dialogs.push_back([&, tag](QDialog& d) {
            auto& options = dynamic_cast<TExtractAsForm&>(d);
            type = options.LbType->text();
            items.clear();
            for (QAbstractButton* b : options.Items->buttons())
                items << b->text();
            preselected = options.tag();
            options.setTag(tag);
            return int(QDialog::Accepted);
        });
        s.fileNames.push_back(qstr(path));
        form.action("extract")->trigger();
    };

    const std::string wav = rig.scratch.dir.file("film.wav");
    extractAs(3, wav);
    QCOMPARE(type, QStringLiteral("Filetype: Smacker animation"));
    QCOMPARE(items, (QStringList{QStringLiteral("MP4 video (H.264)"), QStringLiteral("WebM video (VP9)"),
                         QStringLiteral("WAV (the sound alone)"), QStringLiteral("PNG frames (a folder of indexed PNGs)"),
                         QString::fromLatin1(TExtractAsForm::kStoreItem)}));
    QCOMPARE(preselected, 0);   // the film as it is stored
    const Bytes wave = qt::readFile(wav);
    const auto sound = demo::demoFilmSound();
    QCOMPARE(wave.size(), sound.samples.size() + 44);
    QVERIFY(std::equal(sound.samples.begin(), sound.samples.end(), wave.begin() + 44));

    // The frames go into the folder named.
    const std::string frames = rig.scratch.dir.file("film-frames");
    extractAs(4, frames);
    QCOMPARE(QDir(qstr(frames)).entryList(QDir::Files).size(), qsizetype{demo::kFilmFrames});
    QVERIFY(QFileInfo::exists(qstr(frames) + QStringLiteral("/0001.png")));

    // A video any player opens, read back with every frame.
    const std::string mp4 = rig.scratch.dir.file("film.mp4");
    extractAs(1, mp4);
    video::VideoReader reader = video::VideoReader::openFile(mp4);
    QCOMPARE(reader.info().width, demo::kFilmWidth);
    QCOMPARE(reader.info().height, demo::kFilmHeight);
    int count = 0;
    while (reader.nextFrame())
        ++count;
    QCOMPARE(count, demo::kFilmFrames);
    QVERIFY2(s.messages().isEmpty(), qPrintable(s.messages().join(QLatin1Char('\n'))));
}

QUARVANE_WINDOW_TEST(VideoWindowTest)
#include "VideoWindowTest.moc"
