// The direct load/save dialog on small archives built in code: an entry is
// written in place only when it fits, a failure leaves the archive and the
// dialog as they were, and the compress question is honoured.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "archive/DirectIO.h"
#include "ui/common/Ed278ESave.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
using quarvane::test::buildArchive;
using quarvane::test::compressedEntry;
using quarvane::test::errorOf;
using quarvane::test::readFile;
using quarvane::test::storedEntry;
using quarvane::test::writeFile;
using quarvane::test::bytesOf;

namespace {

constexpr std::size_t kRoom = 64;   // the room of entry 0 in the test archive

// Returns size bytes counting up from first, wrapping past 255 through the cast: filled(3, 0xFE)
// gives FE, FF, 00.
Bytes filled(std::size_t size, std::uint8_t first)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// An archive of three entries: entry 0 stored with kRoom bytes, entry 1
// stored, entry 2 compressed.
struct TestArchive {
    // dir is declared before path, so it exists when path is initialised from it; swapping the two
    // members would build path from an unconstructed ScratchDir.
    ScratchDir dir;
    std::string path = dir.file("MAINDAT.WAR");
    Bytes entry1 = bytesOf("second entry");

    TestArchive()
    {
        // The archive is written anew for each TestArchive, so every test starts from the same
        // bytes.
        writeFile(path, buildArchive({storedEntry(filled(kRoom, 0x10)), storedEntry(entry1),
            compressedEntry(Bytes(200, 'z'))}));
    }
};

// The mode is set before the fields, and show comes last because show clears the success flag, as
// load_reads_entry checks.
void prepare(TEd278ESaveForm& dialog, const TestArchive& archive, bool load, const QString& entry)
{
    dialog.setLoadMode(load);
    dialog.EdMaindat->setText(qstr(archive.path));
    dialog.EdEntry->setText(entry);
    dialog.show();
}

} // namespace

class DirectSaveTest : public QObject {
    Q_OBJECT
private slots:
    void save_data();
    void save();
    void save_failure_leaves_archive_and_dialog_data();
    void save_failure_leaves_archive_and_dialog();
    void compress_question_data();
    void compress_question();
    void load_reads_entry();
    void load_failure_is_reported_data();
    void load_failure_is_reported();
    void mode_shows_one_action();
    void browse_fills_maindat();
};

void DirectSaveTest::save_data()
{
    QTest::addColumn<int>("size");
    // Entry 0 has room for 64 bytes, so 64, 5 and 0 bytes all fit in place.
    QTest::newRow("exactly_the_room") << int(kRoom);
    QTest::newRow("smaller_than_the_room") << 5;
    QTest::newRow("empty") << 0;
}

void DirectSaveTest::save()
{
    QFETCH(int, size);
    TestArchive archive;
    const Bytes before = readFile(archive.path);
    // Bytes counting from 0xA0 differ from the 0x10-based bytes already in entry 0, so a write is
    // visible in the file.
    const Bytes content = filled(static_cast<std::size_t>(size), 0xA0);

    ScriptedServices services;
    TEd278ESaveForm dialog(services);
    // false picks save mode; the entry number is typed as text, as a user would.
    prepare(dialog, archive, false, QStringLiteral("0"));
    dialog.setData(content);
    dialog.BtSave->click();

    QCOMPARE(services.messages(), QStringList());
    QVERIFY(dialog.success());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(readFile(archive.path) != before);
    // The file keeps its length: the entry is written into its existing room, not appended.
    QCOMPARE(readFile(archive.path).size(), before.size());
    QVERIFY(directLoad(archive.path, 0) == content);
    // Entry 1, right after the room, must come through unchanged.
    QVERIFY(directLoad(archive.path, 1) == archive.entry1);
    // No busy cursor may be left set once the work ends.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void DirectSaveTest::save_failure_leaves_archive_and_dialog_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");   // "%1" stands for the archive's path
    QTest::newRow("one_byte_more_than_the_room")
        << "0" << int(kRoom + 1)
        << "Entry in \"%1\" is too small for direct save. Do a regular import (uncompressed), then try again.";
    // Entries are numbered 0 to 2, so 3 is past the end.
    QTest::newRow("entry_beyond_the_archive") << "3" << 1 << "\"%1\" has only 3 entries.";
    QTest::newRow("entry_not_a_number") << "27B" << 1 << "'27B' is not a valid integer value";
}

void DirectSaveTest::save_failure_leaves_archive_and_dialog()
{
    QFETCH(QString, entry);
    QFETCH(int, size);
    QFETCH(QString, message);
    TestArchive archive;
    const Bytes before = readFile(archive.path);

    ScriptedServices services;
    TEd278ESaveForm dialog(services);
    prepare(dialog, archive, false, entry);
    dialog.setData(filled(static_cast<std::size_t>(size), 0xA0));
    dialog.BtSave->click();

    // %1 is filled with the archive's path before comparing.
    QCOMPARE(services.messages(), QStringList{message.arg(qstr(archive.path))});
    QCOMPARE(services.calls.front().messageKind, MessageKind::Error);
    // The file is byte for byte what it was before the click.
    QVERIFY(readFile(archive.path) == before);
    QVERIFY(!dialog.success());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void DirectSaveTest::compress_question_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("cancel_does_nothing") << Answer::Cancel;
    QTest::newRow("no_unchecks_and_saves_stored") << Answer::No;
    QTest::newRow("yes_saves_compressed") << Answer::Yes;
}

void DirectSaveTest::compress_question()
{
    QFETCH(Answer, answer);
    TestArchive archive;
    const Bytes before = readFile(archive.path);
    const Bytes content(kRoom, 'q');   // compresses well below the room

    ScriptedServices services;
    // The single answer given to the compress question.
    services.answers = {answer};
    TEd278ESaveForm dialog(services);
    prepare(dialog, archive, false, QStringLiteral("0"));
    dialog.setData(content);
    // Checking compress is what makes save ask the question first.
    dialog.CbCompress->setChecked(true);
    dialog.BtSave->click();

    const auto questions = services.callsOf(Call::Question);
    QCOMPARE(questions.size(), std::size_t(1));
    QCOMPARE(questions[0].text,
        QStringLiteral("When compressing now you cannot use Direct Load later.\nAre you sure you want to compress ?"));
    QCOMPARE(questions[0].buttons, Buttons::YesNoCancel);
    QCOMPARE(services.messages(), QStringList());

    switch (answer) {
    case Answer::Cancel:
        // Cancel stops before writing and leaves the dialog open with compress still checked.
        QVERIFY(readFile(archive.path) == before);
        QVERIFY(dialog.CbCompress->isChecked());
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.success());
        break;
    case Answer::No:
        // No unchecks compress and saves the bytes stored, so direct load reads them back.
        QVERIFY(!dialog.CbCompress->isChecked());
        QVERIFY(dialog.success());
        QVERIFY(directLoad(archive.path, 0) == content);
        break;
    case Answer::Yes:
        QVERIFY(dialog.CbCompress->isChecked());
        QVERIFY(dialog.success());
        // errorOf returns the text of the exception thrown by directLoad; with the entry now
        // compressed, direct load refuses it, while entry 1 stays readable.
        QCOMPARE(errorOf([&] { directLoad(archive.path, 0); }), std::string("Cannot direct load compressed entry."));
        QVERIFY(directLoad(archive.path, 1) == archive.entry1);
        break;
    }
    QCOMPARE(dialog.result(), int(answer == Answer::Cancel ? QDialog::Rejected : QDialog::Accepted));
}

void DirectSaveTest::load_reads_entry()
{
    TestArchive archive;
    ScriptedServices services;
    TEd278ESaveForm dialog(services);
    // "$1" is hex for entry 1, the stored text entry.
    prepare(dialog, archive, true, QStringLiteral("$1"));
    dialog.BtLoad->click();

    QCOMPARE(services.messages(), QStringList());
    QVERIFY(dialog.success());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.takeData() == archive.entry1);
    // takeData hands the bytes over once; a second call returns nothing.
    QVERIFY(dialog.takeData().empty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // A new round starts without the old success.
    dialog.setLoadMode(true);
    // setLoadMode clears success from the earlier round.
    QVERIFY(!dialog.success());
    dialog.BtLoad->click();
    QVERIFY(dialog.success());
    dialog.show();
    // show clears success too.
    QVERIFY(!dialog.success());
}

void DirectSaveTest::load_failure_is_reported_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("archiveExists");
    QTest::addColumn<QString>("message");   // "%1" stands for the archive's path
    QTest::newRow("compressed_entry") << "2" << true << "Cannot direct load compressed entry.";
    // -1 is refused with the same out-of-range message as an entry past the end.
    QTest::newRow("negative_entry") << "-1" << true << "\"%1\" has only 3 entries.";
    QTest::newRow("entry_not_a_number") << "x" << true << "'x' is not a valid integer value";
    // "$100000000" is larger than an int, so it is refused as unreadable.
    QTest::newRow("entry_beyond_int") << "$100000000" << true << "'$100000000' is not a valid integer value";
    QTest::newRow("missing_archive") << "0" << false
                                     << "Error: Cannot open file \"%1\" : No such file or directory";
}

void DirectSaveTest::load_failure_is_reported()
{
    QFETCH(QString, entry);
    QFETCH(bool, archiveExists);
    QFETCH(QString, message);
    TestArchive archive;
    // The path points into the scratch folder at a file never written.
    if (!archiveExists)
        archive.path = archive.dir.file("absent.war");

    ScriptedServices services;
    TEd278ESaveForm dialog(services);
    prepare(dialog, archive, true, entry);
    dialog.BtLoad->click();

    QCOMPARE(services.messages(), QStringList{message.arg(qstr(archive.path))});
    QCOMPARE(services.calls.front().messageKind, MessageKind::Error);
    QVERIFY(!dialog.success());
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.takeData().empty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void DirectSaveTest::mode_shows_one_action()
{
    ScriptedServices services;
    TEd278ESaveForm dialog(services);
    QCOMPARE(dialog.EdMaindat->text(), QString());   // no Windows path on this platform
    // The entry field starts at 278.
    QCOMPARE(dialog.EdEntry->text(), QStringLiteral("278"));

    dialog.setLoadMode(true);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Direct load from maindat.war"));
    // Load mode shows only the load button; save mode reverses it, and the title changes with the
    // mode.
    QVERIFY(dialog.BtLoad->isVisible());
    QVERIFY(!dialog.BtSave->isVisible());
    QCOMPARE(dialog.BtLoad->text(), QStringLiteral("&Load"));

    dialog.setLoadMode(false);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Direct save to maindat.war"));
    QVERIFY(!dialog.BtLoad->isVisible());
    QVERIFY(dialog.BtSave->isVisible());
    QCOMPARE(dialog.BtSave->text(), QStringLiteral("&Save"));
}

void DirectSaveTest::browse_fills_maindat()
{
    ScriptedServices services;
    // One queued path answers the single file dialog that Browse opens.
    services.fileNames = {QStringLiteral("/games/war2/MAINDAT.WAR")};
    TEd278ESaveForm dialog(services);
    dialog.BtBrowse->click();

    QCOMPARE(dialog.EdMaindat->text(), QStringLiteral("/games/war2/MAINDAT.WAR"));
    const auto asked = services.callsOf(Call::OpenFile);
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].file.title, QStringLiteral("Locate MAINDAT.WAR"));
    QCOMPARE(asked[0].file.filter, QStringLiteral("WAR files (*.war)|*.war|All files (*.*)|*.*"));
    // The preset is empty because the field was empty.
    QCOMPARE(asked[0].file.preset, QString());
}

QUARVANE_WINDOW_TEST(DirectSaveTest)
#include "DirectSaveTest.moc"
