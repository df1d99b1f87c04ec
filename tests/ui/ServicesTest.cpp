// The file-dialog filters as Qt reads them.
#include "ui/app/DesktopServices.h"
#include "ui/common/Services.h"

#include "support/UiTestMain.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quarvane::ui;

class ServicesTest : public QObject {
    Q_OBJECT

private slots:
    void filtersBecomeQtFiltersThatAlsoMatchUpperCase_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every_file") << "All files (*.*)|*.*" << "All files (*);;";
        QTest::newRow("commas_in_the_description")
            << "WAR archives (*.war,*.sud,*.cud)|*.war;*.sud;*.cud|All files (*.*)|*.*"
            << "WAR archives (*.war *.WAR *.sud *.SUD *.cud *.CUD);;All files (*)";
        QTest::newRow("description_without_patterns")
            << "Knowledge Base|*.knw" << "Knowledge Base (*.knw *.KNW)";
        QTest::newRow("dangling_description_is_dropped") << "PUD files (*.pud)|*.pud|Odd" << "PUD files (*.pud *.PUD)";
    }

    void filtersBecomeQtFiltersThatAlsoMatchUpperCase()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        if (expected.endsWith(QLatin1String(";;")))
            expected.chop(2);
        QCOMPARE(qtFileFilter(filter), expected);
    }

    // Dialogs start in the folder used last, else in the home folder; a
    // Windows path kept in an old settings file names no folder here.
    void dialogsStartInTheLastFolderElseAtHome()
    {
        const QString home = QDir::homePath();
        const QString existing = QDir::tempPath() + QStringLiteral("/maindat.war");
        QCOMPARE(dialogStart(QString()), home);
        QCOMPARE(dialogStart(existing), existing);
        QCOMPARE(dialogStart(QStringLiteral("C:\\WAR2\\DATA\\MAINDAT.WAR")), home + QStringLiteral("/MAINDAT.WAR"));
        QCOMPARE(dialogStart(QStringLiteral("/no/such/folder/x.war")), home + QStringLiteral("/x.war"));
        QCOMPARE(dialogStart(QStringLiteral("12.pal")), home + QStringLiteral("/12.pal"));
        // Without a folder of its own a dialog starts where one was last used.
        const QString last = QFileInfo(existing).absolutePath();
        QCOMPARE(dialogStart(QStringLiteral("12.pal"), last), last + QStringLiteral("/12.pal"));
        QCOMPARE(dialogStart(QString(), last), last);
        QCOMPARE(dialogStart(existing, QStringLiteral("/elsewhere")), existing);
        QCOMPARE(dialogStart(QString(), QStringLiteral("/no/such/folder")), home);
    }

    // Without a sound device a WAVE sound is not played, and playWave says
    // so (its caller then shows why), rather than playing into nothing.
    void waveWithoutASoundDeviceIsNotPlayed()
    {
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("this computer has a sound device");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A quarter of a second of 8-bit mono silence at 8000 Hz.
        constexpr int kSamples = 2000;
        QByteArray wave;
        auto u32 = [&](quint32 v) {
            for (int i = 0; i < 4; ++i)
                wave.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        auto u16 = [&](quint16 v) {
            wave.append(static_cast<char>(v & 0xFF));
            wave.append(static_cast<char>(v >> 8));
        };
        wave.append("RIFF");
        u32(36 + kSamples);
        wave.append("WAVEfmt ");
        u32(16);
        u16(1);      // PCM
        u16(1);      // mono
        u32(8000);   // samples a second
        u32(8000);   // bytes a second
        u16(1);      // block
        u16(8);      // bits
        wave.append("data");
        u32(kSamples);
        wave.append(QByteArray(kSamples, static_cast<char>(0x80)));
        const QString path = dir.filePath(QStringLiteral("quiet.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wave);
        file.close();
        DesktopServices services;
        QVERIFY(!services.playWave(path));
    }

    // The save dialog opens at the preset file and adds the default suffix
    // to a name typed without one.
    void saveDialogAddsTheDefaultSuffix()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DesktopServices services;
        FileRequest request;
        request.title = QStringLiteral("Save XMID file as");
        request.filter = QStringLiteral("XMID files (*.xmi)|*.xmi|All files (*.*)|*.*");
        request.preset = dir.filePath(QStringLiteral("march.xmi"));
        request.defaultSuffix = QStringLiteral("xmi");
        QStringList preselected;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            preselected = dialog->selectedFiles();
            dialog->selectFile(QStringLiteral("tune"));
            static_cast<QDialog*>(dialog)->accept();   // the file dialog checks the name first
        });
        const auto chosen = services.saveFileName(nullptr, request);
        QCOMPARE(preselected, QStringList{dir.filePath(QStringLiteral("march.xmi"))});
        QVERIFY(chosen);
        QCOMPARE(*chosen, dir.filePath(QStringLiteral("tune.xmi")));
    }
};

QUARVANE_WINDOW_TEST(ServicesTest)
#include "ServicesTest.moc"
