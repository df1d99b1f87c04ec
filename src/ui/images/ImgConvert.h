// "Simple &Image converter": an 8-bit BMP (or indexed PNG) into a raw
// picture entry, or its colour table into a raw palette file.
#pragma once

#include "ui/common/Services.h"

#include <QDialog>

class QPushButton;

namespace quarvane::ui {

class TImgConvertForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Image Converter";
    static constexpr const char* kSelectTitle = "Select BitMap file";
    static constexpr const char* kSelectFilter =
        "Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*";
    static constexpr const char* kSaveImageTitle = "Save resulting image data as";
    static constexpr const char* kSavePaletteTitle = "Save resulting color palette as";
    static constexpr const char* kSaveFilter = "All files (*.*)|*.*";

    TImgConvertForm(UiServices& services, QWidget* parent = nullptr);

    QPushButton* BtImg;
    QPushButton* BtPal;

    // What the buttons run: both dialogs, then the conversion; an error
    // goes to a message box.
    void convertToImage();
    void convertToPalette();

private:
    UiServices& mServices;
};

} // namespace quarvane::ui
