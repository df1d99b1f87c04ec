/*
 * Shows a tileset's megatiles by terrain group, with a row of the group's variants, a magnified
 * copy of the selected variant and a test area to paint with it. It also lets one megatile be
 * edited, the whole tileset be converted to and from a BMP with a layout file, and the tileset be
 * packed for import. The form keeps mMegatiles, one RGB32 image per megatile, and rebuilds it
 * whenever the tileset changes. The row and the test area draw from these images and from the
 * form's mGroup and mVariant, and a tile code is mGroup plus mVariant. Edits rewrite the tiles
 * picture file and set mModified, which makes closing ask to save. openTerrainViewer loads the
 * tileset and opens the form, and registerTerrainWindows adds the command that calls it.
 */
#include "ui/maps/ViewTerrain.h"

#include "base/Error.h"
#include "maps/Pack.h"
#include "maps/PudView.h"
#include "maps/TileBmp.h"
#include "ui/common/Commands.h"
#include "ui/common/IndexedPicture.h"
#include "ui/common/Text.h"
#include "ui/common/Workspace.h"
#include "ui/images/EdPic.h"
#include "ui/maps/TerrainPack.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace quarvane::ui {

using namespace terrain;

namespace {

// Filled in openTerrainViewer with the mini-mapping, minitiles and groups entry numbers, in that
// order.
constexpr const char* kCaption = "Terrain Tiles (entries #%1,#%2,#%3)";
constexpr const char* kCaptionFromBmp = "Terrain Tiles (\"%1\")";
constexpr const char* kEditCaption = "Editing tile with code $%1";
// The combo index of each list is the item passed to terrainGroupCode, so the order of these names
// must match it.
constexpr const char* kSolidItems[] = {"light water", "dark water", "light coast", "dark coast", "light ground",
    "dark ground", "forest", "rocks"};
constexpr const char* kMixedItems[] = {"light / dark water", "water / coast", "light / dark coast", "rocks / coast",
    "coast / ground", "light / dark ground", "forest / ground"};
constexpr const char* kWallItems[] = {"single: human wall", "single: orc wall", "crossing: human wall",
    "crossing: orc wall", "corners: human wall", "corners: orc wall"};
// The colours of a terrain pair's mask: set pixels, other pixels.
constexpr QRgb kPairColors[][2] = {
    {qRgb(0, 148, 252), qRgb(0, 0, 252)},
    {qRgb(144, 108, 40), qRgb(0, 148, 252)},
    {qRgb(144, 108, 40), qRgb(132, 72, 44)},
    {qRgb(144, 108, 40), qRgb(88, 88, 88)},
    {qRgb(108, 160, 24), qRgb(144, 108, 40)},
    {qRgb(108, 160, 24), qRgb(0, 84, 0)},
    {qRgb(108, 160, 24), qRgb(0, 84, 0)},
};
// Wall groups colour their shape icons with these two colours instead of a terrain pair.
constexpr QRgb kCornerWall = qRgb(120, 120, 120);
constexpr QRgb kCornerGround = qRgb(255, 255, 255);
// Used only to work out the fixed width of the shape list.
constexpr int kMaskItemSide = 40;

constexpr const char* kTilesToBmp = "&Convert to BMP...";
constexpr const char* kBmpToTiles = "&Retrieve from BMP...";
constexpr const char* kSaveTiles = "&Save tileset for import...";
constexpr const char* kEdit = "&Edit selected tile...";
constexpr const char* kHelp = "&Help";
constexpr const char* kTestArea = "Test Area";
constexpr const char* kSaveBitmapTitle = "Save Bitmap as";
constexpr const char* kBitmapFilter = "Windows Bitmap (*.bmp)|*.bmp|All files (*.*)|*.*";
constexpr const char* kTextFilter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
constexpr const char* kAllFilter = "All files (*.*)|*.*";
constexpr const char* kSpaceQuestion = "Leave 1 pixel space between tiles (recommended) ?";
constexpr const char* kSaveLayoutTitle = "Save Layout Info as";
constexpr const char* kSkipLayout = "You won't be able to reconvert later if you don't save the layout info file.\r"
                                    "Are you sure you want to skip it ?";
constexpr const char* kSelectBitmap = "Select Bitmap to get tiles from";
constexpr const char* kSelectLayout = "Select Layout Info file";
constexpr const char* kUpdatingViewer = "Updating viewer";
constexpr const char* kSavePartTitles[] = {"Save Minitile Mapping Info (1st entry) as",
    "Save Map Minitiles (2nd entry) as", "Save Tile Mapping Info (3rd entry) as"};
constexpr const char* kAskSave = "Tiles were modified. Save changes ?";
constexpr const char* kPackedConfirmation = "Tileset packed and saved as %1, %2 and %3";
constexpr const char* kConverted = "Tileset converted to %1";
constexpr const char* kConvertedWithLayout = "Tileset converted to %1 and %2";
constexpr int kHelpTopic = 0;

// Every cached megatile image goes through this, so all of them are RGB32.
QImage toImage(const IndexedImage& picture, const QList<QRgb>& colors)
{
    return toQImage(picture, colors).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// ---------------------------------------------------------------- the row

TerrainVariantRow::TerrainVariantRow(TViewTerrainForm& form) : QWidget(&form), mForm(form)
{
    setFixedSize(kRowWidth, kRowHeight);
}

QSize TerrainVariantRow::sizeHint() const
{
    return {kRowWidth, kRowHeight};
}

void TerrainVariantRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The row holds no picture of its own; it shows the form's mRow, which redrawRow and
    // showSelection build.
    painter.drawImage(0, 0, mForm.mRow);
}

void TerrainVariantRow::mousePressEvent(QMouseEvent* event)
{
    // Each cell is kCellStep pixels wide, so x / kCellStep gives the variant; with a step of 33,
    // for example, x = 70 gives variant 2. selectVariant ignores cells that are out of range or
    // empty.
    const int variant = static_cast<int>(event->position().x()) / kCellStep;
    mForm.selectVariant(variant);
}

void TerrainVariantRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click first selects the cell under the pointer, then opens the editor on the
    // selection.
    mousePressEvent(event);
    mForm.editSelected();
}

// ---------------------------------------------------------- the test area

TerrainTestArea::TerrainTestArea(TViewTerrainForm& form) : QWidget(&form), mForm(form)
{
    setFixedSize(kTestSide, kTestSide);
    clear();
}

QSize TerrainTestArea::sizeHint() const
{
    return {kTestSide, kTestSide};
}

void TerrainTestArea::clear()
{
    mImage = QImage(kTestSide, kTestSide, QImage::Format_RGB32);
    mImage.fill(Qt::black);
    // -1 marks an empty cell.
    mCodes.fill(-1);
    update();
}

int TerrainTestArea::cellCode(int column, int row) const
{
    // The test area is a square grid of kTestSide / kTileSide cells per side, stored row by row.
    constexpr int cells = kTestSide / kTileSide;
    return mCodes[static_cast<std::size_t>(row * cells + column)];
}

// Every cell is redrawn from its stored code, so cells that use an edited megatile show its new
// picture. A code that no longer resolves to a cached megatile is drawn black.
void TerrainTestArea::refresh()
{
    constexpr int cells = kTestSide / kTileSide;
    QPainter painter(&mImage);
    for (int i = 0; i < cells * cells; ++i) {
        const int code = mCodes[static_cast<std::size_t>(i)];
        const QPoint at((i % cells) * kTileSide, (i / cells) * kTileSide);
        const auto megatile = code < 0 ? std::nullopt : megatileOfCode(mForm.mTileset, static_cast<std::uint16_t>(code));
        if (megatile && *megatile < static_cast<int>(mForm.mMegatiles.size()))
            painter.drawImage(at, mForm.mMegatiles[static_cast<std::size_t>(*megatile)]);
        else
            painter.fillRect(QRect(at, QSize(kTileSide, kTileSide)), Qt::black);
    }
    update();
}

void TerrainTestArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, mImage);
}

void TerrainTestArea::mousePressEvent(QMouseEvent* event)
{
    paintAt(event->position().toPoint(), event->buttons());
}

void TerrainTestArea::mouseMoveEvent(QMouseEvent* event)
{
    // Paints only while a button is held, so dragging paints a stroke.
    if (event->buttons() != Qt::NoButton)
        paintAt(event->position().toPoint(), event->buttons());
}

void TerrainTestArea::paintAt(const QPoint& at, Qt::MouseButtons buttons)
{
    // Points outside the area are ignored, for example during a drag that leaves the widget.
    if (at.x() < 0 || at.y() < 0 || at.x() >= kTestSide || at.y() >= kTestSide)
        return;
    constexpr int cells = kTestSide / kTileSide;
    const int column = at.x() / kTileSide;
    const int row = at.y() / kTileSide;
    const int megatile = mForm.selectedMegatile();
    int& code = mCodes[static_cast<std::size_t>(row * cells + column)];
    QPainter painter(&mImage);
    const QPoint corner(column * kTileSide, row * kTileSide);
    // Only the left button on its own, with a megatile selected, paints. Any other button or
    // combination, or a left click with nothing selected, empties the cell.
    if (buttons == Qt::LeftButton && megatile >= 0) {
        // The cell keeps the tile code rather than the megatile index, so refresh can look the
        // tile up again after edits.
        code = mForm.mGroup + mForm.mVariant;
        painter.drawImage(corner, mForm.mMegatiles[static_cast<std::size_t>(megatile)]);
    } else {
        code = -1;
        painter.fillRect(QRect(corner, QSize(kTileSide, kTileSide)), Qt::black);
    }
    update();
}

// ------------------------------------------------------------- the window

TViewTerrainForm::TViewTerrainForm(UiServices& services, Tileset tileset, QString tilesPicture, StatusSink& status,
    QWidget* parent, QString helpFile)
    : QDialog(parent), mServices(services), mStatus(status), mTileset(std::move(tileset)),
      mTilesPicture(std::move(tilesPicture)), mHelpFile(std::move(helpFile))
{
    setProperty(kHelpTopicProperty, kHelpTopic);
    RbSolid = new QRadioButton(tr("&Solid Tiles"), this);
    RbMixed = new QRadioButton(tr("&Mixed Tiles"), this);
    RbWalls = new QRadioButton(tr("&Walls"), this);
    ComboSolid = new QComboBox(this);
    ComboMixed = new QComboBox(this);
    ComboWalls = new QComboBox(this);
    for (const char* item : kSolidItems)
        ComboSolid->addItem(QString::fromLatin1(item));
    for (const char* item : kMixedItems)
        ComboMixed->addItem(QString::fromLatin1(item));
    for (const char* item : kWallItems)
        ComboWalls->addItem(QString::fromLatin1(item));
    // Matches the apply(Kind::Solid, true) at the end of the constructor.
    RbSolid->setChecked(true);

    ComboMask = new QListWidget(this);
    ComboMask->setIconSize(QSize(kTileSide, kTileSide));
    ComboMask->setFixedWidth(kMaskItemSide + kTileSide + 40);
    // One list item per boundary shape, labelled in upper-case hex (10 becomes "A"); fillMaskList
    // sets their icons later.
    for (int m = 0; m < kMaskItems; ++m)
        ComboMask->addItem(QString::number(m, 16).toUpper());
    ComboMask->setCurrentRow(0);
    // Stays hidden until apply meets a group that has boundary shapes.
    ComboMask->hide();

    PBTiles = new TerrainVariantRow(*this);
    PBMagnified = new QLabel(this);
    PBMagnified->setFixedSize(kMagnified, kMagnified);
    GBTest = new QGroupBox(QString::fromLatin1(kTestArea), this);
    ImgTest = new TerrainTestArea(*this);
    auto* testLayout = new QVBoxLayout(GBTest);
    testLayout->addWidget(ImgTest);

    BtEdit = new QPushButton(QString::fromLatin1(kEdit), this);
    BtSaveTiles = new QPushButton(QString::fromLatin1(kSaveTiles), this);
    BtTilesToBmp = new QPushButton(QString::fromLatin1(kTilesToBmp), this);
    BtBmpToTiles = new QPushButton(QString::fromLatin1(kBmpToTiles), this);
    BtHelp = new QPushButton(QString::fromLatin1(kHelp), this);

    auto* choose = new QGridLayout;
    choose->addWidget(RbSolid, 0, 0);
    choose->addWidget(ComboSolid, 0, 1);
    choose->addWidget(RbMixed, 1, 0);
    choose->addWidget(ComboMixed, 1, 1);
    choose->addWidget(RbWalls, 2, 0);
    choose->addWidget(ComboWalls, 2, 1);
    choose->setColumnStretch(2, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(PBMagnified, 0, Qt::AlignTop);
    middle->addWidget(GBTest, 0, Qt::AlignTop);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtEdit, BtTilesToBmp, BtBmpToTiles, BtSaveTiles, BtHelp})
        buttons->addWidget(b);
    buttons->addStretch();
    middle->addLayout(buttons);
    middle->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(choose);
    left->addWidget(PBTiles);
    left->addLayout(middle);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(ComboMask);

    // Choosing a combo item applies its kind and clears the variant. A radio click keeps the
    // variant, and redrawRow still falls back to the lowest variant present when the kept one is
    // missing.
    connect(ComboSolid, &QComboBox::currentIndexChanged, this, [this] { apply(Kind::Solid, true); });
    connect(ComboMixed, &QComboBox::currentIndexChanged, this, [this] { apply(Kind::Mixed, true); });
    connect(ComboWalls, &QComboBox::currentIndexChanged, this, [this] { apply(Kind::Walls, true); });
    connect(RbSolid, &QRadioButton::clicked, this, [this] { apply(Kind::Solid, false); });
    connect(RbMixed, &QRadioButton::clicked, this, [this] { apply(Kind::Mixed, false); });
    connect(RbWalls, &QRadioButton::clicked, this, [this] { apply(Kind::Walls, false); });
    connect(ComboMask, &QListWidget::currentRowChanged, this, [this] { maskChanged(); });
    connect(BtEdit, &QPushButton::clicked, this, &TViewTerrainForm::editSelected);
    connect(BtTilesToBmp, &QPushButton::clicked, this, &TViewTerrainForm::tilesToBmp);
    connect(BtBmpToTiles, &QPushButton::clicked, this, &TViewTerrainForm::bmpToTiles);
    connect(BtSaveTiles, &QPushButton::clicked, this, &TViewTerrainForm::saveForImport);
    connect(BtHelp, &QPushButton::clicked, this, [this] { mServices.showHelp(this, mHelpFile, kHelpTopic); });

    // The pictures must exist before apply, because redrawRow and fillMaskList read mMegatiles and
    // the list items created above.
    rebuildPictures();
    apply(Kind::Solid, true);
}

void TViewTerrainForm::rebuildPictures()
{
    const Palette palette = mTileset.displayPalette();
    mColors.clear();
    for (const Rgb& c : palette.colors)
        mColors.push_back(qRgb(c.r, c.g, c.b));
    mMegatiles.clear();
    // Image m is megatile m, which is how the row, the test area and the magnifier index it.
    for (int m = 0; m < mTileset.megatileCount(); ++m)
        mMegatiles.push_back(toImage(megatilePicture(mTileset, m), mColors));
    fillMaskList();
}

void TViewTerrainForm::fillMaskList()
{
    const bool corners = mKind == Kind::Walls;
    // Outside a mixed group the list is hidden; the first pair's colours serve.
    const int pair = std::max(terrainPairOf(mGroup), 1) - 1;
    for (int item = 0; item < kMaskItems; ++item) {
        const IndexedImage shape = boundaryShapePicture(mTileset, item);
        QImage icon(kTileSide, kTileSide, QImage::Format_RGB32);
        for (int y = 0; y < kTileSide; ++y)
            for (int x = 0; x < kTileSide; ++x) {
                const bool set = shape.at(x, y) != 0;
                // For walls a set pixel is wall grey and any other pixel is white; otherwise the
                // pair's first colour marks set pixels and its second the rest.
                icon.setPixel(x, y, corners ? (set ? kCornerWall : kCornerGround) : kPairColors[pair][set ? 0 : 1]);
            }
        if (corners) {
            QPainter frame(&icon);
            frame.setPen(Qt::black);
            // The far edge is kTileSide − 1 because drawRect includes its right and bottom lines.
            frame.drawRect(0, 0, kTileSide - 1, kTileSide - 1);
        }
        ComboMask->item(item)->setIcon(QIcon(QPixmap::fromImage(icon)));
    }
}

void TViewTerrainForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts with an empty test area.
    ImgTest->clear();
}

void TViewTerrainForm::apply(Kind kind, bool clearSelection)
{
    mKind = kind;
    (kind == Kind::Solid ? RbSolid : kind == Kind::Mixed ? RbMixed : RbWalls)->setChecked(true);
    if (clearSelection)
        mVariant = kNoVariant;
    const int item = currentItem();
    // The group comes from the kind, the combo item and the shape row; with no current row, shape
    // 0 is used.
    mGroup = terrainGroupCode(kind, item, std::max(ComboMask->currentRow(), 0));
    const bool masked = hasBoundaryShape(kind, item);
    ComboMask->setVisible(masked);
    // The icons are refilled because their colours depend on the kind and the terrain pair.
    if (masked)
        fillMaskList();
    redrawRow();
}

int TViewTerrainForm::currentItem() const
{
    return (mKind == Kind::Solid ? ComboSolid : mKind == Kind::Mixed ? ComboMixed : ComboWalls)->currentIndex();
}

void TViewTerrainForm::maskChanged()
{
    // The change is ignored only when the list is hidden and the current item has no boundary
    // shapes.
    if (!ComboMask->isVisible() && !hasBoundaryShape(mKind, currentItem()))
        return;
    // Only the shape part of the group changes; redrawRow keeps the variant if that variant is
    // still present.
    mGroup = withBoundaryShape(mGroup, std::max(ComboMask->currentRow(), 0));
    redrawRow();
}

void TViewTerrainForm::redrawRow()
{
    mRow = QImage(kRowWidth, kRowHeight, QImage::Format_RGB32);
    mRow.fill(Qt::black);
    mPresent = 0;
    QPainter painter(&mRow);
    for (const CodeEntry& entry : groupVariants(mTileset, mGroup)) {
        // The variant is the part of the code under kVariantMask.
        const int variant = entry.code & tileset::kVariantMask;
        // A code whose megatile index is out of range still counts as present, but its cell stays
        // black.
        if (entry.megatile >= 0 && entry.megatile < static_cast<int>(mMegatiles.size()))
            painter.drawImage(kCellStep * variant + 1, 1, mMegatiles[static_cast<std::size_t>(entry.megatile)]);
        mPresent = static_cast<std::uint16_t>(mPresent | (1u << variant));
    }
    painter.end();
    // Keeps the selected variant if it is present and otherwise takes the lowest present one:
    // mPresent 0b0110 gives variant 1, and an empty group gives kNoVariant.
    if (mVariant == kNoVariant || !(mPresent & (1u << mVariant))) {
        mVariant = kNoVariant;
        for (int v = 0; v < tileset::kVariants; ++v)
            if (mPresent & (1u << v)) {
                mVariant = v;
                break;
            }
    }
    showSelection();
}

void TViewTerrainForm::selectVariant(int variant)
{
    // Clicks past the last variant or on an empty cell leave the selection as it is.
    if (variant < 0 || variant >= tileset::kVariants || !(mPresent & (1u << variant)))
        return;
    mVariant = variant;
    showSelection();
}

void TViewTerrainForm::showSelection()
{
    QPainter painter(&mRow);
    for (int v = 0; v < tileset::kVariants; ++v) {
        // The selected cell gets a white frame and every other cell a black one, which also erases
        // the previous selection's frame. Tiles are drawn one pixel inside each frame.
        painter.setPen(v == mVariant ? Qt::white : Qt::black);
        painter.drawRect(kCellStep * v, 0, kCellStep, kTileSide + 1);
    }
    painter.end();
    mMagnifiedImage = QImage(kMagnified, kMagnified, QImage::Format_RGB32);
    const int megatile = selectedMegatile();
    // With nothing selected the magnifier shows black and Edit is disabled.
    if (megatile < 0)
        mMagnifiedImage.fill(Qt::black);
    else
        mMagnifiedImage = mMegatiles[static_cast<std::size_t>(megatile)].scaled(kMagnified, kMagnified);
    PBMagnified->setPixmap(QPixmap::fromImage(mMagnifiedImage));
    BtEdit->setEnabled(megatile >= 0);
    PBTiles->update();
}

int TViewTerrainForm::selectedMegatile() const
{
    if (mVariant == kNoVariant)
        return -1;
    // The tile code is group plus variant. A code with no megatile, or with one at or past
    // megatileCount, counts as no selection.
    const auto megatile = megatileOfCode(mTileset, static_cast<std::uint16_t>(mGroup + mVariant));
    if (!megatile || *megatile >= mTileset.megatileCount())
        return -1;
    return *megatile;
}

QImage TViewTerrainForm::megatileImage(int megatile) const
{
    // at() throws std::out_of_range for an index outside the cache.
    return mMegatiles.at(static_cast<std::size_t>(megatile));
}

void TViewTerrainForm::editSelected()
{
    const int megatile = selectedMegatile();
    if (megatile < 0)
        return;
    // The editor works on this copy; when EditPicture returns false the tileset is left untouched.
    IndexedImage pixels = megatilePicture(mTileset, megatile);
    const QString caption = QString::fromLatin1(kEditCaption)
                                .arg(QStringLiteral("%1").arg(mGroup + mVariant, 4, 16, QLatin1Char('0')).toUpper());
    if (!EditPicture(mServices, this, pixels, mTileset.displayPalette(), caption, mHelpFile))
        return;
    try {
        // If storing throws, the error is shown and nothing is marked modified or redrawn.
        storeMegatilePicture(mTileset, megatile, pixels);
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    mModified = true;
    // The cache is redrawn from the tileset, so it shows what was stored rather than the editor's
    // pixels.
    mMegatiles[static_cast<std::size_t>(megatile)] = toImage(megatilePicture(mTileset, megatile), mColors);
    try {
        // A failure to write the tiles picture is shown, but the edit stays in memory and the view
        // is still updated.
        writeTilesPicture(mTileset, mTilesPicture.toStdString());
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
    }
    redrawRow();
    ImgTest->refresh();
}

void TViewTerrainForm::tilesToBmp()
{
    FileRequest bitmap{QString::fromLatin1(kSaveBitmapTitle), QString::fromLatin1(kBitmapFilter), {}, true,
        QStringLiteral("bmp")};
    const auto picture = mServices.saveFileName(this, bitmap);
    if (!picture)
        return;
    // Any answer other than No leaves the one-pixel space.
    const bool space = mServices.question(this, QString::fromLatin1(kSpaceQuestion), Buttons::YesNo) != Answer::No;
    std::optional<std::string> layout;
    // Asks for a layout file until one is chosen. Declining leads to the skip question: Yes
    // converts without a layout, No asks for the file again, and Cancel drops the whole
    // conversion.
    for (;;) {
        FileRequest request{QString::fromLatin1(kSaveLayoutTitle), QString::fromLatin1(kTextFilter), {}, true,
            QStringLiteral("txt")};
        if (const auto path = mServices.saveFileName(this, request)) {
            layout = path->toStdString();
            break;
        }
        const Answer skip = mServices.question(this, QString::fromLatin1(kSkipLayout), Buttons::YesNoCancel);
        if (skip == Answer::Yes)
            break;
        if (skip == Answer::Cancel)
            return;
    }
    try {
        // mStatus reports the progress; a Cancelled from the conversion ends it silently.
        quarvane::tilesToBmp(mTileset, picture->toStdString(), layout, space, mStatus);
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    // With its Layout Info file the picture holds the whole tileset: the
    // edits are kept.
    if (layout)
        mModified = false;
    const QString confirmation = layout ? QString::fromLatin1(kConvertedWithLayout).arg(*picture, qs(*layout))
                                        : QString::fromLatin1(kConverted).arg(*picture);
    mStatus.setStatus(confirmation.toStdString());
}

void TViewTerrainForm::bmpToTiles()
{
    // Both the picture and its layout file are needed; cancelling either one changes nothing.
    const auto picture = mServices.openFileName(
        this, FileRequest{QString::fromLatin1(kSelectBitmap), QString::fromLatin1(kBitmapFilter), {}, false, {}});
    if (!picture)
        return;
    const auto layout =
        mServices.openFileName(this, FileRequest{QString::fromLatin1(kSelectLayout), QString::fromLatin1(kTextFilter), {}, false, {}});
    if (!layout)
        return;
    Tileset retrieved;
    try {
        BmpToTilesOptions options;
        options.currentPalette = mTileset.palette;
        // Cancel throws Cancelled, which is caught below and ends the retrieval silently. Yes
        // keeps the current palette and No takes the picture's palette.
        options.ask = [this] {
            const Answer a = mServices.question(this, QString::fromLatin1(tilebmp::kPaletteDiffers), Buttons::YesNoCancel);
            if (a == Answer::Cancel)
                throw Cancelled{};
            return a == Answer::Yes ? PaletteChoice::KeepCurrent : PaletteChoice::TakePicture;
        };
        retrieved = quarvane::bmpToTiles(picture->toStdString(), layout->toStdString(), options, mStatus);
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, QString::fromLatin1(tilebmp::kFromBmpPrefix) + qs(e.what()));
        return;
    }
    // The tiles picture is replaced only when complete, so a failure here
    // leaves the viewer whole with its old tileset.
    try {
        StatusScope scope(mStatus, kUpdatingViewer);
        writeTilesPicture(retrieved, mTilesPicture.toStdString());
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, QString::fromLatin1(tilebmp::kFromBmpPrefix) + qs(e.what()));
        return;
    }
    // The tileset is replaced only after reading and writing the picture both succeed. It now
    // matches the written picture, so it is no longer marked modified.
    mTileset = std::move(retrieved);
    mModified = false;
    setWindowTitle(QString::fromLatin1(kCaptionFromBmp).arg(QFileInfo(*picture).fileName()));
    // Rebuilds the cache, reapplies the current kind with the variant cleared, and empties the
    // test area's stored codes.
    rebuildPictures();
    apply(mKind, true);
    ImgTest->clear();
}

bool TViewTerrainForm::saveForImport()
{
    std::array<std::string, 3> paths;
    // The three paths are asked in order; cancelling any of them returns false with nothing
    // written.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto path = mServices.saveFileName(
            this, FileRequest{QString::fromLatin1(kSavePartTitles[i]), QString::fromLatin1(kAllFilter), {}, true, {}});
        if (!path)
            return false;
        paths[i] = path->toStdString();
    }
    try {
        // Opened before packing, so a file that cannot be written is told at
        // once; none is replaced unless packing completes.
        PackedTilesetFiles files(paths);
        // The pack dialog takes the tileset by value, so it packs a copy and the viewer's tileset
        // is not changed.
        TTerrainPackForm form(mServices, mTileset, this);
        // Without OK and a packed result nothing is written, and the viewer stays modified.
        if (mServices.exec(form) != QDialog::Accepted || !form.packed())
            return false;
        files.write(*form.packed());
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return false;
    }
    mModified = false;
    mStatus.setStatus(QString::fromLatin1(kPackedConfirmation)
                          .arg(qs(paths[0]), qs(paths[1]), qs(paths[2]))
                          .toStdString());
    // true tells reject that the changes were saved, so the dialog may close.
    return true;
}

void TViewTerrainForm::reject()
{
    // With unsaved edits: Yes closes only if saving succeeds, No discards the edits, and Cancel
    // keeps the dialog open.
    if (mModified) {
        switch (mServices.question(this, QString::fromLatin1(kAskSave), Buttons::YesNoCancel)) {
        case Answer::Yes:
            if (!saveForImport())
                return;
            break;
        case Answer::No:
            break;
        case Answer::Cancel:
            return;
        }
    }
    QDialog::reject();
}

// ------------------------------------------------------ the main window's

void openTerrainViewer(Workspace& workspace, const TWarEntry& entry)
{
    Settings& settings = workspace.settings();
    // Declared at this level so that source, which may point at it, stays valid through the
    // loading below.
    WarArchive external;
    const WarArchive* source = &workspace.archive();
    // When the open archive is not used, the tileset is read from the Maindatwar archive. An empty
    // or missing path is reported, with %s replaced by the path, and no viewer opens.
    if (!settings.useLoadedMaindat) {
        const QString path = QString::fromStdString(settings.maindatwar);
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            workspace.services().message(workspace.window(), MessageKind::Error,
                QString::fromLatin1(pudview::kMaindatMissing).replace(QStringLiteral("%s"), path));
            return;
        }
        try {
            external.open(settings.maindatwar, workspace.status());
        } catch (const std::exception& e) {
            workspace.showError(e);
            return;
        }
        source = &external;
    }
    const TilesetEntries entries{entry.paletteEntry, entry.miniInfoEntry, entry.mapTilesEntry, entry.tileInfoEntry};
    // The same work file that the viewer rewrites after each edit or retrieval.
    const QString picture = workspace.environment().workFile(kTilesPictureName);
    Tileset unpacked;
    try {
        Tileset loaded;
        {
            StatusScope scope(workspace.status(), pudview::kStatusReading);
            loaded = loadTilesetFromArchive(*source, entries);
        }
        StatusScope scope(workspace.status(), pudview::kStatusTiles);
        unpacked = unpackTileset(loaded);
        // The picture is written before the form opens; a failure in reading, unpacking or writing
        // shows the error and opens no viewer.
        writeTilesPicture(unpacked, picture.toStdString());
    } catch (const std::exception& e) {
        workspace.showError(e);
        return;
    }
    TViewTerrainForm form(workspace.services(), std::move(unpacked), picture, workspace.status(), workspace.window(),
        QString::fromStdString(workspace.settings().helpFile));
    form.setWindowTitle(QString::fromLatin1(kCaption)
                            .arg(entries.miniMapping)
                            .arg(entries.minitiles)
                            .arg(entries.groups));
    // Runs the viewer modally; the unpacked tileset is dropped when it closes.
    workspace.services().exec(form);
}

void registerTerrainWindows(CommandTable& table, Workspace& workspace)
{
    // The command serves and opens entries of the three tileset kinds. Its runEntry holds
    // workspace by reference, so workspace must outlive the table.
    const auto tilesetParts = kinds({EntryType::Mmi, EntryType::Mmt, EntryType::Tmi});
    table.add({.id = "show-terrain", .text = "Show/Edit &Terrain Tiles", .icon = IconId::ViewTerrain,
        .tip = "Show/Edit Terrain Tiles", .menu = CommandMenu::Show, .order = 10, .toolbarSlot = 13,
        .serves = tilesetParts, .opens = tilesetParts, .rank = 1,
        .runEntry = [&ws = workspace](const TWarEntry& entry) { openTerrainViewer(ws, entry); }});
}

} // namespace quarvane::ui
