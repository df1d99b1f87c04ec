/*
 * Runs a modal pixel editor over an indexed picture. EditPicture builds a TEdPicForm and runs it
 * through the services, and it reports an out-of-memory error instead of opening when construction
 * fails. EdPicPaintBox divides mouse positions by the form's magnification and passes the
 * resulting picture coordinates to the form's stroke and hover calls. The form paints into a
 * working copy of the caller's picture, the background. Each stroke records the before and after
 * value of each pixel it changes, and these records feed the undo and redo stacks until the next
 * lock, wipe or load clears them. Locking copies the working pixels back into the caller's
 * picture, and Ok locks before it accepts.
 */
#include "ui/images/EdPic.h"

#include "base/Error.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Png.h"
#include "ui/common/IndexedPicture.h"
#include "ui/images/SelectColor.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <new>

namespace quarvane::ui {

namespace {

constexpr const char* kSaveTitle = "Save Bitmap as";
constexpr const char* kLoadTitle = "Select Bitmap to load";
// Descriptions and patterns alternate, separated by '|'; the save dialog's default suffix is
// kBmpSuffix.
constexpr const char* kSaveFilter = "Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*";
constexpr const char* kLoadFilter =
    "Pictures (*.bmp;*.png)|*.bmp;*.png|Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*";
constexpr const char* kBmpSuffix = "bmp";
// Side in pixels of the pen colour swatch button.
constexpr int kColorSquareSize = 28;

// Only the suffix picks the format, in any case: "a.PNG" is PNG, while "a.bmp", "a" or any other
// name goes to the BMP reader or writer.
bool isPngName(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
}

// index must lie inside the palette; setPen checks 0..pal::kColors-1 before calling this.
QColor colorOf(const Palette& palette, int index)
{
    const Rgb& c = palette.colors[static_cast<std::size_t>(index)];
    return QColor(c.r, c.g, c.b);
}

} // namespace

bool EditPicture(UiServices& services, QWidget* parent, IndexedImage& picture, const Palette& palette,
    const QString& caption, const QString& helpFile, FolderMemory* folders)
{
    std::unique_ptr<TEdPicForm> form;
    try {
        // The constructor copies the picture into the working layer; a bad_alloc from building the
        // form ends here with a message and false, and the picture is left as it came.
        form = std::make_unique<TEdPicForm>(services, picture, palette, caption, helpFile, parent, folders);
    } catch (const std::bad_alloc&) {
        services.message(parent, MessageKind::Error, QString::fromLatin1(TEdPicForm::kOutOfMemory));
        return false;
    }
    // Of the editor's own buttons, only Ok calls accept, so Cancel, Escape or closing the window
    // all give false.
    return services.exec(*form) == QDialog::Accepted;
}

// --- the paint area -----------------------------------------------------------------

EdPicPaintBox::EdPicPaintBox(TEdPicForm& form) : mForm(form)
{
    // Tracking delivers moves with no button held, which the hover read-out needs.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

QSize EdPicPaintBox::sizeHint() const
{
    // Picture size times magnification, e.g. 32x24 at 3 gives 96x72; setMagnification resizes the
    // box to this.
    const int m = mForm.magnification();
    return QSize(mForm.working().width * m, mForm.working().height * m);
}

void EdPicPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The image is rescaled from mImage on every paint.
    painter.drawImage(0, 0, mForm.magnifiedImage());
}

void EdPicPaintBox::mousePressEvent(QMouseEvent* event)
{
    const int m = mForm.magnification();
    // Integer division maps a screen pixel to its picture pixel: at magnification 4, x=13 gives 3.
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        mForm.beginStroke(p.x() / m, p.y() / m, event->button() == Qt::RightButton);
}

void EdPicPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    const int m = mForm.magnification();
    const QPoint p = event->position().toPoint();
    // A point left of or above the area divides towards 0: it is outside.
    const int x = p.x() < 0 ? -1 : p.x() / m;
    const int y = p.y() < 0 ? -1 : p.y() / m;
    // buttons() reports the buttons held during the move; continueStroke ignores this when no
    // press began a stroke.
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton))
        mForm.continueStroke(x, y);
    // The read-out follows the pointer while painting too.
    mForm.hover(x, y);
}

void EdPicPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        mForm.endStroke();
}

void EdPicPaintBox::leaveEvent(QEvent*)
{
    // Leaving the area clears the pixel read-out.
    mForm.leave();
}

// --- the editor -------------------------------------------------------------------------

TEdPicForm::TEdPicForm(UiServices& services, IndexedImage& background, const Palette& palette,
    const QString& caption, QString helpFile, QWidget* parent, FolderMemory* folders)
    : QDialog(parent), mServices(services), mBackground(background), mWorking(background), mPalette(palette),
      mHelpFile(std::move(helpFile)), mDialogs(services, folders)
{
    setObjectName(QStringLiteral("EdPicForm"));
    setWindowTitle(caption);
    // Lets the help service find this dialog's topic number.
    setProperty(kHelpTopicProperty, kHelpContext);

    // The paint box must exist before updateImage and setMagnification run at the end of the
    // constructor, because both repaint it.
    PB = new EdPicPaintBox(*this);
    ScrollBox = new QScrollArea;
    ScrollBox->setWidget(PB);
    ScrollBox->setAlignment(Qt::AlignCenter);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    ScrollBox->setMinimumSize(320, 320);

    BtMinus = new QToolButton;
    BtMinus->setText(QStringLiteral("-"));
    BtPlus = new QToolButton;
    BtPlus->setText(QStringLiteral("+"));
    LbMag = new QLabel;
    BtUndo = new QToolButton;
    BtUndo->setText(QStringLiteral("Undo"));
    BtUndo->setToolTip(QStringLiteral("Undo the last stroke (Ctrl+Z)"));
    BtRedo = new QToolButton;
    BtRedo->setText(QStringLiteral("Redo"));
    BtRedo->setToolTip(QStringLiteral("Redo the stroke undone last (Ctrl+Y)"));
    ShFGCol = new QPushButton;
    ShFGCol->setFixedSize(kColorSquareSize, kColorSquareSize);
    ShFGCol->setToolTip(QStringLiteral("Click to choose the pen color"));
    ShFGCol->setFlat(true);
    ShFGCol->setAutoFillBackground(true);
    // With no focus, clicking these buttons leaves keyboard focus where it was.
    for (QWidget* w : {static_cast<QWidget*>(BtMinus), static_cast<QWidget*>(BtPlus),
             static_cast<QWidget*>(BtUndo), static_cast<QWidget*>(BtRedo), static_cast<QWidget*>(ShFGCol)})
        w->setFocusPolicy(Qt::NoFocus);

    auto* tools = new QHBoxLayout;
    tools->addWidget(BtMinus);
    tools->addWidget(LbMag);
    tools->addWidget(BtPlus);
    tools->addSpacing(12);
    tools->addWidget(BtUndo);
    tools->addWidget(BtRedo);
    tools->addStretch();
    tools->addWidget(new QLabel(QStringLiteral("Color")));
    tools->addWidget(ShFGCol);

    BtLock = new QPushButton(QStringLiteral("&Lock background"));
    BtWipe = new QPushButton(QStringLiteral("&Wipe foreground"));
    BtSave = new QPushButton(QStringLiteral("&Save as bitmap"));
    BtLoad = new QPushButton(QStringLiteral("&Load from bitmap"));
    BtOk = new QPushButton(QStringLiteral("&Ok"));
    BtCancel = new QPushButton(QStringLiteral("&Cancel"));
    BtHelp = new QPushButton(QStringLiteral("&Help"));
    BtOk->setDefault(true);
    auto* side = new QVBoxLayout;
    side->addWidget(BtLock);
    side->addWidget(BtWipe);
    side->addSpacing(12);
    side->addWidget(BtSave);
    side->addWidget(BtLoad);
    side->addStretch();
    side->addWidget(BtOk);
    side->addWidget(BtCancel);
    side->addWidget(BtHelp);

    auto* left = new QVBoxLayout;
    left->addLayout(tools);
    left->addWidget(ScrollBox, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(side);

    auto* status = new QStatusBar;
    status->setSizeGripEnabled(false);
    StatusModified = new QLabel;
    StatusModified->setMinimumWidth(90);
    StatusPixel = new QLabel;
    status->addWidget(StatusModified);
    status->addWidget(StatusPixel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(status);

    // setMagnification clamps, so "-" at 1 stays 1.
    connect(BtMinus, &QToolButton::clicked, this, [this] { setMagnification(mMagnification - 1); });
    connect(BtPlus, &QToolButton::clicked, this, [this] { setMagnification(mMagnification + 1); });
    connect(BtUndo, &QToolButton::clicked, this, &TEdPicForm::undo);
    connect(BtRedo, &QToolButton::clicked, this, &TEdPicForm::redo);
    connect(ShFGCol, &QPushButton::clicked, this, &TEdPicForm::choosePenColor);
    connect(BtLock, &QPushButton::clicked, this, &TEdPicForm::lockBackground);
    connect(BtWipe, &QPushButton::clicked, this, &TEdPicForm::wipeForeground);
    connect(BtSave, &QPushButton::clicked, this, &TEdPicForm::saveAsBitmap);
    connect(BtLoad, &QPushButton::clicked, this, &TEdPicForm::loadFromBitmap);
    // Locking first writes the final working pixels into the caller's picture before the dialog
    // accepts.
    connect(BtOk, &QPushButton::clicked, this, [this] {
        lockBackground();
        accept();
    });
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtHelp, &QPushButton::clicked, this, [this] { mServices.showHelp(this, mHelpFile, kHelpContext); });

    // Order matters: the swatch is coloured, then mImage is built before setMagnification sizes
    // and repaints the box. updateState then disables Lock, Wipe, Undo and Redo, since nothing has
    // changed yet.
    setPen(kInitialPen);
    updateImage();
    setMagnification(kMinMagnification);
    updateState();
}

TEdPicForm::~TEdPicForm()
{
    // PenColorForm is a QPointer, so it is null once the colour window has closed and deleted
    // itself.
    if (PenColorForm)
        PenColorForm->close();
}

void TEdPicForm::done(int result)
{
    // The pen colour window belongs to this editor and closes with it.
    if (PenColorForm)
        PenColorForm->close();
    QDialog::done(result);
}

QImage TEdPicForm::magnifiedImage() const
{
    // FastTransformation does no smoothing, so each picture pixel becomes a sharp m by m block.
    return mImage.scaled(mImage.width() * mMagnification, mImage.height() * mMagnification, Qt::IgnoreAspectRatio,
        Qt::FastTransformation);
}

void TEdPicForm::updateImage()
{
    // Rebuilds the whole colour image; paintPixel updates single pixels in place instead.
    mImage = toQImage(mWorking, mPalette);
    PB->update();
}

void TEdPicForm::setModified(bool modified)
{
    mModified = modified;
    updateState();
}

void TEdPicForm::updateState()
{
    // Lock and Wipe are enabled only while mModified says the working pixels may differ from the
    // background.
    BtLock->setEnabled(mModified);
    BtWipe->setEnabled(mModified);
    BtUndo->setEnabled(canUndo());
    BtRedo->setEnabled(canRedo());
    StatusModified->setText(mModified ? QString::fromLatin1(kModified) : QString());
}

void TEdPicForm::paintPixel(int x, int y)
{
    // Coordinates outside the picture, such as the -1 from mouseMoveEvent, paint nothing.
    if (x < 0 || y < 0 || x >= mWorking.width || y >= mWorking.height)
        return;
    // The right button copies back the background's pixel. Example: background 7 at (2,3) and pen
    // 1: a left stroke writes 1, a right stroke writes 7 again.
    const std::uint8_t value = mRestoring ? mBackground.at(x, y) : static_cast<std::uint8_t>(mPen);
    std::uint8_t& pixel = mWorking.at(x, y);
    // Row-major, e.g. width 32 and (5,2) give 69. This must address the same element as at(x, y),
    // because undo and redo write pixels[index] directly.
    const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(mWorking.width)
                              + static_cast<std::size_t>(x);
    // Only real changes are recorded, so a stroke that changes no pixel leaves no undo step.
    if (pixel != value)
        mStroke.push_back({index, pixel, value});
    pixel = value;
    mImage.setPixel(x, y, value);
    // Repaints only this pixel's block: at magnification 4, pixel (5,2) covers the rectangle
    // (20,8,4,4).
    PB->update(x * mMagnification, y * mMagnification, mMagnification, mMagnification);
    // Set without updateState; the stroke methods call updateState after each pixel.
    mModified = true;
}

void TEdPicForm::beginStroke(int x, int y, bool restore)
{
    mStroking = true;
    mRestoring = restore;
    // Drops any leftover changes so the new stroke starts empty; the restore mode holds until
    // release.
    mStroke.clear();
    paintPixel(x, y);
    updateState();
    hover(x, y);
}

void TEdPicForm::continueStroke(int x, int y)
{
    if (!mStroking)
        return;
    paintPixel(x, y);
    updateState();
}

void TEdPicForm::endStroke()
{
    if (!mStroking)
        return;
    mStroking = false;
    // An empty stroke is dropped. A new stroke clears redo, so redo is only possible straight
    // after undo.
    if (!mStroke.empty()) {
        mUndo.push_back(std::move(mStroke));
        mRedo.clear();
    }
    // The moved-from stroke is left in an unspecified state, so it is cleared before the next
    // stroke.
    mStroke.clear();
    updateState();
}

void TEdPicForm::hover(int x, int y)
{
    if (x < 0 || y < 0 || x >= mWorking.width || y >= mWorking.height) {
        leave();
        return;
    }
    const int index = mWorking.at(x, y);
    const Rgb& c = mPalette.colors[static_cast<std::size_t>(index)];
    // Reads e.g. "(5,2) Color #7 (R:..,G:..,B:..)" with that entry's palette components.
    StatusPixel->setText(QString::fromStdString(format(kPixelInfo, x, y, index, c.r, c.g, c.b)));
}

void TEdPicForm::leave()
{
    StatusPixel->clear();
}

void TEdPicForm::clearHistory()
{
    mUndo.clear();
    mRedo.clear();
}

void TEdPicForm::lockBackground()
{
    endStroke();
    // Writes through the reference into the caller's picture, which is how the editor's results
    // reach the caller. History is cleared because undo treats an empty stack as "equal to the
    // background".
    mBackground = mWorking;
    clearHistory();
    setModified(false);
}

void TEdPicForm::wipeForeground()
{
    endStroke();
    // Throws away every stroke since the last lock.
    mWorking = mBackground;
    clearHistory();
    updateImage();
    setModified(false);
}

void TEdPicForm::undo()
{
    // Ends a stroke in progress first, so Ctrl+Z with a button held undoes that stroke itself.
    endStroke();
    if (mUndo.empty())
        return;
    Stroke stroke = std::move(mUndo.back());
    mUndo.pop_back();
    // Changes go back in reverse order: a pixel painted twice in a stroke
    // ends with its first value.
    for (auto it = stroke.rbegin(); it != stroke.rend(); ++it)
        mWorking.pixels[it->index] = it->before;
    mRedo.push_back(std::move(stroke));
    // Many pixels may have changed, so the whole image is rebuilt.
    updateImage();
    // Every stroke since the last lock or wipe is in the history: none left
    // means the working pixels are the background again.
    setModified(!mUndo.empty());
}

void TEdPicForm::redo()
{
    endStroke();
    if (mRedo.empty())
        return;
    Stroke stroke = std::move(mRedo.back());
    mRedo.pop_back();
    // Forward order, so a pixel painted twice ends with its last value.
    for (const Change& change : stroke)
        mWorking.pixels[change.index] = change.after;
    mUndo.push_back(std::move(stroke));
    updateImage();
    setModified(true);
}

void TEdPicForm::setMagnification(int magnification)
{
    // E.g. 11 becomes 10, and 0 becomes 1.
    mMagnification = std::clamp(magnification, kMinMagnification, kMaxMagnification);
    LbMag->setText(QString::fromStdString(format(kMagnification, mMagnification)));
    BtMinus->setEnabled(mMagnification > kMinMagnification);
    BtPlus->setEnabled(mMagnification < kMaxMagnification);
    // Resizing the box to its new hint lets the scroll area adjust its scroll bars.
    PB->resize(PB->sizeHint());
    PB->update();
}

void TEdPicForm::setPen(int index)
{
    // Indices outside the palette are ignored and leave the pen as it was.
    if (index < 0 || index >= pal::kColors)
        return;
    mPen = index;
    const QColor color = colorOf(mPalette, index);
    ShFGCol->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid palette(dark);").arg(color.name()));
}

void TEdPicForm::choosePenColor()
{
    // The QPointer is null after the window is closed and deleted, so a new one is built here.
    if (!PenColorForm) {
        // A window of its own beside the editor; it frees itself when
        // closed, and closes with the editor.
        auto* grid = new TSelectColorForm(this);
        grid->setAttribute(Qt::WA_DeleteOnClose);
        grid->setWindowTitle(QString::fromLatin1(kPenCaption));
        grid->setPalette(mPalette, mPen);
        // Only the chosen index is used; the colour value passed with it is ignored.
        connect(grid, &TSelectColorForm::colorSelected, this, [this](int index, Rgb) { setPen(index); });
        PenColorForm = grid;
    }
    PenColorForm->show();
    PenColorForm->raise();
    PenColorForm->activateWindow();
}

void TEdPicForm::saveAsBitmap()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSaveTitle);
    request.filter = QString::fromLatin1(kSaveFilter);
    // The user is asked before an existing file is overwritten.
    request.confirmOverwrite = true;
    request.defaultSuffix = QString::fromLatin1(kBmpSuffix);
    const auto path = mDialogs.save(this, filekind::kPicture, request);
    // No path means the dialog was cancelled.
    if (!path)
        return;
    try {
        if (isPngName(*path))
            writePng(path->toStdString(), mWorking, mPalette);
        else
            SaveBmp(mWorking, mPalette, path->toStdString());
    } catch (const std::exception& e) {
        // A write error is only reported; the editor and its pixels stay as they were.
        mServices.message(this, MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TEdPicForm::loadFromBitmap()
{
    FileRequest request;
    request.title = QString::fromLatin1(kLoadTitle);
    request.filter = QString::fromLatin1(kLoadFilter);
    const auto path = mDialogs.open(this, filekind::kPicture, request);
    if (!path)
        return;
    IndexedImage loaded;
    Palette filePalette;
    try {
        if (isPngName(*path)) {
            PngPicture png = readPng(path->toStdString());
            // The BMP loader is given the expected size; a PNG's size is checked here, and a
            // different size is thrown as a load error.
            if (png.image.width != mWorking.width || png.image.height != mWorking.height)
                throw Error(std::string(bmp::kLoadPrefix)
                            + format(bmp::kWrongSize, png.image.width, png.image.height, mWorking.width,
                                mWorking.height));
            loaded = std::move(png.image);
            filePalette = png.palette;
        } else {
            loaded = LoadBmp(path->toStdString(), mWorking.width, mWorking.height, &filePalette);
        }
    } catch (const std::exception& e) {
        mServices.message(this, MessageKind::Error, QString::fromUtf8(e.what()));
        return;
    }
    // A palette mismatch is only a warning: the loaded indices are kept and shown in the editor's
    // palette.
    if (!sameArchiveColors(filePalette, mPalette))
        mServices.message(this, MessageKind::Warning, QString::fromLatin1(kPaletteDiffers));
    // The stroke is ended before its pixels are replaced. updateImage comes before lockBackground,
    // because locking does not rebuild the image. Locking makes the loaded pixels the background,
    // writes them to the caller's picture and clears the history.
    endStroke();
    mWorking = std::move(loaded);
    updateImage();
    lockBackground();
}

void TEdPicForm::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    // Ctrl+Y is accepted besides the platform's own Redo sequence.
    if (event->matches(QKeySequence::Redo) || (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
        redo();
        return;
    }
    const QString text = event->text();
    // The typed character is matched rather than the key, so both main-row and keypad plus and
    // minus zoom.
    if (text == QStringLiteral("+")) {
        setMagnification(mMagnification + 1);
        return;
    }
    if (text == QStringLiteral("-")) {
        setMagnification(mMagnification - 1);
        return;
    }
    // Other keys go to QDialog, which handles Escape and Enter.
    QDialog::keyPressEvent(event);
}

} // namespace quarvane::ui
