// The "Graphics Converter" window, class TMainCvtForm: a graphics file
// (sprites, icon sheets, cursors, images, fonts) into a sheet a paint
// program edits, with its conversion information file, and the edited sheet
// back into a graphics file through that information file. Every step is a
// call into the converter core; the window only gathers its settings and
// shows results. GfxConvert.cpp builds it, GfxConvertSheet.cpp holds its
// first page's steps and GfxConvertBack.cpp its second page's.
#pragma once

#include "images/ConversionInfo.h"
#include "images/Converter.h"
#include "images/Palette.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/Services.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;

namespace quarvane::ui {

class Workspace;

class TMainCvtForm : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Graphics Converter";
    static constexpr int kHelpContext = 60;
    static constexpr const char* kInfoWindowCaption = "Conversion info";
    static constexpr const char* kMaskQuestion =
        "Do you want to save a mask bitmap too ? (not necessary unless you use all 256 colors)";
    static constexpr const char* kDebugAllQuestion = "DEBUGMODE: Make all icons ?";
    static constexpr const char* kLowIconCaption = "Low icon #";
    static constexpr const char* kHighIconCaption = "High icon #";
    static constexpr const char* kSizeInvalid = "BMP dimensions: invalid";
    // The preview's zoom steps: 0.5, 1, 2 … 6.
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 6;

    // The workspace gives the services, the progress window, the help
    // pages and debug mode (in which a conversion offers to draw a range of
    // frames only), each read when it is used.
    explicit TMainCvtForm(Workspace& workspace, QWidget* parent = nullptr);

    // The first page's steps, as its buttons run them.
    void chooseGraphicsFile();
    // Loads path as the selected type; a failure is shown and nothing is loaded.
    void loadGraphicsFile(const QString& path);
    void choosePaletteFile();
    void selectType(GfxType type);
    void startConversion();
    void zoomIn();
    void zoomOut();

    // The second page's steps.
    void chooseSheetFile();
    void chooseInfoFile();
    void chooseMaskFile();
    void startReconversion();

    GfxType type() const { return mType; }
    double zoomFactor() const { return mZoom; }
    const Palette& palette() const { return mPalette; }
    // The preview as shown (the sheet scaled by the factor); null before a conversion.
    QImage previewImage() const;
    // The text of the last information file written, as the info window shows it.
    QString infoText() const;

    QTabWidget* Pages;
    QAction* ActPageGfx;
    QAction* ActPageBmp;
    QPushButton* BtClose;
    QPushButton* BtHelp;

    // Gfx -> BMP
    QPushButton* BtGfxFile;
    QLabel* LbGfx;
    QPushButton* BtPalFile;
    QLabel* LbPal;
    std::array<QRadioButton*, kGfxTypeCount> RbType{};
    QLineEdit* EdXIcons;
    QLineEdit* EdXSpc;
    QLineEdit* EdYSpc;
    QLineEdit* EdBGCol;
    QRadioButton* RbTransBG;
    QRadioButton* RbOwnTrans;
    QLineEdit* EdTransCol;
    QCheckBox* CbUseAdjust;
    QLabel* LbBMPSize;
    QPushButton* BtConvert;
    QLabel* InfoPanel;
    QScrollArea* PreviewBox;
    QLabel* Preview;
    QPushButton* BtZoomIn;
    QPushButton* BtZoomOut;
    QLabel* LbFaktor;

    // BMP -> Gfx
    QPushButton* BtBMP;
    QLabel* LbBMP;
    QPushButton* BtInfo;
    QLabel* LbInfo;
    QPushButton* BtMask;
    QLabel* LbMask;
    QRadioButton* RbMask;
    QRadioButton* RbCol;
    QLineEdit* EdTrCol;
    QRadioButton* RbNone;
    QPushButton* BtReconvert;
    QLabel* LbResult;

    // The "Conversion info" window: made by the first conversion that
    // writes an information file.
    QWidget* InfoWindow = nullptr;
    QPlainTextEdit* InfoText = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the pages' files share.
    static constexpr const char* kNoGfxLoaded = "No graphics file loaded";
    static constexpr const char* kGrayscale = "Grayscale";
    static constexpr const char* kConvertingStatus = "Converting graphics";
    static constexpr const char* kAllFilter = "All files (*.*)|*.*";
    static constexpr const char* kMaskFilter = "Windows Bitmap (*.bmp)|*.bmp|All files (*.*)|*.*";
    static constexpr const char* kInfoFilter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
    // A field's number; nothing when it holds none.
    static std::optional<int> fieldNumber(const QLineEdit* edit);

    QWidget* makeGfxPage();
    QWidget* makeBmpPage();
    void updateSettingsState();
    void updateSizeLabel();
    void updateReconvertState();
    void showPreview(const QString& sheetPath);
    void applyZoom();
    void showInfo(const QString& text);
    void showError(const QString& text);
    SheetLayout layoutFromFields(bool& ok);
    void setGrayscale();

    Workspace& mWorkspace;
    UiServices& mServices;
    FileDialogs mDialogs;

    GfxType mType = GfxType::Standard;
    Palette mPalette = Palette::grayscale();
    QString mGfxPath;
    std::optional<GfxFileSummary> mSummary;
    // The hotspot of the cursor loaded last: a reconverted cursor gets it
    // when its information file names none.
    int mHotX = 0;
    int mHotY = 0;

    QImage mSheet;
    double mZoom = 1;

    QString mSheetPath;
    QString mInfoPath;
    std::optional<GfxType> mInfoType;
    QString mMaskPath;
};

} // namespace quarvane::ui
