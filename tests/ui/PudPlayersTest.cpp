// The PUD player settings dialog over small maps written here: which maps it
// opens, what the controls show for each byte, what a save writes (and
// what it leaves alone), the questions before unsaved settings are lost,
// and its place behind the AI editor's "Set PUD AI...".
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"
#include "ui/app/Application.h"
#include "ui/common/Commands.h"
#include "ui/maps/PudPlayers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
using quarvane::test::readFile;
using quarvane::test::writeFile;

namespace {

// One tagged section of a map file as pudOf lays it out: a four-character id and the bytes that
// follow its size.
struct Chunk {
    std::string id;
    Bytes data;
};

// Lays the chunks out in the order given, each as its id, its data size as four bytes, then the
// data. For example, an OWNR chunk of sixteen bytes becomes "OWNR", 16, 0, 0, 0 and the sixteen
// bytes, 24 bytes in all. Maps refused or accepted by the dialog are built only through this.
Bytes pudOf(const std::vector<Chunk>& chunks)
{
    Bytes file;
    for (const Chunk& c : chunks) {
        file.insert(file.end(), c.id.begin(), c.id.end());
        const auto n = static_cast<std::uint32_t>(c.data.size());
        // Shifts of 0, 8, 16 and 24 write the size low byte first, so a size of 7 is written 7, 0,
        // 0, 0.
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<std::uint8_t>(n >> shift));
        file.insert(file.end(), c.data.begin(), c.data.end());
    }
    return file;
}

// Sixteen bytes: the eight players' values, then eight the dialog never
// touches.
Bytes sixteen(std::initializer_list<std::uint8_t> players, std::uint8_t tail)
{
    Bytes b(players);
    // A shorter player list is padded with zeros and a longer one is cut, so the player values
    // always take exactly bytes 0..7.
    b.resize(8, 0);
    // The tail counts up from tail, so 0xA0 gives A0..A7. Every chunk then has its own distinct
    // bytes 8..15, and a save that wrongly wrote there would show up in the whole-file comparison.
    for (std::uint8_t i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(tail + i));
    return b;
}

// A small map: a red human against computer players of both races. Player
// 1's controller byte is 5 ("Human"), player 3's race byte 2 (neither
// race), player 4's AI byte 200 (beyond the list), player 8's controller
// byte 1 (below the list).
Bytes demoMap()
{
    // The TYPE, VER, DIM and ERA chunks sit around the three the dialog reads. Comparing the whole
    // file after a save therefore also shows that they are left alone.
    return pudOf({
        {"TYPE", {'W', 'A', 'R', '2', ' ', 'M', 'A', 'P', 0, 0}},
        {"VER ", {0x13, 0x00}},
        {"DIM ", {32, 0, 32, 0}},
        {"OWNR", sixteen({5, 4, 4, 6, 4, 4, 2, 1}, 0xA0)},
        {"SIDE", sixteen({0, 1, 2, 1, 0, 1, 0, 1}, 0xB0)},
        {"AIPL", sixteen({0, 2, 25, 200, 3, 1, 0, 26}, 0xC0)},
        {"ERA ", {0, 0}},
    });
}

// Where the data of the first chunk id lies in file.
std::size_t dataOffset(const Bytes& file, const char* id)
{
    // The file is searched as text for the first occurrence of the id, so the id's letters must
    // not appear earlier in the bytes.
    const std::string text(file.begin(), file.end());
    // Skips the four id bytes and the four size bytes that pudOf puts before the data.
    return text.find(id) + 8;
}

// A scratch folder holding the demo map, and a shown dialog running on scripted services. Tests
// open maps only through open, so the file dialog's answer is queued before the button is pressed.
struct PlayersRig {
    ScratchDir dir;
    ScriptedServices services;
    // Members initialise in declaration order, so dir exists before its file path is taken here.
    QString map = qstr(dir.file("demo.pud"));
    // Declared after services because the form is built on that object.
    TSetPUDPlayersForm form{services};

    PlayersRig()
    {
        writeFile(map.toStdString(), demoMap());
        form.show();
    }

    void open(const QString& path)
    {
        // The name must be queued before the click, because the open button's file request takes
        // the next queued name.
        services.fileNames.push_back(path);
        form.BtOpenPUD->click();
    }
};

} // namespace

class PudPlayersTest : public QObject {
    Q_OBJECT
private slots:
    void mapsWithoutAllThreeChunksAreRefused_data();
    void mapsWithoutAllThreeChunksAreRefused();
    void controlsShowTheBytesAndSaveWritesOnlyThem();
    void leavingWithChangesAsks_data();
    void leavingWithChangesAsks();
    void racePanelPassesTheFocusOn();
    void aiEditorOpensTheDialog();
    void screenshotOfThePlayerSettings();
};

void PudPlayersTest::mapsWithoutAllThreeChunksAreRefused_data()
{
    // An empty value means nothing is written, so the open names a file that does not exist.
    QTest::addColumn<QByteArray>("file");   // empty: no file at all
    QTest::addColumn<QString>("message");
    // Copies the bytes into a QByteArray so they can be stored in the data table.
    const auto raw = [](const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); };
    const Bytes eight(8, 0);
    QTest::newRow("no_aipl") << raw(pudOf({{"OWNR", eight}, {"SIDE", eight}}))
                             << QStringLiteral("Error loading PUD: AIPL chunk missing or invalid.");
    QTest::newRow("aipl_of_seven_bytes") << raw(pudOf({{"OWNR", eight}, {"SIDE", eight}, {"AIPL", Bytes(7, 0)}}))
                                         << QStringLiteral("Error loading PUD: AIPL chunk missing or invalid.");
    // Only a short SIDE chunk is present, yet the message blames OWNR, so OWNR is checked before
    // SIDE and AIPL.
    QTest::newRow("owner_checked_first") << raw(pudOf({{"SIDE", Bytes(3, 0)}}))
                                         << QStringLiteral("Error loading PUD: OWNR chunk missing or invalid.");
    QTest::newRow("side_after_owner") << raw(pudOf({{"OWNR", eight}, {"AIPL", eight}}))
                                      << QStringLiteral("Error loading PUD: SIDE chunk missing or invalid.");
    // The error text for a missing file varies, so only the shared prefix is compared.
    QTest::newRow("no_file") << QByteArray() << QStringLiteral("Error loading PUD: ");
}

void PudPlayersTest::mapsWithoutAllThreeChunksAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    PlayersRig rig;
    TSetPUDPlayersForm& f = rig.form;
    QCOMPARE(f.windowTitle(), QStringLiteral("Set PUD Player properties"));
    QCOMPARE(f.StatusPanel->text(), QStringLiteral("No PUD loaded"));
    QVERIFY(!f.EditPanel->isEnabled() && !f.BtSaveChanges->isEnabled());
    // The AI list of every player offers 83 items, so an AI byte of 200 has no item to show.
    QCOMPARE(f.ComboAI[7]->count(), 83);
    QCOMPARE(f.ComboController[7]->itemText(5), QStringLiteral("Rescue(Active)"));
    // Finds the label whose buddy is player 8's race panel. Its "&8" mnemonic means Alt+8 focuses
    // that panel.
    const auto labels = f.EditPanel->findChildren<QLabel*>();
    const auto yellow =
        std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == f.PanelRace[7]; });
    QVERIFY(yellow != labels.end());
    QCOMPARE((*yellow)->text(), QStringLiteral("&8 (Yellow):"));

    // A good map first: a refused one afterwards leaves nothing loaded.
    rig.open(rig.map);
    // The good map has to be open first so that the refusal can be seen to unload it.
    QVERIFY(f.EditPanel->isEnabled());
    const QString path = qstr(rig.dir.file("broken.pud"));
    if (!file.isEmpty())
        writeFile(path.toStdString(), Bytes(file.begin(), file.end()));
    rig.open(path);
    // The most recent open-file request is the one for the broken map, since rig.open made an
    // earlier one for the good map.
    const FileRequest request = rig.services.callsOf(Call::OpenFile).back().file;
    QCOMPARE(request.title, QStringLiteral("Open PUD"));
    QCOMPARE(request.filter, QStringLiteral("PUD files (*.pud)|*.pud|All files (*.*)|*.*"));
    // Exactly one message: the good map raised none and the broken one raised one.
    QCOMPARE(rig.services.messages().size(), qsizetype(1));
    QVERIFY2(rig.services.messages().at(0).startsWith(message), qPrintable(rig.services.messages().at(0)));
    QCOMPARE(f.StatusPanel->text(), QStringLiteral("No PUD loaded"));
    QVERIFY(!f.EditPanel->isEnabled() && !f.BtSaveChanges->isEnabled());
    // Only the first file.size() bytes read back are compared, which shows a refused map is left
    // on disk as it was.
    if (!file.isEmpty())
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(readFile(path.toStdString()).data()), file.size()), file);
}

void PudPlayersTest::controlsShowTheBytesAndSaveWritesOnlyThem()
{
    PlayersRig rig;
    TSetPUDPlayersForm& f = rig.form;
    rig.open(rig.map);
    // Once loaded, the status panel shows the map's path with no modified mark.
    QCOMPARE(f.StatusPanel->text(), rig.map);
    QVERIFY(f.EditPanel->isEnabled() && !f.BtSaveChanges->isEnabled());

    struct Shown {
        int player;   // 0..7
        bool human, orc;
        QString controller, ai;   // empty: no item
    };
    // Controller item index is the owner byte minus 2. Byte 5 shows item 3, "Human". Byte 2 shows
    // item 0, "Neutral". Byte 1 would be index -1, so no item shows. SIDE 0 checks Human, 1 checks
    // Orc, and 2 checks neither.
    const Shown shown[] = {
        {0, true, false, QStringLiteral("Human"), QStringLiteral("Land Attack")},   // OWNR 5
        {1, false, true, QStringLiteral("Computer"), QStringLiteral("Orc 3")},
        {2, false, false, QStringLiteral("Computer"), QStringLiteral("Sea Attack")},   // SIDE 2
        {3, false, true, QStringLiteral("Rescue(Passive)"), QString()},                // AIPL 200
        {6, true, false, QStringLiteral("Neutral"), QStringLiteral("Land Attack")},
        {7, false, true, QString(), QStringLiteral("Air Attack")},   // OWNR 1
    };
    for (const Shown& s : shown) {
        const auto i = static_cast<std::size_t>(s.player);
        QCOMPARE(f.RbHuman[i]->isChecked(), s.human);
        QCOMPARE(f.RbOrc[i]->isChecked(), s.orc);
        QCOMPARE(f.ComboController[i]->currentText(), s.controller);
        QCOMPARE(f.ComboAI[i]->currentText(), s.ai);
    }

    // Player 1 becomes an active rescue, player 2 human.
    f.ComboController[0]->setCurrentIndex(5);
    QVERIFY(f.isModified() && f.BtSaveChanges->isEnabled());
    QCOMPARE(f.StatusPanel->text(), QStringLiteral("* modified *   ") + rig.map);
    // Switches player 2's SIDE byte from 1 to 0.
    f.RbHuman[1]->click();
    f.BtSaveChanges->click();
    QVERIFY(!f.isModified() && !f.BtSaveChanges->isEnabled());
    QCOMPARE(f.StatusPanel->text(), rig.map);
    QVERIFY(rig.services.messages().isEmpty());

    // Only those two bytes changed: player 3 keeps his race byte 2, player
    // 4 his AI byte 200, bytes 8..15 of every chunk stay.
    Bytes expected = demoMap();
    expected[dataOffset(expected, "OWNR")] = 7;
    expected[dataOffset(expected, "SIDE") + 1] = 0;
    // Comparing the whole file catches a write to any byte other than those two.
    QVERIFY(readFile(rig.map.toStdString()) == expected);

    // A save that fails keeps the changes marked.
    f.ComboAI[3]->setCurrentIndex(4);
    // With the map gone the save fails, and the changes must stay marked as unsaved.
    QVERIFY(QFile::remove(rig.map));
    f.BtSaveChanges->click();
    QVERIFY2(rig.services.messages().back().startsWith(QStringLiteral("Error saving PUD: ")),
        qPrintable(rig.services.messages().back()));
    QVERIFY(f.isModified() && f.BtSaveChanges->isEnabled());
    QCOMPARE(f.StatusPanel->text(), QStringLiteral("* modified *   ") + rig.map);
}

void PudPlayersTest::leavingWithChangesAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closes");
    // -1 means the file was removed and is not read back.
    QTest::addColumn<int>("ownerByte");   // player 1's in the file afterwards
    QTest::newRow("cancel_stays") << int(Answer::Cancel) << false << false << 5;
    QTest::newRow("no_closes_without_saving") << int(Answer::No) << false << true << 5;
    // Yes saves controller index 0, which is owner byte 2 (index + 2).
    QTest::newRow("yes_saves_and_closes") << int(Answer::Yes) << false << true << 2;
    QTest::newRow("yes_with_failed_save_stays") << int(Answer::Yes) << true << false << -1;
}

void PudPlayersTest::leavingWithChangesAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, closes);
    QFETCH(int, ownerByte);
    PlayersRig rig;
    TSetPUDPlayersForm& f = rig.form;
    // Unchanged, it closes without a question.
    rig.open(rig.map);
    // With nothing changed, Exit hides the dialog and asks nothing.
    f.BtExit->click();
    QVERIFY(!f.isVisible());
    QVERIFY(rig.services.callsOf(Call::Question).empty());

    f.show();
    // Index 0 differs from the loaded index 3, so the dialog now counts as modified.
    f.ComboController[0]->setCurrentIndex(0);
    if (saveFails)
        QFile::remove(rig.map);
    // This answer is consumed by the question that Exit asks.
    rig.services.answers.push_back(static_cast<Answer>(answer));
    f.BtExit->click();
    const auto asked = rig.services.callsOf(Call::Question);
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked.at(0).text, QStringLiteral("Settings were modified. Save changes before exiting ?"));
    QCOMPARE(asked.at(0).buttons, Buttons::YesNoCancel);
    QCOMPARE(f.isVisible(), !closes);
    // Reads player 1's owner byte, at the same offset as in demoMap because the save keeps the
    // layout.
    if (ownerByte >= 0)
        QCOMPARE(int(readFile(rig.map.toStdString())[dataOffset(demoMap(), "OWNR")]), ownerByte);

    // Opening another map asks too.
    if (!closes) {
        rig.services.answers.push_back(Answer::Cancel);
        f.BtOpenPUD->click();
        QCOMPARE(rig.services.callsOf(Call::Question).back().text, QStringLiteral("Settings were modified. Save changes ?"));
        QCOMPARE(rig.services.callsOf(Call::OpenFile).size(), std::size_t(1));
    }
    // Fails if any queued answer, such as Cancel, went unused.
    QVERIFY(rig.services.allAnswered());
}

void PudPlayersTest::racePanelPassesTheFocusOn()
{
    PlayersRig rig;
    TSetPUDPlayersForm& f = rig.form;
    rig.open(rig.map);
    // focusWidget only reports a widget once the dialog is the active window.
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    struct Case {
        int player;
        QRadioButton* focused;
    };
    // Player 1's SIDE 0 passes focus to Human and player 2's SIDE 1 to Orc. Player 3's SIDE 2
    // checks neither radio, and focus falls to Human.
    const Case cases[] = {{0, f.RbHuman[0]}, {1, f.RbOrc[1]}, {2, f.RbHuman[2]}};
    for (const Case& c : cases) {
        f.PanelRace[static_cast<std::size_t>(c.player)]->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.focused));
    }
}

void PudPlayersTest::aiEditorOpensTheDialog()
{
    MainWindowRig rig;
    rig.start();
    QVERIFY(rig.form->commands().has(kPudPlayersCommand));
    QString caption;
    QWidget* parent = nullptr;
    // The hook stands in for the modal run: it records caption and parent, then rejects at once.
    rig.services.dialogs.push_back([&](QDialog& d) {
        caption = d.windowTitle();
        parent = d.parentWidget();
        return int(QDialog::Rejected);
    });
    QWidget owner;
    // The widget passed to run becomes the dialog's parent.
    rig.form->commands().run(kPudPlayersCommand, &owner);
    QCOMPARE(caption, QStringLiteral("Set PUD Player properties"));
    QCOMPARE(parent, &owner);
    QVERIFY(rig.services.allAnswered());
}

void PudPlayersTest::screenshotOfThePlayerSettings()
{
    // Three computer players against a human one; the others unused.
    PlayersRig rig;
    TSetPUDPlayersForm& f = rig.form;
    const QString map = qstr(rig.dir.file("Three Fronts.pud"));
    writeFile(map.toStdString(), pudOf({{"OWNR", sixteen({5, 4, 4, 4, 3, 3, 3, 3}, 0)},
        {"SIDE", sixteen({0, 1, 0, 1, 0, 1, 0, 1}, 0)}, {"AIPL", sixteen({0, 2, 3, 32, 1, 1, 1, 1}, 0)}}));
    rig.open(map);
    // The width is fixed at 600 and the height comes from the layout's size hint, so the picture
    // has a steady shape.
    f.resize(600, f.sizeHint().height());
    QApplication::processEvents();
    const QImage shot = f.grab().toImage();
    QSet<QRgb> colours;
    // Samples every fifth pixel in both directions. More than 20 distinct colours shows widgets
    // were drawn.
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 5)
            colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 20, "the window is drawn, not a blank area");
    // The picture is kept under the build folder's screenshots directory, which mkpath creates if
    // needed.
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QStringLiteral("/player-settings.png")));
}

QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, PudPlayersTest)
#include "PudPlayersTest.moc"
