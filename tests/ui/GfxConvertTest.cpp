// The Graphics Converter window run offscreen: every graphics type to a
// sheet and back through its information file, the settings' checks and
// size label, the palette file, the preview's zoom steps, and the
// screenshot of the demo footman's sheet.
#include "DemoImages.h"
#include "DemoSprites.h"

#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"
#include "base/File.h"
#include "images/Font.h"
#include "images/Converter.h"
#include "images/Sprite.h"
#include "ui/app/Main.h"
#include "ui/archive/FileListView.h"
#include "ui/app/Application.h"
#include "ui/images/GfxConvert.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// The converter over the program's main window, which gives it the
// services, the progress window and debug mode.
struct GfxRig {
    // main is declared first, so it is built before services and dir are bound to members inside
    // it.
    MainWindowRig main;
    ScriptedServices& services = main.services;
    ScratchDir& dir = main.scratch.dir;
    // The converter is held by pointer so a test can destroy it before stopping the main window,
    // as the restart test does.
    std::unique_ptr<TMainCvtForm> form;

    GfxRig()
    {
        // The main window must be running first, because the converter is built over its form.
        main.start();
        form = std::make_unique<TMainCvtForm>(*main.form);
        // The window frees itself when closed; the test owns it instead.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
    }

    // Writes the bytes into the scratch folder and returns the new file's path.
    QString file(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir.file(name);
        qt::writeFile(path, bytes);
        return qstr(path);
    }
    // Only names a file in the scratch folder without creating it; used for outputs the converter
    // is expected to write.
    QString path(const std::string& name) { return qstr(dir.file(name)); }

    // The type must be chosen before the file, and the file name must be queued before the click,
    // because the click asks the scripted services for it.
    void load(GfxType type, const QString& gfx)
    {
        // RbType is indexed by the numeric value of GfxType.
        form->RbType[static_cast<std::size_t>(type)]->click();
        services.fileNames.push_back(gfx);
        form->BtGfxFile->click();
    }
};

// A sheet as the core makes it from a graphics file, for comparing.
Bytes sheetOf(GfxType type, const std::string& gfx, const std::string& sheet, const SheetLayout& layout)
{
    GfxToSheetRequest r;
    r.type = type;
    r.sourcePath = gfx;
    r.sheetPath = sheet;
    r.layout = layout;
    // Always agrees to the dimensions, so the conversion never stops to ask about them.
    r.askDimensions = [](int, int) { return true; };
    convertGfxToSheet(r);
    return qt::readFile(sheet);
}

} // namespace

class GfxConvertTest : public QObject {
    Q_OBJECT
private slots:
    void everyTypeGoesToASheetAndBackThroughItsInfoFile();
    void settingsAreCheckedInOrderAndTheSizeLabelFollowsThem();
    void reconversionChecksItsColourAndAsksAboutOlderInfoFilesOnce();
    void paletteFileLoadsAndCancelReturnsToGrayscale();
    void previewZoomsInItsSteps();
    void conversionShowsProgressAndCancelWritesNothing();
    void debugModeSwitchedAfterOpeningCounts();
    void dialogsStartWhereTheirKindWasLastUsedAfterARestart();
    void screenshotOfTheConverter();
};

// For every type, the test loads a demo file and checks which controls are enabled. It then
// converts to a sheet with an information file (and a mask where offered), reads those back on the
// second page, and converts them back to a graphics file.
void GfxConvertTest::everyTypeGoesToASheetAndBackThroughItsInfoFile()
{
    struct Case {
        GfxType type;
        Bytes content;
        bool sheet;       // the sheet settings are enabled
        bool fill;        // the transparent fill can be chosen
        bool palette;     // a palette file can be chosen
        bool mask;        // a mask is offered (and used on the way back)
    };
    const Case cases[] = {
        {GfxType::Standard, demo::demoFootman(), true, true, true, true},
        {GfxType::Symbols, demo::demoIcons(), true, false, true, false},
        {GfxType::Cursor, demo::demoCursor(), false, false, true, false},
        {GfxType::Image, demo::demoRingsPicture(), false, false, true, false},
        {GfxType::Font, demo::demoFont(), true, true, false, false},
        {GfxType::AlphaStandard, demo::demoAlphaFootman(), true, true, true, true},
        {GfxType::AlphaSymbols, demo::demoAlphaIcons(), true, false, true, false},
    };
    for (const Case& c : cases) {
        const GfxTypeInfo& info = gfxTypeInfo(c.type);
        const QString what = QString::fromLatin1(info.name);
        // A fresh rig per type keeps remembered folders and scripted calls from one case out of
        // the next.
        GfxRig rig;
        TMainCvtForm& f = *rig.form;
        const QString gfx = rig.file("source.gfx", c.content);
        rig.load(c.type, gfx);
        QVERIFY2(rig.services.messages().isEmpty(), qPrintable(what + rig.services.messages().join(QLatin1Char('\n'))));
        QCOMPARE(f.LbGfx->text(), QStringLiteral("\"source.gfx\" loaded."));
        // The info panel must show exactly the summary text the core builds for the same file.
        const GfxFileSummary summary = inspectGfxFile(gfx.toStdString(), c.type);
        QCOMPARE(f.InfoPanel->text(), qstr(summaryText(summary)));
        QVERIFY2(f.EdXIcons->isEnabled() == c.sheet, qPrintable(what));
        QVERIFY2(f.RbOwnTrans->isEnabled() == c.fill, qPrintable(what));
        QVERIFY2(f.BtPalFile->isEnabled() == c.palette, qPrintable(what));
        QVERIFY(f.BtConvert->isEnabled());
        // Without sheet settings, the size label reports the largest frame's width and height.
        if (!c.sheet)
            QCOMPARE(f.LbBMPSize->text(), QStringLiteral("BMP dimensions: %1 x %2").arg(summary.maxWidth).arg(summary.maxHeight));

        // To a sheet, with its information file (and for the encoded types a mask).
        const QString sheet = rig.path("sheet.bmp");
        const QString infoFile = rig.path("sheet.txt");
        const QString mask = rig.path("mask.bmp");
        // Replies are queued in the order the converter asks: sheet name, information file name,
        // then for masked types Yes to the mask question and the mask's name.
        rig.services.fileNames.push_back(sheet);
        rig.services.fileNames.push_back(infoFile);
        if (c.mask) {
            rig.services.answers.push_back(Answer::Yes);
            rig.services.fileNames.push_back(mask);
        }
        f.BtConvert->click();
        // Every queued reply must have been used, or the converter asked fewer questions than
        // scripted.
        QVERIFY2(rig.services.allAnswered(), qPrintable(what + rig.services.describeLeftovers()));
        QVERIFY2(rig.services.messages().isEmpty(), qPrintable(what + rig.services.messages().join(QLatin1Char('\n'))));
        const auto saves = rig.services.callsOf(Call::SaveFile);
        QCOMPARE(saves.at(0).file.title, QStringLiteral("Save resulting BMP as"));
        QVERIFY(saves.at(0).file.filter.contains(QStringLiteral("*.png")));
        QCOMPARE(saves.at(1).file.title, QStringLiteral("Save layout information as..."));
        if (c.mask) {
            QCOMPARE(rig.services.callsOf(Call::Question).at(0).text, QString::fromLatin1(TMainCvtForm::kMaskQuestion));
            QVERIFY(QFileInfo::exists(mask));
        }
        // The file is read as Latin-1 with the length taken from its size on disk.
        const QString written = QString::fromLatin1(reinterpret_cast<const char*>(qt::readFile(infoFile.toStdString()).data()),
            static_cast<qsizetype>(QFileInfo(infoFile).size()));
        // The information file is written with CRLF line ends; the info window below shows the
        // same text with plain LF.
        QVERIFY(written.startsWith(QStringLiteral("# Conversion information for \"source.gfx\" -> \"sheet.bmp\"\r\n")));
        QVERIFY2(written.contains(QStringLiteral("\r\nTYPE=%1\r\n").arg(static_cast<int>(c.type))), qPrintable(what));
        QVERIFY(f.InfoWindow && f.InfoWindow->isVisible());
        QCOMPARE(f.infoText(), QString(written).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(!f.previewImage().isNull());
        QVERIFY(f.BtZoomIn->isEnabled());

        // And back, on the second page.
        rig.services.calls.clear();
        f.ActPageBmp->trigger();
        QCOMPARE(f.Pages->currentIndex(), 1);
        // Reconvert stays disabled until both a sheet and its information file are loaded.
        QVERIFY(!f.BtReconvert->isEnabled());
        rig.services.fileNames.push_back(sheet);
        f.BtBMP->click();
        rig.services.fileNames.push_back(infoFile);
        f.BtInfo->click();
        QCOMPARE(f.LbInfo->text(), QDir::toNativeSeparators(infoFile) + QStringLiteral(", filetype is: ") + what);
        // The encoded types record the sheet's transparent fill, which the
        // way back takes.
        const std::optional<int> recorded = recordedTransparentColor(loadInfoFile(infoFile.toStdString()));
        QCOMPARE(recorded.has_value(), c.type == GfxType::Standard || c.type == GfxType::AlphaStandard);
        if (recorded) {
            // A recorded fill is copied into EdTrCol and selects RbCol.
            QCOMPARE(f.EdTrCol->text(), QString::number(*recorded));
            QVERIFY(f.RbCol->isChecked());
        }
        QVERIFY(f.BtReconvert->isEnabled());
        QVERIFY2(f.BtMask->isEnabled() == c.mask, qPrintable(what));
        if (c.mask) {
            rig.services.fileNames.push_back(mask);
            f.BtMask->click();
            // Loading a mask enables RbMask and selects it.
            QVERIFY(f.RbMask->isEnabled() && f.RbMask->isChecked());
        }
        const QString back = rig.path("back.gfx");
        rig.services.fileNames.push_back(back);
        f.BtReconvert->click();
        QVERIFY2(rig.services.allAnswered(), qPrintable(what + rig.services.describeLeftovers()));
        QVERIFY2(rig.services.messages().isEmpty(), qPrintable(what + rig.services.messages().join(QLatin1Char('\n'))));
        // at(0) is the reconversion's own save, because the log was cleared above.
        QCOMPARE(rig.services.callsOf(Call::SaveFile).at(0).file.title, QStringLiteral("Save graphics file as..."));

        // The file made from the sheet draws the same sheet again.
        SheetLayout layout;
        layout.perRow = 1;
        layout.xSpacing = 1;
        layout.ySpacing = 1;
        if (!c.sheet)
            layout = SheetLayout{1, 0, 0, 0, 0, true};
        const Bytes before = sheetOf(c.type, gfx.toStdString(), rig.dir.file("a.bmp"), layout);
        const Bytes after = sheetOf(c.type, back.toStdString(), rig.dir.file("b.bmp"), layout);
        // Byte-equal sheets show that the round trip through sheet and information file kept every
        // frame.
        QVERIFY2(before == after, qPrintable(what));
    }
}

// Checks the computed sheet size as fields change, then checks that each invalid field stops the
// conversion before any file is asked for.
void GfxConvertTest::settingsAreCheckedInOrderAndTheSizeLabelFollowsThem()
{
    GfxRig rig;
    TMainCvtForm& f = *rig.form;
    rig.load(GfxType::Standard, rig.file("footman.gfx", demo::demoFootman()));
    const GfxFileSummary s = inspectGfxFile(rig.dir.file("footman.gfx"), GfxType::Standard);
    const int n = s.count;
    // More than two frames are needed so that two per row gives several rows and n + 1 is a
    // distinct out-of-range value.
    QVERIFY(n > 2);
    // The window must be active for the focus checks below to see the refocused field.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    f.EdXIcons->setText(QString::number(n));
    f.EdXSpc->setText(QStringLiteral("2"));
    f.EdYSpc->setText(QStringLiteral("3"));
    // With all n frames in one row, each cell is widened by the spacing. For example, 5 frames at
    // most 30 wide with X spacing 2 give 5 × 32 = 160.
    QCOMPARE(f.LbBMPSize->text(), QStringLiteral("BMP dimensions: %1 x %2").arg(n * (s.maxWidth + 2)).arg(s.maxHeight + 3));
    f.EdXIcons->setText(QStringLiteral("2"));
    // Rows are n/2 rounded up, so 5 frames give (5 + 1) / 2 = 3 rows, each maxHeight + 3 tall.
    QCOMPARE(f.LbBMPSize->text(),
        QStringLiteral("BMP dimensions: %1 x %2").arg(2 * (s.maxWidth + 2)).arg(((n + 1) / 2) * (s.maxHeight + 3)));

    // Each bad field is named before any file is asked for, and focused.
    struct Case {
        const char* name;
        QLineEdit* field;
        QString text;
        bool ownFill;
        QString message;
        bool sizeInvalid;
    };
    const QString perRow = QStringLiteral("# of icons per row must be a value from 1 - %1.").arg(n);
    const Case cases[] = {
        {"per_row_zero", f.EdXIcons, QStringLiteral("0"), false, perRow, true},
        {"per_row_above_count", f.EdXIcons, QString::number(n + 1), false, perRow, true},
        {"per_row_not_a_number", f.EdXIcons, QStringLiteral("four"), false, perRow, true},
        {"x_spacing_negative", f.EdXSpc, QStringLiteral("-1"), false, QStringLiteral("X Spacing must not be negative"), true},
        {"y_spacing_negative", f.EdYSpc, QStringLiteral("-1"), false, QStringLiteral("Y Spacing must not be negative"), true},
        {"background_too_big", f.EdBGCol, QStringLiteral("256"), false,
            QStringLiteral("BG color must be a value from 0 - 255"), false},
        {"own_fill_too_big", f.EdTransCol, QStringLiteral("300"), true,
            QStringLiteral("Transparent color must be a value from 0 - 255"), false},
    };
    // All fields are reset to valid values first, so only the field under test can fail.
    for (const Case& c : cases) {
        f.EdXIcons->setText(QStringLiteral("1"));
        f.EdXSpc->setText(QStringLiteral("1"));
        f.EdYSpc->setText(QStringLiteral("1"));
        f.EdBGCol->setText(QStringLiteral("255"));
        f.EdTransCol->setText(QStringLiteral("0"));
        (c.ownFill ? f.RbOwnTrans : f.RbTransBG)->setChecked(true);
        c.field->setText(c.text);
        // Only the per-row and spacing fields make the size label invalid; the colour fields do
        // not affect the size.
        QVERIFY2((f.LbBMPSize->text() == QString::fromLatin1(TMainCvtForm::kSizeInvalid)) == c.sizeInvalid, c.name);
        rig.services.calls.clear();
        f.BtConvert->click();
        QCOMPARE(rig.services.messages(), QStringList{c.message});
        // No save dialog was opened, so the check happens before any file is asked for.
        QVERIFY2(rig.services.callsOf(Call::SaveFile).empty(), c.name);
        QVERIFY2(QApplication::focusWidget() == c.field, c.name);
    }
    // The fill of one's own is not checked while the background fills.
    f.EdTransCol->setText(QStringLiteral("300"));
    f.RbTransBG->setChecked(true);
    rig.services.calls.clear();
    f.BtConvert->click();   // the save dialog is cancelled
    QVERIFY(rig.services.messages().isEmpty());
    QCOMPARE(rig.services.callsOf(Call::SaveFile).size(), std::size_t{1});
}

// Builds a sheet and information file through the core, strips MAXW from a copy, and reconverts
// from that copy.
void GfxConvertTest::reconversionChecksItsColourAndAsksAboutOlderInfoFilesOnce()
{
    GfxRig rig;
    TMainCvtForm& f = *rig.form;
    const QString gfx = rig.file("footman.gfx", demo::demoFootman());
    GfxToSheetRequest r;
    r.sourcePath = gfx.toStdString();
    r.sheetPath = rig.dir.file("sheet.bmp");
    r.infoPath = rig.dir.file("sheet.txt");
    convertGfxToSheet(r);
    // The older kind of information file: no MAXW.
    std::string text;
    {
        const Bytes bytes = qt::readFile(r.infoPath);
        const std::string whole(bytes.begin(), bytes.end());
        // The line from "MAXW=" up to and including its newline is cut out.
        std::size_t at = whole.find("MAXW=");
        QVERIFY(at != std::string::npos);
        text = whole.substr(0, at) + whole.substr(whole.find('\n', at) + 1);
    }
    const QString older = rig.file("older.txt", Bytes(text.begin(), text.end()));

    f.ActPageBmp->trigger();
    rig.services.fileNames.push_back(qstr(r.sheetPath));
    f.BtBMP->click();
    rig.services.fileNames.push_back(older);
    f.BtInfo->click();
    // Loading the information file selects RbCol for its recorded fill.
    QVERIFY(f.RbCol->isEnabled() && f.RbCol->isChecked());

    // Typing into the colour field chooses it; a colour out of range is refused first.
    f.RbNone->setChecked(true);
    f.EdTrCol->clear();
    // keyClicks sends real key events, so this acts as the user typing.
    QTest::keyClicks(f.EdTrCol, QStringLiteral("256"));
    QVERIFY(f.RbCol->isChecked());
    // 256 is refused with a message before any save dialog opens.
    f.BtReconvert->click();
    QCOMPARE(rig.services.messages(), QStringList{QStringLiteral("Transparent color must be a value from 0 - 255")});
    QVERIFY(rig.services.callsOf(Call::SaveFile).empty());

    // The older-version question comes once; No writes nothing and says nothing more.
    rig.services.calls.clear();
    f.EdTrCol->setText(QStringLiteral("255"));
    const QString out = rig.path("out.gfx");
    rig.services.fileNames.push_back(out);
    // No to the older-version question must stop the reconversion without writing out.gfx or
    // showing a message.
    rig.services.answers.push_back(Answer::No);
    f.BtReconvert->click();
    QVERIFY(rig.services.allAnswered());
    const auto questions = rig.services.callsOf(Call::Question);
    QCOMPARE(questions.size(), std::size_t{1});
    QCOMPARE(questions.at(0).text, QString::fromLatin1(font::kOlderInfoQuestion));
    QVERIFY(rig.services.messages().isEmpty());
    QVERIFY(!QFileInfo::exists(out));

    // A TYPE the converter does not know.
    rig.services.calls.clear();
    // TYPE=9 is not a known type, so the label says so, the mask button stays off, and
    // reconversion reports it.
    const QString odd = rig.file("odd.txt", qt::bytesOf("TYPE=9\r\nNUMICONS=1\r\n"));
    rig.services.fileNames.push_back(odd);
    f.BtInfo->click();
    QCOMPARE(f.LbInfo->text(), QDir::toNativeSeparators(odd) + QStringLiteral(", filetype is: Unknown file type."));
    QVERIFY(!f.BtMask->isEnabled());
    rig.services.fileNames.push_back(out);
    f.BtReconvert->click();
    QCOMPARE(rig.services.messages(), QStringList{QStringLiteral("Unknown file type.")});
}

// The palette label and palette follow each load: a loaded file gives its palette, and a cancel or
// a load error returns to grayscale.
void GfxConvertTest::paletteFileLoadsAndCancelReturnsToGrayscale()
{
    GfxRig rig;
    TMainCvtForm& f = *rig.form;
    QCOMPARE(f.LbPal->text(), QStringLiteral("Grayscale"));
    rig.services.fileNames.push_back(rig.file("demo.pal", demo::demoPalette()));
    f.BtPalFile->click();
    QCOMPARE(f.LbPal->text(), QStringLiteral("\"demo.pal\" loaded."));
    QCOMPARE(f.palette(), Palette::fromArchive(demo::demoPalette()));

    // A cancelled dialog drops the loaded palette rather than keeping it.
    rig.services.fileNames.push_back(std::nullopt);
    f.BtPalFile->click();
    QCOMPARE(f.LbPal->text(), QStringLiteral("Grayscale"));
    QCOMPARE(f.palette(), Palette::grayscale());

    // The file is named but never written, so loading it fails with one error message.
    rig.services.fileNames.push_back(rig.path("missing.pal"));
    f.BtPalFile->click();
    QCOMPARE(rig.services.messages().size(), 1);
    QVERIFY(rig.services.messages().at(0).startsWith(QStringLiteral("Error loading palette: ")));
    QCOMPARE(f.LbPal->text(), QStringLiteral("Grayscale"));

    // Fonts draw in their own colours: no palette file.
    f.RbType[static_cast<std::size_t>(GfxType::Font)]->click();
    QVERIFY(!f.BtPalFile->isEnabled() && !f.LbPal->isEnabled());
}

void GfxConvertTest::previewZoomsInItsSteps()
{
    GfxRig rig;
    TMainCvtForm& f = *rig.form;
    // The zoom buttons stay disabled until a conversion has made a preview.
    rig.load(GfxType::Image, rig.file("rings.img", demo::demoRingsPicture()));
    QVERIFY(!f.BtZoomIn->isEnabled());
    rig.services.fileNames.push_back(rig.path("rings.bmp"));
    // Cancelling the information file save means no info window is opened.
    rig.services.fileNames.push_back(std::nullopt);   // no information file
    f.BtConvert->click();
    QVERIFY2(rig.services.messages().isEmpty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
    QVERIFY(!f.InfoWindow);
    const QSize size = f.previewImage().size();
    QCOMPARE(f.LbFaktor->text(), QStringLiteral("x 1"));

    struct Step {
        QPushButton* button;
        double factor;
    };
    // Zooming out from 1 gives 0.5 and stops there. Zooming in goes 0.5 → 1 and then whole steps
    // up to a limit of 6. Zooming out from 6 gives 5.
    const Step steps[] = {{f.BtZoomOut, 0.5}, {f.BtZoomOut, 0.5}, {f.BtZoomIn, 1}, {f.BtZoomIn, 2}, {f.BtZoomIn, 3},
        {f.BtZoomIn, 4}, {f.BtZoomIn, 5}, {f.BtZoomIn, 6}, {f.BtZoomIn, 6}, {f.BtZoomOut, 5}};
    for (const Step& step : steps) {
        step.button->click();
        QCOMPARE(f.zoomFactor(), step.factor);
        QCOMPARE(f.LbFaktor->text(), QStringLiteral("x ") + QString::number(step.factor));
        // The preview width is the original width times the factor, rounded.
        QCOMPARE(f.previewImage().width(), qRound(size.width() * step.factor));
    }
    // A pixel stays a block of one colour when magnified.
    const QImage big = f.previewImage();
    const QImage one = QImage(rig.path("rings.bmp"));
    // At factor 5, source pixel (7, 9) covers the block starting at (35, 45); (39, 47) lies inside
    // that 5 × 5 block.
    QCOMPARE(big.pixel(5 * 7 + 4, 5 * 9 + 2), one.pixel(7, 9));
}

void GfxConvertTest::conversionShowsProgressAndCancelWritesNothing()
{
    GfxRig rig;
    TMainCvtForm& f = *rig.form;
    rig.load(GfxType::Standard, rig.file("footman.gfx", demo::demoFootman()));
    const QString sheet = rig.path("sheet.bmp");
    const QString info = rig.path("sheet.txt");
    // Each run queues sheet and information names and No to the mask. Afterwards, cancelled or
    // not, no wait cursor or status text may remain.
    const auto convert = [&] {
        rig.services.fileNames.push_back(sheet);
        rig.services.fileNames.push_back(info);
        rig.services.answers.push_back(Answer::No);   // no mask
        f.BtConvert->click();
        QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
        QVERIFY2(rig.services.messages().isEmpty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(rig.main.form->statusText(), QString());
    };

    // Cancel, pressed as soon as the progress window is there, stops the
    // conversion before anything is written.
    QTimer pressCancel;
    // A zero-interval timer fires whenever the event loop runs, so it can only reach the progress
    // window if the conversion processes events while showing it.
    pressCancel.setInterval(0);
    QObject::connect(&pressCancel, &QTimer::timeout, [&] {
        if (auto* progress = rig.main.form->findChild<QProgressDialog*>()) {
            progress->cancel();
            pressCancel.stop();
        }
    });
    pressCancel.start();
    convert();
    // Also stops the timer in case it never found a progress window.
    pressCancel.stop();
    QVERIFY(!QFileInfo::exists(sheet));
    QVERIFY(!QFileInfo::exists(info));
    QVERIFY(!f.InfoWindow);
    // A cancelled conversion leaves no info window and no preview.
    QVERIFY(f.previewImage().isNull());

    // Left to run, it reports its progress and writes both files.
    convert();
    // After a full run, the progress window still exists as a child of the main form, hidden, with
    // the sheet-drawing caption.
    const auto* progress = rig.main.form->findChild<QProgressDialog*>();
    QVERIFY(progress);
    QCOMPARE(progress->labelText(), QString::fromLatin1(sprite::kDrawingSheetCaption));
    QVERIFY(!progress->isVisible());
    QVERIFY(QFileInfo::exists(sheet));
    QVERIFY(QFileInfo::exists(info));
}

void GfxConvertTest::debugModeSwitchedAfterOpeningCounts()
{
    GfxRig rig;
    TMainCvtForm& f = *rig.form;
    rig.load(GfxType::Standard, rig.file("footman.gfx", demo::demoFootman()));
    // allFrames, when set, is the reply queued for the extra debug question, after the No to the
    // mask.
    const auto convert = [&](std::optional<Answer> allFrames) {
        rig.services.calls.clear();
        rig.services.fileNames.push_back(rig.path("sheet.bmp"));
        rig.services.fileNames.push_back(std::nullopt);   // no information file
        rig.services.answers.push_back(Answer::No);       // no mask
        if (allFrames)
            rig.services.answers.push_back(*allFrames);
        f.BtConvert->click();
    };
    convert(std::nullopt);
    // Outside debug mode, the mask question is the only one asked.
    QCOMPARE(rig.services.callsOf(Call::Question).size(), std::size_t{1});

    // Debug mode switched on in the main window while the converter is open.
    rig.main.form->fileList()->setFocus();
    // Typing the debug code into the focused file list switches the main window into debug mode.
    QTest::keyClicks(rig.main.form->fileList(), QString::fromLatin1(TMainForm::kDebugCode));
    QVERIFY(rig.main.form->debugMode());
    convert(Answer::Yes);
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    const auto questions = rig.services.callsOf(Call::Question);
    QCOMPARE(questions.size(), std::size_t{2});
    // The open converter picks up debug mode at conversion time and asks the extra question
    // second.
    QCOMPARE(questions.at(1).text, QString::fromLatin1(TMainCvtForm::kDebugAllQuestion));
}

void GfxConvertTest::dialogsStartWhereTheirKindWasLastUsedAfterARestart()
{
    GfxRig rig;
    const QString gfxFolder = rig.path("gfx");
    const QString palFolder = rig.path("palettes");
    QVERIFY(QDir().mkpath(gfxFolder) && QDir().mkpath(palFolder));
    const QString gfx = gfxFolder + QStringLiteral("/footman.gfx");
    qt::writeFile(gfx.toStdString(), demo::demoFootman());
    const QString pal = palFolder + QStringLiteral("/demo.pal");
    qt::writeFile(pal.toStdString(), demo::demoPalette());
    // The palette dialog is the second open dialog. Palette has no folder yet, so it starts in the
    // folder of the graphics file just loaded.
    rig.load(GfxType::Standard, gfx);
    rig.services.fileNames.push_back(pal);
    rig.form->BtPalFile->click();
    QCOMPARE(rig.services.callsOf(Call::OpenFile).at(1).file.preset, gfxFolder + QLatin1Char('/'));

    // The folders are the program's settings: a new run starts where the last one ended.
    rig.form.reset();
    rig.main.stop();
    rig.services.calls.clear();
    rig.main.start();
    rig.form = std::make_unique<TMainCvtForm>(*rig.main.form);
    // Each dialog is cancelled; only its starting folder is checked.
    for (QPushButton* button : {rig.form->BtGfxFile, rig.form->BtPalFile, rig.form->BtBMP}) {
        rig.services.fileNames.push_back(std::nullopt);
        button->click();
    }
    const auto opens = rig.services.callsOf(Call::OpenFile);
    QCOMPARE(opens.size(), std::size_t{3});
    QCOMPARE(opens[0].file.preset, gfxFolder + QLatin1Char('/'));
    QCOMPARE(opens[1].file.preset, palFolder + QLatin1Char('/'));
    // Sheets have never been opened, so the dialog starts in the palette folder, the one used last
    // before the restart.
    QCOMPARE(opens[2].file.preset, palFolder + QLatin1Char('/'));   // no sheet yet: the folder used last
}

void GfxConvertTest::screenshotOfTheConverter()
{
    GfxRig rig;
    TMainCvtForm& f = *rig.form;
    // The demo palette is loaded first so the sheet is drawn in colour rather than grayscale.
    rig.services.fileNames.push_back(rig.file("demo.pal", demo::demoPalette()));
    f.BtPalFile->click();
    rig.load(GfxType::Standard, rig.file("footman.gfx", demo::demoFootman()));
    f.EdXIcons->setText(QStringLiteral("4"));
    f.EdXSpc->setText(QStringLiteral("2"));
    f.EdYSpc->setText(QStringLiteral("2"));
    rig.services.fileNames.push_back(rig.path("footman.bmp"));
    // Replies are queued in this order: sheet name, cancel the information file, then No to the
    // mask.
    rig.services.fileNames.push_back(std::nullopt);
    rig.services.answers.push_back(Answer::No);
    f.BtConvert->click();
    QVERIFY2(rig.services.messages().isEmpty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
    // Two zoom-ins take the preview from x 1 to x 3.
    f.BtZoomIn->click();
    f.BtZoomIn->click();
    f.resize(760, 640);
    // Lets the resize and layout finish before the window is grabbed.
    QApplication::processEvents();
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(f.grab().save(folder + QStringLiteral("/graphics-converter.png")));
}

QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, GfxConvertTest)

#include "GfxConvertTest.moc"
