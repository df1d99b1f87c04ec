/*
 * Registers the image commands: showing an entry as a picture in a view window or as a colour
 * grid, the simple image converter, the palette chart, and extract options that convert Img, Pal,
 * Xmi and Smk entries through the conversion table. One PictureEntryPalette, created here and
 * shared through a shared_ptr, is captured by the show-image command, every extract conversion and
 * the sprite windows, so all of them ask for palettes through a single palette window. Entries are
 * read from the workspace's archive file, and conversions run under a status scope. Failures reach
 * the workspace's error display, while cancels end quietly.
 */
#include "ui/images/ImageWindows.h"

#include "ui/images/SpriteWindows.h"

#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Status.h"
#include "images/ImageEntry.h"
#include "images/Picture.h"
#include "images/RawImage.h"
#include "kit/Conversions.h"
#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"
#include "ui/images/AskPal.h"
#include "ui/images/ImgConvert.h"
#include "ui/images/SelectColor.h"
#include "ui/images/View.h"
#include "ui/common/Text.h"

#include <QPointer>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvane::ui {

namespace {

constexpr const char* kChartSourceTitle = "Select raw palette file";
constexpr const char* kChartSourceFilter = "Raw palette files (*.rgb;*.raw)|*.rgb;*.raw|All files (*.*)|*.*";
constexpr const char* kChartTargetTitle = "Save palette chart as";
constexpr const char* kPictureFilter = "Windows Bitmap (*.bmp)|*.bmp|Indexed PNG (*.png)|*.png|All files (*.*)|*.*";
constexpr const char* kDone = "done";

DimensionQuestion dimensionQuestion(Workspace& ws)
{
    // The lambda holds ws by reference, so it must not outlive the workspace; it asks over the
    // main window and gives true only on Yes.
    return [&ws](int width, int height) {
        return ws.services().question(ws.window(), qs(dimensionQuestionText(width, height)), Buttons::YesNo)
            == Answer::Yes;
    };
}

// The picture of entry written as a BMP at target; the palette is asked
// for unless the entry is a BMP already.
ImageEntryResult writeEntryPicture(
    Workspace& ws, PictureEntryPalette& palettes, const TWarEntry& entry, const std::string& target)
{
    // Entries no longer than rawimage::kShortestImage bytes (equal length included) are refused
    // before any palette is asked for.
    if (entry.storedSize <= static_cast<std::int64_t>(rawimage::kShortestImage))
        throw Error(rawimage::kFarTooShort);
    const StatusScope converting(ws.status(), imageview::kConvertingStatus);
    // A BMP entry gets the grayscale palette and never calls palettes.choose, so no palette
    // question appears for it.
    const Palette palette = entry.kind == EntryType::Bmp ? Palette::grayscale() : palettes.choose(entry);
    return imageEntryToBmp(ws.archive(), entry, palette, target, dimensionQuestion(ws), ws.status());
}

void showImage(Workspace& ws, PictureEntryPalette& palettes, const TWarEntry& entry)
{
    // Every shown image goes through the same work file, which is written and then loaded straight
    // into the view.
    const std::string target = ws.environment().workFile(workfile::kBitmap).toStdString();
    try {
        const ImageEntryResult result = writeEntryPicture(ws, palettes, entry, target);
        const StatusScope showing(
            ws.status(), result.header.cursor ? imageview::kShowingCursorStatus : imageview::kShowingImageStatus);
        // Until release, the unique_ptr owns the window, so if loadPicture or setWindowTitle
        // throws, the window is deleted and the error is shown.
        auto view = std::make_unique<TViewForm>(ws.window());
        view->loadPicture(target);
        view->setWindowTitle(qs(imageCaption(entry.number, result)));
        TViewForm* shown = view.release();   // freed when closed
        shown->show();
        shown->raise();
    } catch (const Cancelled&) {
    } catch (const std::exception& e) {
        ws.showError(e);
    }
}

void showPalette(Workspace& ws, const TWarEntry& entry)
{
    std::vector<std::uint8_t> raw;
    try {
        // If the archive cannot be opened or read, an error is shown and no window opens.
        File archive = openFileOrFail(ws.archive().path(), FileMode::Read, kOpenInputPrefix);
        raw = readEntry(archive, entry, entry.isCompressed(), ws.status());
    } catch (const std::exception& e) {
        ws.showError(e);
        return;
    }
    auto grid = std::make_unique<TSelectColorForm>(ws.window());
    grid->setArchivePalette(raw, 0);
    grid->setWindowTitle(qs(paletteCaption(entry.number)));
    TSelectColorForm* shown = grid.release();   // freed when closed
    shown->show();
    shown->raise();
}

// The kinds whose extract options offer conversions beside saving the
// entry as it is: every format the conversion table has for each, in the
// table's order (a picture as BMP first, then PNG; a film as MP4, WebM, its
// sound as WAV, or its frames into the folder chosen).
constexpr EntryType kExtractOffers[] = {EntryType::Img, EntryType::Pal, EntryType::Xmi, EntryType::Smk};

// The entry's content, decoded, written by the table's conversion as a file
// of format at path; a picture takes the palette the palette question
// gives and asks about unusual dimensions as the picture window does.
void extractConverted(Workspace& ws, PictureEntryPalette& palettes, const TWarEntry& entry,
    const kit::KindConversion& conversion, const kit::FileFormat& format, const std::string& path)
{
    std::vector<std::uint8_t> content;
    {
        // The braces end the archive File's lifetime before the conversion runs.
        File archive = openFileOrFail(ws.archive().path(), FileMode::Read, kOpenInputPrefix);
        content = readEntry(archive, entry, entry.isCompressed(), ws.status());
    }
    kit::ToFileOptions options;
    // A palette is asked for only when the conversion uses one.
    if (conversion.usesPalette)
        options.palette = palettes.choose(entry);
    options.askDimensions = dimensionQuestion(ws);
    options.progress = &ws.status();   // a film's progress, with Cancel
    // Entry 12, for example, shows "Converting entry #12".
    const std::string status = "Converting entry #" + std::to_string(entry.number);
    const StatusScope converting(ws.status(), status);
    kit::writeAs(conversion, content, format, options, path);
}

void registerExtractConversions(
    CommandTable& table, Workspace& workspace, const std::shared_ptr<PictureEntryPalette>& palettes)
{
    Workspace* ws = &workspace;
    // Every kind offered must have a table entry; a missing one throws logic_error while
    // registering. Each format becomes its own extract option, added in the table's order.
    for (const EntryType kind : kExtractOffers) {
        const kit::KindConversion* conversion = kit::conversionFor(kind);
        if (!conversion)
            throw std::logic_error("the conversion table lacks a kind the extract options offer");
        for (const kit::FileFormat& format : conversion->formats) {
            ExtractConversion extract;
            extract.label = format.label;
            extract.filterPart = format.filterPart;
            extract.extension = format.extension;
            // format is captured by reference to its element in conversion->formats and conversion
            // by pointer, so each option uses the table's own entry; the shared_ptr keeps the
            // palette helper alive as long as any option holds it.
            extract.convert = [ws, palettes, conversion, &format](const TWarEntry& e, const std::string& path) {
                extractConverted(*ws, *palettes, e, *conversion, format, path);
            };
            table.add(kind, std::move(extract));
        }
    }
}

} // namespace

PictureEntryPalette::PictureEntryPalette(Workspace& workspace) : mWorkspace(workspace) {}

PictureEntryPalette::~PictureEntryPalette()
{
    // mForm is a QPointer, so data() is null once the window has been deleted, and deleting null
    // does nothing.
    delete mForm.data();   // null when the window took it along already
}

Palette PictureEntryPalette::choose(const TWarEntry& entry)
{
    // The palette window is made on first use, owned by the main window, and reused; if it has
    // been destroyed, the QPointer is null and a new one is made.
    if (!mForm)
        mForm = new TAskPalForm(mWorkspace.window());
    // askForPal is read on each call, so a changed setting applies to the next entry.
    return choosePalette(mWorkspace.archive(), entry, mWorkspace.settings().askForPal,
        askPaletteWith(mWorkspace.services(), *mForm));
}

void createPaletteChart(Workspace& ws)
{
    FileRequest open;
    open.title = QString::fromLatin1(kChartSourceTitle);
    open.filter = QString::fromLatin1(kChartSourceFilter);
    const auto source = ws.services().openFileName(ws.window(), open);
    if (!source)
        return;
    FileRequest save;
    save.title = QString::fromLatin1(kChartTargetTitle);
    save.filter = QString::fromLatin1(kPictureFilter);
    save.confirmOverwrite = true;
    save.defaultSuffix = QStringLiteral("bmp");
    const auto target = ws.services().saveFileName(ws.window(), save);
    if (!target)
        return;
    try {
        // writePaletteChart writes the chart to whatever BMP path writeThroughBmp passes to the
        // callback.
        writeThroughBmp(target->toStdString(),
            [&](const std::string& bmpPath) { writePaletteChart(source->toStdString(), bmpPath); });
    } catch (const std::exception& e) {
        ws.showError(e);
        return;
    }
    // "done" is shown only after success; a cancel or an error skips it.
    ws.services().message(ws.window(), MessageKind::Information, QString::fromLatin1(kDone));
}

void registerImageWindows(CommandTable& table, Workspace& workspace)
{
    Workspace* ws = &workspace;
    auto palettes = std::make_shared<PictureEntryPalette>(workspace);
    table.add({.id = "show-image", .text = "Show &Image data", .icon = IconId::View,
        .tip = "View selected file as image", .menu = CommandMenu::Show, .order = 2, .toolbarSlot = 2,
        // Pictures, and data of no known structure; what has a structure of
        // its own (maps, sounds, texts, fonts, sprites …) is no picture.
        .serves = allKindsBut({EntryType::Pud, EntryType::War, EntryType::Wav, EntryType::Str, EntryType::Pal,
            EntryType::Frm, EntryType::Fnt, EntryType::Smk, EntryType::Xmi, EntryType::Gfx, EntryType::Gfu,
            EntryType::Mmi, EntryType::Mmt, EntryType::Tmi, EntryType::Gfa, EntryType::Gua, EntryType::Vv4}),
        .opens = kinds({EntryType::Bmp, EntryType::Img, EntryType::Crs}), .rank = 1,
        .runEntry = [ws, palettes](const TWarEntry& e) { showImage(*ws, *palettes, e); }});
    table.add({.id = "show-palette", .text = "Show Color Pa&lette", .icon = IconId::ViewPalette,
        .tip = "Show Color Palette", .menu = CommandMenu::Show, .order = 3, .toolbarSlot = 14,
        .serves = kinds({EntryType::Pal}), .opens = kinds({EntryType::Pal}), .rank = 1,
        .runEntry = [ws](const TWarEntry& e) { showPalette(*ws, e); }});
    table.add({.id = "tool-image-converter", .text = "Simple &Image converter", .menu = CommandMenu::Tools,
        .order = 1, .run = [ws](QWidget*) {
            // The converter form lives on the stack and runs modally, so it is destroyed once exec
            // returns.
            TImgConvertForm form(ws->services(), ws->window());
            ws->services().exec(form);
        }});
    table.add({.id = "palette-chart", .text = "Create palette - bmp", .menu = CommandMenu::Debug, .order = 2,
        .run = [ws](QWidget*) { createPaletteChart(*ws); }});
    registerExtractConversions(table, workspace, palettes);
    registerSpriteWindows(table, workspace, palettes);
}

} // namespace quarvane::ui
