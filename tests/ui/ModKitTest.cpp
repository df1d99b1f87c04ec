// The File menu's mod kit run offscreen on the demo archive: unpacking it
// into a folder and packing the untouched folder back gives the same
// archive, which then is open and named as the source was; Cancel leaves nothing written; a folder
// without a manifest, a broken file and the open archive as the target are
// refused with nothing written; and the screenshot of the File menu.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "support/DemoFixture.h"
#include "kit/ModKit.h"
#include "ui/app/Main.h"
#include "ui/archive/FileListView.h"
#include "ui/archive/ModKitCommands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// The window started with the shipped knowledge base loaded after each
// open.
void startWithKnowledgeBase(MainWindowRig& rig)
{
    const QString knowledgeBase = QDir::cleanPath(QStringLiteral(QUARVANE_TEST_DATA "/../../data/Dav131.knw"));
    rig.writeSettings("[Options]\nAutoloadKnwB=1\n[Environment]\nKnwFile=" + knowledgeBase.toStdString() + "\n");
    rig.start();
}

// The demo archive, written to the scratch folder and opened; its path.
QString openDemo(MainWindowRig& rig)
{
    const QString demo = rig.writeArchive("demo.war", qt::demoArchiveBytes());
    rig.form->openArchive(demo);
    return demo;
}

QString startWithDemo(MainWindowRig& rig)
{
    startWithKnowledgeBase(rig);
    return openDemo(rig);
}

// Runs a command with the progress window's Cancel pressed as soon as the
// window is there.
void triggerAndCancel(TMainForm& form, const char* command)
{
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (auto* progress = form.findChild<QProgressDialog*>()) {
            progress->cancel();
            press.stop();
        }
    });
    press.start();
    form.action(command)->trigger();
}

// Unpacks the open archive into the scratch folder name; its path.
QString unpackInto(MainWindowRig& rig, const char* name)
{
    const QString folder = qstr(rig.scratch.dir.file(name));
    rig.services.fileNames.push_back(folder);
    rig.form->action(kUnpackCommand)->trigger();
    return folder;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class ModKitTest : public QObject {
    Q_OBJECT
private slots:
    void unpackThenPackGivesTheSameArchiveAndOpensIt();
    void cancelLeavesNothingWritten();
    void badFoldersAndTargetsAreRefused();
};

void ModKitTest::unpackThenPackGivesTheSameArchiveAndOpensIt()
{
    MainWindowRig rig;
    startWithKnowledgeBase(rig);
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;
    QVERIFY(!form.action(kUnpackCommand)->isEnabled());   // nothing open to unpack
    QVERIFY(form.action(kPackCommand)->isEnabled());
    const QString demo = openDemo(rig);
    QVERIFY(form.action(kUnpackCommand)->isEnabled());
    const std::string section = form.session().namingSection();
    QVERIFY(!section.empty());

    // Unpacked into a new folder: the folder dialog starts beside the
    // archive; the files carry the knowledge base's names.
    const QString folder = unpackInto(rig, "mymod");
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
    const auto asked = s.callsOf(Call::Folder);
    QCOMPARE(asked.size(), std::size_t{1});
    QCOMPARE(asked[0].text, QString::fromLatin1(kUnpackFolderTitle));
    QCOMPARE(asked[0].file.preset, QFileInfo(demo).absolutePath());
    const QStringList files = filesIn(folder);
    QVERIFY(files.contains(QString::fromLatin1(kit::kManifestName)));
    QCOMPARE(s.messages(), QStringList{unpackedText(static_cast<int>(files.size()) - 1, folder)});
    QVERIFY2(files.contains(QStringLiteral("033-dwarven-demolition-squad.png")), qPrintable(files.join(QLatin1Char(' '))));

    // Packed back untouched: the same bytes, and the packed archive is open.
    s.calls.clear();
    const QString packed = qstr(rig.scratch.dir.file("packed.war"));
    s.fileNames.push_back(folder);
    s.fileNames.push_back(packed);
    form.action(kPackCommand)->trigger();
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
    QVERIFY2(s.messages().isEmpty(), qPrintable(s.messages().join(QLatin1Char('\n'))));
    QCOMPARE(s.callsOf(Call::Folder).at(0).file.preset, folder);   // the folder used last
    const FileRequest save = s.callsOf(Call::SaveFile).at(0).file;
    QCOMPARE(save.title, QString::fromLatin1(kPackSaveTitle));
    QCOMPARE(save.preset, QDir(rig.scratch.dir.path().c_str()).filePath(QStringLiteral("mymod.war")));
    QVERIFY(save.confirmOverwrite);
    QVERIFY(qt::readFile(packed.toStdString()) == qt::readFile(demo.toStdString()));
    QVERIFY(form.session().isOpenArchive(packed));
    QCOMPARE(form.session().namingSection(), section);   // named as the archive it was unpacked from
    QCOMPARE(form.fileList()->model()->rowCount(), static_cast<int>(form.archive().entries().size()));
    QCOMPARE(form.statusText(),
        packedText(static_cast<int>(form.archive().entries().size()), packed));

    // The File menu with the new commands over the packed archive.
    QMenu* fileMenu = form.menuBar()->actions().at(0)->menu();
    QVERIFY(fileMenu->actions().contains(form.action(kUnpackCommand)));
    QVERIFY(fileMenu->actions().contains(form.action(kPackCommand)));
    form.fileList()->setFocus();
    fileMenu->popup(form.menuBar()->mapToGlobal(form.menuBar()->actionGeometry(fileMenu->menuAction()).bottomLeft()));
    fileMenu->setActiveAction(form.action(kPackCommand));
    QApplication::processEvents();
    QImage shot = form.grab().toImage();
    {
        QPainter painter(&shot);
        painter.drawPixmap(fileMenu->pos() - form.mapToGlobal(QPoint(0, 0)), fileMenu->grab());
    }
    fileMenu->hide();
    const QString shots = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(shots);
    QVERIFY(shot.save(shots + QStringLiteral("/mod-kit.png")));
}

void ModKitTest::cancelLeavesNothingWritten()
{
    MainWindowRig rig;
    const QString demo = startWithDemo(rig);
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;

    // A cancelled unpack takes back the folder it made, and empties a
    // folder that was empty.
    for (const bool existed : {false, true}) {
        const QString folder = qstr(rig.scratch.dir.file(existed ? "empty" : "new"));
        if (existed)
            QVERIFY(QDir().mkpath(folder));
        s.fileNames.push_back(folder);
        triggerAndCancel(form, kUnpackCommand);
        QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
        QVERIFY(s.messages().isEmpty());
        QCOMPARE(QFileInfo(folder).isDir(), existed);
        QCOMPARE(filesIn(folder), QStringList{});
    }

    // A cancelled pack writes no archive, and the open one stays open.
    const QString folder = unpackInto(rig, "mymod");
    s.calls.clear();
    const QString packed = qstr(rig.scratch.dir.file("packed.war"));
    s.fileNames.push_back(folder);
    s.fileNames.push_back(packed);
    triggerAndCancel(form, kPackCommand);
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
    QVERIFY(s.messages().isEmpty());
    QVERIFY(!QFileInfo::exists(packed));
    QVERIFY(form.session().isOpenArchive(demo));
}

void ModKitTest::badFoldersAndTargetsAreRefused()
{
    MainWindowRig rig;
    const QString demo = startWithDemo(rig);
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;
    const QString folder = unpackInto(rig, "mymod");
    const QString packed = qstr(rig.scratch.dir.file("packed.war"));

    // A folder without a manifest: said before the archive's name is asked.
    s.calls.clear();
    const QString plain = qstr(rig.scratch.dir.file("plain"));
    QVERIFY(QDir().mkpath(plain));
    s.fileNames.push_back(plain);
    form.action(kPackCommand)->trigger();
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
    QCOMPARE(s.messages(), QStringList{noManifestText(plain)});
    QVERIFY(s.callsOf(Call::SaveFile).empty());

    // The open archive as the target: refused as every window refuses it.
    s.calls.clear();
    s.fileNames.push_back(folder);
    s.fileNames.push_back(demo);
    form.action(kPackCommand)->trigger();
    QCOMPARE(s.messages(), QStringList{openArchiveRefusal(demo)});

    // A palette file that is no palette any more: the error names the
    // file, no archive is written, the open archive stays.
    const QStringList palettes = QDir(folder).entryList({QStringLiteral("300*")}, QDir::Files);
    QCOMPARE(palettes.size(), 1);
    qt::writeFile(QDir(folder).filePath(palettes[0]).toStdString(), qt::bytesOf("not a palette"));
    s.calls.clear();
    s.fileNames.push_back(folder);
    s.fileNames.push_back(packed);
    form.action(kPackCommand)->trigger();
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
    QCOMPARE(s.messages().size(), 1);
    QVERIFY2(s.messages()[0].contains(palettes[0]), qPrintable(s.messages()[0]));
    QCOMPARE(s.callsOf(Call::Message).at(0).messageKind, MessageKind::Error);
    QVERIFY(!QFileInfo::exists(packed));
    QVERIFY(form.session().isOpenArchive(demo));
}

QUARVANE_WINDOW_TEST(ModKitTest)
#include "ModKitTest.moc"
