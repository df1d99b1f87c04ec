// TMainCvtForm as built: its two pages, its buttons and what both pages share.
#include "ui/images/GfxConvert.h"

#include "base/Text.h"
#include "ui/common/Text.h"
#include "ui/common/Workspace.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quarvane::ui {

namespace {

// Texts the path labels start with.
constexpr const char* kNoBmpLoaded = "No BMP file loaded";
constexpr const char* kNoInfoLoaded = "No Info file loaded";
constexpr const char* kNoMaskLoaded = "No  Mask file loaded";

// Smallest size of the preview's scroll area.
constexpr int kPreviewMinWidth = 420;
constexpr int kPreviewMinHeight = 300;

// Shared style for path labels: a minimum width, and text selectable by mouse so a shown path can
// be copied.
QLabel* pathLabel(const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setMinimumWidth(260);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// A window of its own even when it has a parent, deleted when closed. Its file dialogs remember
// folders in the settings' folder list.
TMainCvtForm::TMainCvtForm(Workspace& workspace, QWidget* parent)
    : QWidget(parent, Qt::Window), mWorkspace(workspace), mServices(workspace.services()),
      mDialogs(workspace.services(), &workspace.settings().folders)
{
    setObjectName(QStringLiteral("MainCvtForm"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(kHelpTopicProperty, kHelpContext);

    // The menu offers the same page switching as the tabs: 0 is the Gfx page and 1 the BMP page,
    // following the addTab order below.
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
    connect(BtHelp, &QPushButton::clicked, this,
        [this] { mServices.showHelp(this, qs(mWorkspace.settings().helpFile), kHelpContext); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtHelp);
    buttons->addWidget(BtClose);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);

    // Called only once both pages and the buttons exist.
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
    // Button ids equal the enum values, so the id from idClicked casts straight back to a GfxType;
    // types must be numbered 0..kGfxTypeCount-1.
    for (int i = 0; i < kGfxTypeCount; ++i) {
        const auto t = static_cast<GfxType>(i);
        RbType[static_cast<std::size_t>(i)] = new QRadioButton(QString::fromLatin1(gfxTypeInfo(t).caption));
        typeGroup->addButton(RbType[static_cast<std::size_t>(i)], i);
        typeLayout->addWidget(RbType[static_cast<std::size_t>(i)]);
    }
    // Checking the first type does not call selectType; only clicks reach it.
    RbType[0]->setChecked(true);
    typeLayout->addStretch();
    connect(typeGroup, &QButtonGroup::idClicked, this, [this](int id) { selectType(static_cast<GfxType>(id)); });

    EdXIcons = new QLineEdit(QStringLiteral("1"));
    EdXSpc = new QLineEdit(QStringLiteral("1"));
    EdYSpc = new QLineEdit(QStringLiteral("1"));
    // Default background colour index 255.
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
    // Transparent areas are filled with the BG color by default; the other choice uses the index
    // in EdTransCol.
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
    // Only the images-per-row and spacing fields refresh the size label; EdBGCol does not.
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

    // Zoom controls start disabled.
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

    auto* transBox = new QGroupBox(QStringLiteral("Create transparent areas"));
    RbMask = new QRadioButton(QStringLiteral("from Mask file"));
    RbCol = new QRadioButton(QStringLiteral("instead of color"));
    EdTrCol = new QLineEdit(QStringLiteral("0"));
    EdTrCol->setMaximumWidth(70);
    RbNone = new QRadioButton(QStringLiteral("don't create any transparent areas"));
    // The mask option starts disabled; the colour option is the default.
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
    // textEdited fires only for user edits, not setText, so typing a colour selects its option.
    connect(EdTrCol, &QLineEdit::textEdited, this, [this] { RbCol->setChecked(true); });
    // Lets eventFilter see presses on this field.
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
    // The event is passed on, so the field still receives the click.
    return QWidget::eventFilter(watched, event);
}

std::optional<int> TMainCvtForm::fieldNumber(const QLineEdit* edit)
{
    // The field text is trimmed of surrounding spaces before parsing; the result is empty when
    // parseInt finds no number.
    return parseInt(trim(edit->text().toStdString()));
}

void TMainCvtForm::showError(const QString& text)
{
    // Error messages are shown through the services, with this window as parent.
    mServices.message(this, MessageKind::Error, text);
}

} // namespace quarvane::ui
