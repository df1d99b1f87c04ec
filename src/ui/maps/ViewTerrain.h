// The terrain tiles viewer and editor: the variants of one tile group at a
// time, a test area to paint with them, editing a tile's pixels, the whole
// tileset to a picture and back, and saving it packed for import.
#pragma once

#include "base/Status.h"
#include "images/IndexedImage.h"
#include "maps/TerrainCodes.h"
#include "maps/Tileset.h"
#include "ui/common/Services.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace quarvane {
struct TWarEntry;
}

namespace quarvane::ui {

class CommandTable;
class Workspace;
class TViewTerrainForm;

namespace terrain {
constexpr int kTileSide = tileset::kMegatileSide;
constexpr int kCellStep = kTileSide + 1;                     // the variant row's cells
constexpr int kRowWidth = kCellStep * tileset::kVariants + 1;
constexpr int kRowHeight = kTileSide + 2;
constexpr int kMagnified = 4 * kTileSide;                    // 128
constexpr int kTestSide = 5 * kTileSide;                     // 160
constexpr int kMaskItems = terraincode::kBoundaryShapes;
constexpr std::uint8_t kNoVariant = 255;
constexpr std::uint16_t kFirstGroup = 0x0010;
constexpr const char* kTilesPictureName = "Quarvane.bmp";
} // namespace terrain

// The row of a group's variants: click selects, double click edits.
class TerrainVariantRow : public QWidget {
    Q_OBJECT
public:
    explicit TerrainVariantRow(TViewTerrainForm& form);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TViewTerrainForm& mForm;
};

// The test area: the left button paints the selected tile into the cell
// under the pointer, any other button (or no selection) paints black.
class TerrainTestArea : public QWidget {
    Q_OBJECT
public:
    explicit TerrainTestArea(TViewTerrainForm& form);
    QSize sizeHint() const override;
    void clear();
    // The cell at (column, row) as shown: the tile code painted there, or
    // -1 for black.
    int cellCode(int column, int row) const;
    const QImage& image() const { return mImage; }
    // Redraws every painted cell from the tileset (after an edit).
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void paintAt(const QPoint& at, Qt::MouseButtons buttons);
    TViewTerrainForm& mForm;
    QImage mImage;
    std::array<int, 25> mCodes{};
};

class TViewTerrainForm : public QDialog {
    Q_OBJECT
public:
    // tileset must be in unpacked form; tilesPicture is the working file the
    // viewer keeps its tiles picture in. status shows the conversions'
    // progress and the confirmation of what was written.
    TViewTerrainForm(UiServices& services, Tileset tileset, QString tilesPicture, StatusSink& status,
        QWidget* parent = nullptr, QString helpFile = {});

    const Tileset& tileset() const { return mTileset; }
    // The current group (a tile code with variant 0) and the selected
    // variant (terrain::kNoVariant for none).
    std::uint16_t group() const { return mGroup; }
    int selectedVariant() const { return mVariant; }
    std::uint16_t presentVariants() const { return mPresent; }   // bit v: variant v present
    // Selects a present variant (as a click on it does).
    void selectVariant(int variant);
    // Edits the selected tile in the pixel editor (as a double click does).
    void editSelected();
    // The megatile picture drawn for megatile m, in colour.
    QImage megatileImage(int megatile) const;
    QImage rowImage() const { return mRow; }
    QImage magnifiedImage() const { return mMagnifiedImage; }

    QRadioButton* RbSolid;
    QComboBox* ComboSolid;
    QRadioButton* RbMixed;
    QComboBox* ComboMixed;
    QRadioButton* RbWalls;
    QComboBox* ComboWalls;
    QListWidget* ComboMask;
    TerrainVariantRow* PBTiles;
    QLabel* PBMagnified;
    QGroupBox* GBTest;
    TerrainTestArea* ImgTest;
    QPushButton* BtEdit;
    QPushButton* BtSaveTiles;
    QPushButton* BtTilesToBmp;
    QPushButton* BtBmpToTiles;
    QPushButton* BtHelp;

    // Whether a tile was edited since the tileset was loaded, retrieved or
    // saved (for import, or converted with its Layout Info file).
    bool isModified() const { return mModified; }

    // Esc and closing: when tiles were edited, asks "Save changes ?" first
    // (Yes saves for import and closes only once saved; Cancel stays).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TerrainVariantRow;
    friend class TerrainTestArea;

    using Kind = TerrainKind;
    void apply(Kind kind, bool clearSelection);
    int currentItem() const;   // of the current kind's list
    void maskChanged();
    void redrawRow();
    void showSelection();
    void fillMaskList();
    void rebuildPictures();
    int selectedMegatile() const;   // -1 for none
    void tilesToBmp();
    void bmpToTiles();
    // "&Save tileset for import...": true once the three files are written.
    bool saveForImport();

    UiServices& mServices;
    StatusSink& mStatus;
    Tileset mTileset;
    QString mTilesPicture;
    QString mHelpFile;
    QVector<QRgb> mColors;
    std::vector<QImage> mMegatiles;   // each megatile's picture
    QImage mRow;
    QImage mMagnifiedImage;
    std::uint16_t mGroup = terrain::kFirstGroup;
    int mVariant = terrain::kNoVariant;
    std::uint16_t mPresent = 0;
    Kind mKind = Kind::Solid;
    bool mModified = false;
};

// The main window's "Show/Edit &Terrain Tiles" for the selected entry.
void openTerrainViewer(Workspace& workspace, const TWarEntry& entry);
void registerTerrainWindows(CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
