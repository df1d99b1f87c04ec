#include "ui/images/SpriteWindows.h"

#include "images/Font.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Status.h"
#include "images/Palette.h"
#include "images/Sprite.h"
#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"
#include "ui/images/GfxConvert.h"
#include "ui/images/ImageWindows.h"
#include "ui/images/ViewGfx.h"

#include <QPointer>

#include <memory>

namespace quarvane::ui {

namespace {


// The palette for entry: its link, or the user's answer to "Use which
// palette ?". Nothing when the user cancelled or the palette entry could
// not be read (then it was said).
std::optional<Palette> paletteFor(Workspace& ws, PictureEntryPalette& palettes, const TWarEntry& entry)
{
    try {
        return palettes.choose(entry);
    } catch (const Cancelled&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        ws.showError(e);
        return std::nullopt;
    }
}

} // namespace

TViewGfxForm* ShowGraphicsEntry(Workspace& ws, PictureEntryPalette& palettes, const TWarEntry& entry)
{
    std::vector<std::uint8_t> bytes;
    Palette palette;
    {
        const StatusScope converting(ws.status(), kConvertingGraphics);
        const std::optional<Palette> chosen = paletteFor(ws, palettes, entry);
        if (!chosen)
            return nullptr;
        palette = *chosen;
        const QString temp = ws.extractToTemp(entry, entry.isCompressed());
        if (temp.isEmpty())
            return nullptr;
        try {
            bytes = readWholeFile(temp.toStdString(), war::kMaxUnpackedSize);
        } catch (const std::exception& e) {
            ws.showError(e);
            return nullptr;
        }
    }
    // A font shows its glyphs as frames; an entry of another kind (debug
    // mode's "all viewers") is read as a unit's graphics.
    const SpriteFormat kind = spriteFormatOf(entry.kind).value_or(SpriteFormat{});
    auto viewer = std::make_unique<TViewGfxForm>(ws.window());
    try {
        if (entry.kind == EntryType::Fnt)
            bytes = fontAsGraphics(decodeFont(bytes, 0));
        viewer->open(std::move(bytes), kind, palette, entry.number);
    } catch (const std::exception& e) {
        ws.showError(e);
        return nullptr;
    }
    if (viewer->frameCount() < 1)
        return nullptr;
    ws.status().setStatus(kShowingGraphics);
    TViewGfxForm* shown = viewer.release();   // frees itself when closed
    shown->show();
    shown->raise();
    return shown;
}

void registerSpriteWindows(CommandTable& table, Workspace& workspace, std::shared_ptr<PictureEntryPalette> palettes)
{
    // The sprites, and a font's glyphs as frames.
    const auto sprites = kinds({EntryType::Gfx, EntryType::Gfu, EntryType::Gfa, EntryType::Gua, EntryType::Fnt});
    table.add({.id = "show-gfx", .text = "Show G&raphics", .icon = IconId::ViewGfx,
        .tip = "Show Icon-, Unit- or Building-Graphics", .menu = CommandMenu::Show, .order = 9, .toolbarSlot = 11,
        .serves = sprites, .opens = sprites, .rank = 1,
        .runEntry = [ws = &workspace, palettes](const TWarEntry& e) { ShowGraphicsEntry(*ws, *palettes, e); }});

    // At most one converter: the tool brings an open one to the front. The
    // window frees itself when closed.
    auto converter = std::make_shared<QPointer<TMainCvtForm>>();
    table.add({.id = "tool-graphics-converter", .text = "&Graphics Converter", .menu = CommandMenu::Tools, .order = 2,
        .run = [converter, ws = &workspace](QWidget*) {
        if (!*converter)
            *converter = new TMainCvtForm(*ws, ws->window());
        (*converter)->show();
        (*converter)->raise();
        (*converter)->activateWindow();
    }});
}

} // namespace quarvane::ui
