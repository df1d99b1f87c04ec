// The speed editor over the demo archive's entry 278 and the Ed278.ini the
// program ships: the listing's keys and the summary after an edit, a move
// through the grouping page with its size question, loading and saving by
// file and straight into an archive, the question about unsaved changes,
// the guard and hook around its writes, the whole entry's listing, the
// settings it keeps, and its place in the main window's Tools menu.
#include "DemoArchive.h"
#include "support/DemoFixture.h"
#include "DemoUnitScript.h"

#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"
#include "archive/DirectIO.h"
#include "base/Ini.h"
#include "ui/app/Application.h"
#include "ui/app/Main.h"
#include "ui/archive/FileListView.h"
#include "ui/common/Ed278ESave.h"
#include "ui/unitscript/Ed278.h"
#include "unitscript/Move.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
using quarvane::test::readFile;
using quarvane::test::writeFile;

namespace {

// The shipped ini, reached from the test data folder; cleanPath resolves the two ".." steps.
const QString kShippedIni = QDir::cleanPath(QStringLiteral(QUARVANE_TEST_DATA "/../../data/Ed278.ini"));

// Footman, slot 0: its first event lists a type 1 wait of 6 ticks, a
// command, a type 2 wait of 12 ticks, a command and the jump.
constexpr int kFootman = 0;
constexpr int kFirstWait = 0;
constexpr int kSecondWait = 2;
constexpr int kCritter = 57;   // the one unit with a program of its own

// Builds the summary line with the total first: summary(6, 12, 0, 0) reads "Total: 18 (Type 1: 6,
// Type 2: 12, Type 3: 0, Type 4: 0)".
QString summary(int t1, int t2, int t3, int t4)
{
    return QStringLiteral("Sum of ticks waiting: Total: %1 (Type 1: %2, Type 2: %3, Type 3: %4, Type 4: %5)")
        .arg(t1 + t2 + t3 + t4)
        .arg(t1)
        .arg(t2)
        .arg(t3)
        .arg(t4);
}

// The editor over scratch folders: the shipped ini beside the "program",
// the demo entry as a file, and the demo archive for the direct dialog.
struct Ed278Rig {
    // scratch is declared first, since the three paths below are built from its folders.
    ScratchEnvironment scratch;
    ScriptedServices services;
    QString ini = QDir(scratch.env.programDir).filePath(QStringLiteral("Ed278.ini"));
    QString entryFile = qstr(scratch.dir.file("unit.278"));
    QString archive = qstr(scratch.dir.file("MAINDAT.WAR"));
    std::unique_ptr<TEd278Form> form;

    Ed278Rig()
    {
        QFile::copy(kShippedIni, ini);
        // The copy is made owner-writable so the editor can save its settings into it, whatever
        // permissions the source carries.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        writeFile(entryFile.toStdString(), demo::unitScriptEntry());
        writeFile(archive.toStdString(), quarvane::test::demoArchiveBytes());
        // create returns nothing when the editor cannot start; the fatal message then carries what
        // the services were asked to show.
        form = TEd278Form::create(services, ini, QStringLiteral("help.html"));
        if (!form)
            qFatal("the editor did not open: %s", qPrintable(services.messages().join(QLatin1Char('\n'))));
        form->show();
    }

    void loadFile()
    {
        // The path is queued before the click because the load button asks the services for a file
        // name at once.
        services.fileNames.push_back(entryFile);
        form->BtLoad278->click();
    }

    // Selects a unit by slot and an event by index on the Speed Editor page.
    void showHandler(int slot, int event)
    {
        // The combo holds units by tag, so the slot is looked up in number order and its tag
        // searched for; this works however the combo is sorted.
        const int index = form->ProgramCombo->findData(static_cast<uint>(form->script()->units(
            unitscript::UnitOrder::ByNumber)[static_cast<std::size_t>(slot)].tag()));
        form->ProgramCombo->setCurrentIndex(index);
        form->EventCombo->setCurrentIndex(event);
    }

    // The direct dialog's work, done by a script: names the archive and
    // presses Load or Save.
    void scriptDirect(bool load)
    {
        // Each function queued in dialogs stands for one modal dialog run through the services: it
        // gets the dialog, and its return value is the dialog's result.
        services.dialogs.push_back([this, load](QDialog& d) {
            // The cast holds only because the next dialog the editor opens is the direct load/save
            // dialog.
            auto& direct = static_cast<TEd278ESaveForm&>(d);
            direct.EdMaindat->setText(archive);
            (load ? direct.BtLoad : direct.BtSave)->click();
            return direct.result();
        });
    }
};

} // namespace

// Each test builds its own rig or main window, so no state carries over between slots.
class Ed278Test : public QObject {
    Q_OBJECT
private slots:
    void keyboardWalksTheWaitLinesAndEditsThem();
    void typeChangeAndOptionsKeepTheSelection();
    void moveAsksAboutTheSizeAndRegroups();
    void moveRefusalsLeaveTheEntry_data();
    void moveRefusalsLeaveTheEntry();
    void loadAndSaveByFileAndDirect();
    void failedLoadHoldsNoEntry();
    void leavingWithChangesAsks_data();
    void leavingWithChangesAsks();
    void settingsAreKeptInTheIni();
    void writeGuardRefusesAndHookHearsTheWrite();
    void assemblerPageListsTheWholeEntry();
    void toolsMenuOpensTheEditor();
    void openArchivesEntryOpensAndADirectSaveReopensTheList();
    void screenshotOfTheSpeedEditor();
};

void Ed278Test::keyboardWalksTheWaitLinesAndEditsThem()
{
    Ed278Rig rig;
    rig.loadFile();
    TEd278Form& f = *rig.form;
    rig.showHandler(kFootman, 0);
    // Five lines: the two waits, the two commands and the jump.
    QCOMPARE(f.SrcList->count(), 5);
    // Nothing is selected after load, so the slider is disabled.
    QCOMPARE(f.view().selected(), -1);
    QVERIFY(!f.TrackWait->isEnabled());
    QCOMPARE(f.WaitSummary->text(), summary(6, 12, 0, 0));

    // Without a selection "+" does nothing.
    QTest::keyClick(f.SrcList, '+');
    QVERIFY(!f.isModified());

    struct Step {
        int key;
        int selected;
    };
    // Up and Down jump over the other lines; at either end the selection stays.
    const Step walk[] = {{Qt::Key_Down, kFirstWait}, {Qt::Key_Down, kSecondWait}, {Qt::Key_Down, kSecondWait},
        {Qt::Key_Up, kFirstWait}, {Qt::Key_Up, kFirstWait}, {Qt::Key_End, kSecondWait}, {Qt::Key_Home, kFirstWait}};
    for (const Step& step : walk) {
        QTest::keyClick(f.SrcList, static_cast<Qt::Key>(step.key));
        QCOMPARE(f.view().selected(), step.selected);
        QCOMPARE(f.SrcList->currentRow(), step.selected);
    }
    QVERIFY(f.TrackWait->isEnabled());
    // The first wait is selected, with the slider at its 6 ticks and type 1 checked; the entry is
    // still unmodified since only the selection moved.
    QCOMPARE(f.TrackWait->value(), 6);
    QCOMPARE(f.LbWait->text(), QStringLiteral("&Ticks: 6"));
    QVERIFY(f.RbType1->isChecked());
    QVERIFY(!f.isModified());

    // + and Right raise, - and Left lower, in the listing and on the slider.
    const QString before = f.SrcList->item(kFirstWait)->text();
    struct Edit {
        QWidget* target;
        int key;
        int ticks;
    };
    // Keys reach the wait from the list, the slider and even the verbose check box: 6 goes to 7,
    // 8, 7, 6 and back to 7.
    const Edit edits[] = {{f.SrcList, Qt::Key_Plus, 7}, {f.SrcList, Qt::Key_Right, 8},
        {f.TrackWait, Qt::Key_Minus, 7}, {f.SrcList, Qt::Key_Left, 6}, {f.CbVerbose, Qt::Key_Plus, 7}};
    for (const Edit& edit : edits) {
        QTest::keyClick(edit.target, static_cast<Qt::Key>(edit.key));
        QCOMPARE(f.TrackWait->value(), edit.ticks);
        QCOMPARE(f.view().ticks(), edit.ticks);
    }
    QCOMPARE(f.LbWait->text(), QStringLiteral("Wait 7"));
    QCOMPARE(f.WaitSummary->text(), summary(7, 12, 0, 0));
    QVERIFY(f.SrcList->item(kFirstWait)->text() != before);
    QCOMPARE(f.SrcList->currentRow(), kFirstWait);
    QVERIFY(f.isModified());
    QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is modified"));
    // offset locates the wait in the entry; the byte after it holds the ticks, now 7.
    const std::uint16_t offset = f.view().lines()[kFirstWait].offset;
    QCOMPARE(int(f.script()->bytes()[offset + 1u]), 7);

    // The tick count stays within 0-255.
    f.TrackWait->setValue(255);
    QTest::keyClick(f.SrcList, '+');
    QCOMPARE(f.view().ticks(), 255);
    f.TrackWait->setValue(0);
    QTest::keyClick(f.SrcList, '-');
    QCOMPARE(f.view().ticks(), 0);
    QCOMPARE(f.WaitSummary->text(), summary(0, 12, 0, 0));

    // A click on a line that is no wait removes the selection.
    f.SrcList->setCurrentRow(1);
    QCOMPARE(f.view().selected(), -1);
    QCOMPARE(f.SrcList->currentRow(), -1);
    QVERIFY(!f.TrackWait->isEnabled());
    f.SrcList->setCurrentRow(kSecondWait);
    QCOMPARE(f.view().selected(), kSecondWait);
    // The only service call so far is the open-file dialog from loadFile.
    QVERIFY(rig.services.calls.size() == 1 && rig.services.allAnswered());   // the open dialog only
}

void Ed278Test::typeChangeAndOptionsKeepTheSelection()
{
    Ed278Rig rig;
    rig.loadFile();
    TEd278Form& f = *rig.form;
    rig.showHandler(kFootman, 0);
    // End selects the second wait, which is type 2.
    QTest::keyClick(f.SrcList, Qt::Key_End);
    QVERIFY(f.RbType2->isChecked());

    // "1"-"4" check the type buttons; the wait's opcode follows.
    const std::uint16_t offset = f.view().lines()[kSecondWait].offset;
    struct Case {
        QWidget* target;
        char key;
        int type;
        std::uint8_t opcode;
        QString summary;
    };
    // Each key, sent to a different widget, moves the 12 ticks to another type: "4" gives type 4
    // with opcode 12, and its 12 ticks move into the type 4 sum; "1" joins them with the type 1
    // wait for 18.
    const Case cases[] = {{f.SrcList, '4', 4, 12, summary(6, 0, 0, 12)}, {f.RbType4, '3', 3, 9, summary(6, 0, 12, 0)},
        {f.CbOpcodes, '1', 1, 1, summary(18, 0, 0, 0)}, {f.TrackWait, '2', 2, 7, summary(6, 12, 0, 0)}};
    for (const Case& c : cases) {
        QTest::keyClick(c.target, c.key);
        QCOMPARE(f.view().type(), c.type);
        QVERIFY(f.TypeBox->findChildren<QRadioButton*>().at(c.type - 1)->isChecked());
        QCOMPARE(int(f.script()->bytes()[offset]), int(c.opcode));
        QCOMPARE(f.WaitSummary->text(), c.summary);
        // The tick count stays 12 throughout; only the type and the opcode change.
        QCOMPARE(f.LbWait->text(), QStringLiteral("&Ticks: 12"));
        QCOMPARE(f.view().selected(), kSecondWait);
    }
    QVERIFY(f.isModified());

    // Switching the listing options relists and keeps the selected line.
    const QString verbose = f.SrcList->item(kSecondWait)->text();
    f.CbVerbose->setChecked(false);
    QCOMPARE(f.view().selected(), kSecondWait);
    QCOMPARE(f.SrcList->currentRow(), kSecondWait);
    QVERIFY(f.TrackWait->isEnabled());
    QVERIFY(f.SrcList->item(kSecondWait)->text() != verbose);
    const QString plain = f.SrcList->item(kSecondWait)->text();
    f.CbOpcodes->setChecked(true);
    QCOMPARE(f.view().selected(), kSecondWait);
    QVERIFY(f.SrcList->item(kSecondWait)->text() != plain);

    // Another event of the same unit keeps no selection, and one in the
    // global area is labelled.
    rig.showHandler(kFootman, 2);
    QCOMPARE(f.view().selected(), -1);
    QVERIFY(!f.LbGlobalEvent->isHidden());
    rig.showHandler(kFootman, 1);
    QVERIFY(f.LbGlobalEvent->isHidden());
}

void Ed278Test::moveAsksAboutTheSizeAndRegroups()
{
    Ed278Rig rig;
    rig.loadFile();
    TEd278Form& f = *rig.form;
    // The entry's bytes are kept to prove that a refused move changes nothing.
    const std::vector<std::uint8_t> original = f.script()->bytes();
    // movedSize predicts the size after the footman leaves its group with no destination; it is
    // larger than the current size.
    const int expected = unitscript::movedSize(*f.script(), {kFootman, std::nullopt, false});
    QVERIFY(expected > f.script()->size());

    // The footman leaves its shared program for a copy of its own.
    f.Pages->setCurrentIndex(1);
    f.GroupCombo->setCurrentIndex(kFootman);
    const int groupSize = f.GroupList->count();
    QVERIFY(groupSize > 1);
    f.BtSetSrcGroup->click();
    // A cleared destination means the unit gets a program of its own.
    f.BtClrDstGroup->click();
    QCOMPARE(f.SrcGroupList->count(), groupSize);
    // The move button is enabled only once a source row is selected.
    QVERIFY(!f.BtMoveSrcToDst->isEnabled());
    f.SrcGroupList->setCurrentRow(0);
    QVERIFY(f.BtMoveSrcToDst->isEnabled());
    // Keep size is on, so a move that must grow the entry asks first.
    f.CbKeepSize->setChecked(true);

    const QString question = QStringLiteral(
        "The size cannot be kept the same (new size will be %1 bytes). Continue anyway ?").arg(expected);
    // "No" leaves everything as it was.
    rig.services.answers.push_back(Answer::No);
    f.BtMoveSrcToDst->click();
    // The question names the predicted size.
    QCOMPARE(rig.services.callsOf(Call::Question).back().text, question);
    QVERIFY(f.script()->bytes() == original);
    QVERIFY(!f.isModified());
    QCOMPARE(f.SrcGroupList->count(), groupSize);

    rig.services.answers.push_back(Answer::Yes);
    // Row 0 is selected again before the second attempt.
    f.SrcGroupList->setCurrentRow(0);
    f.BtMoveSrcToDst->click();
    QVERIFY(rig.services.allAnswered());
    // Yes lets the entry grow to the predicted size, which the status panel shows.
    QCOMPARE(f.script()->size(), expected);
    QCOMPARE(f.StatusPanel1->text(), QStringLiteral("Size: %1 bytes").arg(expected));
    QVERIFY(f.StatusPanel0->text().isEmpty());
    QVERIFY(f.isModified());
    QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is modified"));
    // The footman moves from the source list to the destination list.
    QCOMPARE(f.SrcGroupList->count(), groupSize - 1);
    QCOMPARE(f.DstGroupList->count(), 1);
    QVERIFY(f.DstGroupList->item(0)->text().startsWith(QStringLiteral("Footman")));
    QVERIFY(!f.BtMoveSrcToDst->isEnabled());
    // The footman stands alone now: the speed page shows no other units.
    f.Pages->setCurrentIndex(0);
    rig.showHandler(kFootman, 0);
    // No other unit shares the footman's program now, and its wait sums are as before.
    QCOMPARE(f.OthersList->count(), 0);
    QCOMPARE(f.WaitSummary->text(), summary(6, 12, 0, 0));
    QCOMPARE(f.GroupList->count(), 1);

    // The critter, alone in its program, joins the footman's: its program
    // leaves the entry, whose size is kept since the result fits.
    f.GroupCombo->setCurrentIndex(kCritter);
    f.BtSetSrcGroup->click();
    f.GroupCombo->setCurrentIndex(kFootman);
    f.BtSetDstGroup->click();
    // The size the entry would have without padding, predicted before the move.
    const int withoutCritter = unitscript::movedSize(*f.script(), {kCritter, kFootman, false});
    f.SrcGroupList->setCurrentRow(0);
    f.BtMoveSrcToDst->click();   // the entry gets smaller: no question
    QVERIFY(rig.services.allAnswered());
    QCOMPARE(f.script()->size(), expected);
    // The unpadded result would be smaller, which is why no question came.
    QVERIFY(withoutCritter < expected);
    // The critter now runs the footman's program.
    QCOMPARE(f.script()->programOffset(kCritter), f.script()->programOffset(kFootman));
    QCOMPARE(f.DstGroupList->count(), 2);
    QCOMPARE(f.SrcGroupList->count(), 0);
}

void Ed278Test::moveRefusalsLeaveTheEntry_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("destination");   // -1: cleared
    QTest::addColumn<QString>("message");
    QTest::newRow("alone_without_destination") << kCritter << -1
                                               << QStringLiteral("This unit already has its own group");
    // Slot 1 already shares the footman's program, so both groups are one.
    QTest::newRow("same_group") << kFootman << 1 << QStringLiteral("Source and destination groups are identical");
    // Buildings have three events, footmen five.
    QTest::newRow("other_event_count")
        << kFootman << 58
        << QStringLiteral("Source and destination groups are incompatible (different number of events)");
}

void Ed278Test::moveRefusalsLeaveTheEntry()
{
    QFETCH(int, source);
    QFETCH(int, destination);
    QFETCH(QString, message);
    Ed278Rig rig;
    rig.loadFile();
    TEd278Form& f = *rig.form;
    const std::vector<std::uint8_t> original = f.script()->bytes();
    f.GroupCombo->setCurrentIndex(source);
    f.BtSetSrcGroup->click();
    // A negative destination leaves the destination cleared.
    if (destination >= 0) {
        f.GroupCombo->setCurrentIndex(destination);
        f.BtSetDstGroup->click();
    }
    f.SrcGroupList->setCurrentRow(0);
    f.BtMoveSrcToDst->click();
    QCOMPARE(rig.services.messages(), QStringList{message});
    // Each refusal is a message only: the bytes, the modified flag and the status stay as after
    // load.
    QVERIFY(f.script()->bytes() == original);
    QVERIFY(!f.isModified());
    QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is loaded."));
}

void Ed278Test::loadAndSaveByFileAndDirect()
{
    Ed278Rig rig;
    TEd278Form& f = *rig.form;
    // Before any load, saving and the unit combos are disabled; the direct dialog's entry field
    // already reads 278.
    QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is not loaded."));
    QVERIFY(!f.BtSave->isEnabled() && !f.BtDirectSave->isEnabled());
    QVERIFY(!f.ProgramCombo->isEnabled() && !f.GroupCombo->isEnabled());
    QCOMPARE(f.DirectForm->EdEntry->text(), QStringLiteral("278"));
    f.BtHelp->click();
    // Help goes through the services with the editor's topic.
    QCOMPARE(rig.services.callsOf(Call::Help).at(0).topic, TEd278Form::kHelpTopic);

    // Straight out of the archive.
    rig.scriptDirect(true);
    // The queued script names the demo archive and presses Load in the direct dialog.
    f.BtDirectLoad->click();
    QVERIFY(f.script());
    QVERIFY(f.script()->bytes() == demo::unitScriptEntry());
    QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is loaded."));
    QCOMPARE(f.StatusPanel1->text(), QStringLiteral("Size: %1 bytes").arg(demo::unitScriptEntry().size()));
    QVERIFY(f.BtSave->isEnabled() && f.BtDirectSave->isEnabled() && f.ProgramCombo->isEnabled());
    QCOMPARE(f.ProgramCombo->currentIndex(), 0);
    // The others list holds the group minus the shown unit itself.
    QCOMPARE(f.GroupList->count(), f.OthersList->count() + 1);

    // An edit, written back into the archive's entry.
    rig.showHandler(kFootman, 0);
    QTest::keyClick(f.SrcList, Qt::Key_Home);
    QTest::keyClick(f.SrcList, '+');
    const std::vector<std::uint8_t> edited = f.script()->bytes();
    rig.scriptDirect(false);
    f.BtDirectSave->click();
    // Entry 278 read back from the archive matches the edited bytes, and saving clears the
    // modified mark.
    QCOMPARE(directLoad(rig.archive.toStdString(), 278), edited);
    QVERIFY(!f.isModified());
    QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is saved."));

    // A cancelled direct dialog changes nothing (the changes were let go
    // at the question before it).
    QTest::keyClick(f.SrcList, '+');
    // No answers the unsaved-changes question, then the direct dialog is rejected; the editor
    // keeps the edited bytes and the modified mark.
    rig.services.answers.push_back(Answer::No);
    rig.services.dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); });
    f.BtDirectLoad->click();
    QVERIFY(f.isModified());
    QVERIFY(f.script()->bytes() != edited);

    // To a file, proposed under the name of the last load (none yet), and back.
    const QString saved = qstr(rig.scratch.dir.file("saved.278"));
    rig.services.fileNames.push_back(saved);
    f.BtSave->click();
    const FileRequest request = rig.services.callsOf(Call::SaveFile).back().file;
    QCOMPARE(request.title, QStringLiteral("Save entry #278 as"));
    QCOMPARE(request.filter, QStringLiteral("All files (*.*)|*.*"));
    // The save dialog asks before overwriting.
    QVERIFY(request.confirmOverwrite);
    QCOMPARE(readFile(saved.toStdString()), f.script()->bytes());
    QVERIFY(!f.isModified());

    rig.services.fileNames.push_back(saved);
    f.BtLoad278->click();
    QCOMPARE(f.script()->bytes(), readFile(saved.toStdString()));
    QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is loaded."));

    // A write that fails keeps the changes marked.
    QTest::keyClick(f.SrcList, Qt::Key_Home);
    QTest::keyClick(f.SrcList, '+');
    // The folder "missing" does not exist, so the write fails.
    const QString noFolder = qstr(rig.scratch.dir.file("missing/out.278"));
    rig.services.fileNames.push_back(noFolder);
    f.BtSave->click();
    QCOMPARE(rig.services.messages().back(),
        QStringLiteral("Error writing \"%1\" : No such file or directory").arg(noFolder));
    QVERIFY(f.isModified());
    // The failed save's dialog was preset to saved.278, the last file loaded.
    QCOMPARE(rig.services.callsOf(Call::SaveFile).back().file.preset, saved);

    // Loading a file after discarding the changes holds the file unchanged.
    rig.services.answers.push_back(Answer::No);
    rig.services.fileNames.push_back(saved);
    f.BtLoad278->click();
    QCOMPARE(f.script()->bytes(), readFile(saved.toStdString()));
    QVERIFY(!f.isModified());
    QVERIFY(rig.services.allAnswered());
}

void Ed278Test::failedLoadHoldsNoEntry()
{
    Ed278Rig rig;
    TEd278Form& f = *rig.form;
    rig.loadFile();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> content;   // empty: no file at all
        QString reason;
    };
    const Case cases[] = {
        {"absent.278", {}, QStringLiteral("No such file or directory")},
        {"short.278", std::vector<std::uint8_t>(100, 0), QStringLiteral("Entry #278 is damaged")},
    };
    for (const Case& c : cases) {
        const QString path = qstr(rig.scratch.dir.file(c.name));
        // Only non-empty content is written, so absent.278 never exists.
        if (!c.content.empty())
            writeFile(path.toStdString(), c.content);
        rig.services.fileNames.push_back(path);
        f.BtLoad278->click();
        // startsWith, since the reason may be followed by more text.
        QVERIFY2(rig.services.messages().back().startsWith(QStringLiteral("Error reading \"%1\" : %2").arg(path, c.reason)),
            qPrintable(rig.services.messages().back()));
        QVERIFY(!f.script());
        QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is not loaded."));
        QVERIFY(!f.BtSave->isEnabled() && !f.ProgramCombo->isEnabled());
        QCOMPARE(f.SrcList->count(), 0);
        // The good entry is loaded again so the next case starts from a held entry.
        rig.loadFile();
    }

    // A damaged entry straight from an archive (here the palette of entry 300)
    // is refused, and the entry held stays.
    rig.services.dialogs.push_back([&rig](QDialog& d) {
        auto& direct = static_cast<TEd278ESaveForm&>(d);
        direct.EdMaindat->setText(rig.archive);
        direct.EdEntry->setText(QStringLiteral("300"));
        direct.BtLoad->click();
        return direct.result();
    });
    f.BtDirectLoad->click();
    QVERIFY2(rig.services.messages().back().startsWith(QStringLiteral("Entry #278 is damaged")),
        qPrintable(rig.services.messages().back()));
    // The entry loaded before the failed direct load is still held and usable.
    QVERIFY(f.script() && f.script()->bytes() == demo::unitScriptEntry());
    QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is loaded."));
    QVERIFY(f.ProgramCombo->isEnabled());
}

void Ed278Test::leavingWithChangesAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveChosen");   // for Yes: a file chosen in the save dialog
    QTest::addColumn<bool>("closes");
    QTest::newRow("cancel_stays") << int(Answer::Cancel) << false << false;
    QTest::newRow("no_closes") << int(Answer::No) << false << true;
    QTest::newRow("yes_saves_and_closes") << int(Answer::Yes) << true << true;
    QTest::newRow("yes_without_save_stays") << int(Answer::Yes) << false << false;
}

void Ed278Test::leavingWithChangesAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, saveChosen);
    QFETCH(bool, closes);
    Ed278Rig rig;
    TEd278Form& f = *rig.form;
    rig.loadFile();
    QTest::keyClick(f.SrcList, Qt::Key_Home);
    QTest::keyClick(f.SrcList, '+');
    const QString saved = qstr(rig.scratch.dir.file("left.278"));
    rig.services.answers.push_back(static_cast<Answer>(answer));
    // Yes opens a save dialog; std::nullopt cancels it, so nothing is saved and the editor stays
    // open.
    if (answer == int(Answer::Yes))
        rig.services.fileNames.push_back(saveChosen ? std::optional<QString>(saved) : std::nullopt);
    f.BtExit->click();
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).text,
        QStringLiteral("You modified some values. Do you want to save the changes ?"));
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).buttons, Buttons::YesNoCancel);
    // Only No, and Yes with a file chosen, close the editor; the file exists only when one was
    // chosen.
    QCOMPARE(f.isVisible(), !closes);
    QCOMPARE(QFileInfo::exists(saved), saveChosen);
    QVERIFY(rig.services.allAnswered());

    // The same question comes before a file load.
    if (!closes) {
        // Cancel at the question stops the load before its file dialog, so the only open-file call
        // is still the one from loadFile.
        rig.services.answers.push_back(Answer::Cancel);
        f.BtLoad278->click();
        QCOMPARE(rig.services.callsOf(Call::Question).size(), std::size_t(2));
        QVERIFY(rig.services.callsOf(Call::OpenFile).size() == 1);
    }
}

void Ed278Test::settingsAreKeptInTheIni()
{
    Ed278Rig rig;
    rig.loadFile();
    TEd278Form& f = *rig.form;
    f.CbVerbose->setChecked(false);
    f.CbOpcodes->setChecked(true);
    f.RbSortByName->setChecked(true);
    f.CbKeepSize->setChecked(true);
    f.DirectForm->EdMaindat->setText(rig.archive);
    // Exit writes the settings into the rig's ini.
    f.BtExit->click();
    QVERIFY(!f.isVisible());

    const IniFile ini = IniFile::load(rig.ini.toStdString());
    // Maindat comes from the direct dialog's field, and Entry278 from the last file loaded.
    QCOMPARE(qstr(ini.readString("Environment", "Maindat", "")), rig.archive);
    QCOMPARE(qstr(ini.readString("Environment", "Entry278", "")), rig.entryFile);
    QCOMPARE(qstr(ini.readString("Environment", "Verbose", "")), QStringLiteral("0"));
    QCOMPARE(qstr(ini.readString("Environment", "Opcodes", "")), QStringLiteral("1"));
    QCOMPARE(qstr(ini.readString("Environment", "SortByName", "")), QStringLiteral("1"));
    QCOMPARE(qstr(ini.readString("Environment", "SortByName1", "")), QStringLiteral("0"));
    QCOMPARE(qstr(ini.readString("Environment", "KeepSize", "")), QStringLiteral("1"));
    // The definitions stay readable.
    QVERIFY(ini.contains("Sections", "138"));

    // A second editor on the same ini reads the settings back.
    auto again = TEd278Form::create(rig.services, rig.ini, QString());
    again->show();
    QVERIFY(!again->CbVerbose->isChecked() && again->CbOpcodes->isChecked());
    // The name sort is restored, while the other sort choice stays by number, matching SortByName1
    // = 0.
    QVERIFY(again->RbSortByName->isChecked() && again->RbSortByNumber1->isChecked());
    QVERIFY(again->CbKeepSize->isChecked());
    QCOMPARE(again->DirectForm->EdMaindat->text(), rig.archive);
    // The load dialog starts at the last file loaded; units sorted by name.
    rig.services.fileNames.push_back(rig.entryFile);
    again->BtLoad278->click();
    QCOMPARE(rig.services.callsOf(Call::OpenFile).back().file.preset, rig.entryFile);
    QCOMPARE(again->ProgramCombo->currentIndex(), 0);
    // With sorting by name, the first two combo entries are in case-insensitive order, and the
    // footman is not first.
    QVERIFY(QString::compare(again->ProgramCombo->itemText(0), again->ProgramCombo->itemText(1), Qt::CaseInsensitive) <= 0);
    QVERIFY(!again->ProgramCombo->currentText().startsWith(QStringLiteral("Footman")));
}

void Ed278Test::writeGuardRefusesAndHookHearsTheWrite()
{
    Ed278Rig rig;
    TEd278Form& f = *rig.form;
    QStringList asked, written;
    bool allow = false;
    // The guard is asked before each write with the target path; allow is captured by reference,
    // so flipping it later changes the answer.
    f.setWriteGuard([&](const QString& path, EntryDocument::WriteKind) {
        asked << path;
        return allow;
    });
    // The hook hears the path after a write went through.
    f.setWrittenHook([&](const QString& path) { written << path; });
    // loadDirect reads entry 278 from the archive without the dialog and puts the path into the
    // direct dialog's field.
    QVERIFY(f.loadDirect(rig.archive));
    QCOMPARE(f.DirectForm->EdMaindat->text(), rig.archive);
    QVERIFY(f.script()->bytes() == demo::unitScriptEntry());
    QCOMPARE(f.LbStatus278->text(), QStringLiteral("Entry #278 is loaded."));
    rig.showHandler(kFootman, 0);
    QTest::keyClick(f.SrcList, Qt::Key_Home);
    QTest::keyClick(f.SrcList, '+');

    // Refused: neither the file nor the archive is touched, the changes stay.
    const std::vector<std::uint8_t> archiveBefore = readFile(rig.archive.toStdString());
    const std::vector<std::uint8_t> fileBefore = readFile(rig.entryFile.toStdString());
    rig.services.fileNames.push_back(rig.entryFile);
    f.BtSave->click();
    rig.scriptDirect(false);
    f.BtDirectSave->click();
    // Both writes reached the guard, the file first and then the archive, and neither wrote.
    QCOMPARE(asked, (QStringList{rig.entryFile, rig.archive}));
    QVERIFY(written.isEmpty());
    QVERIFY(readFile(rig.entryFile.toStdString()) == fileBefore);
    QVERIFY(readFile(rig.archive.toStdString()) == archiveBefore);
    QVERIFY(f.isModified());
    // A refused write shows no message.
    QVERIFY(rig.services.messages().isEmpty());

    // Allowed: each write is told with its path once it went through.
    allow = true;
    rig.scriptDirect(false);
    f.BtDirectSave->click();
    // The archive write is reported, and the later file write is added after it.
    QCOMPARE(written, QStringList{rig.archive});
    QVERIFY(directLoad(rig.archive.toStdString(), 278) == f.script()->bytes());
    QVERIFY(!f.isModified());
    rig.services.fileNames.push_back(rig.entryFile);
    f.BtSave->click();
    QCOMPARE(written, (QStringList{rig.archive, rig.entryFile}));
    QVERIFY(readFile(rig.entryFile.toStdString()) == f.script()->bytes());
    QVERIFY(rig.services.allAnswered());

    // An archive without the entry: said, and the entry held stays.
    QVERIFY(!f.loadDirect(qstr(rig.scratch.dir.file("none.war"))));
    QCOMPARE(rig.services.messages().size(), qsizetype(1));
    // The entry held matches the file saved last.
    QVERIFY(f.script()->bytes() == readFile(rig.entryFile.toStdString()));
}

void Ed278Test::assemblerPageListsTheWholeEntry()
{
    Ed278Rig rig;
    TEd278Form& f = *rig.form;
    rig.loadFile();
    rig.showHandler(kFootman, 0);
    const QString firstWait = f.SrcList->item(kFirstWait)->text();
    // The action switches to the assembler page, which lists every unit.
    f.ActPageAssembler->trigger();
    const QString listing = f.ListingMemo->toPlainText();
    QVERIFY(listing.startsWith(QStringLiteral("Unit 0 \"Footman\", program at $")));
    QVERIFY(listing.contains(firstWait));
    QVERIFY(listing.contains(summary(6, 12, 0, 0)));
    // Units are separated by a blank line, and unit 138 appears further down.
    QVERIFY(listing.contains(QStringLiteral("\n\nUnit 138 ")));

    // An edit on the speed page shows when the listing is shown again.
    f.Pages->setCurrentIndex(0);
    QTest::keyClick(f.SrcList, Qt::Key_Home);
    QTest::keyClick(f.SrcList, '+');
    const QString edited = f.SrcList->item(kFirstWait)->text();
    QVERIFY(edited != firstWait);
    f.ActPageAssembler->trigger();
    // The listing is rebuilt when shown again, holding the edited line and not the old one.
    QVERIFY(f.ListingMemo->toPlainText().contains(edited));
    QVERIFY(!f.ListingMemo->toPlainText().contains(firstWait));
}

void Ed278Test::toolsMenuOpensTheEditor()
{
    MainWindowRig rig;
    const QString ini = QDir(rig.scratch.env.programDir).filePath(QStringLiteral("Ed278.ini"));
    rig.start();
    // The action is found by its name in the main window.
    QAction* tool = rig.form->action("tool-speed-editor");
    QVERIFY(tool->isEnabled());

    // Without its ini the editor says what is missing and does not open.
    tool->trigger();
    // With no ini yet, there is one error naming the ini path and no dialog is run.
    QCOMPARE(rig.services.messages().size(), qsizetype(1));
    QVERIFY2(rig.services.messages().at(0).startsWith(QStringLiteral("Error reading \"%1\" : ").arg(ini)),
        qPrintable(rig.services.messages().at(0)));
    QVERIFY(rig.services.callsOf(Call::Dialog).empty());

    QVERIFY(QFile::copy(kShippedIni, ini));
    QString caption;
    // The script reads the caption and returns 0 when the editor opened with no entry loaded, 1
    // otherwise.
    rig.services.dialogs.push_back([&](QDialog& d) {
        caption = d.windowTitle();
        auto& editor = static_cast<TEd278Form&>(d);
        return editor.LbStatus278->text() == QStringLiteral("Entry #278 is not loaded.") ? 0 : 1;
    });
    tool->trigger();
    QCOMPARE(caption, QStringLiteral("Entry 278 Editor"));
    QVERIFY(rig.services.allAnswered());
}

void Ed278Test::openArchivesEntryOpensAndADirectSaveReopensTheList()
{
    MainWindowRig rig;
    QVERIFY(QFile::copy(kShippedIni, QDir(rig.scratch.env.programDir).filePath(QStringLiteral("Ed278.ini"))));
    const QString archive = rig.writeArchive("mine.war", quarvane::test::demoArchiveBytes());
    rig.start(archive);
    TMainForm& form = *rig.form;
    // Entry 278 starts stored, not compressed, in the archive written for this test.
    QVERIFY(!form.archive().entries().at(278).isCompressed());

    // Enter on #278 opens the editor on the open archive's entry; a direct
    // save, compressed, goes into the open archive.
    form.selectEntry(278);
    QString offered;
    bool loaded = false;
    // The editor runs as a dialog: its script checks the entry, then queues the direct dialog's
    // script and the Yes for the compress question at the front, so they are used before anything
    // queued earlier.
    rig.services.dialogs.push_back([&](QDialog& d) {
        auto& editor = static_cast<TEd278Form&>(d);
        loaded = editor.script() && editor.script()->bytes() == demo::unitScriptEntry();
        rig.services.dialogs.push_front([&](QDialog& direct) {
            auto& dialog = static_cast<TEd278ESaveForm&>(direct);
            offered = dialog.EdMaindat->text();
            // Compress is checked, so the Yes queued below answers the compress question.
            dialog.CbCompress->setChecked(true);
            dialog.BtSave->click();
            return dialog.result();
        });
        rig.services.answers.push_front(Answer::Yes);
        editor.BtDirectSave->click();
        // Saving the entry as a file over the open archive is refused.
        rig.services.fileNames.push_front(archive);
        editor.BtSave->click();
        // Rejected closes the editor and hands control back to the main window.
        return int(QDialog::Rejected);
    });
    form.fileList()->setFocus();
    // Return on the selected entry opens the editor.
    QTest::keyClick(form.fileList(), Qt::Key_Return);
    QVERIFY(loaded);
    // The direct dialog was preset to the open archive.
    QCOMPARE(offered, archive);
    QCOMPARE(rig.services.messages(), QStringList{openArchiveRefusal(archive)});
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));

    // The main window's table is the archive's as it is now (the entry
    // compressed), and the selection is kept.
    WarArchive now;
    now.open(archive.toStdString());
    const TWarEntry& written = now.entries().at(278);
    QVERIFY(written.isCompressed());
    QVERIFY(form.archive().entries().at(278).isCompressed());
    QCOMPARE(form.archive().entries().at(278).flags, written.flags);
    QCOMPARE(form.archive().entries().at(278).unpackedSize, written.unpackedSize);
    // Entry 278 stays selected after the table is reread.
    QCOMPARE(form.selectedEntry(), 278);
}

void Ed278Test::screenshotOfTheSpeedEditor()
{
    Ed278Rig rig;
    TEd278Form& f = *rig.form;
    f.resize(760, 640);
    rig.scriptDirect(true);
    f.BtDirectLoad->click();
    rig.showHandler(kFootman, 0);
    QTest::keyClick(f.SrcList, Qt::Key_End);
    QTest::keyClick(f.SrcList, '+');
    // Two raises take the second wait from 12 to 14 ticks.
    QTest::keyClick(f.SrcList, '+');
    // Pending paint events are handled before grabbing.
    QApplication::processEvents();
    QCOMPARE(f.WaitSummary->text(), summary(6, 14, 0, 0));
    QVERIFY(f.OthersList->count() > 3);

    const QImage shot = f.grab().toImage();
    QSet<QRgb> colours;
    // Every fifth pixel in each direction is sampled; more than 20 colours show the window was
    // drawn.
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 5)
            colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 20, "the window is drawn, not a blank area");
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    // The picture is saved in the build folder's screenshots folder.
    QVERIFY(shot.save(folder + QStringLiteral("/speed-editor.png")));
}

// The macro builds main around the program's own Application class.
QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, Ed278Test)
#include "Ed278Test.moc"
