// The pixel editor: one indexed picture in memory, painted pixel by pixel
// in the colours of its palette. It keeps two layers: the background (the
// caller's picture, rewritten whenever the background is locked) and the
// working pixels every stroke changes. Strokes can be undone and redone
// until the next lock or wipe.
#pragma once

#include "images/IndexedImage.h"
#include "images/Palette.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/Services.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace quarvane::ui {

class TSelectColorForm;

// Opens the pixel editor modally on picture, drawn with palette (display
// scale), captioned caption. Returns true when closed with "&Ok". picture
// holds the editor's background whenever it returns: after "&Ok" the
// final pixels, after "&Cancel" the pixels last locked ("&Lock background"
// or "&Load from bitmap"), or the picture as it came when nothing was
// locked. folders: where its bitmap dialogs remember their folders (the
// settings' list); null: only while the editor is open.
bool EditPicture(UiServices& services, QWidget* parent, IndexedImage& picture, const Palette& palette,
    const QString& caption, const QString& helpFile = {}, FolderMemory* folders = nullptr);

class TEdPicForm;

// The paint area: the working pixels magnified, painted with the mouse.
class EdPicPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit EdPicPaintBox(TEdPicForm& form);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TEdPicForm& mForm;
};

class TEdPicForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 100;
    static constexpr int kMinMagnification = 1;
    static constexpr int kMaxMagnification = 10;
    static constexpr const char* kModified = "FG Modified";
    static constexpr const char* kMagnification = "Magnification: %d";
    static constexpr const char* kPixelInfo = "(%d,%d) Color #%d (R:%d,G:%d,B:%d)";
    static constexpr const char* kPaletteDiffers = "Bitmap has a different color palette. This will be ignored.";
    static constexpr const char* kPenCaption = "Select pen color";
    static constexpr int kInitialPen = 1;
    // Shown instead of the editor when its working copy does not fit in memory.
    static constexpr const char* kOutOfMemory = "Error: Out of memory.";

    // background: the caller's picture; it must outlive the editor and is
    // rewritten whenever the background is locked.
    TEdPicForm(UiServices& services, IndexedImage& background, const Palette& palette, const QString& caption,
        QString helpFile = {}, QWidget* parent = nullptr, FolderMemory* folders = nullptr);
    ~TEdPicForm() override;

    const IndexedImage& working() const { return mWorking; }
    const IndexedImage& background() const { return mBackground; }
    bool modified() const { return mModified; }
    int magnification() const { return mMagnification; }
    int pen() const { return mPen; }

    // Painting, in picture coordinates: a stroke begins with a press and
    // ends with the release; pixels outside the picture are ignored.
    // restore: the right button, which puts back the background's pixel.
    void beginStroke(int x, int y, bool restore);
    void continueStroke(int x, int y);
    void endStroke();
    // The status bar's read-out for the pixel at (x, y); empty outside.
    void hover(int x, int y);
    void leave();

    void lockBackground();
    void wipeForeground();
    void setMagnification(int magnification);
    void setPen(int index);
    void undo();
    void redo();
    bool canUndo() const { return !mUndo.empty(); }
    bool canRedo() const { return !mRedo.empty(); }
    // The pen colour window: opened, or brought to the front.
    void choosePenColor();
    void saveAsBitmap();
    void loadFromBitmap();

    QScrollArea* ScrollBox;
    EdPicPaintBox* PB;
    QPushButton* BtLock;
    QPushButton* BtWipe;
    QToolButton* BtPlus;
    QToolButton* BtMinus;
    QLabel* LbMag;
    QToolButton* BtUndo;
    QToolButton* BtRedo;
    QPushButton* ShFGCol;
    QPushButton* BtSave;
    QPushButton* BtLoad;
    QPushButton* BtOk;
    QPushButton* BtCancel;
    QPushButton* BtHelp;
    QLabel* StatusModified;
    QLabel* StatusPixel;
    // The open pen colour window, if any.
    QPointer<TSelectColorForm> PenColorForm;

    // Drawing the paint area.
    QImage magnifiedImage() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    struct Change {
        std::size_t index;
        std::uint8_t before;
        std::uint8_t after;
    };
    using Stroke = std::vector<Change>;

    void paintPixel(int x, int y);
    void setModified(bool modified);
    void clearHistory();
    void updateState();
    void updateImage();

    UiServices& mServices;
    IndexedImage& mBackground;   // the caller's picture
    IndexedImage mWorking;
    Palette mPalette;
    QString mHelpFile;
    FileDialogs mDialogs;
    int mPen = kInitialPen;
    int mMagnification = kMinMagnification;
    bool mModified = false;
    bool mStroking = false;
    bool mRestoring = false;
    Stroke mStroke;
    std::vector<Stroke> mUndo;
    std::vector<Stroke> mRedo;
    QImage mImage;   // the working pixels in colour, one pixel each
};

} // namespace quarvane::ui
