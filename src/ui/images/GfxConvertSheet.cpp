// TMainCvtForm's first page: a graphics file to a sheet, its information
// file and mask, and the sheet's preview.
#include "ui/images/GfxConvert.h"

#include "base/Error.h"
#include "base/Status.h"
#include "base/Text.h"
#include "ui/common/IntDlg.h"
#include "ui/common/Text.h"
#include "ui/common/Workspace.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace quarvane::ui {

namespace {

constexpr const char* kLoadedSuffix = " loaded.";
constexpr const char* kErrorLoadingPalette = "Error loading palette: ";

constexpr const char* kSelectGfxTitle = "Select graphics file";
constexpr const char* kSelectPaletteTitle = "Select palette file";
constexpr const char* kSaveSheetTitle = "Save resulting BMP as";
constexpr const char* kSaveInfoTitle = "Save layout information as...";
constexpr const char* kSaveMaskTitle = "Save transparency mask as";

constexpr const char* kPaletteFilter = "Palette files (*.pal;*.rgb;*.raw)|*.pal;*.rgb;*.raw|All files (*.*)|*.*";
// Sheets: a BMP, or an indexed PNG (the core writes and reads both).
constexpr const char* kSheetSaveFilter =
    "Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*";

// Gives the file name with its extension and without its folder: "/x/units.gfx" gives "units.gfx".
QString baseName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

void TMainCvtForm::chooseGraphicsFile()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSelectGfxTitle);
    request.filter = QString::fromLatin1(kAllFilter);
    // The dialog starts at the file loaded last; before the first load the preset is empty.
    request.preset = mGfxPath;
    const auto path = mDialogs.open(this, filekind::kGraphics, request);
    if (!path)
        return;
    // The file is read as the type selected now, so the type should be chosen first.
    loadGraphicsFile(*path);
}

void TMainCvtForm::loadGraphicsFile(const QString& path)
{
    GfxFileSummary summary;
    try {
        // On failure this returns before any member changes, so a file loaded before stays loaded.
        summary = inspectGfxFile(path.toStdString(), mType);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    mGfxPath = path;
    mSummary = summary;
    // Only a cursor sets the hotspot; after loading any other type, the last cursor's hotspot is
    // still what startReconversion passes.
    if (mType == GfxType::Cursor) {
        mHotX = summary.hotX;
        mHotY = summary.hotY;
    }
    LbGfx->setText(qs(inQuotes(baseName(path).toStdString())) + QString::fromLatin1(kLoadedSuffix));
    LbGfx->setToolTip(QDir::toNativeSeparators(path));
    InfoPanel->setText(qs(summaryText(summary)));
    // Both updates read mSummary, so they must run after it is set: the sheet fields and Convert
    // are enabled from it, and the size is computed from it.
    updateSettingsState();
    updateSizeLabel();
}

void TMainCvtForm::selectType(GfxType type)
{
    mType = type;
    // RbType is indexed by the enum's value, which relies on GfxType running from 0 to
    // kGfxTypeCount-1; checking the button keeps the radio group in step when the type is set from
    // code.
    RbType[static_cast<std::size_t>(type)]->setChecked(true);
    updateSettingsState();
    if (!mGfxPath.isEmpty()) {
        // The file is read again as the new type; when it is not of that
        // type nothing stays loaded.
        const QString path = mGfxPath;
        // Clearing first is what leaves nothing loaded after a failed reload; without it,
        // loadGraphicsFile's early return would keep the summary that was read as the old type.
        mGfxPath.clear();
        mSummary.reset();
        LbGfx->setText(QString::fromLatin1(kNoGfxLoaded));
        InfoPanel->clear();
        loadGraphicsFile(path);
    }
    // These run again because a failed reload does not update the controls itself; here they
    // disable Convert and show the size as invalid.
    updateSettingsState();
    updateSizeLabel();
}

void TMainCvtForm::updateSettingsState()
{
    // The palette controls follow the type only, whether or not a file is loaded.
    const bool palette = takesPalette(mType);
    BtPalFile->setEnabled(palette);
    LbPal->setEnabled(palette);

    // The layout fields need a loaded file of a sheet type, and the fill options also need a type
    // that takes a transparent fill; Convert needs only a loaded file.
    const bool sheet = mSummary && isSheetType(mType);
    for (QWidget* w : {static_cast<QWidget*>(EdXIcons), static_cast<QWidget*>(EdXSpc),
             static_cast<QWidget*>(EdYSpc), static_cast<QWidget*>(EdBGCol), static_cast<QWidget*>(CbUseAdjust)})
        w->setEnabled(sheet);
    const bool fill = sheet && takesTransparentFill(mType);
    for (QWidget* w : {static_cast<QWidget*>(RbTransBG), static_cast<QWidget*>(RbOwnTrans),
             static_cast<QWidget*>(EdTransCol)})
        w->setEnabled(fill);
    BtConvert->setEnabled(mSummary.has_value());
}

void TMainCvtForm::updateSizeLabel()
{
    if (!mSummary) {
        LbBMPSize->setText(QString::fromLatin1(kSizeInvalid));
        return;
    }
    // Each field is passed as an optional number, and the label shows kSizeInvalid whenever
    // sheetDimensions gives no size.
    const auto size = sheetDimensions(*mSummary, fieldNumber(EdXIcons), fieldNumber(EdXSpc), fieldNumber(EdYSpc));
    LbBMPSize->setText(size ? QStringLiteral("BMP dimensions: %1 x %2").arg(size->width).arg(size->height)
                            : QString::fromLatin1(kSizeInvalid));
}

void TMainCvtForm::setGrayscale()
{
    mPalette = Palette::grayscale();
    LbPal->setText(QString::fromLatin1(kGrayscale));
    LbPal->setToolTip({});
}

void TMainCvtForm::choosePaletteFile()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSelectPaletteTitle);
    request.filter = QString::fromLatin1(kPaletteFilter);
    const auto path = mDialogs.open(this, filekind::kPalette, request);
    // Cancelling the dialog does not keep the current palette: it switches back to grayscale, just
    // as a palette that fails to load does after its error.
    if (!path) {
        setGrayscale();
        return;
    }
    try {
        mPalette = readRawPaletteFile(path->toStdString());
    } catch (const std::exception& e) {
        showError(QString::fromLatin1(kErrorLoadingPalette) + QString::fromUtf8(e.what()));
        setGrayscale();
        return;
    }
    LbPal->setText(qs(inQuotes(baseName(*path).toStdString())) + QString::fromLatin1(kLoadedSuffix));
    LbPal->setToolTip(QDir::toNativeSeparators(*path));
}

SheetLayout TMainCvtForm::layoutFromFields(bool& ok)
{
    // A field that is not a number is out of every range: the settings
    // check names it as it names a number out of range.
    constexpr int kNotANumber = -1;
    ok = true;
    SheetLayout layout;
    // A type that is not a sheet gets a fixed layout (1 per row, zero spacing and colours, adjust
    // on), ok stays true, and mSummary is never read; for sheet types mSummary must be set, which
    // startConversion checks.
    if (!isSheetType(mType)) {
        layout = SheetLayout{1, 0, 0, 0, 0, true};
        return layout;
    }
    layout.perRow = fieldNumber(EdXIcons).value_or(kNotANumber);
    layout.xSpacing = fieldNumber(EdXSpc).value_or(kNotANumber);
    layout.ySpacing = fieldNumber(EdYSpc).value_or(kNotANumber);
    layout.background = fieldNumber(EdBGCol).value_or(kNotANumber);
    // The own colour counts only while its option is selected and enabled; otherwise the fill is
    // the background. With background 0, a fill field of 5 and RbTransBG selected, the fill is 0.
    const bool own = RbOwnTrans->isChecked() && RbOwnTrans->isEnabled();
    layout.fill = own ? fieldNumber(EdTransCol).value_or(kNotANumber) : layout.background;
    layout.useAdjust = CbUseAdjust->isChecked();

    if (const auto problem = checkSheetSettings(mSummary->count, layout, own)) {
        // Only the reported setting's field is focused; starting from EdXIcons keeps field
        // non-null.
        QLineEdit* field = EdXIcons;
        switch (problem->setting) {
        case SheetSetting::PerRow: field = EdXIcons; break;
        case SheetSetting::XSpacing: field = EdXSpc; break;
        case SheetSetting::YSpacing: field = EdYSpc; break;
        case SheetSetting::Background: field = EdBGCol; break;
        case SheetSetting::Transparent: field = EdTransCol; break;
        }
        showError(qs(problem->message));
        field->setFocus();
        field->selectAll();
        ok = false;
    }
    // The layout is returned even when ok is false, so the caller must test ok before using it.
    return layout;
}

void TMainCvtForm::startConversion()
{
    if (!mSummary)
        return;
    bool ok = false;
    GfxToSheetRequest request;
    request.type = mType;
    request.sourcePath = mGfxPath.toStdString();
    request.layout = layoutFromFields(ok);
    if (!ok)
        return;
    request.palette = mPalette;

    FileRequest sheet;
    sheet.title = QString::fromLatin1(kSaveSheetTitle);
    sheet.filter = QString::fromLatin1(kSheetSaveFilter);
    // The offered name is the graphics file's stem plus ".bmp": "units.gfx" gives "units.bmp".
    sheet.preset = QFileInfo(mGfxPath).completeBaseName() + QStringLiteral(".bmp");
    sheet.confirmOverwrite = true;
    sheet.defaultSuffix = QStringLiteral("bmp");
    const auto sheetPath = mDialogs.save(this, filekind::kSheet, sheet);
    if (!sheetPath)
        return;
    request.sheetPath = sheetPath->toStdString();
    // sheetStem is the chosen sheet's folder and name without its last suffix, so "/out/units.bmp"
    // gives "/out/units". The information and mask presets are built from it and so land beside
    // the sheet.
    const QString sheetStem = QDir(QFileInfo(*sheetPath).absolutePath()).filePath(QFileInfo(*sheetPath).completeBaseName());

    FileRequest info;
    info.title = QString::fromLatin1(kSaveInfoTitle);
    info.filter = QString::fromLatin1(kInfoFilter);
    info.preset = sheetStem + QStringLiteral(".txt");
    info.confirmOverwrite = true;
    info.defaultSuffix = QStringLiteral("txt");
    // The information file is optional: cancelling leaves infoPath empty, the conversion still
    // runs, and no info window opens afterwards.
    if (const auto infoPath = mDialogs.save(this, filekind::kConversionInfo, info))
        request.infoPath = infoPath->toStdString();

    // The mask question is asked only for types that take a mask; a No, or a cancelled save,
    // leaves maskPath empty.
    if (takesMask(mType)
        && mServices.question(this, QString::fromLatin1(kMaskQuestion), Buttons::YesNo) == Answer::Yes) {
        FileRequest mask;
        mask.title = QString::fromLatin1(kSaveMaskTitle);
        mask.filter = QString::fromLatin1(kMaskFilter);
        mask.preset = sheetStem + QStringLiteral("_mask.bmp");
        mask.confirmOverwrite = true;
        mask.defaultSuffix = QStringLiteral("bmp");
        if (const auto maskPath = mDialogs.save(this, filekind::kMask, mask))
            request.maskPath = maskPath->toStdString();
    }

    // The core decides when to ask about dimensions; the answer is true only on Yes.
    request.askDimensions = [this](int w, int h) {
        return mServices.question(this, qs(dimensionQuestionText(w, h)), Buttons::YesNo) == Answer::Yes;
    };
    if (mWorkspace.debugMode()) {
        // askRange is set only in debug mode. A Yes means all frames (nullopt), and cancelling
        // either number dialog throws Cancelled, which the catch below ends quietly.
        request.askRange = [this](int count) -> std::optional<FrameRange> {
            if (mServices.question(this, QString::fromLatin1(kDebugAllQuestion), Buttons::YesNo) == Answer::Yes)
                return std::nullopt;
            // Frames are numbered from 0 in both dialogs.
            TIntDlgForm low(mServices, this);
            low.setup(QString::fromLatin1(kLowIconCaption), 0, count - 1, 0);
            if (mServices.exec(low) != QDialog::Accepted)
                throw Cancelled{};
            TIntDlgForm high(mServices, this);
            // The high dialog runs from the low value chosen to the last frame and starts at the
            // last frame: with 10 frames and low 3, it offers 3 to 9 and starts at 9.
            high.setup(QString::fromLatin1(kHighIconCaption), low.value(), count - 1, count - 1);
            if (mServices.exec(high) != QDialog::Accepted)
                throw Cancelled{};
            return FrameRange{low.value(), high.value()};
        };
    }

    GfxToSheetResult result;
    try {
        const StatusScope busy(mWorkspace.status(), kConvertingStatus);
        result = convertGfxToSheet(request, mWorkspace.status());
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    // The info window opens only when an information file was chosen.
    if (!request.infoPath.empty())
        showInfo(qs(result.infoText));
    // The preview is read back from the sheet file just written.
    showPreview(*sheetPath);
}

void TMainCvtForm::showInfo(const QString& text)
{
    if (!InfoWindow) {
        // The window is made once as a separate top-level window owned by the form, and later
        // conversions reuse it.
        InfoWindow = new QWidget(this, Qt::Window);
        InfoWindow->setWindowTitle(QString::fromLatin1(kInfoWindowCaption));
        InfoText = new QPlainTextEdit;
        InfoText->setReadOnly(true);
        InfoText->setLineWrapMode(QPlainTextEdit::NoWrap);
        InfoText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        auto* layout = new QVBoxLayout(InfoWindow);
        layout->addWidget(InfoText);
        InfoWindow->resize(560, 420);
    }
    QString shown = text;
    // CRLF line ends become LF, and infoText returns this converted text.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    InfoText->setPlainText(shown);
    InfoWindow->show();
    InfoWindow->raise();
}

QString TMainCvtForm::infoText() const
{
    return InfoText ? InfoText->toPlainText() : QString();
}

void TMainCvtForm::showPreview(const QString& sheetPath)
{
    // The zoom is reset to 1 for each new sheet. If the file cannot be read, the image is null,
    // the zoom controls are disabled and the preview is cleared.
    mSheet = QImage(sheetPath);
    mZoom = 1;
    const bool shown = !mSheet.isNull();
    BtZoomIn->setEnabled(shown);
    BtZoomOut->setEnabled(shown);
    LbFaktor->setEnabled(shown);
    applyZoom();
}

void TMainCvtForm::applyZoom()
{
    LbFaktor->setText(QStringLiteral("x ") + QString::number(mZoom));
    Preview->setPixmap(QPixmap::fromImage(previewImage()));
}

QImage TMainCvtForm::previewImage() const
{
    if (mSheet.isNull())
        return {};
    // Each side is rounded and kept at least 1 pixel: a 3 x 5 sheet at 0.5 gives lround(1.5)=2 by
    // lround(2.5)=3.
    const int w = std::max(1, static_cast<int>(std::lround(mZoom * mSheet.width())));
    const int h = std::max(1, static_cast<int>(std::lround(mZoom * mSheet.height())));
    // Pixels stay sharp: a sheet is looked at to see its pixels.
    return mSheet.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void TMainCvtForm::zoomIn()
{
    if (mSheet.isNull())
        return;
    // Zooming in steps to the next whole number: 0.5 gives 1, 1 gives 2, and so on up to 6, where
    // it stops.
    if (mZoom < kMaxZoom)
        mZoom = std::floor(mZoom + 1);
    applyZoom();
}

void TMainCvtForm::zoomOut()
{
    if (mSheet.isNull())
        return;
    // Zooming out steps down by one, but anything below 1 becomes 0.5: 2 gives 1, 1 gives 0.5, and
    // 0.5 stays.
    if (mZoom > kMinZoom)
        mZoom = mZoom - 1 < 1 ? kMinZoom : mZoom - 1;
    applyZoom();
}

} // namespace quarvane::ui
