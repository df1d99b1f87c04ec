// The PUD preview and its minimap over small maps and fixture archives
// written here: which archive serves, the era notices, the pictures built
// once per unit type, the texts a click or a hover shows, the minimap's
// picture and the map without units, the state kept between showings and
// the minimap saved as a picture, Esc closing the preview.
#include "DemoArchive.h"
#include "support/DemoFixture.h"
#include "DemoMaps.h"

#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "base/Text.h"
#include "images/Picture.h"
#include "support/PudFixture.h"
#include "ui/app/Application.h"
#include "ui/app/Main.h"
#include "ui/maps/PudView.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// What one preview showed, read inside its modal run.
struct Shown {
    bool opened = false;
    QString title;
    // How many unit types the preview prepared pictures for.
    int builtTypes = 0;
    // The status text after each click, in click order.
    QStringList clicks;
    // The PaintBox tooltip after each hover, in the same order as clicks.
    QStringList hovers;
    QImage view;
    QImage minimap;
};

// Runs "Show external PUD..." on pud with the Maindatwar setting set to
// maindat; the preview is looked at by look (when it opens).
Shown showExternal(MainWindowRig& rig, const Bytes& pud, const std::function<void(TPUDViewForm&, Shown&)>& look = {})
{
    // Every call writes to the same map.pud, replacing the previous map.
    const std::string path = rig.scratch.dir.file("map.pud");
    qt::writeFile(path, pud);
    Shown shown;
    rig.services.fileNames.push_back(qstr(path));
    // The hook runs in place of the preview's modal run, and rejecting it ends the preview. If no
    // archive serves, the hook never runs and opened stays false.
    rig.services.dialogs.push_back([&](QDialog& d) {
        auto& form = dynamic_cast<TPUDViewForm&>(d);
        shown.opened = true;
        shown.title = form.windowTitle();
        shown.builtTypes = form.prepared().units.builtCount();
        // The paint box is set to 128 × 96 before the view image is taken.
        form.PaintBox->resize(128, 96);
        shown.view = form.viewImage();
        if (look)
            look(form, shown);
        return int(QDialog::Rejected);
    });
    rig.form->action("tool-external-pud")->trigger();
    return shown;
}

MainWindowRig* startWithMaindat(MainWindowRig& rig, std::size_t entries)
{
    // The archive holds the given number of fixture entries. Maindatwar names it in the settings
    // read at start.
    const QString maindat = rig.writeArchive("maindat.war", qt::fixtureArchive(entries));
    rig.writeSettings("[Environment]\nMaindatwar=" + maindat.toStdString() + "\n");
    rig.start();
    return &rig;
}

} // namespace

class PudViewTest : public QObject {
    Q_OBJECT
private slots:
    void externalMapTakesAnArchiveWithTilesetsOrNamesWhatItTried();
    void eraFallbacksAreToldAndTheTitleNamesTheEraDrawn();
    void unitsAreBuiltOncePerTypeAndTellTheirTextOnClickAndHover();
    void mapWithoutUnitsShowsTheTerrainAndMinimapCellsFollowTheMapSize();
    void demoMapShowsFromTheDemoArchiveWithItsMinimap();
    void unitDataChoiceEndsWithItsMainWindow();
    void minimapIsSavedInTheFormatItsNameAsks();
};

void PudViewTest::externalMapTakesAnArchiveWithTilesetsOrNamesWhatItTried()
{
    const Bytes pud = qt::mapBuilder(4, 3).build();
    {
        // Nothing fits: the message names every place tried.
        MainWindowRig rig;
        // A path in a folder that is never created, so the setting names a missing file.
        const std::string missing = rig.scratch.dir.file("nowhere/maindat.war");
        rig.writeSettings("[Environment]\nMaindatwar=" + missing + "\n");
        // Opened at start, this 442-entry archive still fails because it holds no tilesets.
        const QString plain = rig.writeArchive("plain.war", qt::fixtureArchive(442));
        rig.start(plain);
        const Shown shown = showExternal(rig, pud);
        QVERIFY(!shown.opened);
        // The program folder's demo.war is never written in this block, so it is reported missing.
        const std::string demo = QDir(rig.scratch.env.programDir).filePath(QStringLiteral("demo.war")).toStdString();
        QCOMPARE(rig.services.messages(),
            QStringList{qstr("No archive with the tilesets and unit graphics was found. Tried:\n"
                             "- the archive of menu Options/Utility paths: \"" + missing + "\" doesn't exist\n"
                             "- the open archive \"" + plain.toStdString() + "\": it holds no tilesets\n"
                             "- the demo archive shipped with the program: \"" + demo + "\" doesn't exist\n"
                             "Enter an untouched maindat.war in menu Options/Utility paths.")});
        // Drops the unused hook left over because the preview never opened.
        rig.services.dialogs.clear();

        // An open archive that holds tilesets serves, whatever its name.
        rig.form->archive().entries()[3].kind = EntryType::Mmi;
        // Clears the recorded calls, so the checks that follow see only the second attempt.
        rig.services.calls.clear();
        const Shown served = showExternal(rig, pud);
        QVERIFY(served.opened);
        // The title shows the map's width × height and the name of the era drawn.
        QCOMPARE(served.title, QStringLiteral("External PUD file - 4 x 3, summer"));
    }
    {
        // Without either, the demo archive shipped beside the program serves.
        MainWindowRig rig;
        // There is no Maindatwar setting and no archive is opened, so only this file can serve.
        qt::writeFile(QDir(rig.scratch.env.programDir).filePath(QStringLiteral("demo.war")).toStdString(),
            qt::fixtureArchive(442));
        rig.start();
        const Shown shown = showExternal(rig, pud);
        QVERIFY(shown.opened);
        QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    }
}

void PudViewTest::eraFallbacksAreToldAndTheTitleNamesTheEraDrawn()
{
    struct Case {
        const char* name;
        std::size_t entries;
        std::uint16_t era;
        QString notice;
        QString title;
    };
    // An unknown era and an era the 400-entry archive lacks are both drawn with the wasteland
    // tileset. The title then names the era drawn, not the era the map asks for.
    const Case cases[] = {
        {"ERA 5 without ERAX", 442, 5,
            "PUD uses an unknown era (5). Using compatibility tileset instead.",
            "External PUD file - 4 x 3, wasteland"},
        {"swamp against 400 entries", 400, 3,
            "PUD uses an era (3) your MAINDAT.WAR doesn't support. Using compatibility tileset instead.",
            "External PUD file - 4 x 3, wasteland"},
    };
    for (const Case& c : cases) {
        MainWindowRig rig;
        startWithMaindat(rig, c.entries);
        // The fourth argument sets the map's era.
        const Shown shown = showExternal(rig, qt::mapBuilder(4, 3, {}, c.era).build());
        QVERIFY2(shown.opened, c.name);
        QCOMPARE(rig.services.messages(), QStringList{c.notice});
        QCOMPARE(shown.title, c.title);
    }
}

void PudViewTest::unitsAreBuiltOncePerTypeAndTellTheirTextOnClickAndHover()
{
    // Ten footmen of player 2 in row 0, a gold mine of 4 at (0, 1), a
    // passive critter owned by player 9 (index 8) at (2, 2).
    std::vector<PudUnit> units;
    // Ten units of one type build only one picture, so three types give builtTypes 3.
    for (std::uint16_t x = 0; x < 10; ++x)
        units.push_back({x, 0, 0, 1, 0});
    units.push_back({0, 1, 92, 15, 4});
    units.push_back({2, 2, 57, 8, 1});
    MainWindowRig rig;
    startWithMaindat(rig, 442);
    const Shown shown = showExternal(rig, qt::mapBuilder(12, 4, units).build(), [](TPUDViewForm& form, Shown& s) {
        // Frames are 6 × 4, at 13, 14 from a small unit's tile corner and at
        // 29, 30 from a 2 × 2 building's.
        for (const QPoint at : {QPoint(3 * 32 + 16, 15), QPoint(32, 32 + 31), QPoint(2 * 32 + 16, 2 * 32 + 15)}) {
            form.clickAt(at);
            s.clicks << form.statusText();
            // The move is sent straight to the paint box, so its tooltip updates without a real
            // cursor.
            QMouseEvent move(QEvent::MouseMove, at, form.PaintBox->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
            QCoreApplication::sendEvent(form.PaintBox, &move);
            s.hovers << form.PaintBox->toolTip();
        }
        // Index 11 is the critter, the last unit added and the last clicked.
        QCOMPARE(form.selected(), std::optional<std::size_t>(11));
        // A click on no unit changes nothing; hiding the units hides their texts.
        form.clickAt(QPoint(100, 90));
        QCOMPARE(form.selected(), std::optional<std::size_t>(11));
        form.CbShowUnits->setChecked(false);
        // This point hit the footman earlier; with units hidden, the selection stays on 11.
        form.clickAt(QPoint(3 * 32 + 16, 15));
        QCOMPARE(form.selected(), std::optional<std::size_t>(11));
    });
    QVERIFY(shown.opened);
    QCOMPARE(shown.builtTypes, 3);
    // A click and a hover on the same unit give the same text.
    const QStringList texts{QStringLiteral("Footman, Active, Player 2 (blue)"), QStringLiteral("Gold Mine, 10000 Gold"),
        QStringLiteral("Critter, Passive")};
    QCOMPARE(shown.clicks, texts);
    QCOMPARE(shown.hovers, texts);
}

void PudViewTest::mapWithoutUnitsShowsTheTerrainAndMinimapCellsFollowTheMapSize()
{
    struct Case {
        int side;
        int cell;
    };
    // The minimap picture stays 132 × 132 for every case. The cell width is 132 for sides 16 and
    // 32, and 44 for a side of 96.
    for (const Case c : {Case{32, 132}, Case{96, 44}, Case{16, 132}}) {
        MainWindowRig rig;
        startWithMaindat(rig, 442);
        QRgb tileColour = 0;
        const Shown shown = showExternal(rig, qt::mapBuilder(c.side, c.side).build(), [&](TPUDViewForm& form, Shown&) {
            QCOMPARE(form.minimap()->picture().size(), QSize(132, 132));
            QCOMPARE(minimapLayout(form.prepared().map).cellWidth, c.cell);
            // Zoomed out, the view covers four times the map pixels.
            const QSize full = form.viewSize();
            form.setZoom(4);
            QCOMPARE(form.viewSize(), full * 4);
            // Zoom is set back to 1 before the hook returns.
            form.setZoom(1);
            // The colour the terrain tile is filled with, converted for comparison with the view's
            // pixels.
            const Rgb rgb = form.prepared().palette.colors[qt::kTileColour];
            tileColour = qRgb(rgb.r, rgb.g, rgb.b);
        });
        QVERIFY(shown.opened);
        QCOMPARE(shown.builtTypes, 0);
        const QImage view = shown.view.convertToFormat(QImage::Format_RGB32);
        // Samples every seventh row and fifth column. Each sample must be the tile colour, so the
        // map has no units drawn on it.
        for (int y = 0; y < view.height(); y += 7)
            for (int x = 0; x < view.width(); x += 5)
                QCOMPARE(view.pixel(x, y), tileColour);
    }
}

void PudViewTest::demoMapShowsFromTheDemoArchiveWithItsMinimap()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("demo.war", quarvane::test::demoArchiveBytes()));
    TMainForm& form = *rig.form;
    // Selecting the map entry is what enables the show-pud action.
    form.selectEntry(demo::kGardenMapEntry);
    QVERIFY(form.action("show-pud")->isEnabled());
    QString title;
    QString clicked;
    bool miniShown = false;
    rig.services.dialogs.push_back([&](QDialog& d) {
        auto& view = dynamic_cast<TPUDViewForm&>(d);
        title = view.windowTitle();
        // Resizing and showing give the minimap and paint box real sizes before they are read.
        view.resize(760, 600);
        view.show();
        view.CbShowMini->setChecked(true);
        miniShown = view.minimap()->isVisible();
        // Sprites on the minimap, centred on the middle of the map.
        view.CbUnitblocks->setChecked(false);
        const PudMap& map = view.prepared().map;
        // Tiles are 32 pixels, so width × 16 is the middle in pixels; a 64 × 64 map centres at
        // (1024, 1024).
        view.reCenter(map.width * 16, map.height * 16);
        QCoreApplication::processEvents();
        // The first unit in the view gets selected.
        const QPoint s = view.scroll();
        // Stops at the first unit whose rectangle lies wholly inside the visible part. It clicks
        // that unit's centre, moved into paint box coordinates by subtracting the scroll position.
        for (std::size_t u = 0; u < map.units.size() && clicked.isEmpty(); ++u)
            if (const auto r = unitRect(map.units[u], view.prepared().units);
                r && r->x >= s.x() && r->y >= s.y() && r->x + r->width < s.x() + view.PaintBox->width() &&
                r->y + r->height < s.y() + view.PaintBox->height()) {
                view.clickAt(QPoint(r->x - s.x() + r->width / 2, r->y - s.y() + r->height / 2));
                clicked = view.statusText();
            }
        const QPixmap preview = view.grab();
        const QImage mini = view.minimap()->picture();
        // The preview, an eight-pixel gap, then the minimap drawn at twice its size.
        QImage shot(preview.width() + 8 + mini.width() * 2, preview.height(), QImage::Format_RGB32);
        shot.fill(view.palette().window().color());
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, preview);
        painter.drawImage(QRect(preview.width() + 8, 0, mini.width() * 2, mini.height() * 2), mini);
        painter.end();
        const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
        QDir().mkpath(folder);
        shot.save(folder + QStringLiteral("/pud-preview.png"));
        return int(QDialog::Rejected);
    });
    form.action("show-pud")->trigger();
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    // Only the prefix is fixed; the era name after it is not checked.
    QVERIFY2(title.startsWith(QStringLiteral("PUD file #222 ($de) - 64 x 64, ")), qPrintable(title));
    QVERIFY(!clicked.isEmpty());
    QVERIFY(miniShown);
    // The demo map opened without any notice.
    QCOMPARE(rig.services.messages(), QStringList{});
}

// A main window that saw a large main archive reads the default unit data
// from entry 472 from then on; the next main window starts afresh, so its
// small archive's entry 0 serves again (else the footman of a map on the
// default unit data has no picture).
void PudViewTest::unitDataChoiceEndsWithItsMainWindow()
{
    // The map's UDTA chunk is swapped for an empty one, so its single footman relies on the
    // default unit data.
    const Bytes pud = qt::mapBuilder(4, 3, {{1, 1, 0, 1, 0}}).remove("UDTA").add("UDTA", {}).build();
    // The 480-entry rig comes first, so the 442-entry rig shows that the choice made by the
    // earlier main window did not carry over.
    for (const std::size_t entries : {std::size_t{480}, std::size_t{442}}) {
        MainWindowRig rig;
        startWithMaindat(rig, entries);
        const Shown shown = showExternal(rig, pud);
        QVERIFY2(shown.opened, qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
        // One built type means the footman got its picture.
        QCOMPARE(shown.builtTypes, 1);
    }
}

void PudViewTest::minimapIsSavedInTheFormatItsNameAsks()
{
    MainWindowRig rig;
    startWithMaindat(rig, 442);
    const QString png = qstr(rig.scratch.dir.file("mini.png"));
    const QString bmp = qstr(rig.scratch.dir.file("mini.bmp"));
    QImage shownMinimap;
    showExternal(rig, qt::mapBuilder(32, 32).build(), [&](TPUDViewForm& form, Shown&) {
        // Two names are queued in order: the first click saves to png, the second to bmp.
        rig.services.fileNames = {png, bmp};
        shownMinimap = form.minimap()->picture();
        form.BtSaveMinimap->click();
        form.BtSaveMinimap->click();
        // Shown so the Esc key reaches the form.
        form.show();
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    });
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    const auto saves = rig.services.callsOf(Call::SaveFile);
    // The first save request offers bitmap first, then indexed PNG.
    QCOMPARE(saves.at(0).file.filter,
        QStringLiteral("Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*"));
    // Only the .png name gets PNG content, so the suffix chooses the format.
    QVERIFY(isPngFile(png.toStdString()));
    QVERIFY(!isPngFile(bmp.toStdString()));
    for (const QString& path : {png, bmp}) {
        const Picture picture = readPicture(path.toStdString());
        QCOMPARE(picture.image.width, 132);
        QCOMPARE(picture.image.height, 132);
        // The centre pixel at (66, 66), looked up through the file's palette, must match the
        // minimap that was shown.
        const Rgb centre = picture.palette.colors[picture.image.at(66, 66)];
        QCOMPARE(qRgb(centre.r, centre.g, centre.b), shownMinimap.pixel(66, 66));
    }
}

QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, PudViewTest)
#include "PudViewTest.moc"
