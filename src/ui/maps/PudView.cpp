/*
 * Shows a PUD map with its units, drawn from the tilesets and unit graphics of a chosen archive.
 * PudPreviewer::show picks that archive through chooseSourceArchive, prepares the map with
 * preparePudView and runs a modal TPUDViewForm. One TPUDMiniForm tool window, created on first
 * use, is reused by every later preview. The preview draws only the part of the map its scroll
 * bars select; at a zoom divisor, each view pixel stands for that many map pixels in each
 * direction. The minimap keeps its picture until the unit check boxes or a new attach invalidate
 * it, and on each paint it adds a frame around the area the preview shows.
 */
#include "ui/maps/PudView.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/ShippedFiles.h"
#include "base/Text.h"
#include "images/Picture.h"
#include "ui/common/Commands.h"
#include "ui/common/IndexedPicture.h"
#include "ui/common/Services.h"
#include "ui/common/Workspace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quarvane::ui {

namespace {

// Arrow keys and the scroll bar arrows move by one tile.
constexpr int kScrollStep = pudview::kTileSide;
constexpr int kInitialViewWidth = 640;
constexpr int kInitialViewHeight = 480;
// Zoom divisors, index-parallel with kZoomNames and CbZoom's items; at 2, a 640 by 480 paint box
// shows 1280 by 960 map pixels.
constexpr int kZoomLevels[] = {1, 2, 4};
constexpr const char* kZoomNames[] = {"1:1", "1:2", "1:4"};
constexpr QRgb kFrameColour = 0xFFFFFFFF;

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}


// True when any entry is of one of the three tileset kinds; this decides whether the open archive
// can serve as the source.
bool holdsTilesets(const WarArchive& archive)
{
    return std::any_of(archive.entries().begin(), archive.entries().end(), [](const TWarEntry& e) {
        return e.kind == EntryType::Mmi || e.kind == EntryType::Mmt || e.kind == EntryType::Tmi;
    });
}

} // namespace

// Picks the archive to draw from, and the first match wins. The order is: the open archive, when
// the settings ask for it and the map came from it; the configured maindat path, if that file
// exists; the open archive, if it holds tilesets and its file exists; and the shipped demo
// archive. If none qualifies, it throws an Error that lists each place tried and why it failed.
std::string chooseSourceArchive(const Settings& settings, const WarArchive& openArchive, bool external,
    const std::string& shippedDemo)
{
    const std::string& open = openArchive.path();
    if (settings.useLoadedMaindat && !external && openArchive.isOpen())
        return open;
    if (!settings.maindatwar.empty() && fileExists(settings.maindatwar))
        return settings.maindatwar;
    if (openArchive.isOpen() && holdsTilesets(openArchive) && fileExists(open))
        return open;
    if (!shippedDemo.empty() && fileExists(shippedDemo))
        return shippedDemo;
    std::string tried = "No archive with the tilesets and unit graphics was found. Tried:\n";
    tried += settings.maindatwar.empty()
        ? "- the archive of menu Options/Utility paths: none set\n"
        : "- the archive of menu Options/Utility paths: " + inQuotes(settings.maindatwar) + " doesn't exist\n";
    tried += openArchive.isOpen() ? "- the open archive " + inQuotes(open) + ": it holds no tilesets\n"
                                  : "- the open archive: none is open\n";
    tried += "- the demo archive shipped with the program: " + inQuotes(shippedDemo) + " doesn't exist\n";
    tried += "Enter an untouched maindat.war in menu Options/Utility paths.";
    throw Error(tried);
}

// --- the minimap -----------------------------------------------------------

TPUDMiniForm::TPUDMiniForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    // A tool window that stays on top, fixed to the minimap side so the picture fills it exactly.
    setWindowTitle(pudview::kMiniCaption);
    setFixedSize(pudview::kMinimapSide, pudview::kMinimapSide);
    setObjectName("PUDMiniForm");
}

void TPUDMiniForm::attach(TPUDViewForm* view)
{
    // A new view clears the cache so the next paint redraws it from that map; attaching null hides
    // the window.
    mView = view;
    mValid = false;
    if (!view)
        hide();
}

void TPUDMiniForm::rebuild()
{
    // The cache is redrawn only when it is invalid, so scrolling only repaints the frame over the
    // cached picture.
    if (mValid || !mView)
        return;
    const PreparedPud& view = mView->prepared();
    // Units are left out when the preview hides them, drawn as blocks when its blocks box is
    // checked, and drawn as sprites otherwise.
    const MinimapUnits units = !mView->unitsShown() ? MinimapUnits::None
        : mView->unitBlocks()                       ? MinimapUnits::Blocks
                                                    : MinimapUnits::Sprites;
    // Converted to RGB32 because QPainter can't paint the frame onto an indexed image.
    mCache = toQImage(drawMinimap(view, units), colorTable(view.palette)).convertToFormat(QImage::Format_RGB32);
    mValid = true;
}

QImage TPUDMiniForm::picture()
{
    // Forces a fresh draw from the current check boxes, then frames a copy so the cache itself
    // stays unframed; saveMinimap uses the result.
    mValid = false;
    rebuild();
    QImage image = mCache;
    if (mView) {
        QPainter painter(&image);
        const PudMap& map = mView->prepared().map;
        const QPoint s = mView->scroll();
        const QSize v = mView->viewSize();
        // a and b are the minimap points of the view's top-left and bottom-right map corners.
        // drawRect with a pen spans width plus one pixels, hence the -1, floored at 0 when the
        // view is smaller than a minimap pixel.
        const Point a = mapToMinimap(map, s.x(), s.y());
        const Point b = mapToMinimap(map, s.x() + v.width(), s.y() + v.height());
        painter.setPen(QColor::fromRgb(kFrameColour));
        painter.drawRect(a.x, a.y, std::max(0, b.x - a.x - 1), std::max(0, b.y - a.y - 1));
    }
    return image;
}

void TPUDMiniForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without a view, the window is just black.
    if (!mView) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    rebuild();
    painter.drawImage(0, 0, mCache);
    const PudMap& map = mView->prepared().map;
    const QPoint s = mView->scroll();
    const QSize v = mView->viewSize();
    const Point a = mapToMinimap(map, s.x(), s.y());
    const Point b = mapToMinimap(map, s.x() + v.width(), s.y() + v.height());
    painter.setPen(QColor::fromRgb(kFrameColour));
    painter.drawRect(a.x, a.y, std::max(0, b.x - a.x - 1), std::max(0, b.y - a.y - 1));
}

void TPUDMiniForm::recenter(QPoint at)
{
    if (!mView)
        return;
    // Clamped so that dragging past the window still moves to the map's edge. The minimap point
    // becomes a map pixel, which reCenter puts in the middle of the preview.
    const int x = std::clamp(at.x(), 0, pudview::kMinimapSide - 1);
    const int y = std::clamp(at.y(), 0, pudview::kMinimapSide - 1);
    const Point p = minimapToMap(mView->prepared().map, x, y);
    mView->reCenter(p.x, p.y);
}

void TPUDMiniForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        recenter(event->position().toPoint());
}

void TPUDMiniForm::mouseMoveEvent(QMouseEvent* event)
{
    // While the left button is held, the preview follows the pointer.
    if (event->buttons() & Qt::LeftButton)
        recenter(event->position().toPoint());
}

void TPUDMiniForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // closed lets the preview uncheck Show Minimap, so the box and the window agree.
    emit closed();
}

// --- the preview -----------------------------------------------------------

namespace {

// The paint box: hands its painting to the preview.
class PaintBoxWidget : public QWidget {
public:
    explicit PaintBoxWidget(std::function<void(QPainter&)> paint) : mPaint(std::move(paint))
    {
        // Mouse tracking feeds hover tooltips with no button pressed. No focus lets arrow keys
        // reach the dialog's keyPressEvent. Opaque painting skips erasing, since each paint covers
        // the whole box with the view image.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        mPaint(painter);
    }

private:
    std::function<void(QPainter&)> mPaint;
};

} // namespace

// The colour table is built once from the palette and reused for every view image and for the
// saved minimap.
TPUDViewForm::TPUDViewForm(UiServices& services, PreparedPud view, int entryNumber, TPUDMiniForm* mini,
    QWidget* parent)
    : QDialog(parent), mServices(services), mView(std::move(view)), mColours(colorTable(mView.palette)), mMini(mini)
{
    setObjectName("PUDViewForm");
    setWindowTitle(qstr(previewTitle(entryNumber, mView.map)));
    setAccessibleName(pudview::kPreviewCaption);

    PaintBox = new PaintBoxWidget([this](QPainter& p) { paintView(p); });
    PaintBox->setMinimumSize(pudview::kTileSide * 4, pudview::kTileSide * 4);
    PaintBox->resize(kInitialViewWidth, kInitialViewHeight);
    // The dialog filters the paint box's events, so resizes, clicks, drags and hovers are handled
    // in eventFilter.
    PaintBox->installEventFilter(this);
    HScroll = new QScrollBar(Qt::Horizontal);
    VScroll = new QScrollBar(Qt::Vertical);
    mStatus = new QLabel;
    mStatus->setObjectName("StatusBar");
    mStatus->setFrameShape(QFrame::StyledPanel);
    mStatus->setText(qstr(markerNotice(mView.units)));

    CbShowUnits = new QCheckBox("Show &Units");
    CbShowUnits->setChecked(true);
    CbShowMini = new QCheckBox("Show &Minimap");
    CbUnitblocks = new QCheckBox("Units as &blocks (on Minimap)");
    CbUnitblocks->setChecked(true);
    BtSaveMinimap = new QPushButton("&Save Minimap");
    CbZoom = new QComboBox;
    for (const char* name : kZoomNames)
        CbZoom->addItem(name);
    CbZoom->setToolTip("Zoom");

    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->addWidget(PaintBox, 0, 0);
    grid->addWidget(VScroll, 0, 1);
    grid->addWidget(HScroll, 1, 0);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CbShowUnits);
    bottom->addWidget(CbShowMini);
    bottom->addWidget(CbUnitblocks);
    bottom->addWidget(CbZoom);
    bottom->addStretch();
    bottom->addWidget(BtSaveMinimap);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(bottom);
    layout->addWidget(mStatus);

    // Scrolling repaints the view and the minimap, whose frame follows the scroll position.
    connect(HScroll, &QScrollBar::valueChanged, this, [this] {
        PaintBox->update();
        if (mMini)
            mMini->update();
    });
    connect(VScroll, &QScrollBar::valueChanged, this, [this] {
        PaintBox->update();
        if (mMini)
            mMini->update();
    });
    // Units are drawn into the minimap's cache, so toggling them invalidates it rather than only
    // repainting.
    connect(CbShowUnits, &QCheckBox::toggled, this, [this] {
        PaintBox->update();
        if (mMini) {
            mMini->invalidate();
            mMini->update();
        }
    });
    connect(CbShowMini, &QCheckBox::toggled, this, [this](bool on) {
        if (!mMini)
            return;
        if (on) {
            // The minimap opens to the right of the dialog's frame, with a 4 pixel gap.
            mMini->move(frameGeometry().topRight() + QPoint(4, 0));
            mMini->show();
            mMini->raise();
        } else {
            mMini->hide();
        }
    });
    connect(CbUnitblocks, &QCheckBox::toggled, this, [this] {
        if (mMini) {
            mMini->invalidate();
            mMini->update();
        }
    });
    // currentIndexChanged reports -1 when the combo has no current item, and that index has no
    // zoom level.
    connect(CbZoom, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            setZoom(kZoomLevels[i]);
    });
    connect(BtSaveMinimap, &QPushButton::clicked, this, [this] { saveMinimapClicked(); });
    if (mMini) {
        mMini->attach(this);
        connect(mMini, &TPUDMiniForm::closed, this, [this] { CbShowMini->setChecked(false); });
    }
    // Leaves room for the 640 by 480 box plus the vertical bar and margins, and 120 pixels for the
    // controls below.
    resize(kInitialViewWidth + VScroll->sizeHint().width() + 24, kInitialViewHeight + 120);
    updateBars();
}

TPUDViewForm::~TPUDViewForm()
{
    // The form lives on the stack of show while the minimap lives on, so detaching keeps the
    // minimap from reaching a destroyed view.
    if (mMini)
        mMini->attach(nullptr);
}

QPoint TPUDViewForm::scroll() const
{
    return {HScroll->value(), VScroll->value()};
}

QSize TPUDViewForm::viewSize() const
{
    // In map pixels: the box size times the zoom divisor.
    return {PaintBox->width() * mZoom, PaintBox->height() * mZoom};
}

void TPUDViewForm::setZoom(int divisor)
{
    if (divisor == mZoom)
        return;
    // Keep the map pixel in the middle of the view where it is.
    const QSize before = viewSize();
    // Example: at 1:1, with a 640 by 480 box scrolled to (100, 200), the centre is (420, 440). At
    // 1:2 the view is 1280 by 960, so reCenter asks for (-220, -40), which is raised to (0, 0).
    const int cx = HScroll->value() + before.width() / 2;
    const int cy = VScroll->value() + before.height() / 2;
    mZoom = divisor;
    const auto* level = std::find(std::begin(kZoomLevels), std::end(kZoomLevels), divisor);
    // Setting the combo calls setZoom again with the same divisor, which returns at once through
    // the first check.
    if (level != std::end(kZoomLevels))
        CbZoom->setCurrentIndex(static_cast<int>(level - std::begin(kZoomLevels)));
    // The bars get their new ranges before reCenter sets values within them.
    updateBars();
    reCenter(cx, cy);
}

void TPUDViewForm::updateBars()
{
    // The bars' range is the map minus one page, so the last position
    // still shows a full page where the map allows.
    const QSize view = viewSize();
    const int mapW = mView.map.width * pudview::kTileSide;
    const int mapH = mView.map.height * pudview::kTileSide;
    // Example: a map 4096 pixels wide in a 640 pixel view gives positions 0 to 3456; a map
    // narrower than the view gives the range 0 to 0.
    HScroll->setRange(0, std::max(0, mapW - view.width()));
    HScroll->setPageStep(view.width());
    HScroll->setSingleStep(kScrollStep);
    VScroll->setRange(0, std::max(0, mapH - view.height()));
    VScroll->setPageStep(view.height());
    VScroll->setSingleStep(kScrollStep);
    PaintBox->update();
}

void TPUDViewForm::reCenter(int x, int y)
{
    const QSize view = viewSize();
    // Only the lower end is clamped here; QScrollBar itself limits values above its range.
    HScroll->setValue(std::max(0, x - view.width() / 2));
    VScroll->setValue(std::max(0, y - view.height() / 2));
    PaintBox->update();
    if (mMini)
        mMini->update();
}

QImage TPUDViewForm::viewImage() const
{
    const QSize view = viewSize();
    // The image spans the viewed map pixels at full size, with units only when shown. At zoom 2 or
    // 4 it is scaled down to the box by nearest pixel.
    IndexedImage target(view.width(), view.height());
    drawMapRect(mView.map, mView.tiles, unitsShown() ? &mView.units : nullptr, target, HScroll->value(),
        VScroll->value());
    QImage image = toQImage(target, mColours);
    if (mZoom != 1)
        image = image.scaled(PaintBox->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}

void TPUDViewForm::paintView(QPainter& painter)
{
    // A paint started from within painting is skipped.
    if (mPainting)
        return;
    mPainting = true;
    painter.drawImage(0, 0, viewImage());
    if (mSelected && unitsShown()) {
        if (const auto r = unitRect(mView.map.units[*mSelected], mView.units)) {
            painter.setPen(QColor::fromRgb(kFrameColour));
            // Frame of the selected unit, converted from map pixels to view pixels by subtracting
            // the scroll and dividing by zoom; it is at least one view pixel wide, minus one for
            // the pen.
            painter.drawRect((r->x - HScroll->value()) / mZoom, (r->y - VScroll->value()) / mZoom,
                std::max(1, r->width / mZoom) - 1, std::max(1, r->height / mZoom) - 1);
        }
    }
    mPainting = false;
}

std::optional<std::size_t> TPUDViewForm::unitUnder(QPoint viewPixel) const
{
    if (!unitsShown())
        return std::nullopt;
    // A view pixel maps to the scroll plus the pixel times zoom. No unit is returned while units
    // are hidden, so hidden units can't be picked or hovered.
    return unitAt(mView.map, mView.units, HScroll->value() + viewPixel.x() * mZoom,
        VScroll->value() + viewPixel.y() * mZoom);
}

void TPUDViewForm::clickAt(QPoint viewPixel)
{
    const auto unit = unitUnder(viewPixel);
    // A click on no unit keeps the current selection and status text.
    if (!unit)
        return;
    mSelected = unit;
    mStatus->setText(qstr(unitDescription(mView.map.units[*unit])));
    PaintBox->update();
}

QString TPUDViewForm::statusText() const
{
    return mStatus->text();
}

bool TPUDViewForm::unitsShown() const
{
    return CbShowUnits->isChecked();
}

bool TPUDViewForm::unitBlocks() const
{
    return CbUnitblocks->isChecked();
}

bool TPUDViewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != PaintBox)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        // The page size and bar ranges follow the box size.
        updateBars();
        break;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            clickAt(e->position().toPoint());
            return true;
        }
        if (e->button() == Qt::MiddleButton) {
            // Middle drag remembers the start point and the scroll position, so each move is
            // measured from the start rather than summed step by step.
            mDragging = true;
            mDragStart = e->position().toPoint();
            mDragScroll = scroll();
            PaintBox->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::MiddleButton && mDragging) {
            mDragging = false;
            PaintBox->unsetCursor();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->position().toPoint();
        if (mDragging) {
            // View pixels times zoom give map pixels; the view moves opposite to the pointer, as
            // if dragging the map.
            const QPoint moved = (at - mDragStart) * mZoom;
            HScroll->setValue(mDragScroll.x() - moved.x());
            VScroll->setValue(mDragScroll.y() - moved.y());
            return true;
        }
        // Hovering a unit tells what a click would.
        const auto unit = unitUnder(at);
        const QString tip = unit ? qstr(unitDescription(mView.map.units[*unit])) : QString();
        // The tip changes only when its text differs, so moving within one unit doesn't show it
        // again; showText displays it at once rather than after Qt's tooltip delay.
        if (tip != PaintBox->toolTip()) {
            PaintBox->setToolTip(tip);
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(e->globalPosition().toPoint(), tip, PaintBox);
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TPUDViewForm::keyPressEvent(QKeyEvent* event)
{
    // Shift moves by a whole view instead of one tile; other keys, such as Escape, go on to
    // QDialog.
    const bool page = event->modifiers() & Qt::ShiftModifier;
    const QSize view = viewSize();
    switch (event->key()) {
    case Qt::Key_Left: HScroll->setValue(HScroll->value() - (page ? view.width() : kScrollStep)); break;
    case Qt::Key_Right: HScroll->setValue(HScroll->value() + (page ? view.width() : kScrollStep)); break;
    case Qt::Key_Up: VScroll->setValue(VScroll->value() - (page ? view.height() : kScrollStep)); break;
    case Qt::Key_Down: VScroll->setValue(VScroll->value() + (page ? view.height() : kScrollStep)); break;
    default: QDialog::keyPressEvent(event); return;
    }
    event->accept();
}

void TPUDViewForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Activating the preview raises a visible minimap along with it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && mMini && mMini->isVisible())
        mMini->raise();
}

void TPUDViewForm::closeEvent(QCloseEvent* event)
{
    // Both closing and done hide the minimap, so it leaves the screen however the preview ends.
    if (mMini)
        mMini->hide();
    QDialog::closeEvent(event);
}

void TPUDViewForm::done(int result)
{
    if (mMini)
        mMini->hide();
    QDialog::done(result);
}

bool TPUDViewForm::saveMinimap(const QString& path)
{
    // False when there is no minimap.
    if (!mMini)
        return false;
    try {
        const QImage picture = mMini->picture();
        // Back to the map's palette, so the file is an indexed picture like the map's.
        const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, mColours, Qt::ThresholdDither);
        IndexedImage out(indexed.width(), indexed.height());
        // Copied row by row because the indexed image's scan lines are padded to a multiple of
        // four bytes.
        for (int y = 0; y < out.height; ++y)
            std::copy_n(indexed.constScanLine(y), out.width, out.row(y));
        writePicture(path.toStdString(), out, mView.palette);
        return true;
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, QString(pudview::kErrorSavingMinimap) + e.what());
        return false;
    }
}

void TPUDViewForm::saveMinimapClicked()
{
    FileRequest request;
    request.title = kSaveMinimapTitle;
    request.filter = kSaveMinimapFilter;
    request.confirmOverwrite = true;
    // bmp is added when the user types no suffix; a cancelled file dialog saves nothing.
    request.defaultSuffix = "bmp";
    if (const auto path = mServices.saveFileName(this, request))
        saveMinimap(*path);
}

// --- the preparation -------------------------------------------------------

void PudPreviewer::show(const std::string& pudPath, int entryNumber)
{
    Workspace& ws = mWorkspace;
    UiServices& services = ws.services();
    std::string source;
    // An entryNumber below zero marks an outside file, which stops the open archive from being
    // taken merely because the settings ask for it.
    try {
        source = chooseSourceArchive(ws.settings(), ws.archive(), entryNumber < 0,
            findShippedFile(ws.environment().programDir.toStdString(), kDemoArchiveName));
    } catch (const Error& e) {
        services.message(ws.window(), MessageKind::Error, qstr(e.what()));
        return;
    }
    try {
        // The file is read whole, up to pud::kMaxFileSize.
        const std::vector<std::uint8_t> bytes = readWholeFile(pudPath, pud::kMaxFileSize);
        std::optional<PreparedPud> prepared;
        {
            // The archive is opened only for the preparation and is destroyed at the end of this
            // block, before the preview shows.
            const StatusScope busy(ws.status(), pudview::kStatusReading);
            WarArchive archive;
            archive.open(source);
            PrepareOptions options;
            options.notify = [&](const std::string& notice) {
                services.message(ws.window(), MessageKind::Information, qstr(notice));
            };
            // Notices raised during preparation are shown as information messages.
            prepared.emplace(preparePudView(bytes, archive, mChoice, options, ws.status()));
        }
        // In debug mode, the user can stop here after preparation, before anything is shown.
        if (ws.debugMode() && services.question(ws.window(), kDebugShowQuestion, Buttons::YesNo) != Answer::Yes)
            return;
        ws.status().setStatus(pudview::kStatusShowing);
        // Created once, parented to the main window, and reused by every later preview.
        if (!mMini)
            mMini = new TPUDMiniForm(ws.window());
        TPUDViewForm form(services, std::move(*prepared), entryNumber, mMini, ws.window());
        ws.status().setStatus({});
        services.exec(form);
    } catch (const Cancelled&) {
        // A cancelled preparation only clears the status, with no error message; this handler
        // comes before the std::exception one.
        ws.status().setStatus({});
    } catch (const std::exception& e) {
        ws.status().setStatus({});
        services.message(ws.window(), MessageKind::Error, QString(pudview::kErrorShowing) + e.what());
    }
}

void registerPudView(CommandTable& table, Workspace& workspace)
{
    // The commands keep a pointer to the workspace, so it must outlive the table. Both commands
    // share one previewer and, through it, one minimap.
    Workspace* ws = &workspace;
    const auto previewer = std::make_shared<PudPreviewer>(workspace);
    const auto maps = kinds({EntryType::Pud, EntryType::Vv4});
    table.add({.id = "show-pud", .text = "Show &PUD map", .icon = IconId::PUDView, .tip = "Show PUD map",
        .menu = CommandMenu::Show, .order = 8, .toolbarSlot = 10, .serves = maps, .opens = maps, .rank = 1,
        .runEntry = [ws, previewer](const TWarEntry& entry) {
            // The entry is first written to a temporary file; an empty path means there is nothing
            // to show.
            const QString path = ws->extractToTemp(entry, entry.isCompressed());
            if (!path.isEmpty())
                previewer->show(path.toStdString(), entry.number);
        }});
    table.add({.id = "tool-external-pud", .text = "Show external &PUD...", .menu = CommandMenu::Tools, .order = 5,
        .run = [ws, previewer](QWidget*) {
        FileRequest request;
        request.title = kSelectPudTitle;
        request.filter = kSelectPudFilter;
        // Passing -1 marks the map as external for chooseSourceArchive.
        if (const auto path = ws->services().openFileName(ws->window(), request))
            previewer->show(path->toStdString(), -1);
    }});
}

} // namespace quarvane::ui
