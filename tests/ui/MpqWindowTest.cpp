// File → "Open from MPQ…" run offscreen on an MPQ archive made by
// StormLib's own writer: its files listed with WAR archives first, one
// extracted, the WAR archive inside opened read only and named
// CONTAINER::INNER (title, recent archives, reopening), the MPQ itself
// never written over, and a damaged MPQ refused with a message; and the
// screenshot of the list.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "archive/WarArchive.h"
#include "base/File.h"
#include "support/DemoFixture.h"
#include "support/MpqFixture.h"
#include "ui/app/Main.h"
#include "ui/archive/Import.h"
#include "ui/archive/MpqBrowser.h"

#include <QRadioButton>
#include <QLineEdit>

#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

const char* const kInner = "Support\\Tomes\\Tome.1";

// The demo archive's film, as an installer would carry it beside the
// archives.
std::vector<std::uint8_t> demoFilm(MainWindowRig& rig)
{
    const std::string demo = rig.scratch.dir.file("film-source.war");
    qt::writeFile(demo, qt::demoArchiveBytes());
    WarArchive archive;
    archive.open(demo);
    File file = File::open(demo, FileMode::Read);
    for (const TWarEntry& entry : archive.entries())
        if (entry.kind == EntryType::Smk)
            return readEntry(file, entry, entry.isCompressed());
    return {};
}

// The demo archive as Tome.1, a sound and the demo film in an MPQ archive.
QString writeInstaller(MainWindowRig& rig, bool listfile)
{
    const std::string path = rig.scratch.dir.file(listfile ? "install.exe" : "nolist.mpq");
    const std::string readme = "Warcraft II: Battle.net Edition. Run Setup to install.\n";
    const std::vector<std::uint8_t> wave = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,
        0, 0, 0, 1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    qt::writeMpq(path,
        {{"Sound\\chime.wav", wave, qt::MpqCompression::Pkware}, {kInner, qt::demoArchiveBytes()},
            {"Movies\\intro.smk", demoFilm(rig), qt::MpqCompression::None},
            {"Support\\Tomes\\Tome.4", qt::demoArchiveBytes()},
            {"Readme.txt", std::vector<std::uint8_t>(readme.begin(), readme.end())}},
        listfile);
    return qstr(path);
}

} // namespace

class MpqWindowTest : public QObject {
    Q_OBJECT
private slots:
    void filesAreListedAndTheArchiveInsideOpensReadOnly();
    void aDamagedMpqIsRefused();
    void importsSaveANewArchiveAndFastImportIsRefused();
};

void MpqWindowTest::filesAreListedAndTheArchiveInsideOpensReadOnly()
{
    MainWindowRig rig;
    rig.start();
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;
    const QString installer = writeInstaller(rig, true);
    const QString extracted = qstr(rig.scratch.dir.file("chime.wav"));

    // The list: the WAR archive first; the sound extracted; then the
    // archive opened.
    QStringList names;
    bool openEnabledOnWar = false, openEnabledOnSound = true;
    s.fileNames.push_back(installer);
    s.fileNames.push_back(extracted);
    s.dialogs.push_back([&](QDialog& d) {
        auto& mpq = dynamic_cast<TMpqForm&>(d);
        for (int row = 0; row < mpq.Files->rowCount(); ++row)
            names << mpq.Files->item(row, 0)->text() + QLatin1Char(' ') + mpq.Files->item(row, 2)->text();
        openEnabledOnWar = mpq.BtOpen->isEnabled();
        mpq.selectRow(mpq.rowOf(QStringLiteral("sound/CHIME.wav")));
        openEnabledOnSound = mpq.BtOpen->isEnabled();
        mpq.extractClicked();
        mpq.show();
        mpq.selectRow(mpq.rowOf(QString::fromLatin1(kInner)));
        QApplication::processEvents();
        const QString shots = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
        QDir().mkpath(shots);
        mpq.grab().save(shots + QStringLiteral("/mpq-browser.png"));
        mpq.openClicked();
        return int(QDialog::Accepted);
    });
    form.action(kOpenMpqCommand)->trigger();
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
    QVERIFY2(s.messages().isEmpty(), qPrintable(s.messages().join(QLatin1Char('\n'))));
    QCOMPARE(names.value(0), QString::fromLatin1(kInner) + QStringLiteral(" war"));
    QVERIFY2(names.contains(QStringLiteral("Sound\\chime.wav wav")), qPrintable(names.join(QLatin1Char(','))));
    QVERIFY2(names.contains(QStringLiteral("Movies\\intro.smk smk")), qPrintable(names.join(QLatin1Char(','))));
    QVERIFY(openEnabledOnWar);
    QVERIFY(!openEnabledOnSound);
    QCOMPARE(qt::readFile(extracted.toStdString()).size(), std::size_t{44});

    // Open, read only, named CONTAINER::INNER.
    const QString shown = installer + QStringLiteral("::") + QString::fromLatin1(kInner);
    QVERIFY(form.session().readOnly());
    QCOMPARE(qstr(form.session().displayName()), shown);
    QVERIFY2(form.windowTitle().contains(shown), qPrintable(form.windowTitle()));
    QVERIFY(form.archive().entries().size() > 400);
    QCOMPARE(qstr(form.settings().recentArchives.at(0)), shown);

    // The MPQ archive is never written over.
    QVERIFY(!form.session().mayReplace(&form, installer));
    QCOMPARE(s.messages().size(), 1);

    // Opened again by its name, as the recent archives do: the same archive.
    const std::size_t entries = form.archive().entries().size();
    form.openArchive(shown);
    QCOMPARE(form.archive().entries().size(), entries);
    QVERIFY(form.session().readOnly());
    // A plain archive after it is no longer read only.
    form.openArchive(rig.writeArchive("demo.war", qt::demoArchiveBytes()));
    QVERIFY(!form.session().readOnly());
}

void MpqWindowTest::aDamagedMpqIsRefused()
{
    MainWindowRig rig;
    rig.start();
    const QString bad = qstr(rig.scratch.dir.file("broken.mpq"));
    std::vector<std::uint8_t> bytes = {'M', 'P', 'Q', 0x1A, 32, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    bytes.resize(64, 0xEE);
    qt::writeFile(bad.toStdString(), bytes);
    rig.services.fileNames.push_back(bad);
    rig.form->action(kOpenMpqCommand)->trigger();
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    const QStringList messages = rig.services.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("broken.mpq")), qPrintable(messages[0]));
    QVERIFY(!rig.form->archive().isOpen());
}

// Nothing is written into an archive inside an MPQ archive: Fast Import is
// refused, and Import saves the rebuilt archive as a new plain file,
// proposed in the home folder under the inner file's name.
void MpqWindowTest::importsSaveANewArchiveAndFastImportIsRefused()
{
    MainWindowRig rig;
    rig.start();
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;
    const QString installer = writeInstaller(rig, false);
    const std::vector<std::uint8_t> before = qt::readFile(installer.toStdString());
    const QString source = qstr(rig.scratch.dir.file("new.bin"));
    qt::writeFile(source.toStdString(), std::vector<std::uint8_t>{1, 2, 3});
    // Without a listfile the tome goes by its number.
    form.openArchive(installer + QStringLiteral("::File00000001.war"));
    QVERIFY2(form.session().readOnly(), qPrintable(s.messages().join(QLatin1Char('\n'))));
    form.selectEntry(481);
    const auto fill = [&source](bool fast) {
        return [&source, fast](QDialog& d) {
            auto& import = static_cast<TImportForm&>(d);
            import.EdFilename->setText(source);
            import.RbReplace->setChecked(true);
            (fast ? import.BtFastImport : import.BtImport)->click();
            return import.result();
        };
    };
    s.dialogs.push_back(fill(true));
    form.action("import")->trigger();
    QCOMPARE(s.messages(), QStringList{form.session().readOnlyRefusal()});
    // Nor does an editor's direct save write into its working copy.
    s.calls.clear();
    QVERIFY(!form.session().mayWriteInPlace(&form, qstr(form.archive().path())));
    QCOMPARE(s.messages(), QStringList{form.session().readOnlyRefusal()});

    s.calls.clear();
    const QString saved = qstr(rig.scratch.dir.file("mine.war"));
    s.dialogs.push_back(fill(false));
    s.fileNames.push_back(saved);
    form.action("import")->trigger();
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
    QCOMPARE(s.callsOf(Call::SaveFile).at(0).file.preset,
        QDir(QDir::homePath()).filePath(QStringLiteral("File00000001.war")));
    WarArchive written;
    written.open(saved.toStdString());
    QCOMPARE(written.entries().at(481).unpackedSize, 3);
    QVERIFY(qt::readFile(installer.toStdString()) == before);
}

QUARVANE_WINDOW_TEST(MpqWindowTest)
#include "MpqWindowTest.moc"
