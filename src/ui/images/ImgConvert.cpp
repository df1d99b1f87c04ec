/*
 * Shows a small dialog with two buttons: one turns a bitmap into a raw picture entry, the other
 * into a raw palette file. Both buttons go through run, which asks for the source, then the target
 * with overwrite confirmation, and only then converts. Cancelling either dialog stops without a
 * word. Any std::exception from the conversion ends in an error message box on this dialog.
 */
#include "ui/images/ImgConvert.h"

#include "base/Error.h"
#include "base/File.h"
#include "images/Palette.h"
#include "images/Picture.h"
#include "images/RawImage.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace quarvane::ui {

namespace {

// convert receives both paths as std::string, turned from the dialogs' QStrings by toStdString
// (UTF-8).
void run(UiServices& services, QWidget* parent, const char* saveTitle,
    const std::function<void(const std::string&, const std::string&)>& convert)
{
    FileRequest open;
    open.title = QString::fromLatin1(TImgConvertForm::kSelectTitle);
    open.filter = QString::fromLatin1(TImgConvertForm::kSelectFilter);
    const auto source = services.openFileName(parent, open);
    if (!source)
        return;
    FileRequest save;
    save.title = QString::fromLatin1(saveTitle);
    save.filter = QString::fromLatin1(TImgConvertForm::kSaveFilter);
    save.confirmOverwrite = true;
    const auto target = services.saveFileName(parent, save);
    if (!target)
        return;
    try {
        convert(source->toStdString(), target->toStdString());
    } catch (const std::exception& e) {
        services.message(parent, MessageKind::Error, QString::fromStdString(e.what()));
    }
}

} // namespace

TImgConvertForm::TImgConvertForm(UiServices& services, QWidget* parent) : QDialog(parent), mServices(services)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    BtImg = new QPushButton(QStringLiteral("Convert BMP to &Image Data..."));
    BtPal = new QPushButton(QStringLiteral("Convert BMP to Color &Palette..."));
    connect(BtImg, &QPushButton::clicked, this, &TImgConvertForm::convertToImage);
    connect(BtPal, &QPushButton::clicked, this, &TImgConvertForm::convertToPalette);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BtImg);
    layout->addWidget(BtPal);
    setMinimumWidth(280);
}

void TImgConvertForm::convertToImage()
{
    run(mServices, this, kSaveImageTitle, [](const std::string& source, const std::string& target) {
        BmpToImage(source, target, false, 0, 0);
    });
}

void TImgConvertForm::convertToPalette()
{
    run(mServices, this, kSavePaletteTitle, [](const std::string& source, const std::string& target) {
        // A PNG is read whole and only its palette kept. A read failure is rethrown with the
        // converting-bitmap text in front, so the message box names the step. Any other file goes
        // to BmpToRawPalette.
        if (!isPngFile(source)) {
            BmpToRawPalette(source, target);
            return;
        }
        Palette palette;
        try {
            palette = readPicture(source).palette;
        } catch (const Error& e) {
            throw Error(std::string(pal::kErrorConvertingBmp) + e.what());
        }
        // The palette is written in its archive form as the target's whole content.
        writeWholeFile(target, palette.toArchive());
    });
}

} // namespace quarvane::ui
