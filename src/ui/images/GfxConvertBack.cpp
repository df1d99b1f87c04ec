// TMainCvtForm's second page: an edited sheet back into a graphics file
// through its information file.
#include "ui/images/GfxConvert.h"

#include "base/Error.h"
#include "base/Status.h"
#include "ui/common/Text.h"
#include "ui/common/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quarvane::ui {

namespace {

constexpr const char* kSelectSheetTitle = "Select BMP file";
constexpr const char* kSelectInfoTitle = "Select layout info file";
constexpr const char* kSelectMaskTitle = "Select transparency mask file";
constexpr const char* kSaveGfxTitle = "Save graphics file as...";

constexpr const char* kSheetOpenFilter =
    "Sheets (*.bmp;*.png)|*.bmp;*.png|Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*";

} // namespace

void TMainCvtForm::chooseSheetFile()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSelectSheetTitle);
    request.filter = QString::fromLatin1(kSheetOpenFilter);
    // A cancelled dialog gives no path, and the sheet chosen earlier, its label and the Reconvert
    // state stay as they were.
    const auto path = mDialogs.open(this, filekind::kSheet, request);
    if (!path)
        return;
    mSheetPath = *path;
    LbBMP->setText(QDir::toNativeSeparators(*path));
    updateReconvertState();
}

void TMainCvtForm::chooseInfoFile()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSelectInfoTitle);
    request.filter = QString::fromLatin1(kInfoFilter);
    const auto path = mDialogs.open(this, filekind::kConversionInfo, request);
    if (!path)
        return;
    // Both values are set inside the try block, so an information file that fails to load changes
    // nothing: the error is shown and the earlier path, type and label remain.
    int number = 0;
    std::optional<int> recorded;
    try {
        const InfoFile info = loadInfoFile(path->toStdString());
        number = info.type();
        recorded = recordedTransparentColor(info);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    // The sheet's transparent fill as the file records it, so an unedited
    // sheet converts back to the same file.
    if (recorded) {
        EdTrCol->setText(QString::number(*recorded));
        RbCol->setChecked(true);
    }
    mInfoPath = *path;
    // gfxTypeFromNumber may give no type for a number it does not know; the label then shows
    // info::kUnknownType, and updateReconvertState disables the mask controls because takesMask is
    // asked only for a known type.
    mInfoType = gfxTypeFromNumber(number);
    LbInfo->setText(QDir::toNativeSeparators(*path) + QStringLiteral(", filetype is: ")
        + QString::fromLatin1(mInfoType ? gfxTypeInfo(*mInfoType).name : info::kUnknownType));
    updateReconvertState();
}

void TMainCvtForm::chooseMaskFile()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSelectMaskTitle);
    request.filter = QString::fromLatin1(kMaskFilter);
    const auto path = mDialogs.open(this, filekind::kMask, request);
    if (!path)
        return;
    mMaskPath = *path;
    LbMask->setText(QDir::toNativeSeparators(*path));
    // Choosing a mask makes the mask option selectable and selects it at once; later calls to
    // updateReconvertState enable it only while the information file's type takes a mask.
    RbMask->setEnabled(true);
    RbMask->setChecked(true);
}

void TMainCvtForm::updateReconvertState()
{
    // Reconvert needs both a sheet and an information file; the mask, colour and none options
    // follow the information file's type alone.
    BtReconvert->setEnabled(!mSheetPath.isEmpty() && !mInfoPath.isEmpty());
    const bool mask = mInfoType && takesMask(*mInfoType);
    for (QWidget* w : {static_cast<QWidget*>(BtMask), static_cast<QWidget*>(LbMask), static_cast<QWidget*>(RbCol),
             static_cast<QWidget*>(EdTrCol), static_cast<QWidget*>(RbNone)})
        w->setEnabled(mask);
    // The mask option also needs a chosen mask file, because selecting it without one would send
    // an empty mask path.
    RbMask->setEnabled(mask && !mMaskPath.isEmpty());
}

void TMainCvtForm::startReconversion()
{
    if (mSheetPath.isEmpty() || mInfoPath.isEmpty())
        return;
    SheetToGfxRequest request;
    request.sheetPath = mSheetPath.toStdString();
    request.infoPath = mInfoPath.toStdString();
    // No transparent colour and no mask is the default, which stays when RbNone or no option is
    // selected.
    request.transparentColor = cvt::kNoTransparentColor;
    // The isEnabled checks make a selected option count only while its controls are live, so a
    // type that takes no mask gets neither a colour nor a mask.
    if (RbCol->isChecked() && RbCol->isEnabled()) {
        const std::optional<int> color = fieldNumber(EdTrCol);
        // The accepted range is 0 to cvt::kMaxColor; text such as "abc" gives no number and is
        // refused like -1. On a refusal the field is focused and selected, and no save dialog
        // opens.
        if (!color || *color < 0 || *color > cvt::kMaxColor) {
            showError(QString::fromLatin1(cvt::kTransparentRange));
            EdTrCol->setFocus();
            EdTrCol->selectAll();
            return;
        }
        request.transparentColor = *color;
    } else if (RbMask->isChecked() && RbMask->isEnabled()) {
        request.maskPath = mMaskPath.toStdString();
    }
    // This is the hotspot of the cursor loaded last on the first page, or 0,0 when no cursor has
    // been loaded.
    request.hotX = mHotX;
    request.hotY = mHotY;
    // The core decides when to call askOlder; the answer becomes true only on Yes.
    request.askOlder = [this] {
        return mServices.question(this, QString::fromLatin1(font::kOlderInfoQuestion), Buttons::YesNo) == Answer::Yes;
    };

    FileRequest save;
    save.title = QString::fromLatin1(kSaveGfxTitle);
    save.filter = QString::fromLatin1(kAllFilter);
    // completeBaseName drops only the last suffix, so "icons.v2.bmp" is offered as "icons.v2".
    save.preset = QFileInfo(mSheetPath).completeBaseName();
    save.confirmOverwrite = true;
    const auto out = mDialogs.save(this, filekind::kGraphics, save);
    if (!out)
        return;
    request.outPath = out->toStdString();
    try {
        // busy lives only inside the try block, so the converting status covers just the
        // convertSheetToGfx call, whether it returns or throws.
        const StatusScope busy(mWorkspace.status(), kConvertingStatus);
        const GfxType written = convertSheetToGfx(request);
        LbResult->setText(QStringLiteral("Wrote %1 (%2).")
                              .arg(QFileInfo(*out).fileName(), QString::fromLatin1(gfxTypeInfo(written).name)));
    } catch (const Cancelled&) {
        // A cancel ends quietly and leaves the last result line in place.
        return;
    } catch (const std::exception& e) {
        // Clearing the result line keeps an earlier "Wrote" line from standing beside this error.
        LbResult->clear();
        showError(QString::fromUtf8(e.what()));
    }
}

} // namespace quarvane::ui
