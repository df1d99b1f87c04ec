// The PUD map preview: the window that shows a map at full scale (or
// zoomed out) with its units, the minimap beside it, and the preparation
// that picks the source archive, builds the pictures once and opens both.
#pragma once

#include "archive/Settings.h"
#include "maps/PudView.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace quarvane::ui {

class UiServices;
class Workspace;
class TPUDViewForm;

constexpr const char* kSelectPudTitle = "Select PUD file to show";
constexpr const char* kSelectPudFilter = "PUD files (*.pud)|*.pud|All files (*.*)|*.*";
constexpr const char* kSaveMinimapTitle = "Save minimap picture as";
constexpr const char* kSaveMinimapFilter =
    "Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*";
constexpr const char* kDebugShowQuestion = "DEBUGMODE: Conversion done. Show PUD ?";
constexpr const char* kDemoArchiveName = "demo.war";

// The archive the tilesets and unit sprites come from: the open archive for
// a map of it when "UseLoadedMaindat" is on; otherwise the first that fits
// of the "Maindatwar" archive of Utility paths (when set and there), the
// open archive when it holds tilesets, and the shipped demo archive
// (shippedDemo). Throws Error naming every place it tried when none fits.
std::string chooseSourceArchive(const Settings& settings, const WarArchive& openArchive, bool external,
    const std::string& shippedDemo);

// The minimap window: the whole map in 132 × 132 pixels with the preview's
// view frame; a press or drag recentres the preview.
class TPUDMiniForm : public QWidget {
    Q_OBJECT
public:
    explicit TPUDMiniForm(QWidget* parent = nullptr);

    void attach(TPUDViewForm* view);
    void invalidate() { mValid = false; }
    // The 132 × 132 picture with the view frame, rebuilt.
    QImage picture();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuild();
    void recenter(QPoint at);

    QPointer<TPUDViewForm> mView;
    QImage mCache;
    bool mValid = false;
};

// The preview (modal). It draws only what the view shows, from the tile and
// unit pictures of the prepared map.
class TPUDViewForm : public QDialog {
    Q_OBJECT
public:
    TPUDViewForm(UiServices& services, PreparedPud view, int entryNumber, TPUDMiniForm* mini,
        QWidget* parent = nullptr);
    ~TPUDViewForm() override;

    const PreparedPud& prepared() const { return mView; }
    // The scroll position in map pixels, the view's size in map pixels and
    // the zoom divisor (1, 2 or 4).
    QPoint scroll() const;
    QSize viewSize() const;
    int zoom() const { return mZoom; }
    void setZoom(int divisor);
    // Scrolls so that map pixel (x, y) lies in the middle of the view.
    void reCenter(int x, int y);
    // Selects the first unit under the view's pixel (a left click).
    void clickAt(QPoint viewPixel);
    std::optional<std::size_t> selected() const { return mSelected; }
    QString statusText() const;
    bool unitsShown() const;
    bool unitBlocks() const;
    TPUDMiniForm* minimap() const { return mMini; }
    // Writes the minimap picture in the map's palette, an indexed PNG for a
    // name ending in ".png" and an 8-bit BMP otherwise; false when it failed
    // (shown).
    bool saveMinimap(const QString& path);
    // The view as drawn now (for tests and screenshots).
    QImage viewImage() const;

    QCheckBox* CbShowUnits = nullptr;
    QCheckBox* CbShowMini = nullptr;
    QCheckBox* CbUnitblocks = nullptr;
    QPushButton* BtSaveMinimap = nullptr;
    QComboBox* CbZoom = nullptr;
    QWidget* PaintBox = nullptr;
    QScrollBar* HScroll = nullptr;
    QScrollBar* VScroll = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void updateBars();
    void paintView(QPainter& painter);
    std::optional<std::size_t> unitUnder(QPoint viewPixel) const;
    void saveMinimapClicked();

    UiServices& mServices;
    PreparedPud mView;
    QVector<QRgb> mColours;
    QPointer<TPUDMiniForm> mMini;
    QLabel* mStatus = nullptr;
    std::optional<std::size_t> mSelected;
    int mZoom = 1;
    bool mPainting = false;
    bool mDragging = false;
    QPoint mDragStart;
    QPoint mDragScroll;
};

// What the preview keeps from one showing to the next, for as long as the
// main window's actions live: the default unit data entry once chosen and
// the minimap window (a child of the main window).
class PudPreviewer {
public:
    explicit PudPreviewer(Workspace& ws) : mWorkspace(ws) {}

    // Loads the map in pudPath, prepares it from the source archive and
    // shows the preview with the minimap; entryNumber is the map's entry in
    // the open archive, or −1 for a file. Every fault is shown; nothing is
    // thrown.
    void show(const std::string& pudPath, int entryNumber);

private:
    Workspace& mWorkspace;
    UnitDataChoice mChoice;
    QPointer<TPUDMiniForm> mMini;
};

// Registers "Show PUD map" and "Show external PUD...", which share one
// PudPreviewer.
void registerPudView(class CommandTable& table, Workspace& workspace);

} // namespace quarvane::ui
