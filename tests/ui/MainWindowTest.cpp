// The main window run offscreen over scratch folders, with every question
// and dialog answered from a script.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "archive/Settings.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Ini.h"
#include "ui/archive/FileListView.h"
#include "ui/archive/Import.h"
#include "ui/common/IntDlg.h"
#include "ui/common/Text.h"
#include "ui/app/Application.h"
#include "ui/app/Main.h"
#include "ui/app/StatusPanel.h"
#include "ui/app/Paths.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <map>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// Four readable bytes padded with zeros to ten bytes. The first row of the list shows this as a
// 10-byte entry stored in 14 bytes and guessed as a PUD level, so the tests use it wherever a
// recognised map is needed.
Bytes pudContent()
{
    Bytes b = qt::bytesOf("TYPE");
    // The zero padding sets the length that the rows check: 10 unpacked, plus 4 stored bytes on
    // top, gives the 14 in row 0.
    b.resize(10, 0);
    return b;
}

// Four entries whose rows are known by heart: a map at 24 (0x18), a slot
// without data, a two-byte entry without a header at 38 (0x26) and a
// palette at 40 (0x28).
Bytes smallArchive()
{
    // The offsets follow from the stored sizes. The map at 24 takes 14 bytes, so the raw entry
    // starts at 24 + 14 = 38. The empty slot takes no room. The raw entry's 2 bytes put the
    // palette at 38 + 2 = 40, and the palette is stored as 768 + 4 = 772 bytes.
    return qt::buildArchive({qt::storedEntry(pudContent()), qt::emptySlot(), qt::rawEntry({1, 2}),
        qt::storedEntry(Bytes(768, 0))});
}

// A compressed map and an entry nothing recognises.
Bytes extractArchive()
{
    // Keeps the PUD start and grows the map to 600 bytes, filling the rest with 7. Compressing it
    // gives entry 0 a compressed stream, which the extract tests need for the decompress question.
    Bytes map = pudContent();
    map.resize(600, 7);
    // The second entry is plain text, so no kind is guessed for it. Extracting it offers a .bin
    // name and an all-files filter.
    return qt::buildArchive({qt::compressedEntry(map), qt::storedEntry(qt::bytesOf("plain bytes"))});
}

Bytes entryContent(const QString& archivePath, int number)
{
    WarArchive archive;
    archive.open(archivePath.toStdString());
    File file = File::open(archivePath.toStdString(), FileMode::Read);
    const TWarEntry& entry = archive.entries().at(static_cast<std::size_t>(number));
    return readEntry(file, entry, entry.isCompressed());
}

void typeKeys(TMainForm& form, const char* keys)
{
    // Focus goes to the list first, because the debug sequence is watched in the list's key
    // handling. Without focus the clicks may reach nothing that counts them.
    form.fileList()->setFocus();
    QTest::keyClicks(form.fileList(), QString::fromLatin1(keys));
}

// A dialog script that fills the import dialog and presses a button.
std::function<int(QDialog&)> importWith(const QString& file, QRadioButton* TImportForm::*mode, bool fast = false)
{
    // The script runs later, when the services open the import dialog, so the file name, the
    // pointer-to-member of the radio button and the flag are captured by value. A reference would
    // dangle once importWith returns.
    return [file, mode, fast](QDialog& dialog) {
        auto& form = static_cast<TImportForm&>(dialog);
        form.EdFilename->setText(file);
        (form.*mode)->setChecked(true);
        (fast ? form.BtFastImport : form.BtImport)->click();
        // The dialog's result after the click goes back to the code that opened the dialog. A
        // refusal inside the dialog leaves it unaccepted, and that result comes back instead.
        return form.result();
    };
}

// The small archive open in the rig's window with row selected, and a file
// to import holding text. Returns the archive's path and the file's.
std::pair<QString, QString> startForImport(MainWindowRig& rig, const char* text, int row)
{
    // Every import test starts from the same four known rows. This lets the tests name rows by
    // number: 0 map, 2 raw, 3 palette.
    const QString path = rig.writeArchive("small.war", smallArchive());
    const std::string source = rig.scratch.dir.file("new.bin");
    // The source file holds exactly the given text, so lengths such as 11 for "NEW CONTENT" can be
    // checked after the import.
    qt::writeFile(source, qt::bytesOf(text));
    rig.start(path);
    // The import dialog acts on the selected entry, so the row must be chosen before any import is
    // triggered.
    rig.form->selectEntry(row);
    return {path, qstr(source)};
}

} // namespace

// Each private slot is one QtTest case, run in declaration order. Each case builds its own
// MainWindowRig, so no window, settings file or scratch folder carries over from one case to the
// next.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void openingByArgumentFillsTheListWithTheExactRows();
    void aFailedOpenKeepsTheOpenArchive();
    void clickingANumberHeaderSwitchesItsColumn();
    void enablingTableFollowsKindSmackPlayAndEnableAllViewers();
    void findWrapsWithAQuestionAndReportsNoMatches();
    void goToRefusesValuesOutsideTheList();
    void debugSequenceSwitchesOnAndOffAndRestartsOnAWrongKey();
    void extractAsksToDecompressAndProposesTheDefaultName();
    void extractRefusesToWriteOverTheOpenArchive();
    void importReplacesThroughTheSaveLoop();
    void importOverTheOpenArchiveReopensIt();
    void importQuestionsAFileOfAnotherKind();
    void saveLoopRefusesTheWorkingArchive();
    void insertAndDeleteWarnThatNumbersShift();
    void playingHandsTheExtractedFileToThePlayers();
    void knowledgeBaseSectionsAutoloadAndUnknownCodes();
    void statsFileFromTheDebugMenu();
    void helpOpensAtTheTopicOfWhereF1WasPressed();
    void progressWindowCancelUnwindsTheOperation();
    void inputDuringARebuildReachesOnlyCancel();
    void failuresEscapingASlotAreShown();
    void mainWinIsRestoredAndBrokenValuesFallBack();
    void settingsAndWorkingFilesAtExit();
    void screenshotOfTheMainWindow();
};

void MainWindowTest::openingByArgumentFillsTheListWithTheExactRows()
{
    MainWindowRig rig;
    const QString path = rig.writeArchive("small.war", smallArchive());
    rig.start(path);
    TMainForm& form = *rig.form;

    // The title is the program name with the open archive's path in brackets. No knowledge base
    // part appears, because none is loaded at this point.
    QCOMPARE(form.windowTitle(), QStringLiteral("Quarvane [") + path + QStringLiteral("]"));
    const EntryListModel* model = form.fileList()->entryModel();
    QCOMPARE(model->rowCount(), 4);
    // Columns are Number, Offset, Length, Orig.Length, Flags and Description. The disabled slot
    // shows no offset. The raw entry at offset 0x26 has no header, so it has no unpacked length,
    // no flags and no guess. The palette's 772 is its 768 bytes plus the 4 stored on top.
    const QStringList expected[] = {
        {"    0:", "  00000018", "      14", "      10", " 00", "guess: PUD Level"},
        {"    1:", "  disabled", "       0", "", "", ""},
        {"    2:", "  00000026", "       2", "", "", ""},
        {"    3:", "  00000028", "     772", "     768", " 00", "guess: PAL (image palette)"},
    };
    for (int row = 0; row < 4; ++row)
        QCOMPARE(model->rowTexts(row), expected[row]);
    // Only Orig.Length and Flags are struck through, never the description.
    QCOMPARE(model->data(model->index(1, 0), EntryListModel::StrikeToRole).toInt(), 4);
    QCOMPARE(model->data(model->index(2, 0), EntryListModel::StrikeToRole).toInt(), 4);
    QCOMPARE(model->data(model->index(3, 0), EntryListModel::StrikeToRole).toInt(), -1);
    // After opening, the first row is selected.
    QCOMPARE(form.selectedEntry(), 0);
    QCOMPARE(form.statusText(), QString());
    // Any question, message or dialog the window had asked for would show up in calls, so an empty
    // list proves the open was silent.
    QVERIFY2(rig.services.calls.empty(), "opening asked nothing");

    // A file that is not there: the message, and the open archive stays.
    form.openArchive(rig.scratch.env.workFile("missing.war"));
    // The error text carries the system's reason. Because the open failed, the missing file never
    // became the open archive.
    QCOMPARE(rig.services.messages(),
        QStringList{QStringLiteral("Error: Cannot open file \"%1\" : No such file or directory")
                        .arg(rig.scratch.env.workFile("missing.war"))});
    QCOMPARE(form.windowTitle(), QStringLiteral("Quarvane [") + path + QStringLiteral("]"));

    // An archive without entries: nothing selected, and neither Find nor Go to asks anything.
    rig.services.calls.clear();
    // An archive built from no entries at all. It is the zero case for selection and for the Find
    // and Go to actions.
    const QString empty = rig.writeArchive("empty.war", qt::buildArchive({}));
    form.openArchive(empty);
    QCOMPARE(form.fileList()->entryModel()->rowCount(), 0);
    // -1 means no row is selected. Find and Go to check for this and return without asking
    // anything.
    QCOMPARE(form.selectedEntry(), -1);
    form.action("find")->trigger();
    form.action("go-to")->trigger();
    QVERIFY(rig.services.calls.empty());

    // A dropped file opens; the recent archives offer both, newest first.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    // The drop only follows if the drag-enter is accepted, so the test checks both the acceptance
    // and the effect of the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // QTRY_COMPARE keeps processing events until the path matches or the timeout ends, so it also
    // passes if the window opens the dropped file later.
    QTRY_COMPARE(qstr(form.archive().path()), path);
    // The drag and drop events do not take the QMimeData, so the test deletes it itself after both
    // events are done.
    delete mime;
    // small.war was opened twice, yet the list has two entries, not three. A reopened archive
    // moves to the front instead of being added again, and the failed missing file is not listed
    // at all.
    const QList<QAction*> recent = form.recentMenu()->actions();
    QCOMPARE(recent.size(), 2);
    QVERIFY(recent[0]->text().endsWith(path));
    QVERIFY(recent[1]->text().endsWith(empty));
    // Triggering a recent entry opens that archive directly, with no file dialog.
    recent[1]->trigger();
    QCOMPARE(qstr(form.archive().path()), empty);
}

void MainWindowTest::aFailedOpenKeepsTheOpenArchive()
{
    MainWindowRig rig;
    const QString path = rig.writeArchive("small.war", smallArchive());
    rig.start(path);
    TMainForm& form = *rig.form;
    // Row 2 is selected on purpose, so that a failed open can be seen to leave the selection where
    // it was, not reset to 0.
    form.selectEntry(2);
    const QString title = form.windowTitle();
    // Text that is no archive at all. Opening it must fail with exactly one message.
    const QString broken = qstr(rig.scratch.dir.file("broken.war"));
    qt::writeFile(broken.toStdString(), qt::bytesOf("not an archive at all"));

    form.openArchive(broken);
    QCOMPARE(rig.services.callsOf(Call::Message).size(), std::size_t{1});
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(qs(form.archive().path()), path);
    QCOMPARE(form.archive().entries().size(), std::size_t{4});
    QCOMPARE(form.selectedEntry(), 2);
    // Extract is still enabled, so the old archive and its selection are fully usable after the
    // failed open.
    QVERIFY(form.action("extract")->isEnabled());

    // A truncated archive opens, and the status bar says what it lacks.
    Bytes cut = smallArchive();
    // The raw entry at 38 also loses its second byte, because 39 bytes end at offset 38.
    cut.resize(39);   // the palette's offset, 40, lies past the end
    const QString shorter = rig.writeArchive("shorter.war", cut);
    form.openArchive(shorter);
    QCOMPARE(qs(form.archive().path()), shorter);
    // A truncated archive still opens. The warning text comes from the archive, and the status bar
    // shows it unchanged.
    QVERIFY(!form.archive().truncationWarning().empty());
    QCOMPARE(form.statusText(), qs(form.archive().truncationWarning()));
}

void MainWindowTest::clickingANumberHeaderSwitchesItsColumn()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("small.war", smallArchive()));
    TFileList* list = rig.form->fileList();
    QHeaderView* header = list->header();
    auto click = [&](int section) {
        // The click lands 5 pixels into the section, at the header's vertical middle, so it hits
        // that section and not the border next to it.
        const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };

    auto caption = [&](int section) { return list->entryModel()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString(); };
    QCOMPARE(caption(2), QStringLiteral("Length (dec)"));
    click(2);   // Length to hexadecimal
    // Row 3's stored length of 772 written in hexadecimal is 304 (3*256 + 0*16 + 4). This is the
    // number the Length column shows after the switch.
    QCOMPARE(list->entryModel()->rowTexts(3).at(2), QStringLiteral("     304"));
    QCOMPARE(caption(2), QStringLiteral("Length (hex)"));
    QCOMPARE(caption(5), QStringLiteral("Description"));
    click(1);   // Offset to decimal
    // The palette's offset 0x28 switched to decimal gives 40, right-aligned in the wider Offset
    // field.
    QCOMPARE(list->entryModel()->rowTexts(3).at(1), QStringLiteral("        40"));
    // hexToggles keeps one bit per column, set when the column is hexadecimal. It starts at 18
    // (bits 1 and 4: Offset and Flags). Clicking column 2 flips bit value 4, clicking column 1
    // flips bit value 2, giving 18 ^ 4 ^ 2 = 20.
    QCOMPARE(list->entryModel()->hexToggles(), 18u ^ 4u ^ 2u);
    click(5);   // the description does not switch
    // Clicking the Description header (column 5) changes no bit.
    QCOMPARE(list->entryModel()->hexToggles(), 18u ^ 4u ^ 2u);
}

void MainWindowTest::enablingTableFollowsKindSmackPlayAndEnableAllViewers()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("small.war", smallArchive()));
    TMainForm& form = *rig.form;

    // The rules the registered commands carry, for every kind; and the
    // command a double-click opens.
    struct Case {
        const char* id;
        // The state passed to commandEnabled is {something selected, entry kind,
        // enable-all-viewers in effect}, judging by how the three checks below use it.
        std::vector<EntryType> kinds;   // the kinds that enable it without "Enable all viewers"
    };
    const Case cases[] = {
        {"show-palette", {EntryType::Pal}},
        {"play-wav", {EntryType::Wav}},
        {"play-midi", {EntryType::Xmi}},
        {"show-texts", {EntryType::Str}},
        {"show-pud", {EntryType::Pud, EntryType::Vv4}},
        {"show-gfx", {EntryType::Gfx, EntryType::Gfu, EntryType::Gfa, EntryType::Gua, EntryType::Fnt}},
        {"show-terrain", {EntryType::Mmi, EntryType::Mmt, EntryType::Tmi}},
    };
    // The command that Enter or a double-click runs for each kind. Kinds not in this map fall back
    // to show-dump, and Smk goes to play-anim.
    const std::map<EntryType, std::string> openers = {{EntryType::Pud, "show-pud"}, {EntryType::Vv4, "show-pud"},
        {EntryType::Wav, "play-wav"}, {EntryType::Bmp, "show-image"}, {EntryType::Img, "show-image"},
        {EntryType::Crs, "show-image"}, {EntryType::Str, "show-texts"}, {EntryType::Pal, "show-palette"},
        {EntryType::Xmi, "play-midi"}, {EntryType::Gfx, "show-gfx"}, {EntryType::Gfu, "show-gfx"},
        {EntryType::Gfa, "show-gfx"}, {EntryType::Gua, "show-gfx"}, {EntryType::Fnt, "show-gfx"}, {EntryType::Mmi, "show-terrain"},
        {EntryType::Mmt, "show-terrain"}, {EntryType::Tmi, "show-terrain"}};
    const CommandTable& table = form.commands();
    const Command& playAnim = *table.find("play-anim");
    // Walks every kind by casting each number from 0 below kEntryTypeCount to EntryType. Each rule
    // is therefore checked for all kinds, not only the listed ones.
    for (int k = 0; k < kEntryTypeCount; ++k) {
        const auto kind = static_cast<EntryType>(k);
        for (const Case& c : cases) {
            const Command& command = *table.find(c.id);
            const bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
            // Without enable-all-viewers, a viewer is on only for its listed kinds. With it, every
            // viewer is on for every kind, and nothing is on when no entry is selected.
            QCOMPARE(commandEnabled(command, {true, kind, false}), expected);
            QVERIFY(commandEnabled(command, {true, kind, true}));
            QVERIFY(!commandEnabled(command, {false, kind, true}));
        }
        // These four work on raw bytes, so any kind enables them.
        for (const char* always : {"extract", "import", "delete", "show-dump"})
            QVERIFY(commandEnabled(*table.find(always), {true, kind, false}));
        // The picture window is offered for pictures and data of no known
        // structure only.
        const bool picture = kind == EntryType::Unknown || kind == EntryType::Bmp || kind == EntryType::Img
            || kind == EntryType::Cmt || kind == EntryType::Crs;
        QCOMPARE(commandEnabled(*table.find("show-image"), {true, kind, false}), picture);
        // A Smacker entry plays with or without an outside player (the
        // program's own window then).
        for (const char* player : {"", "player"}) {
            // The loop runs once with no player set and once with a player set. Both must give the
            // same result, because play-anim has the program's own window to fall back on.
            form.settings().smkPlay = player;
            QCOMPARE(commandEnabled(playAnim, {true, kind, false}), kind == EntryType::Smk);
            const auto opener = openers.find(kind);
            // The opener must be play-anim for Smk, the mapped command for mapped kinds, and
            // show-dump otherwise, whatever the player setting is.
            QCOMPARE(QString::fromStdString(table.opener({true, kind, false})->id),
                QString::fromStdString(kind == EntryType::Smk ? "play-anim"
                        : opener == openers.end()              ? "show-dump"
                                                               : opener->second));
        }
    }
    // The loop left "player" in the settings. It is cleared so the window checks below run with no
    // outside player.
    form.settings().smkPlay.clear();

    // The window: kinds set on the open archive's entries.
    auto& entries = form.archive().entries();
    entries[0].kind = EntryType::Wav;
    entries[1].kind = EntryType::Smk;
    entries[2].kind = EntryType::Pal;

    form.selectEntry(0);
    QVERIFY(form.action("play-wav")->isEnabled());
    QVERIFY(!form.action("play-anim")->isEnabled());
    QVERIFY(form.action("extract")->isEnabled() && form.action("import")->isEnabled() && form.action("delete")->isEnabled());
    QVERIFY(form.action("show-dump")->isEnabled());

    form.selectEntry(1);
    QVERIFY2(form.action("play-anim")->isEnabled(), "the program's own Smacker window");
    QVERIFY(!form.action("play-wav")->isEnabled());

    // Enable all viewers counts only in debug mode.
    form.action("enable-all-viewers")->setChecked(true);
    QVERIFY(!form.action("play-wav")->isEnabled());
    // The debug key sequence. The window only reads enable-all-viewers once debug mode is on.
    typeKeys(form, "kwyrz");
    QVERIFY(form.debugMode());
    // Selecting the row again makes the window work out the action states once more under the new
    // mode.
    form.selectEntry(1);
    QVERIFY(form.action("play-anim")->isEnabled());
    QVERIFY(form.action("play-wav")->isEnabled());
    // Every viewer has its window now, so all of them are on.
    QVERIFY(form.action("show-pud")->isEnabled() && form.action("show-gfx")->isEnabled() && form.action("show-terrain")->isEnabled());

    // Without a selection the Edit menu and its actions are off.
    form.selectEntry(-1);
    // With no row selected, even the commands that take any kind are off. Find and Go to are off
    // as well.
    QVERIFY(!form.action("extract")->isEnabled());
    QVERIFY(!form.action("find")->isEnabled());
    QVERIFY(!form.action("go-to")->isEnabled());
}

void MainWindowTest::findWrapsWithAQuestionAndReportsNoMatches()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("small.war", smallArchive()));
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;
    // Find Next has no search to repeat before the first Find, so it starts disabled.
    QVERIFY(!form.action("find-next")->isEnabled());

    // From the last row downwards the bottom is reached at once.
    form.selectEntry(3);
    // FindRequest is {text, match case, downwards}, judging by how the cases below use it. The
    // scripted find dialog returns this request: no match case, searching downwards.
    s.finds.push_back(FindRequest{QStringLiteral("pud"), false, true});
    s.answers.push_back(Answer::Yes);
    form.action("find")->trigger();
    // Call 0 is the find dialog and call 1 is the wrap question. Yes restarts from the top, where
    // row 0's "guess: PUD Level" matches "pud" because case is ignored.
    QCOMPARE(s.calls.at(1).kind, Call::Question);
    QCOMPARE(s.calls.at(1).text, QStringLiteral("Bottom of list reached. Continue search from top ?"));
    QCOMPARE(form.selectedEntry(), 0);
    QVERIFY(form.action("find-next")->isEnabled());

    // Upwards from row 0 the top is reached at once; No stops there.
    s.calls.clear();
    s.answers.push_back(Answer::No);
    // Upwards from row 0 the top is reached before any row is checked. No stops the search, so the
    // palette at row 3 is never reached and the selection stays on 0.
    form.findFrom(FindRequest{QStringLiteral("PAL"), true, false});
    QCOMPARE(s.calls.size(), std::size_t{1});
    QCOMPARE(s.calls[0].text, QStringLiteral("Top of list reached. Continue search from bottom ?"));
    QCOMPARE(form.selectedEntry(), 0);

    // Match case: "pud" is not "PUD"; a whole round without a hit.
    s.calls.clear();
    s.answers.push_back(Answer::Yes);
    // Downwards from row 0 with case matched, rows 1 to 3 do not contain "pud". Yes wraps to the
    // top, and the full round ends with the message while row 0 stays selected.
    form.findFrom(FindRequest{QStringLiteral("pud"), true, true});
    QCOMPARE(s.messages(), QStringList{QStringLiteral("No matches found.")});
    QCOMPARE(form.selectedEntry(), 0);

    // Find Next repeats the last search from the selection.
    s.calls.clear();
    s.answers.push_back(Answer::Yes);
    // Find Next reuses the case-matched request and starts from row 0. That gives the same wrap
    // question, answered Yes, and the same message.
    form.action("find-next")->trigger();
    QCOMPARE(s.messages(), QStringList{QStringLiteral("No matches found.")});

    // An empty search text switches Find Next off.
    form.findFrom(FindRequest{});
    QVERIFY(!form.action("find-next")->isEnabled());
    // allAnswered shows that every scripted answer was used, so no question was skipped or asked
    // less often than expected.
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
}

void MainWindowTest::goToRefusesValuesOutsideTheList()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("small.war", smallArchive()));
    TMainForm& form = *rig.form;
    // The selected row fills the dialog's value in advance, so row 2 should show as "2".
    form.selectEntry(2);
    QString preset;
    rig.services.dialogs.push_back([&](QDialog& dialog) {
        auto& d = static_cast<TIntDlgForm&>(dialog);
        preset = d.EdValue->text();
        // 4 is one past the last row. OK must refuse it, show the range message and keep the
        // dialog open.
        d.EdValue->setText(QStringLiteral("4"));
        d.BtOk->click();
        if (d.result() == QDialog::Accepted)
            return QDialog::Accepted + 100;   // a range check that let 4 through
        // A value starting with "$" is read as hexadecimal, so "$3" is row 3 and the dialog closes
        // with Accepted.
        d.EdValue->setText(QStringLiteral("$3"));
        d.BtOk->click();
        return d.result();
    });
    form.action("go-to")->trigger();
    QCOMPARE(rig.services.callsOf(Call::Dialog).at(0).text, QStringLiteral("Go to entry"));
    QCOMPARE(preset, QStringLiteral("2"));
    // The range message uses the list's bounds: 0 to 4 - 1.
    QCOMPARE(rig.services.messages(), QStringList{QStringLiteral("Enter a value from 0 to 3.")});
    QCOMPARE(form.selectedEntry(), 3);

    // With the Number column in hexadecimal the dialog shows the number so.
    form.fileList()->entryModel()->setHexToggles(form.fileList()->entryModel()->hexToggles() | 1u);
    rig.services.dialogs.push_back([&](QDialog& dialog) {
        preset = static_cast<TIntDlgForm&>(dialog).EdValue->text();
        // The dialog is only looked at, then cancelled, so the selection stays on row 3.
        return int(QDialog::Rejected);
    });
    form.action("go-to")->trigger();
    QCOMPARE(preset, QStringLiteral("$3"));
}

void MainWindowTest::debugSequenceSwitchesOnAndOffAndRestartsOnAWrongKey()
{
    MainWindowRig rig;
    const QString path = rig.writeArchive("small.war", smallArchive());
    rig.start(path);
    TMainForm& form = *rig.form;
    // The Debug menu stays hidden until the sequence has been typed.
    QVERIFY(!form.debugMenu()->menuAction()->isVisible());

    // x breaks the sequence after k,w, and the following y,r,z do not start a new match.
    typeKeys(form, "kwx");     // a wrong key restarts the match
    typeKeys(form, "yrz");
    QVERIFY(!form.debugMode());
    // The second k breaks k,w and also starts a new match. It plus the following W,y,R,z completes
    // the sequence, and the mixed case shows that letters match regardless of case.
    typeKeys(form, "kwk");     // the first letter after a wrong one counts as the first
    typeKeys(form, "WyRz");
    QVERIFY(form.debugMode());
    QCOMPARE(rig.services.messages(), QStringList{QStringLiteral("Debug Mode activated")});
    QVERIFY(form.debugMenu()->menuAction()->isVisible());
    const QString kb = QString::fromStdString(form.settings().knwFile);
    // In debug mode the title gains a prefix and also names the knowledge base file from the
    // settings.
    QCOMPARE(form.windowTitle(), QStringLiteral("- DEBUGMODE - Quarvane [%1] [KnwB: %2]").arg(path, kb));

    // The same sequence switches debug mode off again, here in capitals.
    typeKeys(form, "KWYRZ");
    QVERIFY(!form.debugMode());
    QCOMPARE(rig.services.messages().last(), QStringLiteral("Debug Mode deactivated"));
    QVERIFY(!form.debugMenu()->menuAction()->isVisible());
    // Only the debug prefix goes away. The knowledge base part of the title stays.
    QCOMPARE(form.windowTitle(), QStringLiteral("Quarvane [%1] [KnwB: %2]").arg(path, kb));
}

void MainWindowTest::extractAsksToDecompressAndProposesTheDefaultName()
{
    MainWindowRig rig;
    const QString path = rig.writeArchive("x.war", extractArchive());
    rig.start(path);
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;
    // The target sits in the scratch folder. The default name for the next extract later points to
    // this folder.
    const QString target = qstr(rig.scratch.dir.file("out.pud"));

    s.answers.push_back(Answer::Yes);
    s.fileNames.push_back(target);
    form.action("extract")->trigger();
    // The question comes before the file dialog. Its Yes means the saved file is the unpacked map.
    QCOMPARE(s.calls.at(0).text, QStringLiteral("File is compressed. Decompress before saving ?"));
    const FileRequest request = s.calls.at(1).file;
    QCOMPARE(request.title, QStringLiteral("Save File as"));
    // The filter is pairs of label and pattern separated by "|". The PUD pair comes from the
    // entry's guessed kind, followed by an all-files pair.
    QCOMPARE(request.filter, QStringLiteral("PUD files (*.pud)|*.pud|All files (*.*)|*.*"));
    // The default name is the entry number in three digits with the kind's extension: entry 0, a
    // PUD, gives 000.pud.
    QCOMPARE(QFileInfo(request.preset).fileName(), QStringLiteral("000.pud"));
    QVERIFY(request.confirmOverwrite);
    QCOMPARE(qt::readFile(target.toStdString()), entryContent(path, 0));
    QCOMPARE(form.statusText(), QStringLiteral("Entry #0 saved as %1").arg(target));

    // The answer holds for the open archive: no second question.
    s.calls.clear();
    s.fileNames.push_back(target);
    // Only the file name is queued: the answer given to the first question is reused while this
    // archive stays open.
    form.action("extract")->trigger();
    QCOMPARE(s.callsOf(Call::Question).size(), std::size_t{0});
    QCOMPARE(qt::readFile(target.toStdString()), entryContent(path, 0));

    // Opened again it asks again. No: the stream is saved as stored; the
    // next default goes beside the last file.
    form.openArchive(path);
    s.calls.clear();
    s.answers.push_back(Answer::No);
    s.fileNames.push_back(target);
    form.action("extract")->trigger();
    QCOMPARE(s.callsOf(Call::Question).size(), std::size_t{1});
    // Without decompressing, the file holds the stored bytes minus the same 4 bytes that the rows
    // at the top show on top of the content (14 for 10, 772 for 768).
    QCOMPARE(qt::readFile(target.toStdString()).size(),
        static_cast<std::size_t>(form.archive().entries()[0].storedSize - 4));

    // An unrecognised entry: no extension, every file; and with automatic
    // decompression no question for the compressed map.
    s.calls.clear();
    form.selectEntry(1);
    // nullopt cancels the save dialog, so this extract writes nothing and asks nothing after the
    // dialog.
    s.fileNames.push_back(std::nullopt);
    form.action("extract")->trigger();
    QCOMPARE(s.calls.size(), std::size_t{1});
    QCOMPARE(s.calls[0].file.filter, QStringLiteral("All files (*.*)|*.*"));
    // An entry of no known kind gets the .bin extension with the entry number 001.
    QCOMPARE(s.calls[0].file.preset, QDir(rig.scratch.dir.path().c_str()).filePath(QStringLiteral("001.bin")));

    s.calls.clear();
    // With automatic decompression switched on, the compressed map is unpacked with no question.
    // Only the file dialog is called.
    form.action("decompress-always")->trigger();
    form.selectEntry(0);
    s.fileNames.push_back(target);
    form.action("extract")->trigger();
    QCOMPARE(s.calls.size(), std::size_t{1});
    QCOMPARE(qt::readFile(target.toStdString()), entryContent(path, 0));
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
}

void MainWindowTest::extractRefusesToWriteOverTheOpenArchive()
{
    MainWindowRig rig;
    const QString path = rig.writeArchive("x.war", extractArchive());
    rig.start(path);
    const Bytes before = qt::readFile(path.toStdString());
    ScriptedServices& s = rig.services;
    rig.form->selectEntry(1);
    // The archive under its own name and through a second path to it.
    const QString secondPath = QDir(rig.scratch.dir.path().c_str()).filePath(QStringLiteral("./x.war"));
    for (const QString& target : {path, secondPath}) {
        s.calls.clear();
        s.fileNames.push_back(target);
        rig.form->action("extract")->trigger();
        QCOMPARE(s.callsOf(Call::Message).size(), std::size_t{1});
        // openArchiveRefusal builds the refusal for the name that was chosen. Nothing is written,
        // so the open archive's bytes and its two entries stay the same.
        QCOMPARE(s.callsOf(Call::Message).at(0).text, openArchiveRefusal(target));
        QCOMPARE(qt::readFile(path.toStdString()), before);
        QCOMPARE(rig.form->archive().entries().size(), std::size_t{2});
    }
    QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
}

void MainWindowTest::importReplacesThroughTheSaveLoop()
{
    MainWindowRig rig;
    const auto [path, source] = startForImport(rig, "NEW CONTENT", 2);
    const Bytes before = qt::readFile(path.toStdString());
    const QString target = qstr(rig.scratch.dir.file("result.war"));
    TMainForm& form = *rig.form;

    QString caption;
    // The init-capture copies source, because structured bindings cannot be captured by name
    // before C++20.
    rig.services.dialogs.push_back([&, source = source](QDialog& d) {
        caption = d.windowTitle();
        auto& f = static_cast<TImportForm&>(d);
        // Compression is switched on before the shared script clicks Import. This shows extra
        // settings can be made inside a script before the button is pressed.
        f.CbCompress->setChecked(true);
        return importWith(source, &TImportForm::RbReplace)(d);
    });
    rig.services.fileNames.push_back(target);
    form.action("import")->trigger();

    // The caption gives the entry number in decimal and then in hexadecimal with "$".
    QCOMPARE(caption, QStringLiteral("Replace file #2 ($2)"));
    const Call save = rig.services.callsOf(Call::SaveFile).at(0);
    QCOMPARE(save.file.title, QStringLiteral("Import successful. Save resulting archive as ..."));
    // The save dialog first proposes the open archive's own path. Here the script picks result.war
    // instead.
    QCOMPARE(save.file.preset, path);
    QCOMPARE(entryContent(target, 2), qt::bytesOf("NEW CONTENT"));
    // Replacing entry 2 leaves the palette behind it whole, even though the new content is longer
    // than the 2 bytes it replaces.
    QCOMPARE(entryContent(target, 3), Bytes(768, 0));
    QCOMPARE(qt::readFile(path.toStdString()), before);
    // After a successful save the rebuild's working file is deleted.
    QVERIFY(!QFileInfo::exists(rig.scratch.env.workFile(workfile::kRebuild)));
    // The result went to another file, so the open archive is not reopened and row 2 still shows
    // its old 2 stored bytes.
    QCOMPARE(form.archive().entries()[2].storedSize, 2);   // not reopened
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));

    // A missing file: the message, and no save dialog.
    rig.services.calls.clear();
    rig.services.dialogs.push_back(importWith(QStringLiteral("/no/such/file"), &TImportForm::RbReplace));
    form.action("import")->trigger();
    // A source that does not exist stops the import at the message, before any rebuild or save
    // dialog.
    QCOMPARE(rig.services.messages(), QStringList{QStringLiteral("File not found: /no/such/file")});
    QVERIFY(rig.services.callsOf(Call::SaveFile).empty());
}

void MainWindowTest::importOverTheOpenArchiveReopensIt()
{
    MainWindowRig rig;
    const auto [path, source] = startForImport(rig, "NEW CONTENT", 2);
    TMainForm& form = *rig.form;

    rig.services.dialogs.push_back(importWith(source, &TImportForm::RbReplace));
    // Saving over the open archive's own path makes the window reopen it: "NEW CONTENT" is 11
    // bytes and now appears as row 2's unpacked length.
    rig.services.fileNames.push_back(path);
    form.action("import")->trigger();
    QCOMPARE(form.archive().entries()[2].unpackedSize, 11);
    QCOMPARE(form.fileList()->entryModel()->rowTexts(2).at(3), QStringLiteral("      11"));
    // The selection is kept across the reopen.
    QCOMPARE(form.selectedEntry(), 2);

    // Fast Import writes in place when the content fits the entry's room.
    qt::writeFile(source.toStdString(), qt::bytesOf("short"));
    // Fast Import writes into the archive directly, so no file name is queued: no save dialog may
    // appear.
    rig.services.dialogs.push_back(importWith(source, &TImportForm::RbReplace, true));
    form.action("import")->trigger();
    // "short" is 5 bytes and fits in the room the 11 bytes left, so the entry is rewritten in
    // place.
    QCOMPARE(form.archive().entries()[2].unpackedSize, 5);
    QCOMPARE(entryContent(path, 2), qt::bytesOf("short"));
    QCOMPARE(form.statusText(), QStringLiteral("Entry #2 written into %1").arg(path));

    // Saved through a link to the open archive: the archive is reopened.
    const QString link = qstr(rig.scratch.dir.file("link.war"));
    // QFile::link makes a symbolic link on Unix, which is a second name for the open archive.
    QVERIFY(QFile::link(path, link));
    qt::writeFile(source.toStdString(), qt::bytesOf("through the link"));
    rig.services.dialogs.push_back(importWith(source, &TImportForm::RbReplace));
    rig.services.fileNames.push_back(link);
    form.action("import")->trigger();
    // "through the link" is 16 bytes. The window found that the link led to the open archive and
    // reopened it.
    QCOMPARE(form.archive().entries()[2].unpackedSize, 16);
    // The save wrote through the link, so the link is still a link and was not replaced by a plain
    // file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(form.statusText(), QStringLiteral("Archive saved as %1").arg(link));

    // Content that does not fit: the message, the dialog stays, the file is untouched.
    const Bytes before = qt::readFile(path.toStdString());
    // 100 bytes do not fit in the 16 bytes of content now in entry 2, so Fast Import must refuse.
    qt::writeFile(source.toStdString(), Bytes(100, 'x'));
    int result = -1;
    // The script records the dialog's result after the fast click, then closes the dialog itself
    // by returning Rejected.
    rig.services.dialogs.push_back([&, source = source](QDialog& d) {
        result = importWith(source, &TImportForm::RbReplace, true)(d);
        return int(QDialog::Rejected);
    });
    form.action("import")->trigger();
    // The result is still Rejected after the click, so the refusal kept the dialog from being
    // accepted.
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(rig.services.messages().last(),
        QStringLiteral("Entry in \"%1\" is too small for direct save. Do a regular import (uncompressed), "
                       "then try again.").arg(path));
    QCOMPARE(qt::readFile(path.toStdString()), before);
    // The wait cursor is put back on every path, including the refused one.
    QVERIFY2(!QApplication::overrideCursor(), "the wait cursor is gone after every action");
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
}

void MainWindowTest::importQuestionsAFileOfAnotherKind()
{
    // A sound file for the palette at row 3: No keeps the archive.
    MainWindowRig rig;
    const auto [path, source] = startForImport(rig, "", 3);
    // A RIFF WAVE header padded to 64 bytes, so the import sees a sound file.
    Bytes wave = qt::bytesOf("RIFF....WAVEfmt ");
    wave.resize(64, 0);
    qt::writeFile(source.toStdString(), wave);
    const Bytes before = qt::readFile(path.toStdString());
    rig.services.dialogs.push_back(importWith(source, &TImportForm::RbReplace));
    rig.services.answers.push_back(Answer::No);
    rig.form->action("import")->trigger();
    QCOMPARE(rig.services.callsOf(Call::Question).size(), std::size_t{1});
    // The question names both the kind of the file and the kind of the entry, with the entry's
    // number.
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).text,
        QStringLiteral("The file looks like WAV data, but entry #3 holds PAL data.\nImport it anyway ?"));
    // No ends the import before the rebuild, so the archive file keeps its bytes.
    QCOMPARE(qt::readFile(path.toStdString()), before);
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));

    // A file of the entry's own kind, or of no kind known, is not questioned.
    for (const Bytes& content : {Bytes(768, 1), qt::bytesOf("plain")}) {
        qt::writeFile(source.toStdString(), content);
        // kindWarning is static and can be checked without the dialog. An empty result means no
        // question: 768 bytes pass as a palette, and plain text matches no known kind.
        QVERIFY(TImportForm::kindWarning(source, EntryType::Pal, 3).isEmpty());
    }
}

void MainWindowTest::saveLoopRefusesTheWorkingArchive()
{
    MainWindowRig rig;
    const auto [path, source] = startForImport(rig, "x", 0);
    const QString working = rig.scratch.env.workFile(workfile::kRebuild);
    const QString target = qstr(rig.scratch.dir.file("result.war"));

    rig.services.dialogs.push_back(importWith(source, &TImportForm::RbReplace));
    // The first name is the rebuild's working file and is refused. The second name is then used,
    // so the save dialog appears twice.
    rig.services.fileNames.push_back(working);
    rig.services.fileNames.push_back(target);
    rig.form->action("import")->trigger();
    QCOMPARE(rig.services.messages(),
        QStringList{QStringLiteral("Please select another filename. \"%1\" is used by the editor.").arg(working)});
    QCOMPARE(rig.services.callsOf(Call::SaveFile).size(), std::size_t{2});
    QCOMPARE(entryContent(target, 0), qt::bytesOf("x"));

    // Cancelling the save dialog keeps the rebuilt archive in the working file.
    rig.services.dialogs.push_back(importWith(source, &TImportForm::RbReplace));
    // Cancelling the save dialog leaves the rebuilt archive only in the working file, which is
    // therefore not deleted.
    rig.services.fileNames.push_back(std::nullopt);
    rig.form->action("import")->trigger();
    QVERIFY(QFileInfo::exists(working));

    // That working file opened as the archive: an import or a delete would
    // rebuild over its own source. Refused, and the file stays whole.
    rig.form->openArchive(working);
    const Bytes kept = qt::readFile(working.toStdString());
    rig.services.calls.clear();
    // The delete question is still asked and answered Yes. The refusal comes after it, before any
    // save dialog.
    rig.services.answers.push_back(Answer::Yes);
    rig.form->action("delete")->trigger();
    QCOMPARE(rig.services.messages(),
        QStringList{QStringLiteral("The open archive is the working file \"%1\" that import and delete write their "
                                   "result to. Copy it to another name and open the copy.").arg(working)});
    QVERIFY(rig.services.callsOf(Call::SaveFile).empty());
    // The working file keeps the bytes it had before the delete was tried.
    QCOMPARE(qt::readFile(working.toStdString()), kept);
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
}

void MainWindowTest::insertAndDeleteWarnThatNumbersShift()
{
    MainWindowRig rig;
    const auto [path, source] = startForImport(rig, "inserted", 2);
    TMainForm& form = *rig.form;

    // Insert after #2: the question names #3 as the first to move; No does nothing.
    rig.services.dialogs.push_back(importWith(source, &TImportForm::RbAfter));
    rig.services.answers.push_back(Answer::No);
    form.action("import")->trigger();
    // insertWarning(2, false, 4) is the text for inserting after entry 2 in a 4-entry archive.
    // Entry #3 is the first that gets a new number.
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).text, TImportForm::insertWarning(2, false, 4));
    QVERIFY(TImportForm::insertWarning(2, false, 4).contains(QStringLiteral("#3")));
    // No ends the insert before the rebuild, so no save dialog appears.
    QVERIFY(rig.services.callsOf(Call::SaveFile).empty());

    // Yes, saved over the open archive: five entries, the new one at #3.
    rig.services.dialogs.push_back(importWith(source, &TImportForm::RbAfter));
    rig.services.answers.push_back(Answer::Yes);
    rig.services.fileNames.push_back(path);
    form.action("import")->trigger();
    // Saved over the open path, the archive is reopened with one more entry. The inserted bytes
    // become entry 3.
    QCOMPARE(form.archive().entries().size(), std::size_t{5});
    QCOMPARE(entryContent(path, 3), qt::bytesOf("inserted"));

    // Delete #3 again with the Delete key in the list, with the question
    // and its note.
    rig.services.calls.clear();
    form.selectEntry(3);
    rig.services.answers.push_back(Answer::Yes);
    rig.services.fileNames.push_back(path);
    // The window is activated and the list is given focus, so the Delete key reaches the list's
    // key handling.
    form.activateWindow();
    form.fileList()->setFocus();
    QTest::keyClick(form.fileList(), Qt::Key_Delete);
    const Call question = rig.services.callsOf(Call::Question).at(0);
    QCOMPARE(question.text, QStringLiteral("Really delete selected file ?"));
    // The detail note for deleting entry 3 of 5 comes from deleteWarning with the same numbers.
    QCOMPARE(question.detail, TImportForm::deleteWarning(3, 5));
    QCOMPARE(rig.services.callsOf(Call::SaveFile).at(0).file.title,
        QStringLiteral("Deletion successful. Save resulting archive as ..."));
    QCOMPARE(form.archive().entries().size(), std::size_t{4});
    // With the inserted entry gone, entry 3 holds the palette again: 768 zeros.
    QCOMPARE(entryContent(path, 3), Bytes(768, 0));
    QCOMPARE(form.statusText(), QStringLiteral("Archive saved as %1").arg(path));

    // After the last entry nothing moves: no question, and no note when
    // the last entry is deleted.
    rig.services.calls.clear();
    form.selectEntry(3);
    rig.services.dialogs.push_back(importWith(source, &TImportForm::RbAfter));
    rig.services.fileNames.push_back(path);
    // Entry 3 is the last of four, so inserting after it moves no numbers and asks no question.
    form.action("import")->trigger();
    QVERIFY(rig.services.callsOf(Call::Question).empty());
    QCOMPARE(entryContent(path, 4), qt::bytesOf("inserted"));
    form.selectEntry(4);
    rig.services.answers.push_back(Answer::Yes);
    rig.services.fileNames.push_back(path);
    form.action("delete")->trigger();
    // The note is empty when the last entry is deleted, because no later numbers shift.
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).detail, QString());
    QCOMPARE(form.archive().entries().size(), std::size_t{4});
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
}

void MainWindowTest::playingHandsTheExtractedFileToThePlayers()
{
    MainWindowRig rig;
    // SmkPlayOpts is read as the player's options when the window starts.
    rig.writeSettings("[Environment]\nSmkPlayOpts=-fullscreen \"a b\";rm\n");
    const QString path = rig.writeArchive("small.war", smallArchive());
    rig.start(path);
    TMainForm& form = *rig.form;
    ScriptedServices& s = rig.services;
    // The entry is written to this temporary working file, and its path is what is passed on to
    // the players.
    const QString temp = rig.scratch.env.workFile(workfile::kTemp);

    // Row 3's kind is set to Wav, so Enter opens play-wav.
    form.archive().entries()[3].kind = EntryType::Wav;
    form.selectEntry(3);
    QTest::keyClick(form.fileList(), Qt::Key_Return);
    QCOMPARE(s.callsOf(Call::PlayWave).size(), std::size_t{1});
    QCOMPARE(s.callsOf(Call::PlayWave)[0].text, temp);
    // The temporary file holds the entry's 768 zero bytes.
    QCOMPARE(qt::readFile(temp.toStdString()), Bytes(768, 0));
    QVERIFY(s.messages().isEmpty());

    // A sound that cannot be played (no device, broken data) says so.
    s.playSucceeds = false;
    QTest::keyClick(form.fileList(), Qt::Key_Return);
    QCOMPARE(s.messages(), QStringList{QStringLiteral("The sound could not be played.")});
    s.calls.clear();

    // The Smacker player: program and options from the settings, given as
    // an argument list; a start failure in the player's words.
    const QString player = qstr(rig.scratch.dir.file("no-such-dir/smackplay"));
    // The action is enabled by hand before it is triggered.
    form.action("utility-paths")->setEnabled(true);
    s.dialogs.push_back([&](QDialog& d) {
        // The script enters the player's path in the Smacker field and accepts. The next check
        // shows the path stored in the settings.
        static_cast<TPathsForm&>(d).EdSmk->setText(player);
        d.accept();
        return int(QDialog::Accepted);
    });
    form.action("utility-paths")->trigger();
    QCOMPARE(QString::fromStdString(form.settings().smkPlay), player);
    form.archive().entries()[0].kind = EntryType::Smk;
    form.selectEntry(0);
    QVERIFY(form.action("play-anim")->isEnabled());
    s.startSucceeds = false;
    // Space starts the opener here, the same as Enter did for the sound.
    QTest::keyClick(form.fileList(), Qt::Key_Space);
    const Call start = s.callsOf(Call::Start).at(0);
    QCOMPARE(start.text, player);
    // The temporary file comes first, then the options split into words. Quotes keep "a b"
    // together, and text right after the closing quote joins that same word, so ";rm" stays part
    // of "a b;rm".
    QCOMPARE(start.arguments, (QStringList{temp, QStringLiteral("-fullscreen"), QStringLiteral("a b;rm")}));
    // The main message is the start failure's own text. The detail names the player and where to
    // set it.
    QCOMPARE(s.messages(), QStringList{QStringLiteral("Path not found")});
    QCOMPARE(s.callsOf(Call::Message).at(0).detail,
        QStringLiteral("The Smacker player \"%1\" did not start. Set the player in Options > Utility paths.")
            .arg(player));
}

void MainWindowTest::knowledgeBaseSectionsAutoloadAndUnknownCodes()
{
    MainWindowRig rig;
    const std::string kb = rig.scratch.dir.file("names.knw");
    // Each section lists number=CODE,description. XYZ is no known code and entry 2 has no line, so
    // only rows 0 and 3 get names.
    qt::writeFile(kb, qt::bytesOf("KNWB\n[SMALL.WAR]\n0=PUD,My map\n1=XYZ,not a code\n3=PAL,My palette\n"
                                  "[other.war]\n0=WAV,Other\n"));
    // With autoload on, the knowledge base named in the settings is loaded at start.
    rig.writeSettings("[Options]\nAutoloadKnwB=1\n[Environment]\nKnwFile=" + kb + "\n");
    const QString path = rig.writeArchive("small.war", smallArchive());
    rig.start(path);
    TMainForm& form = *rig.form;
    auto description = [&](int row) { return form.fileList()->entryModel()->rowTexts(row).at(5); };

    QCOMPARE(form.windowTitle(), QStringLiteral("Quarvane [%1] [KnwB: %2]").arg(path, qstr(kb)));
    // The archive is small.war and the section is [SMALL.WAR], so sections are matched to file
    // names regardless of case.
    QCOMPARE(description(0), QStringLiteral("My map"));
    QCOMPARE(description(3), QStringLiteral("My palette"));
    QCOMPARE(rig.services.messages(),
        QStringList{QStringLiteral("1 or more unknown entries were encountered in the knowledge base (and ignored).")});
    QStringList captions;
    QStringList checked;
    for (QAction* a : form.sectionMenu()->actions()) {
        captions << a->text();
        if (a->isChecked())
            checked << a->text();
    }
    QCOMPARE(captions, (QStringList{"<none>", "SMALL.WAR", "other.war"}));
    QCOMPARE(checked, QStringList{"SMALL.WAR"});

    // Another section: every entry first gets its detection result back.
    form.sectionMenu()->actions().at(2)->trigger();
    QCOMPARE(description(0), QStringLiteral("Other"));
    // The WAV code in [other.war] also sets entry 0's kind to Wav. Entry 3 has no line there and
    // gets its guess back.
    QCOMPARE(form.archive().entries()[0].kind, EntryType::Wav);
    QCOMPARE(description(3), QStringLiteral("guess: PAL (image palette)"));
    form.sectionMenu()->actions().at(0)->trigger();
    QCOMPARE(description(0), QStringLiteral("guess: PUD Level"));
    QVERIFY(form.sectionMenu()->actions().at(0)->isChecked());

    // A file that is not a knowledge base: the message, and the knowledge
    // base in use stays with its names, its title and its setting.
    form.sectionMenu()->actions().at(1)->trigger();
    const QString title = form.windowTitle();
    rig.services.calls.clear();
    rig.services.fileNames.push_back(path);
    form.action("load-knowledge-base")->trigger();
    QCOMPARE(rig.services.calls.at(0).file.filter, QStringLiteral("Knowledge Base (*.knw)|*.knw|All files (*.*)|*.*"));
    QCOMPARE(rig.services.messages(),
        QStringList{QStringLiteral("Error reading file \"%1\" : This is not a knowledge base.\n"
                                   "Last line processed in knowledge base was #1").arg(path)});
    QCOMPARE(description(0), QStringLiteral("My map"));
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(form.settings().knwFile, kb);
    QCOMPARE(form.sectionMenu()->actions().size(), 3);
    QVERIFY(form.sectionMenu()->actions().at(1)->isChecked());
    // sectionText names the section in use, and it is the same section as before the failed load.
    QCOMPARE(form.sectionText(), QStringLiteral("Names from [SMALL.WAR]"));

    // Saved under a new name, the archive keeps the section that named its
    // entries; the pair is remembered for the next run.
    const std::string source = rig.scratch.dir.file("new.bin");
    qt::writeFile(source, qt::bytesOf("NEW"));
    const QString renamed = qstr(rig.scratch.dir.file("mymod.war"));
    form.selectEntry(2);
    rig.services.calls.clear();
    rig.services.dialogs.push_back(importWith(qstr(source), &TImportForm::RbReplace));
    rig.services.fileNames.push_back(renamed);
    form.action("import")->trigger();
    // Saved under another name, the window does not reopen the archive. It is opened here so the
    // names can be checked under the new name.
    form.openArchive(renamed);
    QCOMPARE(description(0), QStringLiteral("My map"));
    QCOMPARE(description(3), QStringLiteral("My palette"));
    QCOMPARE(form.sectionText(), QStringLiteral("Names from [SMALL.WAR]"));
    // The first remembered pair is the new file's absolute path with the section that named its
    // entries. It is used again when this file is opened.
    QCOMPARE(form.settings().archiveSections.at(0),
        (std::pair<std::string, std::string>{absolutePath(renamed.toStdString()), "SMALL.WAR"}));
}

void MainWindowTest::statsFileFromTheDebugMenu()
{
    MainWindowRig rig;
    const QString path = rig.writeArchive("small.war", smallArchive());
    rig.start(path);
    TMainForm& form = *rig.form;
    // The stats command is in the Debug menu, so debug mode is switched on first.
    typeKeys(form, "kwyrz");
    const std::string target = rig.scratch.dir.file("stats.txt");
    rig.services.calls.clear();
    rig.services.fileNames.push_back(qstr(target));
    rig.services.answers.push_back(Answer::Yes);
    form.action("archive-stats-debug")->trigger();
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).text, QStringLiteral("Detailed?"));
    QCOMPARE(rig.services.messages(), QStringList{QStringLiteral("done")});
    const Bytes text = qt::readFile(target);
    const std::string content(text.begin(), text.end());
    // rfind with start 0 can only match at position 0, so this checks that the file starts with
    // the stats heading.
    QVERIFY(content.rfind("# stats for \"" + path.toStdString() + "\"", 0) == 0);
    // The entry numbers in the caption were the progress; the title is back.
    QCOMPARE(form.windowTitle(), QStringLiteral("- DEBUGMODE - Quarvane [%1] [KnwB: %2]")
                                     .arg(path, QString::fromStdString(form.settings().knwFile)));
}

void MainWindowTest::helpOpensAtTheTopicOfWhereF1WasPressed()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("small.war", smallArchive()));
    TMainForm& form = *rig.form;
    // The Help menu's topics open topic 1.
    form.action("help-topics")->trigger();
    // The script presses F1 inside the import dialog, which asks for topic 20, then cancels.
    rig.services.dialogs.push_back([](QDialog& d) {
        QTest::keyClick(&d, Qt::Key_F1);
        return int(QDialog::Rejected);
    });
    form.action("import")->trigger();
    // F1 in the first menu of the menu bar asks for that menu's topic, 10.
    QTest::keyClick(form.menuBar()->actions().at(0)->menu(), Qt::Key_F1);
    const auto help = rig.services.callsOf(Call::Help);
    QCOMPARE(help.size(), std::size_t{3});
    QCOMPARE(help[0].topic, 1);
    QCOMPARE(help[1].topic, 20);
    QCOMPARE(help[2].topic, 10);
    // Every help call carries the help file named in the settings.
    QCOMPARE(help[0].text, QString::fromStdString(form.settings().helpFile));
}

void MainWindowTest::progressWindowCancelUnwindsTheOperation()
{
    MainWindowRig rig;
    // The progress window needs no archive, so the rig starts empty.
    rig.start();
    StatusSink& status = rig.form->status();
    status.beginProgress("Compressing...");
    status.setProgress(40);
    // The progress window is a child of the main form, so findChild reaches it.
    auto* progress = rig.form->findChild<QProgressDialog*>();
    QVERIFY(progress);
    QCOMPARE(progress->labelText(), QStringLiteral("Compressing..."));
    QCOMPARE(progress->value(), 40);
    // breathe only throws once a cancel has been asked for.
    status.breathe();   // nothing pressed: goes on
    progress->cancel();
    bool cancelled = false;
    try {
        status.breathe();
    } catch (const Cancelled&) {
        cancelled = true;
    }
    QVERIFY(cancelled);
    // endProgress is called after the throw too, so the next operation finds no progress still
    // running.
    status.endProgress();

    // A second operation starts uncancelled; closing the progress window
    // by its title bar cancels it too.
    status.beginProgress("Compressing...");
    // A new beginProgress clears the earlier cancel, so this breathe does not throw.
    status.breathe();
    // The window is shown so that it has a native window for the close event.
    progress->show();
    QVERIFY(progress->windowHandle());
    // The close is posted, not sent, so it only takes effect when breathe processes pending
    // events. The throw that follows shows that breathe does this.
    QCoreApplication::postEvent(progress->windowHandle(), new QCloseEvent);
    cancelled = false;
    try {
        status.breathe();
    } catch (const Cancelled&) {
        cancelled = true;
    }
    QVERIFY(cancelled);
    status.endProgress();

    // And a third starts uncancelled again.
    status.beginProgress("Compressing...");
    status.breathe();
    status.endProgress();

    // Busy calls nest; the wait cursor goes with the last one.
    status.setBusy(true);
    status.setBusy(true);
    status.setBusy(false);
    QVERIFY(QApplication::overrideCursor());
    status.setBusy(false);
    QVERIFY(!QApplication::overrideCursor());
}

// While a rebuild lets the window breathe, a second click on Import, Enter
// in the dialog and closing the window are held back: one rebuild, one
// save dialog, and the window stays.
void MainWindowTest::inputDuringARebuildReachesOnlyCancel()
{
    MainWindowRig rig;
    const auto [path, source] = startForImport(rig, "new", 0);
    TMainForm& form = *rig.form;
    // Set by the timer once its clicks and the close request have been delivered.
    int heldBack = 0;
    rig.services.dialogs.push_back([&, source = source](QDialog& d) {
        auto& dialog = static_cast<TImportForm&>(d);
        dialog.EdFilename->setText(source);
        dialog.RbReplace->setChecked(true);
        // A zero-delay timer fires on the first pass through the event loop. That pass is the
        // rebuild breathing inside BtImport's click. The dialog is the timer's context, so the
        // timer is dropped if the dialog goes away first.
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(dialog.BtImport, Qt::LeftButton);
            QTest::keyClick(&dialog, Qt::Key_Return);
            form.close();
            heldBack = 1;
        });
        // click() runs the import and its rebuild before returning, so the timer's input arrives
        // in the middle of it.
        dialog.BtImport->click();
        return dialog.result();
    });
    // nullopt cancels the only save dialog, so a second one would be an unscripted call.
    rig.services.fileNames.push_back(std::nullopt);
    form.action("import")->trigger();
    QCOMPARE(heldBack, 1);   // the clicks came while the rebuild ran
    // One save dialog means the second Import click and the Enter key did not start a second
    // rebuild.
    QCOMPARE(rig.services.callsOf(Call::SaveFile).size(), std::size_t{1});
    QVERIFY(form.isVisible());
    // The busy state is fully unwound after the rebuild.
    QVERIFY(!form.statusPanel().busy());
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
}

// An exception that leaves a slot (here an allocation failure) is shown,
// and the program goes on.
void MainWindowTest::failuresEscapingASlotAreShown()
{
    QStringList reported;
    // The reporter captures a local list by reference, so it is taken out again at the end of the
    // test.
    Application::setReporter([&](const QString& text) { reported << text; });
    // Each throw comes from a timer slot, outside any try block in the test. Only the
    // application's guard can catch it.
    QTimer::singleShot(0, [] { throw std::bad_alloc(); });
    QTimer::singleShot(0, [] { throw Error("Entry #3: broken"); });
    // Cancelled is not reported, which is why the list stops at two.
    QTimer::singleShot(0, [] { throw Cancelled(); });
    // QTRY_COMPARE runs the event loop until the timers have fired.
    QTRY_COMPARE(reported.size(), 2);
    // std::bad_alloc is shown with a text of its own, and an Error with its message.
    QCOMPARE(reported, (QStringList{QStringLiteral("Out of memory."), QStringLiteral("Entry #3: broken")}));
    Application::setReporter(nullptr);
}

void MainWindowTest::mainWinIsRestoredAndBrokenValuesFallBack()
{
    {
        MainWindowRig rig;
        // MainWin is left/top/width/height and a flag. X here opens the window maximized, while N
        // at exit marks a normal window.
        rig.writeSettings("[Environment]\nMainWin=10/20/640/480/X\n");
        rig.start();
        // Maximizing can happen after start returns, so the test waits for it.
        QTRY_VERIFY(rig.form->isMaximized());
        // The normal geometry keeps the stored rectangle while the window is maximized.
        QCOMPARE(rig.form->normalGeometry(), QRect(10, 20, 640, 480));
    }
    {
        MainWindowRig rig;
        // "2x" is not a number, so the whole value is dropped and the window gets its design
        // placement, not maximized.
        rig.writeSettings("[Environment]\nMainWin=10/2x/640/480/X\n");
        rig.start();
        const WindowPlacement design = TMainForm::kDesignPlacement;
        QVERIFY(!rig.form->isMaximized());
        QCOMPARE(rig.form->geometry(), QRect(design.left, design.top, design.width, design.height));
    }
}

void MainWindowTest::settingsAndWorkingFilesAtExit()
{
    MainWindowRig rig;
    // The comment line is kept, so the settings are written back into the existing file instead of
    // over it.
    rig.writeSettings("; mine\n[Options]\nDecompAlways=1\n");
    const QString path = rig.writeArchive("small.war", smallArchive());
    rig.start(path);
    QVERIFY(rig.form->action("decompress-always")->isChecked());
    // Switching autoload on is written out as 1 when the window stops.
    rig.form->action("autoload-knowledge-base")->trigger();
    rig.form->setGeometry(30, 40, 700, 500);
    const QString temp = rig.scratch.env.workFile(workfile::kTemp);
    qt::writeFile(temp.toStdString(), qt::bytesOf("t"));
    // stop closes the window. This writes the settings and removes the temporary working file,
    // outside debug mode.
    rig.stop();

    const IniFile ini = IniFile::load(rig.scratch.env.settingsFile.toStdString());
    QCOMPARE(ini.toString().rfind("; mine", 0), std::size_t{0});
    QCOMPARE(ini.value("Options", "AutoloadKnwB").value_or(""), std::string("1"));
    // The geometry set before closing is saved with N, because the window was not maximized.
    QCOMPARE(ini.value("Environment", "MainWin").value_or(""), std::string("30/40/700/500/N"));
    QCOMPARE(ini.value("Recent", "File1").value_or(""), path.toStdString());
    QVERIFY(!QFileInfo::exists(temp));

    // In debug mode the working files stay.
    rig.start(path);
    // The recent list saved at exit comes back on the next start.
    QCOMPARE(QString::fromStdString(rig.form->settings().recentArchives.at(0)), path);
    typeKeys(*rig.form, "kwyrz");
    qt::writeFile(temp.toStdString(), qt::bytesOf("t"));
    rig.stop();
    // In debug mode the temporary file is left behind at exit.
    QVERIFY(QFileInfo::exists(temp));
}

void MainWindowTest::screenshotOfTheMainWindow()
{
    const QString demo = QStringLiteral(QUARVANE_BUILD_DIR "/demo.war");
    // The shipped knowledge base, found relative to the test data folder.
    const QString knowledgeBase = QDir::cleanPath(QStringLiteral(QUARVANE_TEST_DATA "/../../data/Dav131.knw"));
    if (!QFileInfo::exists(demo))
        QSKIP("the demo archive is made by the build; build the quarvane_demo target first");
    MainWindowRig rig;
    // A fixed 1000 by 560 window at 0/0, so the picture always has the same size.
    rig.writeSettings("[Options]\nAutoloadKnwB=1\n[Environment]\nKnwFile=" + knowledgeBase.toStdString()
        + "\nMainWin=0/0/1000/560/N\n");
    rig.start(demo);
    TMainForm& form = *rig.form;
    // Any call would mean a message at start. The messages are joined so a failure shows them.
    QVERIFY2(rig.services.calls.empty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
    form.selectEntry(2);
    // Pending layout and paint events are processed so the grab shows the finished window.
    QApplication::processEvents();

    // What a newcomer sees: the demo archive named by the shipped knowledge
    // base, laid out like the game's main archive, the summer palette selected
    // and ready to show.
    QCOMPARE(form.windowTitle(), QStringLiteral("Quarvane [%1] [KnwB: %2]").arg(demo, knowledgeBase));
    const EntryListModel* model = form.fileList()->entryModel();
    QVERIFY(model->rowTexts(2).at(5).startsWith(QStringLiteral("Summer (forest) terrain palette")));
    // These rows must have names from the knowledge base, not guesses.
    for (const int row : {0, 3, 4, 5, 10})
        QVERIFY2(!model->rowTexts(row).at(5).startsWith(QStringLiteral("guess:")),
            qPrintable(QStringLiteral("row %1 is not named").arg(row)));
    QVERIFY(form.action("show-palette")->isEnabled());

    const QImage shot = form.grab().toImage();
    QCOMPARE(shot.size(), QSize(1000, 560));
    QSet<QRgb> colours;
    // Every 7th pixel in both directions is sampled. More than 20 colours tell a drawn window from
    // an empty one.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 20, "the window is drawn, not a blank area");
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    // mkpath also creates the folder on the first run.
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QStringLiteral("/main-window.png")));
}

// The program's own application, so that its guard for failures escaping
// a slot is what the tests run under.
QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, MainWindowTest)
#include "MainWindowTest.moc"
