/*
 * Renders every frame of a sprite file into one ARGB sheet, stacked one frame per row;
 * GfxFramePanel then paints just the current frame's cell, magnified over a checkerboard.
 * TViewGfxForm keeps the file's bytes, format and palette so render can redraw the sheet when the
 * player changes. Frame, zoom and player form its view state, which updateView pushes to the
 * labels, zoom buttons and panel. Every way of changing the frame ends in showFrame, which ignores
 * numbers outside 1..frame count: the number field and its keys, the up and down buttons, the
 * arrow keys and the timer.
 */
#include "ui/images/ViewGfx.h"

#include "base/Text.h"
#include "ui/common/ViewerWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>

namespace quarvane::ui {

namespace {

constexpr int kMsPerSecond = 1000;
// The checkerboard behind transparent pixels.
constexpr int kCheckerSize = 8;
const QColor kCheckerLight(0x5a, 0x5e, 0x66);
const QColor kCheckerDark(0x4a, 0x4d, 0x54);

// The players' colours as the game names them, in player order.
constexpr std::array<const char*, pal::kPlayers> kPlayerNames = {
    "Red", "Blue", "Green", "Violet", "Orange", "Black", "White", "Yellow",
};

// The sheet of a graphics file as the viewer shows it: frames one per
// row, each at its adjustment inside its cell, transparent pixels clear.
QImage renderSheet(const SpriteFile& file, const Palette& palette, int player)
{
    SheetLayout layout;
    // With one frame per row and no spacing, open can take one cell's height as the sheet's height
    // divided by the frame count.
    layout.perRow = 1;
    layout.xSpacing = 0;
    layout.ySpacing = 0;
    layout.background = 255;
    layout.fill = 255;
    layout.useAdjust = true;
    layout.player = player;
    const GfxSheet sheet = gfxToSheet(file, layout, true);
    QImage image(sheet.pixels.width, sheet.pixels.height, QImage::Format_ARGB32);
    for (int y = 0; y < sheet.pixels.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* row = sheet.pixels.row(y);
        for (int x = 0; x < sheet.pixels.width; ++x) {
            const Rgb& c = palette.colors[row[x]];
            // A pixel the sheet's mask leaves unset becomes fully transparent so the checkerboard
            // shows through; a set pixel takes its palette colour, opaque.
            line[x] = sheet.mask->get(x, y) ? qRgb(c.r, c.g, c.b) : qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

} // namespace

// --- the frame panel ------------------------------------------------------------

GfxFramePanel::GfxFramePanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void GfxFramePanel::setSheet(const QImage& sheet, int cellHeight)
{
    mSheet = sheet;
    mCellHeight = cellHeight;
    // updateGeometry lets the layout pick up the new sizeHint.
    updateGeometry();
    update();
}

void GfxFramePanel::setView(int sheetTop, int zoom)
{
    mSheetTop = sheetTop;
    mZoom = zoom;
    // The panel is fixed at its hint: the sheet's width by one cell's height, both times the zoom.
    // For example, a 64-wide sheet with 48-pixel cells at 3× is 192×144.
    setFixedSize(sizeHint());
    update();
}

QSize GfxFramePanel::sizeHint() const
{
    // The max with 1 keeps the panel from collapsing to nothing before a sheet is set.
    return QSize(std::max(1, mSheet.width() * mZoom), std::max(1, mCellHeight * mZoom));
}

void GfxFramePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int y = 0; y < height(); y += kCheckerSize)
        for (int x = 0; x < width(); x += kCheckerSize)
            painter.fillRect(x, y, kCheckerSize, kCheckerSize,
                ((x + y) / kCheckerSize) % 2 == 0 ? kCheckerLight : kCheckerDark);
    if (mSheet.isNull())
        return;
    // The sheet is centred horizontally; its top is the current cell's.
    const int left = (width() - mSheet.width() * mZoom) / 2;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // mSheetTop is zero or negative, so the source starts at the current cell. For example, frame
    // 3 with 48-pixel cells starts at sheet row 96. drawImage scales that cell by the zoom, and
    // with smoothing off each pixel becomes a solid block.
    const QRect source(0, -mSheetTop, mSheet.width(), mCellHeight);
    const QRect target(left, 0, mSheet.width() * mZoom, mCellHeight * mZoom);
    painter.drawImage(target, mSheet, source);
}

// --- the viewer ---------------------------------------------------------------------

TViewGfxForm::TViewGfxForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ViewGfxForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    closeOnEscape(*this);

    LbPos = new QLabel;
    EdNumber = new QLineEdit(QStringLiteral("1"));
    EdNumber->setMaximumWidth(60);
    EdNumber->installEventFilter(this);
    BtUp = new QToolButton;
    BtUp->setArrowType(Qt::UpArrow);
    BtDown = new QToolButton;
    BtDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {BtUp, BtDown}) {
        b->setAutoRepeat(true);
        // Auto-repeat steps while a button is held. NoFocus keeps focus on the panel, so arrow
        // keys still reach the form's keyPressEvent.
        b->setFocusPolicy(Qt::NoFocus);
    }

    ImagePanel = new GfxFramePanel;
    auto* panelRow = new QHBoxLayout;
    panelRow->addStretch();
    panelRow->addWidget(ImagePanel);
    panelRow->addStretch();

    auto* frameRow = new QHBoxLayout;
    frameRow->addWidget(LbPos);
    frameRow->addStretch();
    frameRow->addWidget(EdNumber);
    frameRow->addWidget(BtDown);
    frameRow->addWidget(BtUp);

    BtPlay = new QPushButton(QStringLiteral("&Play"));
    BtPlay->setCheckable(true);
    EdRate = new QSpinBox;
    EdRate->setRange(kMinRate, kMaxRate);
    EdRate->setValue(kDefaultRate);
    EdRate->setSuffix(QStringLiteral(" frames/s"));
    CbPlayer = new QComboBox;
    // The combo's rows follow player order, so its index is the player number setPlayer takes.
    for (const char* name : kPlayerNames)
        CbPlayer->addItem(QString::fromLatin1(name));
    CbPlayer->setToolTip(QStringLiteral("The player whose colours the picture shows"));
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(BtPlay);
    playRow->addWidget(EdRate);
    playRow->addStretch();
    playRow->addWidget(CbPlayer);

    BtZoomOut = new QToolButton;
    BtZoomOut->setText(QStringLiteral("-"));
    BtZoomIn = new QToolButton;
    BtZoomIn->setText(QStringLiteral("+"));
    for (QToolButton* b : {BtZoomOut, BtZoomIn})
        b->setFocusPolicy(Qt::NoFocus);
    LbZoom = new QLabel;
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(QStringLiteral("Zoom:")));
    zoomRow->addWidget(BtZoomOut);
    zoomRow->addWidget(LbZoom);
    zoomRow->addWidget(BtZoomIn);
    zoomRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panelRow, 1);
    layout->addLayout(frameRow);
    layout->addLayout(playRow);
    layout->addLayout(zoomRow);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    keepTitleVisible(*this);

    AnimTimer = new QTimer(this);
    connect(AnimTimer, &QTimer::timeout, this, &TViewGfxForm::animationTick);
    connect(EdNumber, &QLineEdit::textChanged, this, &TViewGfxForm::numberEdited);
    connect(BtUp, &QToolButton::clicked, this, [this] { showFrame(mFrame + 1); });
    connect(BtDown, &QToolButton::clicked, this, [this] { showFrame(mFrame - 1); });
    connect(BtPlay, &QPushButton::toggled, this, &TViewGfxForm::play);
    connect(EdRate, &QSpinBox::valueChanged, this,
        [this](int rate) { AnimTimer->setInterval(kMsPerSecond / rate); });
    connect(CbPlayer, &QComboBox::currentIndexChanged, this, &TViewGfxForm::setPlayer);
    connect(BtZoomIn, &QToolButton::clicked, this, [this] { setZoom(mZoom + 1); });
    connect(BtZoomOut, &QToolButton::clicked, this, [this] { setZoom(mZoom - 1); });
    AnimTimer->setInterval(kMsPerSecond / kDefaultRate);
    // Focus starts on the panel so the arrow keys step frames at once.
    ImagePanel->setFocus();
}

void TViewGfxForm::open(std::vector<std::uint8_t> bytes, SpriteFormat kind, const Palette& palette,
    int entryNumber)
{
    // Drawn before anything is kept, so a faulty file leaves the window as it was.
    const SpriteFile file(bytes, kind);
    // The sheet is drawn for the current player, so a newly opened file keeps the chosen colours.
    QImage sheet = renderSheet(file, palette, mPlayer);
    const int count = file.frameCount();
    // A file with no frames leaves every member, and so the window, as it was.
    if (count < 1)
        return;
    mBytes = std::move(bytes);
    mFormat = kind;
    mPalette = palette;
    mSheet = std::move(sheet);
    mCount = count;
    // For example, a 240-high sheet of 5 frames gives 48-pixel cells.
    mCellHeight = mSheet.height() / count;
    mFrame = 1;
    // kCaption shows the entry number twice, once in decimal and once in hex.
    setWindowTitle(QString::fromStdString(format(kCaption, entryNumber, entryNumber)));
    ImagePanel->setSheet(mSheet, mCellHeight);
    EdNumber->setText(QStringLiteral("1"));
    // updateView is called directly because the field may already read 1, and then no change
    // signal comes.
    updateView();
}

void TViewGfxForm::render()
{
    const SpriteFile file(mBytes, mFormat);
    // The SpriteFile is rebuilt from the kept bytes, while mCellHeight stays as open set it.
    mSheet = renderSheet(file, mPalette, mPlayer);
    ImagePanel->setSheet(mSheet, mCellHeight);
}

void TViewGfxForm::updateView()
{
    LbPos->setText(QString::fromStdString(format(kPosition, mFrame, mCount)));
    LbZoom->setText(QStringLiteral("%1×").arg(mZoom));
    BtZoomIn->setEnabled(mZoom < kMaxZoom);
    BtZoomOut->setEnabled(mZoom > kMinZoom);
    ImagePanel->setView(sheetTop(), mZoom);
}

void TViewGfxForm::numberEdited()
{
    // Text that does not parse, such as an empty field while typing, is ignored; showFrame ignores
    // a number out of range.
    const std::optional<int> a = parseInt(trim(EdNumber->text().toStdString()));
    if (a)
        showFrame(*a);
}

void TViewGfxForm::showFrame(int a)
{
    if (a < 1 || a > mCount)
        return;
    mFrame = a;
    const QString text = QString::number(a);
    // The text is rewritten only when it differs after trimming, so " 3" typed for frame 3 stays
    // as typed. The blocker stops the rewrite from re-entering numberEdited.
    if (EdNumber->text().trimmed() != text) {
        const QSignalBlocker block(EdNumber);
        EdNumber->setText(text);
    }
    updateView();
}

void TViewGfxForm::step(int delta)
{
    if (mCount < 1)
        return;
    // Adding mCount before the second modulo keeps a backward step positive. For example, at frame
    // 1 of 5, delta -1 gives ((-1 % 5) + 5) % 5 + 1 = 5.
    const int next = ((mFrame - 1 + delta) % mCount + mCount) % mCount + 1;
    showFrame(next);
}

void TViewGfxForm::setZoom(int zoom)
{
    // The zoom buttons are disabled at the limits by updateView, while keys and wheel rely on this
    // clamp.
    mZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateView();
}

void TViewGfxForm::setPlayer(int player)
{
    if (player < 0 || player >= pal::kPlayers || player == mPlayer)
        return;
    mPlayer = player;
    // Moving the combo fires its signal back into this method. That call stops at the player ==
    // mPlayer test, since mPlayer is already set.
    if (CbPlayer->currentIndex() != player)
        CbPlayer->setCurrentIndex(player);
    // Before a file is opened there is nothing to redraw; open draws with mPlayer later.
    if (!mBytes.empty())
        render();
}

bool TViewGfxForm::playing() const
{
    return AnimTimer->isActive();
}

void TViewGfxForm::play(bool on)
{
    // A single frame never animates, and the button is then set back to unchecked.
    if (on && mCount > 1)
        AnimTimer->start();
    else
        AnimTimer->stop();
    // The blocker keeps the button's toggled signal from calling play again while its check and
    // text follow the timer.
    const QSignalBlocker block(BtPlay);
    BtPlay->setChecked(AnimTimer->isActive());
    BtPlay->setText(AnimTimer->isActive() ? QStringLiteral("&Stop") : QStringLiteral("&Play"));
}

void TViewGfxForm::animationTick()
{
    step(1);
}

void TViewGfxForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        step(1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        step(-1);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setZoom(mZoom + 1);
        return;
    case Qt::Key_Minus:
        setZoom(mZoom - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TViewGfxForm::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    const int dy = event->angleDelta().y();
    if (dy > 0)
        setZoom(mZoom + 1);
    else if (dy < 0)
        setZoom(mZoom - 1);
    // Accepting the event keeps Ctrl+wheel from passing to the parent.
    event->accept();
}

bool TViewGfxForm::eventFilter(QObject* watched, QEvent* event)
{
    // The number field's up and down keys work its up-down control.
    if (watched == EdNumber && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // In the field, Up moves forward and Down back, stopping at the ends rather than wrapping
        // as step does.
        if (key->key() == Qt::Key_Up) {
            showFrame(mFrame + 1);
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            showFrame(mFrame - 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarvane::ui
