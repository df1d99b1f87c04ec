// The terrain tiles viewer over a small tileset made here: which group each
// choice shows and what stays selected, the mask list, a tile edited in the
// pixel editor landing in the minitiles, the tileset to a picture and back,
// packing for import (cancelled and completed), and the question before
// edited tiles are closed. The screenshot shows the demo archive's forest
// tileset.
#include "DemoArchive.h"
#include "support/DemoFixture.h"

#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"
#include "maps/Pack.h"
#include "ui/app/Application.h"
#include "ui/app/Main.h"
#include "ui/images/EdPic.h"
#include "ui/maps/TerrainPack.h"
#include "ui/maps/ViewTerrain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTest>

#include <bit>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
using quarvane::test::readFile;

namespace {

// Expected `selectedVariant()` for a group that has no variant at all, as in the dark water and
// human wall crossing steps below.
constexpr int kNone = ui::terrain::kNoVariant;

// Group 0x01 (light water): variant 3. Group 0x07 (forest): variants 0, 2,
// 5. Group 0x23 (water / coast, mask 3): variants 2, 5. Group 0x24: variants
// 1, 5. Group 0x9A (orc wall corner, mask A): variant 1. Megatile 25 is
// used by no group. Each megatile from 16 on is filled with its own colour
// and a diagonal; the masks hold 0 or 239.
Tileset smallTileset()
{
    // Each palette byte is (i × 7) mod 64, so every value stays within 0 to 63; entry 10, for
    // instance, holds 70 − 64 = 6.
    std::vector<std::uint8_t> palette(tileset::kPaletteSize);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>((i * 7) % 64);
    // 26 megatiles: the mask megatiles first, then the filled ones up to 25, and 25 is left out of
    // every group so that packing has one to drop.
    constexpr int megatiles = 26;
    // Each megatile record is written as 16 two-byte minitile references at offset 32 × m, low
    // byte first.
    std::vector<std::uint8_t> mapping(megatiles * tileset::kMegatileRecordSize, 0);
    std::vector<std::uint8_t> minitiles(static_cast<std::size_t>(megatiles) * tileset::kMegatilePixels, 0);
    for (int m = 0; m < tileset::kMaskMegatiles; ++m) {
        // Only the first record byte of a mask megatile is set, to 4 × m; its 1024 pixels are
        // written straight into the minitiles from offset 1024 × m.
        mapping[static_cast<std::size_t>(32 * m)] = static_cast<std::uint8_t>(4 * m);   // as a retrieval makes it
        // A mask pixel at column p mod 32 and row p / 32 is 239 when column plus row is below 2m +
        // 8, so the set triangle in the top-left corner grows with m; for m = 0 only pixels with x
        // + y < 8 are set.
        for (int p = 0; p < 1024; ++p)
            minitiles[static_cast<std::size_t>(m * 1024 + p)] = (p % 32) + (p / 32) < 2 * m + 8 ? 239 : 0;
    }
    for (int m = tileset::kMaskMegatiles; m < megatiles; ++m)
        for (int i = 0; i < 16; ++i) {
            // The reference counts 16-byte units, so minitile i of megatile m starts at byte 16 ×
            // ref = 1024m + 64i; for m = 16, i = 1 that is ref 1028, stored as the bytes 4 and 4.
            const int ref = 64 * m + 4 * i;
            mapping[static_cast<std::size_t>(32 * m + 2 * i)] = static_cast<std::uint8_t>(ref);
            mapping[static_cast<std::size_t>(32 * m + 2 * i + 1)] = static_cast<std::uint8_t>(ref >> 8);
            // Byte p of an 8 × 8 minitile is colour 15 where p is a multiple of 9 (the diagonal 0,
            // 9, 18, …), else 20 + m, plus 1 on odd i, so neighbouring minitiles alternate in
            // colour and each megatile has its own colours.
            for (int p = 0; p < 64; ++p)
                minitiles[static_cast<std::size_t>(16 * ref + p)] =
                    static_cast<std::uint8_t>(p % 9 == 0 ? 15 : 20 + m + (i % 2));
        }
    std::vector<std::uint8_t> groups(tileset::kFullGroupCount * tileset::kGroupSize, 0);
    // Group records are 42 bytes with two bytes per variant; only the low byte is written, which
    // is enough because every megatile used is below 256.
    const auto put = [&](int group, int variant, int megatile) {
        groups[static_cast<std::size_t>(group * 42 + 2 * variant)] = static_cast<std::uint8_t>(megatile);
    };
    put(0x01, 3, 16);
    put(0x07, 0, 17);
    put(0x07, 2, 18);
    put(0x07, 5, 19);
    put(0x23, 2, 20);
    put(0x23, 5, 21);
    put(0x24, 1, 22);
    put(0x24, 5, 23);
    put(0x9A, 1, 24);
    // Byte 33 of each group record is set to the group's own index.
    for (int g = 0; g < tileset::kFullGroupCount; ++g)
        groups[static_cast<std::size_t>(g * 42 + 33)] = static_cast<std::uint8_t>(g);
    return makeTileset(std::move(palette), std::move(mapping), std::move(minitiles), std::move(groups));
}

// Members are built in declaration order, so the scratch folder, services, status and tileset
// exist before the form that receives them; the form's picture file lies in the scratch folder.
struct TerrainRig {
    ScratchDir dir;
    ScriptedServices services;
    quarvane::test::StatusRecorder status;
    Tileset original = smallTileset();
    TViewTerrainForm form{services, original, qstr(dir.file("Quarvane.bmp")), status};

    // The form is shown at once, so visibility checks and key clicks on it behave as they would
    // for a user.
    TerrainRig() { form.show(); }
};

// The pixel editor in place of the user: paints pixel (x, y) in colour and
// clicks "&Ok".
std::function<int(QDialog&)> paintPixel(int x, int y, int colour, QString* caption)
{
    return [=](QDialog& dialog) {
        // The cast throws if the dialog that opened is not the pixel editor, which fails the test
        // at that point.
        auto& editor = dynamic_cast<TEdPicForm&>(dialog);
        *caption = editor.windowTitle();
        editor.setPen(colour);
        // A stroke begun and ended at one point paints just that pixel.
        editor.beginStroke(x, y, false);
        editor.endStroke();
        editor.BtOk->click();
        // The result set by the Ok click is what the scripted dialog reports back.
        return dialog.result();
    };
}

} // namespace

// Each private slot runs as one Qt Test function, in declaration order.
class TerrainViewerTest : public QObject {
    Q_OBJECT
private slots:
    void choicesSelectGroupsAndVariants();
    void maskListShowsThePairColours();
    void editedTileLandsInTheMinitiles();
    void tilesToBmpAndBackGiveTheSameTileset();
    void packingCancelledLeavesTheFilesAsTheyWere();
    void packingCompletedWritesThePackedParts();
    void editedTilesAskBeforeClosing();
    void mainWindowOpensTheDemoTilesetAndScreenshot();
};

void TerrainViewerTest::choicesSelectGroupsAndVariants()
{
    TerrainRig rig;
    TViewTerrainForm& f = rig.form;
    // One row of the table: an action on the form, then the expected `group()` value, the selected
    // variant, the bit mask of present variants and whether the mask list is visible.
    struct Step {
        const char* what;
        std::function<void(TViewTerrainForm&)> act;
        int group, variant, present;
        bool maskShown;
    };
    // `group()` reports the group index times 16 (light water, group 0x01, is 0x10; the orc wall
    // corner group 0x9A is 0x9A0), and present has bit v set for each variant v of the group, so
    // forest's variants 0, 2 and 5 give 0b100101.
    const Step steps[] = {
        {"start: light water", [](TViewTerrainForm&) {}, 0x10, 3, 1 << 3, false},
        {"forest", [](TViewTerrainForm& v) { v.ComboSolid->setCurrentIndex(6); }, 0x70, 0, 0b100101, false},
        {"click on variant 5", [](TViewTerrainForm& v) { v.selectVariant(5); }, 0x70, 5, 0b100101, false},
        {"click on an absent variant", [](TViewTerrainForm& v) { v.selectVariant(4); }, 0x70, 5, 0b100101, false},
        {"dark water: empty", [](TViewTerrainForm& v) { v.ComboSolid->setCurrentIndex(1); }, 0x20, kNone, 0, false},
        {"orc wall corners, mask A",
            [](TViewTerrainForm& v) {
                v.ComboMask->setCurrentRow(10);
                v.ComboWalls->setCurrentIndex(5);
            },
            0x9A0, 1, 1 << 1, true},
        {"human wall crossing", [](TViewTerrainForm& v) { v.ComboWalls->setCurrentIndex(2); }, 0xB0, kNone, 0, false},
        {"water / coast, mask 3",
            [](TViewTerrainForm& v) {
                v.ComboMask->setCurrentRow(3);
                v.ComboMixed->setCurrentIndex(1);
            },
            0x230, 2, 0b100100, true},
        {"variant 5, then mask 4 keeps it",
            [](TViewTerrainForm& v) {
                v.selectVariant(5);
                // Mask 4 switches to group 0x24 (variants 1 and 5), which also has variant 5, so
                // the selection stays.
                v.ComboMask->setCurrentRow(4);
            },
            0x240, 5, 0b100010, true},
        {"variant 1, then mask 3 lacks it",
            [](TViewTerrainForm& v) {
                v.selectVariant(1);
                // Group 0x23 has no variant 1, so the selection falls back to its lowest variant,
                // 2.
                v.ComboMask->setCurrentRow(3);
            },
            0x230, 2, 0b100100, true},
        {"the solid radio button applies its combo", [](TViewTerrainForm& v) { v.RbSolid->click(); }, 0x20, kNone, 0,
            false},
    };
    // The steps run in order on one form, each starting from the state the previous one left.
    for (const Step& s : steps) {
        s.act(f);
        QVERIFY2(f.group() == s.group, s.what);
        QVERIFY2(f.selectedVariant() == s.variant, s.what);
        QVERIFY2(f.presentVariants() == s.present, s.what);
        QVERIFY2(f.ComboMask->isHidden() == !s.maskShown, s.what);
    }

    // Nothing selected: the magnified view is black and editing asks nothing.
    QCOMPARE(f.magnifiedImage().pixel(64, 64), qRgb(0, 0, 0));
    // Dark water is still shown with nothing selected, so Edit must open no dialog and make no
    // service call.
    f.BtEdit->click();
    QVERIFY(rig.services.calls.empty());

    // The row draws each present variant in its cell, the selection framed in
    // white; the magnified view is the tile at four times its size.
    f.ComboSolid->setCurrentIndex(6);
    f.selectVariant(2);
    // Row cells are 33 pixels wide: tile pixel (x, y) of variant v is drawn at (33v + 1 + x, 1 +
    // y). Column 33v is the cell frame, white only for the selected variant 2. Cell 3 holds no
    // variant and stays black.
    const QImage row = f.rowImage();
    QCOMPARE(row.pixel(33 * 2 + 1 + 5, 1 + 3), f.megatileImage(18).pixel(5, 3));
    QCOMPARE(row.pixel(33 * 5 + 1 + 5, 1 + 3), f.megatileImage(19).pixel(5, 3));
    QCOMPARE(row.pixel(33 * 2, 10), qRgb(255, 255, 255));
    QCOMPARE(row.pixel(33 * 5, 10), qRgb(0, 0, 0));
    QCOMPARE(row.pixel(33 * 3 + 10, 10), qRgb(0, 0, 0));
    // Each tile pixel becomes a 4 × 4 block, so tile pixel (7, 3) covers (28..31, 12..15), and
    // (29, 14) lies inside it.
    QCOMPARE(f.magnifiedImage().pixel(4 * 7 + 1, 4 * 3 + 2), f.megatileImage(18).pixel(7, 3));
}

void TerrainViewerTest::maskListShowsThePairColours()
{
    TerrainRig rig;
    TViewTerrainForm& f = rig.form;
    f.ComboMixed->setCurrentIndex(1);   // water / coast
    // Item 10 carries the label A, the mask through which the step table reaches the orc wall
    // corner group 0x9A.
    QCOMPARE(f.ComboMask->count(), 14);
    QCOMPARE(f.ComboMask->item(10)->text(), QStringLiteral("A"));
    // Item 0 shows mask megatile 9: set in the top-left corner, clear in the
    // bottom-right one.
    const QImage icon = f.ComboMask->item(0)->icon().pixmap(32, 32).toImage();
    QCOMPARE(icon.pixel(0, 0), qRgb(144, 108, 40));
    QCOMPARE(icon.pixel(31, 31), qRgb(0, 148, 252));
    f.ComboWalls->setCurrentIndex(4);   // corners: grey on white
    const QImage corner = f.ComboMask->item(0)->icon().pixmap(32, 32).toImage();
    QCOMPARE(corner.pixel(3, 3), qRgb(120, 120, 120));
    QCOMPARE(corner.pixel(30, 30), qRgb(255, 255, 255));
}

void TerrainViewerTest::editedTileLandsInTheMinitiles()
{
    TerrainRig rig;
    TViewTerrainForm& f = rig.form;
    f.ComboSolid->setCurrentIndex(6);
    f.selectVariant(5);   // megatile 19
    // The test area is a grid of 32-pixel cells, so (40, 70) falls in cell (40 / 32, 70 / 32) =
    // (1, 2); its code 0x75 is the shown group value 0x70 plus variant 5.
    QTest::mouseClick(f.ImgTest, Qt::LeftButton, {}, QPoint(40, 70));   // cell (1, 2)
    QCOMPARE(f.ImgTest->cellCode(1, 2), 0x75);

    QString caption;
    // The scripted editor paints pixel (13, 21) in colour 200 and records the window caption.
    rig.services.dialogs.push_back(paintPixel(13, 21, 200, &caption));
    f.BtEdit->click();
    // The caption shows the cell code as four hex digits after $.
    QCOMPARE(caption, QStringLiteral("Editing tile with code $0075"));
    QVERIFY(rig.services.allAnswered());

    // Pixel (13, 21) lies in minitile 4 × 2 + 1 = 9, at (5, 5) of it.
    Tileset expected = rig.original;
    // Minitile 9 of megatile 19 starts at reference 64 × 19 + 4 × 9, times 16 bytes; row 5 and
    // column 5 of the 8-pixel-wide minitile add 5 × 8 + 5.
    expected.minitiles[static_cast<std::size_t>((64 * 19 + 4 * 9) * 16 + 5 * 8 + 5)] = 200;
    QVERIFY(f.tileset() == expected);
    const QRgb shown = f.megatileImage(19).pixel(13, 21);
    // The painted pixel must appear in three places: in the magnified view at the centre of its
    // block (4 × 13 + 2), in test area cell (1, 2) at offset (32, 64), and in the row cell of
    // variant 5.
    QCOMPARE(f.magnifiedImage().pixel(4 * 13 + 2, 4 * 21 + 2), shown);
    QCOMPARE(f.ImgTest->image().pixel(32 + 13, 64 + 21), shown);
    QCOMPARE(f.rowImage().pixel(33 * 5 + 1 + 13, 1 + 21), shown);

    // Cancelled, nothing changes.
    rig.services.dialogs.push_back([](QDialog& d) {
        auto& editor = dynamic_cast<TEdPicForm&>(d);
        editor.setPen(100);
        editor.beginStroke(0, 0, false);
        editor.endStroke();
        editor.BtCancel->click();
        return d.result();
    });
    f.BtEdit->click();
    QVERIFY(f.tileset() == expected);
}

void TerrainViewerTest::tilesToBmpAndBackGiveTheSameTileset()
{
    TerrainRig rig;
    TViewTerrainForm& f = rig.form;
    const QString bmp = qstr(rig.dir.file("tiles.bmp"));
    const QString layout = qstr(rig.dir.file("tiles.txt"));

    // Skipping the Layout Info file: No asks for it again, Cancel ends.
    rig.services.fileNames = {bmp, std::nullopt, std::nullopt};
    rig.services.answers = {Answer::Yes, Answer::No, Answer::Cancel};
    f.BtTilesToBmp->click();
    QVERIFY(rig.services.allAnswered());
    QVERIFY(!QFileInfo::exists(bmp));

    // Clearing the recorded calls lets the lookups below see only the second run.
    rig.services.calls.clear();
    rig.services.fileNames = {bmp, layout};
    rig.services.answers = {Answer::Yes};
    f.BtTilesToBmp->click();
    // On failure, the recorded messages are printed.
    QVERIFY2(rig.services.messages().isEmpty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
    // The picture's save dialog comes before the Layout Info one.
    const auto saves = rig.services.callsOf(Call::SaveFile);
    QCOMPARE(saves.at(0).file.title, QStringLiteral("Save Bitmap as"));
    QCOMPARE(saves.at(1).file.title, QStringLiteral("Save Layout Info as"));
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).text,
        QStringLiteral("Leave 1 pixel space between tiles (recommended) ?"));
    QVERIFY(QFileInfo(bmp).size() > 0 && QFileInfo(layout).size() > 0);
    QCOMPARE(qstr(rig.status.texts.back()), QStringLiteral("Tileset converted to %1 and %2").arg(bmp, layout));

    // A broken Layout Info file keeps the tileset.
    const QString broken = qstr(rig.dir.file("broken.txt"));
    // A file holding just a [Layout] line: the conversion must report the error and leave the
    // tileset unchanged.
    quarvane::test::writeFile(broken.toStdString(), Bytes{'[', 'L', 'a', 'y', 'o', 'u', 't', ']'});
    rig.services.fileNames = {bmp, broken};
    f.BtBmpToTiles->click();
    QCOMPARE(rig.services.messages().value(0), QStringLiteral("Error converting from BMP: Invalid Layout Info file."));
    QVERIFY(f.tileset() == rig.original);

    rig.services.calls.clear();
    // A non-default variant is chosen first to show that reading the picture back resets the
    // selection to variant 0 while keeping the forest group.
    f.ComboSolid->setCurrentIndex(6);
    f.selectVariant(5);
    rig.services.fileNames = {bmp, layout};
    f.BtBmpToTiles->click();
    // Exactly two calls, the two file name requests, means that no message was shown.
    QVERIFY2(rig.services.calls.size() == 2, qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
    QVERIFY(f.tileset().palette == rig.original.palette);
    QVERIFY(f.tileset().miniMapping == rig.original.miniMapping);
    QVERIFY(f.tileset().minitiles == rig.original.minitiles);
    QVERIFY(f.tileset().groups == rig.original.groups);
    QCOMPARE(f.windowTitle(), QStringLiteral("Terrain Tiles (\"tiles.bmp\")"));
    QCOMPARE(int(f.group()), 0x70);
    QCOMPARE(f.selectedVariant(), 0);

    // A tiles picture that cannot be rewritten: the viewer stays as it was.
    ScriptedServices services;
    // The picture path lies in a folder that does not exist, so rewriting it fails. The title set
    // to "before" shows that the form kept its state.
    TViewTerrainForm unwritable{services, rig.original, qstr(rig.dir.file("missing/Quarvane.bmp")), silentStatus()};
    unwritable.setWindowTitle(QStringLiteral("before"));
    services.fileNames = {bmp, layout};
    unwritable.BtBmpToTiles->click();
    QCOMPARE(services.messages().size(), qsizetype(1));
    QVERIFY(services.messages().at(0).startsWith(QStringLiteral("Error converting from BMP: ")));
    QCOMPARE(unwritable.windowTitle(), QStringLiteral("before"));
}

// The Cancel button aborts the run and leaves the dialog open; Esc and
// closing the dialog abort it and close the dialog. Nothing is written
// either way: the three chosen files keep their content.
void TerrainViewerTest::packingCancelledLeavesTheFilesAsTheyWere()
{
    struct Case {
        const char* name;
        std::function<void(TTerrainPackForm&)> cancel;
        bool staysOpen;
    };
    const Case cases[] = {
        {"Cancel button", [](TTerrainPackForm& pack) { pack.BtCancel->click(); }, true},
        {"Esc", [](TTerrainPackForm& pack) { QTest::keyClick(&pack, Qt::Key_Escape); }, false},
        {"closing the dialog", [](TTerrainPackForm& pack) { pack.close(); }, false},
    };
    for (const Case& c : cases) {
        TerrainRig rig;
        // Each part file is filled with 1, 2, 3 beforehand, so any write would show up as changed
        // content.
        const QString parts[] = {qstr(rig.dir.file("p1")), qstr(rig.dir.file("p2")), qstr(rig.dir.file("p3"))};
        for (const QString& p : parts)
            quarvane::test::writeFile(p.toStdString(), Bytes{1, 2, 3});
        QStringList shown;   // caption, counters at the start, status at the end
        bool open = false;
        for (const QString& p : parts)
            rig.services.fileNames.push_back(p);
        // Stands in for the pack dialog: it records the caption and both counters, then starts the
        // run with the cancellation queued.
        rig.services.dialogs.push_back([&](QDialog& d) {
            auto& pack = dynamic_cast<TTerrainPackForm&>(d);
            pack.show();
            shown << pack.windowTitle() << pack.LbMegas->text() << pack.LbMinis->text();
            // A zero-delay timer fires only once events are processed, which happens during the
            // run started on the next line, so the cancellation lands mid-run and the status reads
            // Aborted.
            QTimer::singleShot(0, &pack, [&] { c.cancel(pack); });
            pack.BtStart->click();
            shown << pack.statusText();
            // Visibility after the run tells whether the cancellation closed the dialog.
            open = pack.isVisible();
            return pack.result();
        });
        rig.form.BtSaveTiles->click();
        QVERIFY2(rig.services.allAnswered(), c.name);
        QVERIFY2(rig.services.messages().isEmpty(), c.name);
        // The counters 10 / 10 and 160 / 160 fit the ten filled megatiles, 16 to 25, with 16
        // minitiles each.
        QVERIFY2(shown ==
                (QStringList{QStringLiteral("Pack Terrain data"), QStringLiteral("10 / 10"),
                    QStringLiteral("160 / 160"), QStringLiteral("Aborted")}),
            qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + shown.join(QStringLiteral(", "))));
        QVERIFY2(open == c.staysOpen, c.name);
        const auto titles = rig.services.callsOf(Call::SaveFile);
        // The second save dialog names the minitiles part.
        QCOMPARE(titles.at(1).file.title, QStringLiteral("Save Map Minitiles (2nd entry) as"));
        for (const QString& p : parts)
            QVERIFY2(readFile(p.toStdString()) == (Bytes{1, 2, 3}), c.name);
        // Hidden files are listed too, so a leftover temporary file would be found.
        QStringList others = QDir(qstr(rig.dir.path().string())).entryList(QDir::Files | QDir::Hidden);
        for (const char* name : {"p1", "p2", "p3"})
            others.removeAll(QString::fromLatin1(name));
        QVERIFY2(others.isEmpty(), qPrintable(others.join(QLatin1Char(' '))));   // no temporary file left
        QVERIFY(rig.form.tileset() == rig.original);
    }
}

void TerrainViewerTest::packingCompletedWritesThePackedParts()
{
    TerrainRig rig;
    const QString parts[] = {qstr(rig.dir.file("p1")), qstr(rig.dir.file("p2")), qstr(rig.dir.file("p3"))};
    for (const QString& p : parts)
        rig.services.fileNames.push_back(p);
    rig.services.dialogs.push_back([](QDialog& d) {
        auto& pack = dynamic_cast<TTerrainPackForm&>(d);
        // Index 2 is the medium factor, which matches the `PackFactor::Medium` used for the
        // expected parts below.
        pack.ComboFactor->setCurrentIndex(2);   // medium
        pack.BtStart->click();
        return pack.result();
    });
    rig.form.BtSaveTiles->click();
    QVERIFY2(rig.services.allAnswered() && rig.services.messages().isEmpty(),
        qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
    struct Quiet : PackMonitor {
    } monitor;
    // Packing the unedited tileset with the same factor gives the bytes that each saved part must
    // equal.
    const PackedTileset packed = PackTileset(rig.original, PackOptions{true, PackFactor::Medium}, monitor);
    QVERIFY(readFile(parts[0].toStdString()) == packed.miniMapping);
    QVERIFY(readFile(parts[1].toStdString()) == packed.minitiles);
    QVERIFY(readFile(parts[2].toStdString()) == packed.groups);
    // Megatile 25, used by no group, is gone.
    QCOMPARE(packed.miniMapping.size(), std::size_t{25 * 32});
    QCOMPARE(qstr(rig.status.texts.back()),
        QStringLiteral("Tileset packed and saved as %1, %2 and %3").arg(parts[0], parts[1], parts[2]));
}

// Closing with edited tiles asks first; Yes saves for import and closes
// only once saved.
void TerrainViewerTest::editedTilesAskBeforeClosing()
{
    const QString question = QStringLiteral("Tiles were modified. Save changes ?");
    {
        TerrainRig rig;
        QTest::keyClick(&rig.form, Qt::Key_Escape);
        QVERIFY(!rig.form.isVisible());
        QVERIFY(rig.services.calls.empty());
    }
    TerrainRig rig;
    TViewTerrainForm& f = rig.form;
    f.ComboSolid->setCurrentIndex(6);
    QString caption;
    rig.services.dialogs.push_back(paintPixel(1, 1, 200, &caption));
    f.BtEdit->click();
    QVERIFY(f.isModified());

    // Esc gets Cancel and the form stays open. `close()` gets Yes, but the cancelled file name
    // stops the save, so the form is still open after both.
    rig.services.answers = {Answer::Cancel, Answer::Yes};
    rig.services.fileNames = {std::nullopt};   // the save is cancelled
    QTest::keyClick(&f, Qt::Key_Escape);
    f.close();
    QVERIFY(f.isVisible());
    const auto asked = rig.services.callsOf(Call::Question);
    QCOMPARE(asked.size(), std::size_t{2});
    QCOMPARE(asked.at(0).text, question);
    QCOMPARE(asked.at(0).buttons, Buttons::YesNoCancel);

    // On the next close: Yes, three part names and a pack dialog that runs to the end. After that
    // the form closes and is no longer marked modified.
    const QString parts[] = {qstr(rig.dir.file("p1")), qstr(rig.dir.file("p2")), qstr(rig.dir.file("p3"))};
    rig.services.answers = {Answer::Yes};
    for (const QString& p : parts)
        rig.services.fileNames.push_back(p);
    rig.services.dialogs.push_back([](QDialog& d) {
        auto& pack = dynamic_cast<TTerrainPackForm&>(d);
        pack.BtStart->click();
        return pack.result();
    });
    f.close();
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    QVERIFY(!f.isVisible());
    QVERIFY(QFileInfo(parts[1]).size() > 0);
    QVERIFY(!f.isModified());

    // No closes without saving.
    TerrainRig other;
    other.services.dialogs.push_back(paintPixel(1, 1, 200, &caption));
    other.form.BtEdit->click();
    other.services.answers = {Answer::No};
    other.form.close();
    QVERIFY(!other.form.isVisible());
    QVERIFY2(other.services.allAnswered(), qPrintable(other.services.describeLeftovers()));
}

void TerrainViewerTest::mainWindowOpensTheDemoTilesetAndScreenshot()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("demo.war", quarvane::test::demoArchiveBytes()));
    TMainForm& form = *rig.form;
    // The forest tiles entry, index 4, is made a tileset entry whose palette, minitile info, map
    // tiles and tile info come from entries 2 to 5, which enables the terrain action.
    constexpr int kForestTiles = 4;   // the forest tileset's tile groups
    TWarEntry& entry = form.archive().entries()[kForestTiles];
    entry.kind = EntryType::Mmt;
    entry.paletteEntry = 2;
    entry.miniInfoEntry = 3;
    entry.mapTilesEntry = 4;
    entry.tileInfoEntry = 5;
    form.selectEntry(kForestTiles);
    QVERIFY(form.action("show-terrain")->isEnabled());

    // Not the loaded archive, and the main archive named does not exist.
    form.settings().useLoadedMaindat = false;
    form.settings().maindatwar = rig.scratch.dir.file("maindat.war");
    form.action("show-terrain")->trigger();
    QCOMPARE(rig.services.messages(),
        QStringList{qstr("File \"" + form.settings().maindatwar +
                         "\" doesn't exist.\rMake sure you have entered a valid path in menu Options/Utility paths.")});
    rig.services.calls.clear();
    // With the loaded archive in use, the viewer opens as a dialog that the handler below drives.
    form.settings().useLoadedMaindat = true;
    QImage shot;
    QString caption;
    rig.services.dialogs.push_back([&](QDialog& d) {
        auto& viewer = dynamic_cast<TViewTerrainForm&>(d);
        caption = viewer.windowTitle();
        viewer.ComboSolid->setCurrentIndex(6);   // forest
        viewer.selectVariant(0);
        // A forest clearing in the test area: forest around ground.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                QTest::mouseClick(viewer.ImgTest, Qt::LeftButton, {}, QPoint(32 * x + 5, 32 * y + 5));
        // Repaints the inner 3 × 3 cells with light ground, leaving a ring of forest around them.
        viewer.ComboSolid->setCurrentIndex(4);   // light ground
        for (int y = 1; y < 4; ++y)
            for (int x = 1; x < 4; ++x)
                QTest::mouseClick(viewer.ImgTest, Qt::LeftButton, {}, QPoint(32 * x + 5, 32 * y + 5));
        // The row shows the solid terrain with the most variants.
        int best = 0;
        // Takes the first combo item with the most present variants; on a tie the earlier item is
        // kept because the comparison is strict.
        for (int item = 0, most = -1; item < viewer.ComboSolid->count(); ++item) {
            viewer.ComboSolid->setCurrentIndex(item);
            if (std::popcount(viewer.presentVariants()) > most) {
                most = std::popcount(viewer.presentVariants());
                best = item;
            }
        }
        viewer.ComboSolid->setCurrentIndex(best);
        // Picks the lowest present variant above 0. The shift drops bit 0, countr_zero finds the
        // next set bit, and + 1 restores its number; 0b1010 gives 0 + 1 = 1.
        viewer.selectVariant(std::countr_zero(static_cast<unsigned>(viewer.presentVariants() >> 1)) + 1);
        // Clicks the middle cell (2, 2) of the clearing.
        QTest::mouseClick(viewer.ImgTest, Qt::LeftButton, {}, QPoint(32 * 2 + 5, 32 * 2 + 5));   // a pond
        // Lets pending paints finish so that the grab shows the drawn window.
        QApplication::processEvents();
        shot = viewer.grab().toImage();
        // Closed as rejected, since only the screenshot is wanted.
        return int(QDialog::Rejected);
    });
    form.action("show-terrain")->trigger();
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    QCOMPARE(caption, QStringLiteral("Terrain Tiles (entries #3,#4,#5)"));
    QSet<QRgb> colours;
    // Sampling every third pixel is enough to tell a drawn window from a blank one.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 20, "the window is drawn, not a blank area");
    // The screenshot is saved under the build folder, which is created if needed.
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QStringLiteral("/terrain-viewer.png")));
}

QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, TerrainViewerTest)
#include "TerrainViewerTest.moc"
