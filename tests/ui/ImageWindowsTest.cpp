// The picture windows run offscreen over a small archive of palettes,
// pictures and a cursor: the palette choice, the palette grid, the picture
// window, the simple image converter, the extract options with the file
// each writes, the palette chart, and the screenshots of the demo archive's
// palette and title picture.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "archive/Settings.h"
#include "base/Error.h"
#include "images/Bmp.h"
#include "images/ImageEntry.h"
#include "images/Picture.h"
#include "images/RawImage.h"
#include "ui/app/Main.h"
#include "ui/images/AskPal.h"
#include "ui/archive/ExtractAs.h"
#include "ui/images/ImageWindows.h"
#include "ui/images/ImgConvert.h"
#include "ui/images/SelectColor.h"
#include "ui/images/View.h"
#include "ui/images/ViewGfx.h"
#include "ui/common/ViewerWindow.h"
#include "images/Sprite.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// The rows of the test archive.
enum Row { kPalA, kPalB, kImage, kCursor, kTinyImage, kPalCompressed, kTooShort, kRows };

// Fills pal::kRawSize bytes with (k·7) mod 64, so every value lies in 0..63. Bytes 0, 1 and 2 are
// 0, 7 and 14, which the grid later reports times four as R:0 G:28 B:56.
Bytes paletteA()
{
    Bytes raw(pal::kRawSize);
    for (std::size_t k = 0; k < raw.size(); ++k)
        raw[k] = static_cast<std::uint8_t>((k * 7) % 64);
    return raw;
}

// Every colour is the triple 10, 20, 30. A picture shown in this palette therefore reads back as
// qRgb(40, 80, 120), each byte times four.
Bytes paletteB()
{
    Bytes raw;
    for (int k = 0; k < pal::kColors; ++k)
        raw.insert(raw.end(), {10, 20, 30});
    return raw;
}

// Pixel (x, y) holds x + 16·y cut to a byte. With 16 columns every pixel gets its own index, so
// picture(16, 8) uses indices 0..127.
IndexedImage picture(int w, int h)
{
    IndexedImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.at(x, y) = static_cast<std::uint8_t>(x + 16 * y);
    return image;
}

// The entry order must match the Row enum, because the tests address entries by those values; the
// last entry is only three bytes long and serves as kTooShort.
Bytes testArchive()
{
    // The first four bytes give the 1 × 4 size that the dimension question and the caption report
    // later; four pixel bytes follow.
    const Bytes tiny = {1, 0, 4, 0, 5, 6, 7, 8};   // 1 × 4
    return qt::buildArchive({qt::storedEntry(paletteA()), qt::storedEntry(paletteB()),
        qt::storedEntry(encodeImage(picture(16, 8), false)), qt::storedEntry(encodeImage(picture(12, 10), true, 3, 5)),
        qt::storedEntry(tiny), qt::compressedEntry(paletteA()), qt::storedEntry(Bytes{1, 2, 3})});
}

// The main window over the test archive, its entries typed and linked as
// the knowledge base would.
struct ImageRig {
    // The AskForPal option is written before the window starts over the archive. Afterwards every
    // entry gets its kind from the table and loses any palette link (-1), so each test sets the
    // links it needs.
    explicit ImageRig(bool askForPal = false)
    {
        rig.writeSettings(std::string("[Options]\nAskForPal=") + (askForPal ? "1" : "0") + "\n");
        rig.start(rig.writeArchive("pictures.war", testArchive()));
        // kTinyImage and kTooShort are typed as images, so the show-image action applies to them
        // as well.
        const EntryType kinds[kRows] = {EntryType::Pal, EntryType::Pal, EntryType::Img, EntryType::Crs,
            EntryType::Img, EntryType::Pal, EntryType::Img};
        auto& entries = rig.form->archive().entries();
        for (int row = 0; row < kRows; ++row) {
            entries[static_cast<std::size_t>(row)].kind = kinds[row];
            entries[static_cast<std::size_t>(row)].paletteEntry = -1;
        }
    }
    TMainForm& form() { return *rig.form; }
    ScriptedServices& services() { return rig.services; }
    TWarEntry& entry(int row) { return rig.form->archive().entries()[static_cast<std::size_t>(row)]; }
    std::string file(const char* name) { return rig.scratch.dir.file(name); }

    MainWindowRig rig;
};

// Only visible top-level widgets of type W are collected, so windows that were closed but not yet
// deleted are not counted.
template <typename W>
QList<W*> windowsOf()
{
    QList<W*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* typed = qobject_cast<W*>(w); typed && typed->isVisible())
            found << typed;
    return found;
}

// A dialog answer that runs fill on the palette question, then presses Ok.
std::function<int(QDialog&)> answerPalette(std::function<void(TAskPalForm&)> fill, QString* seenField = nullptr,
    bool* seenIndexChecked = nullptr)
{
    // The field and the index button are read before fill changes them, which is how a test sees
    // what the question shows as it opens. The dynamic_cast throws if some other dialog arrives
    // here.
    return [=](QDialog& d) {
        auto& form = dynamic_cast<TAskPalForm&>(d);
        if (seenField)
            *seenField = form.Edit1->text();
        if (seenIndexChecked)
            *seenIndexChecked = form.RadioButton1->isChecked();
        if (fill)
            fill(form);
        return int(QDialog::Accepted);
    };
}

void saveScreenshot(QWidget& widget, const char* name)
{
    // Screenshots go to a folder under the build directory, which mkpath creates when missing.
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    // Pending events are processed first so the grab shows the finished layout.
    QApplication::processEvents();
    QVERIFY(widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
}

} // namespace

class ImageWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void paletteChoiceFollowsLinkOptionAndAnswer();
    void eachMainWindowAsksWithItsOwnPaletteQuestion();
    void gridSelectsByClickAndReadsOut();
    void pictureWindowCaptionsZoomAndDimensionQuestion();
    void simpleConverterWritesImageAndPalette();
    void extractOptionsPerKind();
    void paletteChartFromTheDebugMenu();
    void viewerWindowsShowTheirWholeTitleAndCloseOnEscape();
    void screenshotsOfTheDemoArchive();
};

void ImageWindowsTest::paletteChoiceFollowsLinkOptionAndAnswer()
{
    const Palette a = Palette::fromArchive(paletteA());
    const Palette b = Palette::fromArchive(paletteB());
    const Palette gray = Palette::grayscale();
    struct Case {
        const char* name;
        int link;
        bool askForPal;
        bool asked;                           // the question is shown
        std::function<void(TAskPalForm&)> fill;   // null: Ok as it stands
        bool cancel;
        std::optional<Palette> expected;      // nullopt: cancelled
        const char* presetField;              // the field as shown ("" for no question)
    };
    const auto type = [](const char* text) { return [=](TAskPalForm& f) { f.Edit1->setText(QString::fromLatin1(text)); }; };
    // Without AskForPal, a linked entry takes its palette silently. In every other case the
    // question opens with "0". An answer that is not a usable index, such as text or 99 past the
    // list, falls back to grayscale.
    const Case cases[] = {
        {"linked_without_asking", kPalA, false, false, nullptr, false, a, ""},
        {"linked_preset_with_ask_always", kPalA, true, true, nullptr, false, a, "0"},
        {"linked_overridden_with_ask_always", kPalA, true, true, type("1"), false, b, "0"},
        {"unlinked_defaults_to_grayscale", -1, false, true, nullptr, false, gray, "0"},
        {"unlinked_typed_number", -1, false, true, type("1"), false, b, "0"},
        {"typed_text_is_no_number", -1, false, true, type("one"), false, gray, "0"},
        {"number_past_the_list", -1, false, true, type("99"), false, gray, "0"},
        {"grayscale_chosen_over_number", -1, false, true,
            [](TAskPalForm& f) { f.Edit1->setText(QStringLiteral("1")); f.RadioButton2->setChecked(true); }, false, gray, "0"},
        {"cancelled", -1, false, true, nullptr, true, std::nullopt, "0"},
    };
    // Each case gets a fresh rig, so settings the question remembers from one case cannot leak
    // into the next.
    for (const Case& c : cases) {
        ImageRig rig(c.askForPal);
        rig.entry(kImage).paletteEntry = c.link;
        QString field;
        bool indexChecked = false;
        if (c.asked) {
            if (c.cancel)
                rig.services().dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); });
            else
                rig.services().dialogs.push_back(answerPalette(c.fill, &field, &indexChecked));
        }
        std::optional<Palette> got;
        // A cancelled question ends choose by throwing Cancelled, which leaves got empty so it can
        // match nullopt.
        try {
            got = PictureEntryPalette(rig.form()).choose(rig.entry(kImage));
        } catch (const Cancelled&) {
        }
        QVERIFY2(got == c.expected, c.name);
        QVERIFY2(rig.services().allAnswered(), c.name);
        if (c.asked && !c.cancel) {
            QCOMPARE(field, QString::fromLatin1(c.presetField));
            // The index button starts checked exactly when the entry has a palette link.
            QVERIFY2(indexChecked == (c.link >= 0), c.name);
        }
    }

    // The question keeps its settings from one asking to the next.
    ImageRig rig;
    // Two answers are queued for one PictureEntryPalette. The first types 1; the second only
    // records what the question shows when it opens again.
    rig.services().dialogs.push_back(answerPalette([](TAskPalForm& f) { f.Edit1->setText(QStringLiteral("1")); }));
    QString field;
    bool indexChecked = false;
    rig.services().dialogs.push_back(answerPalette(nullptr, &field, &indexChecked));
    PictureEntryPalette palettes(rig.form());
    QVERIFY(palettes.choose(rig.entry(kImage)) == b);
    // The cursor entry is unlinked, so the question is asked a second time. It opens with "1" and
    // the index button checked, carried over from the first answer, and Ok gives palette B again.
    QVERIFY(palettes.choose(rig.entry(kCursor)) == b);
    QCOMPARE(field, QStringLiteral("1"));
    QVERIFY(indexChecked);
}

// Both rigs live in one process. After the first window's question is answered with 1, the second
// window's question must still open fresh and belong to the second window.
void ImageWindowsTest::eachMainWindowAsksWithItsOwnPaletteQuestion()
{
    ImageRig first;
    ImageRig second;
    first.services().dialogs.push_back(answerPalette([](TAskPalForm& f) { f.Edit1->setText(QStringLiteral("1")); }));
    first.form().selectEntry(kImage);
    first.form().action("show-image")->trigger();
    QVERIFY(first.services().allAnswered());

    // The second window's question opens as new, over the second window.
    QString field;
    // Starting at true means the check at the end proves the dialog really reported the button
    // unchecked.
    bool indexChecked = true;
    const QWidget* parent = nullptr;
    second.services().dialogs.push_back([&](QDialog& d) {
        parent = d.parentWidget();
        return answerPalette(nullptr, &field, &indexChecked)(d);
    });
    second.form().selectEntry(kImage);
    second.form().action("show-image")->trigger();
    QVERIFY(second.services().allAnswered());
    QCOMPARE(parent, &second.form());
    QCOMPARE(field, QStringLiteral("0"));
    QVERIFY(!indexChecked);
    // The picture windows are closed so that later tests' windowsOf searches start empty.
    for (TViewForm* view : windowsOf<TViewForm>())
        view->close();
}

void ImageWindowsTest::gridSelectsByClickAndReadsOut()
{
    ImageRig rig;
    rig.form().selectEntry(kPalA);
    QVERIFY(rig.form().action("show-palette")->isEnabled());
    rig.form().action("show-palette")->trigger();
    const auto grids = windowsOf<TSelectColorForm>();
    QCOMPARE(grids.size(), 1);
    TSelectColorForm& grid = *grids[0];
    // The caption shows the entry number in decimal and then in hex; both are 0 here.
    QCOMPARE(grid.windowTitle(), QStringLiteral("Palette of entry #0 ($0)"));
    QCOMPARE(grid.infoText(), QStringLiteral("Color #0 - R:0 G:28 B:56"));
    QSignalSpy selected(&grid, &TSelectColorForm::colorSelected);
    QSignalSpy closed(&grid, &TSelectColorForm::closed);

    struct Click {
        Qt::MouseButton button;
        QPoint at;
        int expected;
    };
    // The grid cells are 16 px square. (17, 33) falls in column 1, row 2, so the index is 2·16 + 1
    // = 33; (255, 255) falls in column 15, row 15, which gives 255.
    const Click clicks[] = {
        {Qt::LeftButton, {17, 33}, 33},     // column 1, row 2
        {Qt::RightButton, {0, 0}, 33},      // other buttons are ignored
        {Qt::LeftButton, {255, 255}, 255},  // the last cell's last pixel
        {Qt::LeftButton, {255, 255}, 255},  // the same cell again: no change
    };
    for (const Click& c : clicks) {
        QTest::mouseClick(grid.Grid, c.button, {}, c.at);
        QCOMPARE(grid.selected(), c.expected);
    }
    // Only two signals come: the right click and the repeated click on the same cell emit nothing.
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(0).at(0).toInt(), 33);
    // Colour 255 of palette A: bytes 765..767 are 7·765 mod 64 … times 4.
    QCOMPARE(grid.infoText(), QStringLiteral("Color #255 - R:%1 G:%2 B:%3")
                                  .arg((765 * 7 % 64) * 4).arg((766 * 7 % 64) * 4).arg((767 * 7 % 64) * 4));

    // A double-click closes the grid; the event loop must run before the window drops out of the
    // visible list.
    QTest::mouseDClick(grid.Grid, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(closed.size(), 1);
    QApplication::processEvents();
    QVERIFY(windowsOf<TSelectColorForm>().isEmpty());

    // A palette shorter than 256 colours: the rest is black.
    TSelectColorForm shortGrid;
    // Five bytes make one full colour (63, 0, 31) and two bytes left over. Colour 1, which is
    // selected first, is therefore black, and colour 0 reads 63·4 = 252, 0 and 31·4 = 124.
    shortGrid.setArchivePalette(Bytes{63, 0, 31, 1, 2}, 1);
    QCOMPARE(shortGrid.infoText(), QStringLiteral("Color #1 - R:0 G:0 B:0"));
    shortGrid.select(0);
    QCOMPARE(shortGrid.infoText(), QStringLiteral("Color #0 - R:252 G:0 B:124"));
}

void ImageWindowsTest::pictureWindowCaptionsZoomAndDimensionQuestion()
{
    ImageRig rig;
    ScriptedServices& s = rig.services();
    // The image uses palette B and the other two entries use palette A, so no case asks the
    // palette question.
    rig.entry(kImage).paletteEntry = kPalB;
    rig.entry(kCursor).paletteEntry = kPalA;
    rig.entry(kTinyImage).paletteEntry = kPalA;

    struct Case {
        int row;
        std::optional<Answer> dimensions;   // the answer to the dimension question, when asked
        const char* caption;                // null: no window
        QSize size;
    };
    // The cursor caption adds the hotspot given to encodeImage. Answering No to the dimension
    // question of the 1 × 4 entry opens no window.
    const Case cases[] = {
        {kImage, std::nullopt, "Image data of file #2 ($2): 16 x 8", {16, 8}},
        {kCursor, std::nullopt, "Cursor image of file #3 ($3): 12 x 10, Hotspot: (3,5)", {12, 10}},
        {kTinyImage, Answer::Yes, "Image data of file #4 ($4): 1 x 4", {1, 4}},
        {kTinyImage, Answer::No, nullptr, {}},
    };
    for (const Case& c : cases) {
        // Calls are cleared for each case, so callsOf(Question).at(0) is this case's question.
        s.calls.clear();
        if (c.dimensions)
            s.answers.push_back(*c.dimensions);
        rig.form().selectEntry(c.row);
        QVERIFY(rig.form().action("show-image")->isEnabled());
        rig.form().action("show-image")->trigger();
        QVERIFY2(s.allAnswered(), qPrintable(s.describeLeftovers()));
        QVERIFY(s.messages().isEmpty());
        if (c.dimensions)
            QCOMPARE(s.callsOf(Call::Question).at(0).text,
                QStringLiteral("If this is really an image or cursor file it has the dimensions 1x4. Continue anyway ?"));
        QCOMPARE(rig.form().statusText(), QString());
        const auto views = windowsOf<TViewForm>();
        if (!c.caption) {
            QVERIFY(views.isEmpty());
            continue;
        }
        QCOMPARE(views.size(), 1);
        QCOMPARE(views[0]->windowTitle(), QString::fromLatin1(c.caption));
        QCOMPARE(views[0]->picture().size(), c.size);
        views[0]->close();
        QApplication::processEvents();
    }

    // The picture in its palette, zoomed with the keys within 1× … 8×.
    rig.form().selectEntry(kImage);
    rig.form().action("show-image")->trigger();
    TViewForm& view = *windowsOf<TViewForm>().at(0);
    // Pixel (1, 0) holds index 1, and palette B maps every index to 10, 20, 30 times four.
    QCOMPARE(view.picture().pixel(1, 0), qRgb(40, 80, 120));
    // A second Minus at zoom 1 leaves it at 1, so the zoom does not go below 1×.
    const std::pair<int, int> keys[] = {{Qt::Key_Plus, 2}, {Qt::Key_Minus, 1}, {Qt::Key_Minus, 1}};
    for (const auto& [key, zoom] : keys) {
        QTest::keyClick(&view, static_cast<Qt::Key>(key));
        QCOMPARE(view.zoom(), zoom);
    }
    // Ten presses from 1 would pass 8, so the result shows that the zoom stops at kMaxZoom.
    for (int k = 0; k < 10; ++k)
        QTest::keyClick(&view, Qt::Key_Plus);
    QCOMPARE(view.zoom(), TViewForm::kMaxZoom);
    // Nearest neighbour: each source pixel is an 8 × 8 block.
    const QImage shown = view.Image->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(16 * 8, 8 * 8));
    // Both points fall in the block of source pixel (1, 0), because 15 / 8 = 1 and 7 / 8 = 0 for
    // x, and 7 / 8 = 0 and 0 / 8 = 0 for y.
    QCOMPARE(shown.pixelColor(15, 7), shown.pixelColor(8, 0));
    // Ctrl+wheel zooms too; the wheel alone scrolls.
    const auto wheel = [&view](int delta, Qt::KeyboardModifiers modifiers) {
        // The vertical angle delta is delta; one notch is ±120. The event goes to the scroll
        // area's viewport, where wheel input arrives.
        QWheelEvent event(QPointF(4, 4), QPointF(4, 4), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.Scroll->viewport(), &event);
    };
    // One notch back with Ctrl goes from 8 to 7; the same notch without Ctrl leaves the zoom
    // alone, and a notch forward with Ctrl returns it to 8.
    wheel(-120, Qt::ControlModifier);
    QCOMPARE(view.zoom(), 7);
    wheel(-120, Qt::NoModifier);
    QCOMPARE(view.zoom(), 7);
    wheel(120, Qt::ControlModifier);
    QCOMPARE(view.zoom(), 8);
    view.close();

    // Too short to be a picture: said, and no palette asked for.
    s.calls.clear();
    rig.form().selectEntry(kTooShort);
    rig.form().action("show-image")->trigger();
    QCOMPARE(s.messages(), QStringList{QString::fromLatin1(rawimage::kFarTooShort)});
    // No Dialog call means the palette question was never opened for the three-byte entry.
    QVERIFY(s.callsOf(Call::Dialog).empty());
}

void ImageWindowsTest::simpleConverterWritesImageAndPalette()
{
    ImageRig rig;
    ScriptedServices& s = rig.services();
    const Palette colours = Palette::fromArchive(paletteA());
    const IndexedImage image = picture(30, 9);   // 30 wide: rows padded to 32 in the BMP
    const std::string bmp = rig.file("in.bmp");
    const std::string png = rig.file("in.png");
    // The same image and palette go into a BMP and a PNG, so both sources must convert to
    // identical output.
    SaveBmp(image, colours, bmp);
    writePicture(png, image, colours);
    const std::string text = rig.file("in.txt");
    qt::writeFile(text, qt::bytesOf("not a picture"));

    struct Case {
        const char* name;
        bool palette;   // the palette button, else the image button
        std::string source;
        bool saveChosen;
        Bytes expected;          // the file written
        const char* message;     // the error shown, if any
    };
    const auto rawPalette = colours.toArchive();
    // The image button must write encodeImage(image, false) and the palette button the palette in
    // archive form. A text file given as source gives the BMP error even for the palette button.
    const Case cases[] = {
        {"bmp_to_image", false, bmp, true, encodeImage(image, false), nullptr},
        {"png_to_image", false, png, true, encodeImage(image, false), nullptr},
        {"bmp_to_palette", true, bmp, true, Bytes(rawPalette.begin(), rawPalette.end()), nullptr},
        {"png_to_palette", true, png, true, Bytes(rawPalette.begin(), rawPalette.end()), nullptr},
        {"save_cancelled", false, bmp, false, {}, nullptr},
        {"not_a_bitmap", true, text, true, {}, "Error converting BMP : This is not a Windows BMP file."},
    };
    for (const Case& c : cases) {
        const std::string out = rig.file((std::string(c.name) + ".out").c_str());
        TImgConvertForm form(s, &rig.form());
        QCOMPARE(form.windowTitle(), QStringLiteral("Image Converter"));
        s.calls.clear();
        s.fileNames.push_back(qstr(c.source));
        // Two names are queued in order, first for the open dialog and then for the save dialog;
        // nullopt stands for cancelling the save dialog.
        s.fileNames.push_back(c.saveChosen ? std::optional<QString>(qstr(out)) : std::nullopt);
        (c.palette ? form.BtPal : form.BtImg)->click();
        QVERIFY2(s.allAnswered(), c.name);
        const auto dialogs = s.calls;
        // The save dialog is shown even when the source later fails to convert, since the error
        // case checks both dialogs before its message.
        QCOMPARE(dialogs.at(0).file.title, QStringLiteral("Select BitMap file"));
        QCOMPARE(dialogs.at(1).file.title,
            c.palette ? QStringLiteral("Save resulting color palette as") : QStringLiteral("Save resulting image data as"));
        if (c.message) {
            QCOMPARE(s.messages(), QStringList{QString::fromLatin1(c.message)});
            continue;
        }
        QVERIFY2(s.messages().isEmpty(), qPrintable(s.messages().join(QLatin1Char('\n'))));
        if (c.saveChosen)
            QVERIFY2(qt::readFile(out) == c.expected, c.name);
        else
            QVERIFY(!QFileInfo::exists(qstr(out)));
    }
    // The tools menu opens it.
    s.dialogs.push_back([](QDialog& d) { return d.windowTitle() == QStringLiteral("Image Converter") ? 0 : 1; });
    rig.form().action("tool-image-converter")->trigger();
    QVERIFY(s.allAnswered());
}

void ImageWindowsTest::extractOptionsPerKind()
{
    const QString all = QStringLiteral("All files (*.*)|*.*");
    struct Case {
        const char* name;
        int row;
        QStringList items;       // the conversions, before "just save it like it is"
        int defaultTag;
        bool boxEnabled;         // as the dialog opens
        bool boxChecked;
        int chosenTag;           // -1: cancel
        QString filter;
        QString extension;
        std::function<bool(const std::string&)> written;
    };
    const Palette a = Palette::fromArchive(paletteA());
    const QStringList picture = {QStringLiteral("BMP (Windows Bitmap format)"), QStringLiteral("PNG (indexed PNG format)")};
    const auto isPicture = [a](const std::string& path) {
        const Picture p = readPicture(path);
        return p.image == ::picture(16, 8) && p.palette == a;
    };
    const QStringList palette = {QStringLiteral("PAL (JASC ascii format)"), QStringLiteral("PAL (Microsoft RIFF format)")};
    const auto holds = [](Bytes expected) { return [=](const std::string& p) { return qt::readFile(p) == expected; }; };
    const auto beginsWith = [](std::string head) {
        return [=](const std::string& p) {
            const Bytes b = qt::readFile(p);
            return b.size() >= head.size() && std::equal(head.begin(), head.end(), b.begin());
        };
    };
    const QString jascFilter = QStringLiteral("JASC Palette files (*.pal)|*.pal|") + all;
    // Tag 0 is always "just save it like it is". Images open on tag 1 (BMP) and palettes on tag 0.
    // The decompress box is enabled and checked on opening only for the compressed palette.
    const Case cases[] = {
        {"image_as_bmp", kImage, picture, 1, false, false, 1, QStringLiteral("Window Bitmap files (*.bmp)|*.bmp|") + all,
            QStringLiteral(".bmp"), [=](const std::string& p) { return !isPngFile(p) && isPicture(p); }},
        {"image_as_png", kImage, picture, 1, false, false, 2, QStringLiteral("Indexed PNG files (*.png)|*.png|") + all,
            QStringLiteral(".png"), [=](const std::string& p) { return isPngFile(p) && isPicture(p); }},
        {"image_as_stored", kImage, picture, 1, false, false, 0, all, QStringLiteral(".raw"),
            holds(encodeImage(::picture(16, 8), false))},
        {"palette_as_jasc", kPalA, palette, 0, false, false, 1, jascFilter, QStringLiteral(".pal"),
            beginsWith("JASC-PAL\r\n0100\r\n256\r\n0 28 56\r\n")},
        {"palette_as_riff", kPalA, palette, 0, false, false, 2,
            QStringLiteral("Microsoft Palette files (*.pal)|*.pal|") + all, QStringLiteral(".pal"),
            [](const std::string& p) {
                const Bytes b = qt::readFile(p);
                // A 256-colour RIFF palette is 1048 bytes, 24 header bytes plus 256·4; bytes 22
                // and 23 hold the colour count as 0 + 1·256.
                return b.size() == 1048 && b[22] == 0 && b[23] == 1;   // 256 colours
            }},
        {"palette_stored", kPalA, palette, 0, false, false, 0, all, QStringLiteral(".rgb"), holds(paletteA())},
        {"compressed_palette_decoded", kPalCompressed, palette, 0, true, true, 0, all, QStringLiteral(".rgb"),
            holds(paletteA())},
        {"compressed_palette_as_jasc", kPalCompressed, palette, 0, true, true, 1, jascFilter, QStringLiteral(".pal"),
            beginsWith("JASC-PAL\r\n0100\r\n256\r\n0 28 56\r\n")},
        {"cancelled", kPalA, palette, 0, false, false, -1, {}, {}, nullptr},
    };
    ImageRig rig;
    ScriptedServices& s = rig.services();
    rig.entry(kImage).paletteEntry = kPalA;
    for (const Case& c : cases) {
        s.calls.clear();
        QStringList items;
        // Starting at -2 means a dialog that never ran cannot match any expected tag.
        int defaultTag = -2;
        bool enabled = false, checked = false, enabledForStored = false;
        QString label;
        // The lambda captures by reference and runs inside trigger below, while these locals are
        // still alive.
        s.dialogs.push_back([&](QDialog& d) {
            auto& form = dynamic_cast<TExtractAsForm&>(d);
            label = form.LbType->text();
            for (QAbstractButton* b : form.Items->buttons())
                items << b->text();
            defaultTag = form.tag();
            enabled = form.CbDecompress->isEnabled();
            checked = form.CbDecompress->isChecked();
            if (c.chosenTag < 0)
                return int(QDialog::Rejected);
            form.setTag(c.chosenTag);
            // The box is read again after setTag, so this value reflects the chosen conversion
            // rather than the opening state.
            enabledForStored = form.CbDecompress->isEnabled();
            return int(QDialog::Accepted);
        });
        const QString out = qstr(rig.file(c.name)) + c.extension;
        if (c.chosenTag >= 0)
            s.fileNames.push_back(out);
        rig.form().selectEntry(c.row);
        rig.form().action("extract")->trigger();
        QVERIFY2(s.allAnswered(), qPrintable(QString::fromLatin1(c.name) + s.describeLeftovers()));
        QVERIFY2(s.messages().isEmpty(), qPrintable(s.messages().join(QLatin1Char('\n'))));
        QCOMPARE(items, c.items + QStringList{QStringLiteral("just save it like it is")});
        QCOMPARE(label, c.row == kImage ? QStringLiteral("Filetype: Image Data") : QStringLiteral("Filetype: Color palette"));
        QVERIFY2(defaultTag == c.defaultTag, c.name);
        QVERIFY2(enabled == c.boxEnabled && checked == c.boxChecked, c.name);
        if (c.chosenTag < 0) {
            QVERIFY(s.callsOf(Call::SaveFile).empty());
            continue;
        }
        // After the choice the box is enabled only for tag 0 on a row other than kPalA, that is,
        // when storing the image or the compressed palette.
        QVERIFY2(enabledForStored == (c.chosenTag == 0 && (c.row != kPalA)), c.name);
        const FileRequest request = s.callsOf(Call::SaveFile).at(0).file;
        QCOMPARE(request.filter, c.filter);
        // The preset name is the row in three digits plus the extension; row 2 with ".bmp" gives
        // ".../002.bmp".
        QVERIFY2(request.preset.endsWith(QStringLiteral("/%1%2").arg(c.row, 3, 10, QLatin1Char('0')).arg(c.extension)), qPrintable(request.preset));
        QVERIFY2(c.written(out.toStdString()), c.name);
    }
}

void ImageWindowsTest::paletteChartFromTheDebugMenu()
{
    ImageRig rig;
    ScriptedServices& s = rig.services();
    const std::string raw = rig.file("color.rgb");
    qt::writeFile(raw, paletteA());
    const QString chart = qstr(rig.file("chart.png"));
    // Two names are queued in order: the raw palette to read, then the chart file to write.
    s.fileNames.push_back(qstr(raw));
    s.fileNames.push_back(chart);
    QVERIFY(rig.form().action("palette-chart")->isEnabled());
    rig.form().action("palette-chart")->trigger();
    QCOMPARE(s.messages(), QStringList{QStringLiteral("done")});
    const Picture written = readPicture(chart.toStdString());
    // The chart image must equal paletteChart(), drawn in the colours of palette A.
    QCOMPARE(written.image, paletteChart());
    QVERIFY(written.palette == Palette::fromArchive(paletteA()));

    // A palette file that is missing: said, and nothing written.
    s.calls.clear();
    // With a missing palette file, exactly one message is shown and the chart file is never
    // created.
    s.fileNames.push_back(qstr(rig.file("missing.rgb")));
    s.fileNames.push_back(qstr(rig.file("never.bmp")));
    rig.form().action("palette-chart")->trigger();
    QCOMPARE(s.messages().size(), 1);
    QVERIFY(!QFileInfo::exists(qstr(rig.file("never.bmp"))));
}

void ImageWindowsTest::viewerWindowsShowTheirWholeTitleAndCloseOnEscape()
{
    ImageRig rig;
    rig.entry(kCursor).paletteEntry = kPalA;
    const auto shown = [](QWidget* w, const char* name) {
        QVERIFY2(w, name);
        QApplication::processEvents();   // the layout follows the title
        QVERIFY2(w->width() >= titleBarWidth(*w, w->windowTitle()),
            qPrintable(QStringLiteral("%1: %2 wide for \"%3\"").arg(name).arg(w->width()).arg(w->windowTitle())));
        // Escape closes the window from whichever of its widgets has the focus.
        QPointer<QWidget> window = w;
        w->activateWindow();
        // When no child has the focus, the key goes to the window itself.
        QWidget* focused = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(focused, Qt::Key_Escape);
        QApplication::processEvents();
        // The QPointer turns null if the window deletes itself on close, and that also counts as
        // closed.
        QVERIFY2(!window || !window->isVisible(), name);
    };

    rig.form().selectEntry(kPalA);
    rig.form().action("show-palette")->trigger();
    shown(windowsOf<TSelectColorForm>().value(0), "palette");

    rig.form().selectEntry(kCursor);
    rig.form().action("show-image")->trigger();
    shown(windowsOf<TViewForm>().value(0), "cursor");

    // A 2 × 2 frame of colour 7 in a one-image sprite layout is enough to open the sprite viewer.
    IndexedImage frame(2, 2, 7);
    SpriteLayout layout;
    layout.maxWidth = 2;
    layout.maxHeight = 2;
    layout.images.push_back(SheetImage{2, 2, 0, 0, 0, 0});
    auto* viewer = new TViewGfxForm;   // frees itself when closed
    viewer->open(sheetToGfx(frame, layout, SpriteFormat{false, true}, sprite::kNoTransparentColor),
        SpriteFormat{false, true}, Palette::grayscale(), 300);
    viewer->show();
    // Putting the focus on the number field sends Escape from a child widget rather than from the
    // window.
    viewer->EdNumber->setFocus();
    shown(viewer, "sprite");
    // The cursor is linked to palette A, so no window raised a question or a message.
    QVERIFY(rig.services().calls.empty());
}

void ImageWindowsTest::screenshotsOfTheDemoArchive()
{
    const QString demo = QStringLiteral(QUARVANE_BUILD_DIR "/demo.war");
    const QString knowledgeBase = QDir::cleanPath(QStringLiteral(QUARVANE_TEST_DATA "/../../data/Dav131.knw"));
    if (!QFileInfo::exists(demo))
        QSKIP("the demo archive is made by the build; build the quarvane_demo target first");
    MainWindowRig rig;
    // The knowledge base is loaded on start, so the demo entries come up typed and linked without
    // any palette question.
    rig.writeSettings("[Options]\nAutoloadKnwB=1\n[Environment]\nKnwFile=" + knowledgeBase.toStdString() + "\n");
    rig.start(demo);
    TMainForm& form = *rig.form;

    // The title picture and the cursor take the demo palette by their link.
    for (const int row : {299, 301, 287}) {
        form.selectEntry(row);
        form.action("show-image")->trigger();
    }
    // No service calls at all means no picture asked for a palette and no message was shown.
    QVERIFY2(rig.services.calls.empty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
    const auto views = windowsOf<TViewForm>();
    QCOMPARE(views.size(), 3);
    QStringList captions;
    for (TViewForm* v : views)
        captions << v->windowTitle();
    // Entry 299 shows as $12b, its number in hex.
    QVERIFY2(captions.contains(QStringLiteral("Image data of file #299 ($12b): 640 x 480")), qPrintable(captions.join('|')));
    for (TViewForm* v : views)
        if (v->windowTitle().contains(QStringLiteral("#299")))
            saveScreenshot(*v, "picture-window.png");

    form.selectEntry(300);
    form.action("show-palette")->trigger();
    TSelectColorForm& grid = *windowsOf<TSelectColorForm>().at(0);
    // The click hits the middle of the cell in column 9, row 4, which gives index 4·16 + 9 = 73.
    QTest::mouseClick(grid.Grid, Qt::LeftButton, {}, QPoint(16 * 9 + 8, 16 * 4 + 8));   // the gold ramp's full colour
    QCOMPARE(grid.selected(), 73);
    saveScreenshot(grid, "palette-window.png");
}

QUARVANE_WINDOW_TEST(ImageWindowsTest)
#include "ImageWindowsTest.moc"
