// The pixel editor run offscreen: strokes by mouse, the right button's
// restore, lock and wipe, undo and redo, magnification bounds, loading a
// bitmap with and without the palette warning, the modal entry point, and
// the screenshot on one of the demo archive's icons.
#include "DemoImages.h"
#include "DemoSprites.h"

#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"
#include "images/Bmp.h"
#include "images/Png.h"
#include "images/Sprite.h"
#include "ui/app/Application.h"
#include "ui/images/EdPic.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// Fill index of the rig's picture; every restore and wipe check compares pixels against it.
constexpr std::uint8_t kStart = 5;

// A small palette whose colours differ from grayscale.
Palette testPalette()
{
    // Every entry is overwritten, and each component is masked with 0xFC so its low two bits are
    // zero; e.g. i = 100 gives (400 & 0xFC, 155 & 0xFC, 800 & 0xFC) = (144, 152, 32). The loading
    // test relies on those free bits to build a palette that should still count as the same.
    Palette p = Palette::grayscale();
    for (int i = 0; i < pal::kColors; ++i)
        p.colors[static_cast<std::size_t>(i)] = Rgb{static_cast<std::uint8_t>((i * 4) & 0xFC),
            static_cast<std::uint8_t>((255 - i) & 0xFC), static_cast<std::uint8_t>((i * 8) & 0xFC)};
    return p;
}

// Members are initialised in declaration order, so services, picture and palette exist before the
// form that takes them. Destruction runs in reverse, so the form goes before anything it refers
// to.
struct EdPicRig {
    ScratchDir dir;
    ScriptedServices services;
    IndexedImage picture{8, 6, kStart};
    Palette palette = testPalette();
    std::unique_ptr<TEdPicForm> form =
        std::make_unique<TEdPicForm>(services, picture, palette, QStringLiteral("Editing"));

    EdPicRig() { form->show(); }

    // A stroke over the pixels given, with the left (pen) or right (restore) button.
    void stroke(std::initializer_list<QPoint> pixels, bool restore = false)
    {
        // Only the first point reaches beginStroke and carries the restore flag; the points after
        // it continue the same stroke in that mode.
        bool first = true;
        for (const QPoint& p : pixels) {
            if (first)
                form->beginStroke(p.x(), p.y(), restore);
            else
                form->continueStroke(p.x(), p.y());
            first = false;
        }
        form->endStroke();
    }
    // Reads the form's working copy, not rig.picture, which holds the locked background.
    std::uint8_t at(int x, int y) const { return form->working().at(x, y); }
};

// `button` is the button whose state changes and `buttons` is the set held afterwards, so a drag
// is a move with NoButton changing and LeftButton held.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // sendEvent delivers synchronously, so the form's state can be checked as soon as this
    // returns.
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

class EdPicTest : public QObject {
    Q_OBJECT
private slots:
    void mouseStrokesPaintAtTheMagnifiedPixelAndReadOut();
    void rightDragRestoresTheUnlockedPixels();
    void lockThenWipeRestoresTheLockedState();
    void undoAndRedoWholeStrokes();
    void magnificationStaysWithinItsBounds();
    void loadingABitmapWarnsOnlyForAnotherPalette();
    void okHandsBackTheEditedPicture();
    void screenshotOfTheEditor();
};

void EdPicTest::mouseStrokesPaintAtTheMagnifiedPixelAndReadOut()
{
    EdPicRig rig;
    TEdPicForm& f = *rig.form;
    // At magnification 3 a widget point maps to pixel (x / 3, y / 3): (7,4) gives (2,1), (10,4)
    // gives (3,1), and x = 500 lies past the 24-pixel-wide picture.
    f.setMagnification(3);
    QVERIFY(f.StatusModified->text().isEmpty());
    QVERIFY(!f.BtLock->isEnabled() && !f.BtWipe->isEnabled());

    sendMouse(f.PB, QEvent::MouseButtonPress, {7, 4}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(f.PB, QEvent::MouseMove, {10, 4}, Qt::NoButton, Qt::LeftButton);
    sendMouse(f.PB, QEvent::MouseMove, {500, 4}, Qt::NoButton, Qt::LeftButton);   // outside: ignored
    sendMouse(f.PB, QEvent::MouseButtonRelease, {500, 4}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(rig.at(2, 1), std::uint8_t{TEdPicForm::kInitialPen});
    QCOMPARE(rig.at(3, 1), std::uint8_t{TEdPicForm::kInitialPen});
    // Pixel (4,1) stays untouched because the stroke never reached it inside the picture.
    QCOMPARE(rig.at(4, 1), kStart);
    QCOMPARE(f.StatusModified->text(), QStringLiteral("FG Modified"));
    QVERIFY(f.BtLock->isEnabled() && f.BtWipe->isEnabled());
    QVERIFY(f.StatusPixel->text().isEmpty());   // the mouse left the picture
    // Painting changes only the working copy; the caller's picture changes only on a lock.
    QCOMPARE(rig.picture.at(2, 1), kStart);      // nothing locked yet

    // Moving without a button only reads the pixel out.
    sendMouse(f.PB, QEvent::MouseMove, {8, 5}, Qt::NoButton, Qt::NoButton);
    // The hover at (8,5) maps to pixel (2,1), which the stroke painted, so the readout shows the
    // pen's palette entry.
    const Rgb& c = rig.palette.colors[TEdPicForm::kInitialPen];
    QCOMPARE(f.StatusPixel->text(),
        QStringLiteral("(2,1) Color #%1 (R:%2,G:%3,B:%4)").arg(TEdPicForm::kInitialPen).arg(c.r).arg(c.g).arg(c.b));
}

void EdPicTest::rightDragRestoresTheUnlockedPixels()
{
    EdPicRig rig;
    TEdPicForm& f = *rig.form;
    f.setPen(9);
    // Pen stroke over (0,0)..(2,0), then a restore stroke over (1,0)..(3,0). Pixels 1 and 2 go
    // back to the background, pixel 3 was never painted and stays kStart, and pixel 0 keeps 9.
    rig.stroke({{0, 0}, {1, 0}, {2, 0}});
    rig.stroke({{1, 0}, {2, 0}, {3, 0}}, true);
    QCOMPARE(rig.at(0, 0), std::uint8_t{9});
    QCOMPARE(rig.at(1, 0), kStart);
    QCOMPARE(rig.at(2, 0), kStart);
    QCOMPARE(rig.at(3, 0), kStart);
    // Still modified because (0,0) differs from the background.
    QVERIFY(f.modified());
}

void EdPicTest::lockThenWipeRestoresTheLockedState()
{
    EdPicRig rig;
    TEdPicForm& f = *rig.form;
    f.setPen(9);
    rig.stroke({{0, 0}});
    // Locking copies the working pixels into the caller's picture, clears the modified state and
    // the undo history, and disables lock and wipe until the next change.
    f.BtLock->click();
    QVERIFY(!f.modified() && !f.BtLock->isEnabled() && !f.BtWipe->isEnabled());
    QCOMPARE(rig.picture.at(0, 0), std::uint8_t{9});   // the caller's picture is the background
    QVERIFY(!f.canUndo());

    f.setPen(12);
    rig.stroke({{0, 0}, {1, 0}});
    rig.stroke({{0, 0}}, true);   // restores the locked pixel, not the first one
    QCOMPARE(rig.at(0, 0), std::uint8_t{9});
    // Wipe resets every working pixel to the locked background: (1,0) loses pen 12 and (0,0) keeps
    // the locked 9.
    f.BtWipe->click();
    QCOMPARE(f.working(), rig.picture);
    QCOMPARE(rig.at(1, 0), kStart);
    QCOMPARE(rig.at(0, 0), std::uint8_t{9});
    QVERIFY(!f.modified());
    QVERIFY(f.StatusModified->text().isEmpty());
}

void EdPicTest::undoAndRedoWholeStrokes()
{
    EdPicRig rig;
    TEdPicForm& f = *rig.form;
    const IndexedImage start = f.working();
    f.setPen(7);
    // Painting (0,0) twice in one stroke still makes a single undo step; the first undo below goes
    // back to afterFirst, not to an intermediate state.
    rig.stroke({{0, 0}, {1, 0}, {0, 0}});   // a pixel painted twice in one stroke
    const IndexedImage afterFirst = f.working();
    f.setPen(8);
    rig.stroke({{0, 0}, {4, 4}});
    const IndexedImage afterSecond = f.working();
    QVERIFY(f.BtUndo->isEnabled() && !f.BtRedo->isEnabled());

    // Ctrl+Z and Ctrl+Y reach undo and redo through keyboard shortcuts on the form.
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.working(), afterFirst);
    QVERIFY(f.modified());
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.working(), start);
    // Undoing every step makes the form unmodified again and disables undo.
    QVERIFY(!f.modified() && !f.BtUndo->isEnabled());
    f.undo();   // nothing left: nothing changes
    QCOMPARE(f.working(), start);

    QTest::keyClick(&f, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.working(), afterFirst);
    QVERIFY(f.modified());
    QTest::keyClick(&f, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.working(), afterSecond);

    // A new stroke after an undo drops what could be redone.
    f.undo();
    rig.stroke({{5, 5}});
    QVERIFY(!f.canRedo());
    // A lock ends the history.
    f.lockBackground();
    QVERIFY(!f.canUndo());
    QCOMPARE(rig.picture, f.working());
}

void EdPicTest::magnificationStaysWithinItsBounds()
{
    EdPicRig rig;
    TEdPicForm& f = *rig.form;
    QCOMPARE(f.LbMag->text(), QStringLiteral("Magnification: 1"));
    // Twelve presses overshoot on purpose; the value stops at 10 and the plus button is disabled
    // there.
    for (int i = 0; i < 12; ++i)
        QTest::keyClicks(&f, QStringLiteral("+"));
    QCOMPARE(f.magnification(), 10);
    QCOMPARE(f.LbMag->text(), QStringLiteral("Magnification: 10"));
    QVERIFY(!f.BtPlus->isEnabled());
    // The paint box is the picture size times the magnification: 8 × 10 by 6 × 10.
    QCOMPARE(f.PB->size(), QSize(8 * 10, 6 * 10));
    f.BtMinus->click();
    QCOMPARE(f.magnification(), 9);
    for (int i = 0; i < 12; ++i)
        QTest::keyClicks(f.BtOk, QStringLiteral("-"));   // typed anywhere in the window
    QCOMPARE(f.magnification(), 1);
    QVERIFY(!f.BtMinus->isEnabled());
}

void EdPicTest::loadingABitmapWarnsOnlyForAnotherPalette()
{
    EdPicRig rig;
    TEdPicForm& f = *rig.form;
    // Index 3 everywhere with one pixel at 200, so a correct load is easy to tell from a fill.
    IndexedImage drawn(8, 6, 3);
    drawn.at(7, 5) = 200;

    // The editor's palette with remainders below 4 in every component.
    Palette close = rig.palette;
    for (Rgb& c : close.colors) {
        c.r |= 3;
        c.b |= 1;
    }
    Palette other = rig.palette;
    // Flipping bit 2 of one green component goes past the low two bits, so this palette must count
    // as different.
    other.colors[100].g = static_cast<std::uint8_t>(other.colors[100].g ^ 4);

    struct Case {
        const char* name;
        std::string file;
        const Palette* palette;
        bool warned;
    };
    const Case cases[] = {
        {"same_palette_bmp", "same.bmp", &close, false},
        {"other_palette_bmp", "other.bmp", &other, true},
        {"other_palette_png", "other.png", &other, true},
        {"same_palette_png", "same.png", &close, false},
    };
    // Each case writes a file, makes the editor dirty, queues the file name for the open dialog,
    // and loads it. The expected message list depends on whether the file's palette differs.
    for (const Case& c : cases) {
        const std::string path = rig.dir.file(c.file);
        if (c.file.ends_with(".png"))
            writePng(path, drawn, *c.palette);
        else
            SaveBmp(drawn, *c.palette, path);
        // Wipe and one stroke make the editor modified before each load, so the check below shows
        // that the load itself clears it.
        f.wipeForeground();
        rig.stroke({{0, 0}});
        rig.services.calls.clear();
        rig.services.fileNames.push_back(qstr(path));
        f.BtLoad->click();
        const QStringList expected =
            c.warned ? QStringList{QString::fromLatin1(TEdPicForm::kPaletteDiffers)} : QStringList{};
        QVERIFY2(rig.services.messages() == expected, c.name);
        QVERIFY2(f.working() == drawn, c.name);
        // A successful load also locks, so the caller's picture becomes the loaded pixels.
        QVERIFY2(rig.picture == drawn && !f.modified(), c.name);   // loaded and locked
        // Resets the caller's picture because the load just overwrote it, keeping the cases
        // independent.
        rig.picture = IndexedImage(8, 6, kStart);
    }

    // A bitmap of another size is refused; the editor keeps its pixels.
    SaveBmp(IndexedImage(9, 6, 1), rig.palette, rig.dir.file("big.bmp"));
    rig.services.calls.clear();
    rig.services.fileNames.push_back(qstr(rig.dir.file("big.bmp")));
    const IndexedImage before = f.working();
    f.BtLoad->click();
    QCOMPARE(rig.services.messages().size(), 1);
    QVERIFY(rig.services.messages().at(0).contains(QStringLiteral("Bitmap has wrong size (9 x 6 instead of 8 x 6).")));
    QCOMPARE(f.working(), before);

    // Saving writes the working pixels with the editor's palette.
    f.setPen(42);
    rig.stroke({{1, 1}});
    rig.services.fileNames.push_back(qstr(rig.dir.file("saved.bmp")));
    f.BtSave->click();
    Palette saved;
    // LoadBmp is given the expected 8 × 6 size and fills `saved` with the file's palette, so both
    // pixels and palette are checked.
    QCOMPARE(LoadBmp(rig.dir.file("saved.bmp"), 8, 6, &saved), f.working());
    QCOMPARE(saved, rig.palette);
}

void EdPicTest::okHandsBackTheEditedPicture()
{
    ScriptedServices services;
    IndexedImage picture(4, 4, 2);
    // Each queued lambda stands in for running the modal dialog: it edits the form, presses a
    // button and returns the dialog's result.
    services.dialogs.push_back([](QDialog& d) {
        auto& f = static_cast<TEdPicForm&>(d);
        f.setPen(77);
        f.beginStroke(1, 1, false);
        f.endStroke();
        f.BtOk->click();
        return f.result();
    });
    // On OK, EditPicture returns true and writes the edited pixels into the caller's picture.
    QVERIFY(EditPicture(services, nullptr, picture, Palette::grayscale(), QStringLiteral("Editing tile")));
    QCOMPARE(picture.at(1, 1), std::uint8_t{77});

    services.dialogs.push_back([](QDialog& d) {
        auto& f = static_cast<TEdPicForm&>(d);
        f.beginStroke(0, 0, false);
        f.endStroke();
        f.BtCancel->click();
        return f.result();
    });
    // On Cancel it returns false and the picture keeps its old pixels, so (0,0) is still 2.
    QVERIFY(!EditPicture(services, nullptr, picture, Palette::grayscale(), QStringLiteral("Editing tile")));
    QCOMPARE(picture.at(0, 0), std::uint8_t{2});
    // Both queued dialog answers must have been used.
    QVERIFY(services.allAnswered());
}

void EdPicTest::screenshotOfTheEditor()
{
    ScriptedServices services;
    const Palette palette = Palette::fromArchive(demo::demoPalette());
    const Bytes icons = demo::demoIcons();
    // Frame 2 of the demo icons is drawn into an image of the frame's own size, starting from
    // index 0.
    const SpriteFile file(icons, SpriteFormat{false, false});
    IndexedImage icon(file.frame(2).width, file.frame(2).height, 0);
    file.drawFrame(2, icon, 0, 0, std::uint8_t{0});
    TEdPicForm f(services, icon, palette, QStringLiteral("Editing icon #2 of entry #187"));
    f.setMagnification(8);
    f.setPen(demo::colors::shade(demo::colors::kGold, 9));
    // The window is sized to the magnified picture plus room for the controls and status line.
    f.resize(f.PB->width() + 220, f.PB->height() + 110);
    f.show();
    f.hover(21, 23);
    // Lets pending layout and paint events run so the grab shows the finished window.
    QApplication::processEvents();
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(f.grab().save(folder + QStringLiteral("/picture-editor.png")));
}

// Runs the test slots under the project's Application type.
QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, EdPicTest)

#include "EdPicTest.moc"
