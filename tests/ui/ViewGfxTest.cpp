// The sprite viewer run offscreen: opened from the main window on the demo
// archive's footman, its frame field, arrow keys, zoom, player colours and
// animation (its timer driven by hand), and the screenshot.
#include "DemoArchive.h"
#include "support/DemoFixture.h"
#include "DemoImages.h"
#include "DemoSprites.h"

#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"
#include "archive/Settings.h"
#include "base/Error.h"
#include "images/Font.h"
#include "images/Sprite.h"
#include "ui/app/Application.h"
#include "ui/app/Main.h"
#include "ui/archive/FileListView.h"
#include "ui/images/ViewGfx.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// Twelve frames, so the wrap tests run from 1 past 12 and back; each frame is a kSide by kSide
// square.
constexpr int kFrames = 12;
constexpr int kSide = 6;
// Lies in the player ramp, so choosing a player recolours this one pixel of each frame while the
// fill colour 20 + i stays.
constexpr std::uint8_t kRampPixel = pal::kPlayerRampFirst;

// A graphics file of twelve 6 × 6 frames: frame i is filled with colour
// 20 + i, its top-left pixel in the player ramp.
Bytes twelveFrames()
{
    // The frames are stacked in one column, kSide wide and kSide * kFrames tall, on background
    // index 0.
    IndexedImage sheet(kSide, kSide * kFrames, 0);
    SpriteLayout layout;
    layout.maxWidth = kSide;
    layout.maxHeight = kSide;
    for (int i = 0; i < kFrames; ++i) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                sheet.at(x, i * kSide + y) = static_cast<std::uint8_t>(20 + i);
        // Set after the fill loop, which would otherwise overwrite it.
        sheet.at(0, i * kSide) = kRampPixel;
        // Frame i starts at row i * kSide of the sheet; frame index 3, for example, covers rows 18
        // to 23.
        layout.images.push_back(SheetImage{kSide, kSide, 0, i * kSide, 0, 0});
    }
    // Every test here that opens these bytes passes the same SpriteFormat{false, true}.
    return sheetToGfx(sheet, layout, SpriteFormat{false, true}, sprite::kNoTransparentColor);
}

// The viewer shown on the twelve frames with the demo palette.
struct ViewGfxRig {
    // Held by the rig so the tests can work out the colours they expect from it.
    Palette palette = Palette::fromArchive(demo::demoPalette());
    std::unique_ptr<TViewGfxForm> form = std::make_unique<TViewGfxForm>();

    ViewGfxRig()
    {
        // Closing the form must not delete it, since the unique_ptr deletes it again when the rig
        // ends.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // The last argument is the entry number, which the title shows in decimal and hex, as "#1
        // ($1)" for entry 1.
        form->open(twelveFrames(), SpriteFormat{false, true}, palette, 45);
        form->show();
    }
};

// The frame the viewer shows, by the colour in the middle of its panel.
int shownColor(const TViewGfxForm& f)
{
    // Each frame is one solid colour apart from its top-left pixel, so the panel's centre shows
    // the frame's fill colour.
    const QImage panel = f.ImagePanel->grab().toImage();
    // QImage::pixel gives an opaque QRgb, and the callers compare it with an opaque qRgb converted
    // to int the same way.
    return static_cast<int>(panel.pixel(panel.width() / 2, panel.height() / 2));
}

} // namespace

class ViewGfxTest : public QObject {
    Q_OBJECT
private slots:
    void showGraphicsOpensTheViewerOnTheEntry();
    void frameFieldTakesOnlyFrameNumbers();
    void aFontShowsItsGlyphsAsFrames();
    void arrowKeysStepAndWrap();
    void animationStepsAtTheChosenRate();
    void zoomAndPlayerColours();
    void faultyGraphicsShowAnError();
    void screenshotOfTheViewer();
};

void ViewGfxTest::showGraphicsOpensTheViewerOnTheEntry()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("demo.war", quarvane::test::demoArchiveBytes()));
    TMainForm& form = *rig.form;
    // Kind and palette are set on the entry before it is selected, so the viewer opens it as
    // graphics with the demo palette.
    TWarEntry& footman = form.archive().entries()[demo::kFootmanEntry];
    footman.kind = EntryType::Gfx;
    footman.paletteEntry = demo::kPaletteEntry;
    form.selectEntry(demo::kFootmanEntry);
    QVERIFY(form.action("show-gfx")->isEnabled());
    form.action("show-gfx")->trigger();
    // Any recorded call, a message or a question, means opening went wrong; the messages are
    // printed if so.
    QVERIFY2(rig.services.calls.empty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));

    auto* viewer = form.findChild<TViewGfxForm*>();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Graphics of file #45 ($2d)"));
    const int frames = static_cast<int>(demo::footmanFrames().size());
    QCOMPARE(viewer->frameCount(), frames);
    QCOMPARE(viewer->LbPos->text(), QStringLiteral("Image # 1 / %1").arg(frames));
    // Every frame has a cell of equal height, and at zoom 1 the panel shows exactly one cell.
    QCOMPARE(viewer->cellHeight(), viewer->sheet().height() / frames);
    QCOMPARE(viewer->ImagePanel->size(), QSize(viewer->sheet().width(), viewer->cellHeight()));
    QCOMPARE(form.statusText(), QStringLiteral("Showing graphics"));
    viewer->close();
    // The viewer is deleted some time after it closes, not at once, so the check retries until it
    // is gone.
    QTRY_VERIFY(!form.findChild<TViewGfxForm*>());   // freed when closed
}

void ViewGfxTest::aFontShowsItsGlyphsAsFrames()
{
    MainWindowRig rig;
    rig.start(rig.writeArchive("demo.war", quarvane::test::demoArchiveBytes()));
    TMainForm& form = *rig.form;
    TWarEntry& font = form.archive().entries()[demo::kFontEntry];
    font.kind = EntryType::Fnt;
    font.paletteEntry = demo::kPaletteEntry;
    form.selectEntry(demo::kFontEntry);
    // The sprite viewer opens it; the picture window is not offered.
    QVERIFY(!form.action("show-image")->isEnabled());
    // The palette question, answered with its first choice.
    rig.services.dialogs.push_back([](QDialog& d) {
        // Accepting keeps the dialog's first choice, which is preselected.
        d.accept();
        return int(QDialog::Accepted);
    });
    // The Return key only opens the entry if the file list has the focus.
    form.fileList()->setFocus();
    QTest::keyClick(form.fileList(), Qt::Key_Return);
    // Fails if the palette question was not asked or anything else was asked.
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    auto* viewer = form.findChild<TViewGfxForm*>();
    QVERIFY(viewer);
    QCOMPARE(viewer->frameCount(), static_cast<int>(decodeFont(demo::demoFont(), 0).glyphs.size()));
    viewer->close();
}

void ViewGfxTest::frameFieldTakesOnlyFrameNumbers()
{
    ViewGfxRig rig;
    TViewGfxForm& f = *rig.form;
    QCOMPARE(f.LbPos->text(), QStringLiteral("Image # 1 / 12"));
    QCOMPARE(f.EdNumber->text(), QStringLiteral("1"));
    // At zoom 1 a cell is one frame's height, 6 pixels.
    const int cell = f.cellHeight();
    QCOMPARE(cell, kSide);

    struct Case {
        const char* typed;
        int frame;   // the frame shown afterwards
    };
    // The cases run in order, each starting from the frame the last one left: out of range, words,
    // zero, negative and empty text all leave frame 5 shown, while spaces around a number are
    // accepted.
    const Case cases[] = {
        {"5", 5}, {"13", 5}, {"five", 5}, {"0", 5}, {"-1", 5}, {"", 5}, {"12", 12}, {" 3 ", 3}, {"1", 1},
    };
    for (const Case& c : cases) {
        f.EdNumber->setText(QString::fromLatin1(c.typed));
        QVERIFY2(f.currentFrame() == c.frame, c.typed);
        // The sheet slides up one cell per frame: frame 12 puts its top at -6 * 11 = -66.
        QVERIFY2(f.sheetTop() == -cell * (c.frame - 1), c.typed);
        QVERIFY2(f.LbPos->text() == QStringLiteral("Image # %1 / 12").arg(c.frame), c.typed);
        // Frame n, counted from 1, is filled with colour 20 + (n - 1) = 19 + n; frame 5 shows
        // colour 24.
        QVERIFY2(shownColor(f) == static_cast<int>(qRgb(rig.palette.colors[static_cast<std::size_t>(19 + c.frame)].r,
                                      rig.palette.colors[static_cast<std::size_t>(19 + c.frame)].g,
                                      rig.palette.colors[static_cast<std::size_t>(19 + c.frame)].b)),
            c.typed);
    }
    // The up-down control keeps within 1..12.
    f.BtDown->click();
    QCOMPARE(f.currentFrame(), 1);
    f.showFrame(12);
    f.BtUp->click();
    QCOMPARE(f.currentFrame(), 12);
    QCOMPARE(f.EdNumber->text(), QStringLiteral("12"));
}

void ViewGfxTest::arrowKeysStepAndWrap()
{
    ViewGfxRig rig;
    TViewGfxForm& f = *rig.form;
    struct Step {
        Qt::Key key;
        int frame;
    };
    // Right and Up step forward, Left and Down step back, and both wrap: Left on frame 1 gives 12,
    // Right on 12 gives 1.
    const Step steps[] = {{Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2}, {Qt::Key_Left, 1},
        {Qt::Key_Left, 12}, {Qt::Key_Right, 1}, {Qt::Key_Up, 2}, {Qt::Key_Down, 1}};
    for (const Step& step : steps) {
        QTest::keyClick(f.ImagePanel, step.key);
        QCOMPARE(f.currentFrame(), step.frame);
        QCOMPARE(f.EdNumber->text(), QString::number(step.frame));
    }
    // In the number field the up and down keys work its up-down control.
    QTest::keyClick(f.EdNumber, Qt::Key_Up);
    // The steps end on frame 1, so Up in the field gives 2.
    QCOMPARE(f.currentFrame(), 2);
}

void ViewGfxTest::animationStepsAtTheChosenRate()
{
    ViewGfxRig rig;
    TViewGfxForm& f = *rig.form;
    // The interval is 1000 ms divided by the rate: 4 frames a second gives 250 ms, 20 gives 50 ms.
    f.EdRate->setValue(4);
    QCOMPARE(f.AnimTimer->interval(), 250);
    f.BtPlay->click();
    QVERIFY(f.playing() && f.AnimTimer->isActive());
    QCOMPARE(f.BtPlay->text(), QStringLiteral("&Stop"));
    for (int tick = 1; tick <= kFrames; ++tick) {
        // Ticks are called directly rather than waited for; tick k from frame 1 shows k % 12 + 1,
        // so tick 12 wraps back to frame 1.
        f.animationTick();
        QCOMPARE(f.currentFrame(), tick % kFrames + 1);
    }
    // Changing the rate while playing changes the running timer's interval.
    f.EdRate->setValue(20);
    QCOMPARE(f.AnimTimer->interval(), 50);
    f.BtPlay->click();
    QVERIFY(!f.playing());
    QCOMPARE(f.BtPlay->text(), QStringLiteral("&Play"));
}

void ViewGfxTest::zoomAndPlayerColours()
{
    ViewGfxRig rig;
    TViewGfxForm& f = *rig.form;
    QCOMPARE(f.zoom(), 1);
    // Ten presses are more than the zoom can take; it stops at kMaxZoom.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(f.ImagePanel, Qt::Key_Plus);
    QCOMPARE(f.zoom(), TViewGfxForm::kMaxZoom);
    // At the clamped zoom the panel is 48 × 48, eight times the 6-pixel cell.
    QCOMPARE(f.ImagePanel->size(), QSize(kSide * 8, kSide * 8));
    QVERIFY(!f.BtZoomIn->isEnabled());
    // One wheel notch down (delta -120) with Ctrl, sent to the form itself, zooms out one step, 8
    // to 7.
    QWheelEvent down(QPointF(5, 5), f.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &down);
    QCOMPARE(f.zoom(), 7);
    QWheelEvent plain(QPointF(5, 5), f.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &plain);
    QCOMPARE(f.zoom(), 7);   // without Ctrl the wheel does not zoom
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(f.ImagePanel, Qt::Key_Minus);
    QCOMPARE(f.zoom(), TViewGfxForm::kMinZoom);

    // The ramp pixel takes the chosen player's colour; the rest stays.
    auto color = [&](int index) {
        const Rgb& c = rig.palette.colors[static_cast<std::size_t>(index)];
        return qRgb(c.r, c.g, c.b);
    };
    // sheet() is the recoloured image; before a player is chosen the ramp pixel keeps kRampPixel's
    // own palette colour.
    QCOMPARE(f.sheet().pixel(0, 0), color(kRampPixel));
    f.CbPlayer->setCurrentIndex(2);
    QCOMPARE(f.player(), 2);
    // The ramp pixel takes the chosen player's base ramp colour, while its neighbour at (1, 0)
    // keeps frame 1's fill colour 20.
    QCOMPARE(f.sheet().pixel(0, 0), color(pal::kPlayerRampBase[2]));
    QCOMPARE(f.sheet().pixel(1, 0), color(20));
    f.setPlayer(7);
    QCOMPARE(f.sheet().pixel(0, 0), color(pal::kPlayerRampBase[7]));
    // setPlayer also moves the combo box, so the two stay in step either way.
    QCOMPARE(f.CbPlayer->currentIndex(), 7);
}

void ViewGfxTest::faultyGraphicsShowAnError()
{
    TViewGfxForm f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    Bytes cut = twelveFrames();
    // Dropping the last 10 bytes makes decoding fail.
    cut.resize(cut.size() - 10);
    // A failing first open leaves an empty view with no frames.
    QVERIFY_THROWS_EXCEPTION(Error, f.open(cut, SpriteFormat{false, true}, Palette::grayscale(), 1));
    QCOMPARE(f.frameCount(), 0);
    f.open(twelveFrames(), SpriteFormat{false, true}, Palette::grayscale(), 1);
    // A failing open after a good one keeps the frames and title of entry 1 shown before.
    QVERIFY_THROWS_EXCEPTION(Error, f.open(cut, SpriteFormat{false, true}, Palette::grayscale(), 2));
    QCOMPARE(f.frameCount(), kFrames);   // the view stays as it was
    QCOMPARE(f.windowTitle(), QStringLiteral("Graphics of file #1 ($1)"));
}

void ViewGfxTest::screenshotOfTheViewer()
{
    TViewGfxForm f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.open(demo::demoFootman(), SpriteFormat{false, true}, Palette::fromArchive(demo::demoPalette()),
        demo::kFootmanEntry);
    // Zoom, player and frame are set before show() so the grab shows all three.
    f.setZoom(4);
    f.setPlayer(1);
    f.showFrame(3);
    f.show();
    // Lets the shown window lay out and paint before it is grabbed.
    QApplication::processEvents();
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(f.grab().save(folder + QStringLiteral("/sprite-viewer.png")));
}

QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, ViewGfxTest)

#include "ViewGfxTest.moc"
