#include "ui/images/GfxConvert.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/RawImage.h"
#include "ui/common/IntDlg.h"
#include "ui/common/Text.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace quarvane::ui {

namespace {

constexpr const char* kNoGfxLoaded = "No graphics file loaded";
constexpr const char* kGrayscale = "Grayscale";
constexpr const char* kNoBmpLoaded = "No BMP file loaded";
constexpr const char* kNoInfoLoaded = "No Info file loaded";
constexpr const char* kNoMaskLoaded = "No  Mask file loaded";
constexpr const char* kLoadedSuffix = " loaded.";
constexpr const char* kErrorLoadingPalette = "Error loading palette: ";

constexpr const char* kSelectGfxTitle = "Select graphics file";
constexpr const char* kSelectPaletteTitle = "Select palette file";
constexpr const char* kSaveSheetTitle = "Save resulting BMP as";
constexpr const char* kSaveInfoTitle = "Save layout information as...";
constexpr const char* kSaveMaskTitle = "Save transparency mask as";
constexpr const char* kSelectSheetTitle = "Select BMP file";
constexpr const char* kSelectInfoTitle = "Select layout info file";
constexpr const char* kSelectMaskTitle = "Select transparency mask file";
constexpr const char* kSaveGfxTitle = "Save graphics file as...";

constexpr const char* kAllFilter = "All files (*.*)|*.*";
constexpr const char* kPaletteFilter = "Palette files (*.pal;*.rgb;*.raw)|*.pal;*.rgb;*.raw|All files (*.*)|*.*";
// Sheets: a BMP, or an indexed PNG (the core writes and reads both).
constexpr const char* kSheetSaveFilter =
    "Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*";
constexpr const char* kSheetOpenFilter =
    "Sheets (*.bmp;*.png)|*.bmp;*.png|Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*";
constexpr const char* kMaskFilter = "Windows Bitmap (*.bmp)|*.bmp|All files (*.*)|*.*";
constexpr const char* kInfoFilter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";

constexpr int kPreviewMinWidth = 420;
constexpr int kPreviewMinHeight = 300;

std::optional<int> fieldNumber(const QLineEdit* edit)
{
    return parseInt(trim(edit->text().toStdString()));
}

QString baseName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QLabel* pathLabel(const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setMinimumWidth(260);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TMainCvtForm::TMainCvtForm(UiServices& services, QString helpFile, bool debugMode, QWidget* parent)
    : QWidget(parent, Qt::Window), mServices(services), mHelpFile(std::move(helpFile)), mDebugMode(debugMode),
      mFolder(QDir::homePath())
{
    setObjectName(QStringLiteral("MainCvtForm"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(kHelpTopicProperty, kHelpContext);

    auto* menuBar = new QMenuBar(this);
    auto* pageMenu = menuBar->addMenu(QStringLiteral("&Page"));
    ActPageGfx = pageMenu->addAction(QStringLiteral("&Gfx->BMP"));
    ActPageBmp = pageMenu->addAction(QStringLiteral("&BMP->Gfx"));

    Pages = new QTabWidget;
    Pages->addTab(makeGfxPage(), QStringLiteral("Gfx -> BMP"));
    Pages->addTab(makeBmpPage(), QStringLiteral("BMP -> Gfx"));
    connect(ActPageGfx, &QAction::triggered, this, [this] { Pages->setCurrentIndex(0); });
    connect(ActPageBmp, &QAction::triggered, this, [this] { Pages->setCurrentIndex(1); });

    BtClose = new QPushButton(QStringLiteral("&Close"));
    BtHelp = new QPushButton(QStringLiteral("&Help"));
    connect(BtClose, &QPushButton::clicked, this, &QWidget::close);
    connect(BtHelp, &QPushButton::clicked, this, [this] { mServices.showHelp(this, mHelpFile, kHelpContext); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtHelp);
    buttons->addWidget(BtClose);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);

    updateSettingsState();
    updateSizeLabel();
    updateReconvertState();
}

QWidget* TMainCvtForm::makeGfxPage()
{
    auto* page = new QWidget;

    BtGfxFile = new QPushButton(QStringLiteral("&Graphics file..."));
    LbGfx = pathLabel(kNoGfxLoaded);
    BtPalFile = new QPushButton(QStringLiteral("&Palette file..."));
    LbPal = pathLabel(kGrayscale);
    auto* files = new QGridLayout;
    files->addWidget(BtGfxFile, 0, 0);
    files->addWidget(LbGfx, 0, 1);
    files->addWidget(BtPalFile, 1, 0);
    files->addWidget(LbPal, 1, 1);
    files->setColumnStretch(1, 1);

    auto* typeBox = new QGroupBox(QStringLiteral("File type"));
    auto* typeLayout = new QVBoxLayout(typeBox);
    auto* typeGroup = new QButtonGroup(this);
    for (int i = 0; i < kGfxTypeCount; ++i) {
        const auto t = static_cast<GfxType>(i);
        RbType[static_cast<std::size_t>(i)] = new QRadioButton(QString::fromLatin1(gfxTypeInfo(t).caption));
        typeGroup->addButton(RbType[static_cast<std::size_t>(i)], i);
        typeLayout->addWidget(RbType[static_cast<std::size_t>(i)]);
    }
    RbType[0]->setChecked(true);
    typeLayout->addStretch();
    connect(typeGroup, &QButtonGroup::idClicked, this, [this](int id) { selectType(static_cast<GfxType>(id)); });

    EdXIcons = new QLineEdit(QStringLiteral("1"));
    EdXSpc = new QLineEdit(QStringLiteral("1"));
    EdYSpc = new QLineEdit(QStringLiteral("1"));
    EdBGCol = new QLineEdit(QStringLiteral("255"));
    for (QLineEdit* edit : {EdXIcons, EdXSpc, EdYSpc, EdBGCol})
        edit->setMaximumWidth(70);
    auto* settingsBox = new QGroupBox(QStringLiteral("Settings"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("# images per &row:"), EdXIcons);
    form->addRow(QStringLiteral("&X spacing:"), EdXSpc);
    form->addRow(QStringLiteral("&Y spacing:"), EdYSpc);
    form->addRow(QStringLiteral("&BG color:"), EdBGCol);
    RbTransBG = new QRadioButton(QStringLiteral("BG color"));
    RbOwnTrans = new QRadioButton(QStringLiteral("color"));
    EdTransCol = new QLineEdit(QStringLiteral("0"));
    EdTransCol->setMaximumWidth(70);
    RbTransBG->setChecked(true);
    auto* transRow = new QHBoxLayout;
    transRow->addWidget(RbTransBG);
    transRow->addWidget(RbOwnTrans);
    transRow->addWidget(EdTransCol);
    transRow->addStretch();
    CbUseAdjust = new QCheckBox(QStringLiteral("use X/Y adjustment values in BMP"));
    CbUseAdjust->setChecked(true);
    LbBMPSize = new QLabel(QString::fromLatin1(kSizeInvalid));
    auto* settingsLayout = new QVBoxLayout(settingsBox);
    settingsLayout->addLayout(form);
    settingsLayout->addWidget(new QLabel(QStringLiteral("Fill transparent areas with")));
    settingsLayout->addLayout(transRow);
    settingsLayout->addWidget(CbUseAdjust);
    settingsLayout->addWidget(LbBMPSize);
    settingsLayout->addStretch();
    for (QLineEdit* edit : {EdXIcons, EdXSpc, EdYSpc})
        connect(edit, &QLineEdit::textChanged, this, &TMainCvtForm::updateSizeLabel);

    BtConvert = new QPushButton(QStringLiteral("&Start Conversion"));
    connect(BtConvert, &QPushButton::clicked, this, &TMainCvtForm::startConversion);

    auto* middle = new QHBoxLayout;
    middle->addWidget(typeBox);
    middle->addWidget(settingsBox, 1);

    auto* infoRow = new QHBoxLayout;
    infoRow->addWidget(new QLabel(QStringLiteral("File information:")));
    InfoPanel = new QLabel;
    InfoPanel->setFrameShape(QFrame::StyledPanel);
    InfoPanel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoRow->addWidget(InfoPanel, 1);

    Preview = new QLabel;
    Preview->setAlignment(Qt::AlignCenter);
    PreviewBox = new QScrollArea;
    PreviewBox->setWidget(Preview);
    PreviewBox->setWidgetResizable(true);
    PreviewBox->setMinimumSize(kPreviewMinWidth, kPreviewMinHeight);
    PreviewBox->setBackgroundRole(QPalette::Dark);
    BtZoomIn = new QPushButton(QStringLiteral("+"));
    BtZoomOut = new QPushButton(QStringLiteral("-"));
    for (QPushButton* b : {BtZoomIn, BtZoomOut})
        b->setFixedWidth(32);
    LbFaktor = new QLabel(QStringLiteral("x 1"));
    connect(BtZoomIn, &QPushButton::clicked, this, &TMainCvtForm::zoomIn);
    connect(BtZoomOut, &QPushButton::clicked, this, &TMainCvtForm::zoomOut);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(BtConvert);
    zoomRow->addStretch();
    zoomRow->addWidget(BtZoomOut);
    zoomRow->addWidget(BtZoomIn);
    zoomRow->addWidget(LbFaktor);

    auto* left = new QVBoxLayout;
    left->addLayout(files);
    left->addLayout(middle);
    left->addLayout(infoRow);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(zoomRow);
    layout->addWidget(PreviewBox, 1);

    BtZoomIn->setEnabled(false);
    BtZoomOut->setEnabled(false);
    LbFaktor->setEnabled(false);

    connect(BtGfxFile, &QPushButton::clicked, this, &TMainCvtForm::chooseGraphicsFile);
    connect(BtPalFile, &QPushButton::clicked, this, &TMainCvtForm::choosePaletteFile);
    return page;
}

QWidget* TMainCvtForm::makeBmpPage()
{
    auto* page = new QWidget;
    BtBMP = new QPushButton(QStringLiteral("&BMP file..."));
    LbBMP = pathLabel(kNoBmpLoaded);
    BtInfo = new QPushButton(QStringLiteral("&Layout info file..."));
    LbInfo = pathLabel(kNoInfoLoaded);
    BtMask = new QPushButton(QStringLiteral("&Mask file..."));
    LbMask = pathLabel(kNoMaskLoaded);
    auto* files = new QGridLayout;
    files->addWidget(BtBMP, 0, 0);
    files->addWidget(LbBMP, 0, 1);
    files->addWidget(BtInfo, 1, 0);
    files->addWidget(LbInfo, 1, 1);
    files->addWidget(BtMask, 2, 0);
    files->addWidget(LbMask, 2, 1);
    files->setColumnStretch(1, 1);

    auto* transBox = new QGroupBox(QStringLiteral("Create transparant areas"));
    RbMask = new QRadioButton(QStringLiteral("from Mask file"));
    RbCol = new QRadioButton(QStringLiteral("instead of color"));
    EdTrCol = new QLineEdit(QStringLiteral("0"));
    EdTrCol->setMaximumWidth(70);
    RbNone = new QRadioButton(QStringLiteral("don't create any transparent areas"));
    RbMask->setEnabled(false);
    RbCol->setChecked(true);
    auto* colRow = new QHBoxLayout;
    colRow->addWidget(RbCol);
    colRow->addWidget(EdTrCol);
    colRow->addStretch();
    auto* transLayout = new QVBoxLayout(transBox);
    transLayout->addWidget(RbMask);
    transLayout->addLayout(colRow);
    transLayout->addWidget(RbNone);
    connect(EdTrCol, &QLineEdit::textEdited, this, [this] { RbCol->setChecked(true); });
    EdTrCol->installEventFilter(this);

    BtReconvert = new QPushButton(QStringLiteral("&Start Reconversion"));
    LbResult = new QLabel;
    LbResult->setWordWrap(true);
    LbResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(files);
    layout->addWidget(transBox);
    auto* row = new QHBoxLayout;
    row->addWidget(BtReconvert);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(LbResult);
    layout->addStretch();

    connect(BtBMP, &QPushButton::clicked, this, &TMainCvtForm::chooseSheetFile);
    connect(BtInfo, &QPushButton::clicked, this, &TMainCvtForm::chooseInfoFile);
    connect(BtMask, &QPushButton::clicked, this, &TMainCvtForm::chooseMaskFile);
    connect(BtReconvert, &QPushButton::clicked, this, &TMainCvtForm::startReconversion);
    return page;
}

bool TMainCvtForm::eventFilter(QObject* watched, QEvent* event)
{
    // Clicking into the colour field chooses it, as typing does.
    if (watched == EdTrCol && event->type() == QEvent::MouseButtonPress && EdTrCol->isEnabled())
        RbCol->setChecked(true);
    return QWidget::eventFilter(watched, event);
}

// --- first page ---------------------------------------------------------------

void TMainCvtForm::showError(const QString& text)
{
    mServices.message(this, MessageKind::Error, text);
}

void TMainCvtForm::chooseGraphicsFile()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSelectGfxTitle);
    request.filter = QString::fromLatin1(kAllFilter);
    request.preset = mGfxPath.isEmpty() ? mFolder + QLatin1Char('/') : mGfxPath;
    const auto path = mServices.openFileName(this, request);
    if (!path)
        return;
    mFolder = QFileInfo(*path).absolutePath();
    loadGraphicsFile(*path);
}

void TMainCvtForm::loadGraphicsFile(const QString& path)
{
    GfxFileSummary summary;
    try {
        summary = inspectGfxFile(path.toStdString(), mType);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    mGfxPath = path;
    mSummary = summary;
    if (mType == GfxType::Cursor) {
        mHotX = summary.hotX;
        mHotY = summary.hotY;
    }
    LbGfx->setText(qs(inQuotes(baseName(path).toStdString())) + QString::fromLatin1(kLoadedSuffix));
    LbGfx->setToolTip(QDir::toNativeSeparators(path));
    InfoPanel->setText(qs(summaryText(summary)));
    updateSettingsState();
    updateSizeLabel();
}

void TMainCvtForm::selectType(GfxType type)
{
    mType = type;
    RbType[static_cast<std::size_t>(type)]->setChecked(true);
    updateSettingsState();
    if (!mGfxPath.isEmpty()) {
        // The file is read again as the new type; when it is not of that
        // type nothing stays loaded.
        const QString path = mGfxPath;
        mGfxPath.clear();
        mSummary.reset();
        LbGfx->setText(QString::fromLatin1(kNoGfxLoaded));
        InfoPanel->clear();
        loadGraphicsFile(path);
    }
    updateSettingsState();
    updateSizeLabel();
}

void TMainCvtForm::updateSettingsState()
{
    const bool palette = takesPalette(mType);
    BtPalFile->setEnabled(palette);
    LbPal->setEnabled(palette);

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
    request.preset = mFolder + QLatin1Char('/');
    const auto path = mServices.openFileName(this, request);
    if (!path) {
        setGrayscale();
        return;
    }
    mFolder = QFileInfo(*path).absolutePath();
    try {
        // Only the first 768 bytes count; a large file is not read whole.
        File file = File::open(path->toStdString(), FileMode::Read);
        std::vector<std::uint8_t> raw(pal::kRawSize);
        raw.resize(file.read(raw));
        mPalette = Palette::fromArchive(raw);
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
    if (!isSheetType(mType)) {
        layout = SheetLayout{1, 0, 0, 0, 0, true};
        return layout;
    }
    layout.perRow = fieldNumber(EdXIcons).value_or(kNotANumber);
    layout.xSpacing = fieldNumber(EdXSpc).value_or(kNotANumber);
    layout.ySpacing = fieldNumber(EdYSpc).value_or(kNotANumber);
    layout.background = fieldNumber(EdBGCol).value_or(kNotANumber);
    const bool own = RbOwnTrans->isChecked() && RbOwnTrans->isEnabled();
    layout.fill = own ? fieldNumber(EdTransCol).value_or(kNotANumber) : layout.background;
    layout.useAdjust = CbUseAdjust->isChecked();

    if (const auto problem = checkSheetSettings(mSummary->count, layout, own)) {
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

    const QString stem = QDir(mFolder).filePath(QFileInfo(mGfxPath).completeBaseName());
    FileRequest sheet;
    sheet.title = QString::fromLatin1(kSaveSheetTitle);
    sheet.filter = QString::fromLatin1(kSheetSaveFilter);
    sheet.preset = stem + QStringLiteral(".bmp");
    sheet.confirmOverwrite = true;
    sheet.defaultSuffix = QStringLiteral("bmp");
    const auto sheetPath = mServices.saveFileName(this, sheet);
    if (!sheetPath)
        return;
    request.sheetPath = sheetPath->toStdString();
    const QString sheetStem = QDir(QFileInfo(*sheetPath).absolutePath()).filePath(QFileInfo(*sheetPath).completeBaseName());

    FileRequest info;
    info.title = QString::fromLatin1(kSaveInfoTitle);
    info.filter = QString::fromLatin1(kInfoFilter);
    info.preset = sheetStem + QStringLiteral(".txt");
    info.confirmOverwrite = true;
    info.defaultSuffix = QStringLiteral("txt");
    if (const auto infoPath = mServices.saveFileName(this, info))
        request.infoPath = infoPath->toStdString();

    if (takesMask(mType)
        && mServices.question(this, QString::fromLatin1(kMaskQuestion), Buttons::YesNo) == Answer::Yes) {
        FileRequest mask;
        mask.title = QString::fromLatin1(kSaveMaskTitle);
        mask.filter = QString::fromLatin1(kMaskFilter);
        mask.preset = sheetStem + QStringLiteral("_mask.bmp");
        mask.confirmOverwrite = true;
        mask.defaultSuffix = QStringLiteral("bmp");
        if (const auto maskPath = mServices.saveFileName(this, mask))
            request.maskPath = maskPath->toStdString();
    }

    request.askDimensions = [this](int w, int h) {
        return mServices.question(this, qs(dimensionQuestionText(w, h)), Buttons::YesNo) == Answer::Yes;
    };
    if (mDebugMode) {
        request.askRange = [this](int count) -> std::optional<FrameRange> {
            if (mServices.question(this, QString::fromLatin1(kDebugAllQuestion), Buttons::YesNo) == Answer::Yes)
                return std::nullopt;
            // Frames are numbered from 0 in both dialogs.
            TIntDlgForm low(mServices, this);
            low.setup(QString::fromLatin1(kLowIconCaption), 0, count - 1, 0);
            if (mServices.exec(low) != QDialog::Accepted)
                throw Cancelled{};
            TIntDlgForm high(mServices, this);
            high.setup(QString::fromLatin1(kHighIconCaption), low.value(), count - 1, count - 1);
            if (mServices.exec(high) != QDialog::Accepted)
                throw Cancelled{};
            return FrameRange{low.value(), high.value()};
        };
    }

    GfxToSheetResult result;
    try {
        result = convertGfxToSheet(request);
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    if (!request.infoPath.empty())
        showInfo(qs(result.infoText));
    showPreview(*sheetPath);
}

void TMainCvtForm::showInfo(const QString& text)
{
    if (!InfoWindow) {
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
    const int w = std::max(1, static_cast<int>(std::lround(mZoom * mSheet.width())));
    const int h = std::max(1, static_cast<int>(std::lround(mZoom * mSheet.height())));
    // Pixels stay sharp: a sheet is looked at to see its pixels.
    return mSheet.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void TMainCvtForm::zoomIn()
{
    if (mSheet.isNull())
        return;
    if (mZoom < kMaxZoom)
        mZoom = std::floor(mZoom + 1);
    applyZoom();
}

void TMainCvtForm::zoomOut()
{
    if (mSheet.isNull())
        return;
    if (mZoom > kMinZoom)
        mZoom = mZoom - 1 < 1 ? kMinZoom : mZoom - 1;
    applyZoom();
}

// --- second page ----------------------------------------------------------------

void TMainCvtForm::chooseSheetFile()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSelectSheetTitle);
    request.filter = QString::fromLatin1(kSheetOpenFilter);
    request.preset = mFolder + QLatin1Char('/');
    const auto path = mServices.openFileName(this, request);
    if (!path)
        return;
    mFolder = QFileInfo(*path).absolutePath();
    mSheetPath = *path;
    LbBMP->setText(QDir::toNativeSeparators(*path));
    updateReconvertState();
}

void TMainCvtForm::chooseInfoFile()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSelectInfoTitle);
    request.filter = QString::fromLatin1(kInfoFilter);
    request.preset = mFolder + QLatin1Char('/');
    const auto path = mServices.openFileName(this, request);
    if (!path)
        return;
    mFolder = QFileInfo(*path).absolutePath();
    int number = 0;
    try {
        number = loadInfoFile(path->toStdString()).type();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    mInfoPath = *path;
    mInfoType = gfxTypeFromNumber(number);
    LbInfo->setText(QDir::toNativeSeparators(*path) + QStringLiteral(", filetype is: ")
        + QString::fromLatin1(mInfoType ? gfxTypeInfo(*mInfoType).name : info::kUnknownType));
    updateReconvertState();
}

void TMainCvtForm::chooseMaskFile()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSelectMaskTitle);
    request.filter = QString::fromLatin1(kMaskFilter);
    request.preset = mFolder + QLatin1Char('/');
    const auto path = mServices.openFileName(this, request);
    if (!path)
        return;
    mFolder = QFileInfo(*path).absolutePath();
    mMaskPath = *path;
    LbMask->setText(QDir::toNativeSeparators(*path));
    RbMask->setEnabled(true);
    RbMask->setChecked(true);
}

void TMainCvtForm::updateReconvertState()
{
    BtReconvert->setEnabled(!mSheetPath.isEmpty() && !mInfoPath.isEmpty());
    const bool mask = mInfoType && takesMask(*mInfoType);
    for (QWidget* w : {static_cast<QWidget*>(BtMask), static_cast<QWidget*>(LbMask), static_cast<QWidget*>(RbCol),
             static_cast<QWidget*>(EdTrCol), static_cast<QWidget*>(RbNone)})
        w->setEnabled(mask);
    RbMask->setEnabled(mask && !mMaskPath.isEmpty());
}

void TMainCvtForm::startReconversion()
{
    if (mSheetPath.isEmpty() || mInfoPath.isEmpty())
        return;
    SheetToGfxRequest request;
    request.sheetPath = mSheetPath.toStdString();
    request.infoPath = mInfoPath.toStdString();
    request.transparentColor = cvt::kNoTransparentColor;
    if (RbCol->isChecked() && RbCol->isEnabled()) {
        const std::optional<int> color = fieldNumber(EdTrCol);
        if (!color || *color < 0 || *color > cvt::kMaxColor) {
            showError(QString::fromLatin1(cvt::kTransparentRange));
            EdTrCol->setFocus();
            EdTrCol->selectAll();
            return;
        }
        request.transparentColor = *color;
    } else if (RbMask->isChecked() && RbMask->isEnabled()) {
        request.maskPath = mMaskPath.toStdString();
    }
    request.hotX = mHotX;
    request.hotY = mHotY;
    request.askOlder = [this] {
        return mServices.question(this, QString::fromLatin1(font::kOlderInfoQuestion), Buttons::YesNo) == Answer::Yes;
    };

    FileRequest save;
    save.title = QString::fromLatin1(kSaveGfxTitle);
    save.filter = QString::fromLatin1(kAllFilter);
    save.preset = QDir(mFolder).filePath(QFileInfo(mSheetPath).completeBaseName());
    save.confirmOverwrite = true;
    const auto out = mServices.saveFileName(this, save);
    if (!out)
        return;
    request.outPath = out->toStdString();
    try {
        const GfxType written = convertSheetToGfx(request);
        LbResult->setText(QStringLiteral("Wrote %1 (%2).")
                              .arg(QFileInfo(*out).fileName(), QString::fromLatin1(gfxTypeInfo(written).name)));
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& e) {
        LbResult->clear();
        showError(QString::fromUtf8(e.what()));
    }
}

} // namespace quarvane::ui
