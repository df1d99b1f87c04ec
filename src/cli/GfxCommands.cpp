// The graphics converter on the command line: `gfx to-bmp` turns a sprite
// file, icon sheet, cursor, image or font into a sheet (BMP, or PNG by the
// name) with its information file, `gfx from-bmp` turns an edited sheet
// back into a graphics file by the information file's type.
#include "cli/Commands.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Converter.h"
#include "images/Palette.h"
#include "images/RawImage.h"
#include "cli/Options.h"

#include <array>
#include <ostream>

namespace quarvane::cli {

namespace {

constexpr const char* kErrorLoadingPalette = "Error loading palette: ";
constexpr const char* kMaskTypesOnly = "--mask applies to the standard and alpha-standard types only";
constexpr const char* kPlayerTypesOnly = "--player applies to the sprite types only";

// The options of the two commands. Only one command runs a time, and each
// run binds them afresh.
struct GfxArgs {
    // All numbers are kept as text and parsed only when the action runs, so the defaults here are
    // text as well.
    std::string sheet;
    std::string info;
    std::string type;
    std::string palette;
    std::string perRow = "1";
    std::string xSpacing = "1";
    std::string ySpacing = "1";
    std::string background = "255";
    std::string fill;          // empty: the background
    std::string mask;
    std::string player = "0";
    std::string transparent;   // empty: the information file's colour
    bool noAdjust = false;
    bool opaque = false;
    bool yes = false;
};

GfxArgs& gfxArgs()
{
    // A single function-local instance shared by both commands' option functions and actions; the
    // option functions reset it before binding to it.
    static GfxArgs args;
    return args;
}

std::string typeNames()
{
    std::string names;
    for (int t = 0; t < kGfxTypeCount; ++t)
        names += std::string(names.empty() ? "" : "|") + gfxTypeInfo(static_cast<GfxType>(t)).cliName;
    return names;
}

void toBmpOptions(CLI::App& app, Args& args)
{
    // The object is reset to its defaults before the options are bound, so no value from an
    // earlier binding carries over.
    GfxArgs& g = gfxArgs() = GfxArgs{};
    option(app, "--type", g.type, "Graphics type: " + typeNames()).required();
    option(app, "--palette", g.palette, "Raw palette file (768 bytes, 0..63 a component; default grayscale)");
    option(app, "--per-row", g.perRow, "Images per row of the sheet (default 1)");
    option(app, "--xspc", g.xSpacing, "Pixels between cells across (default 1)");
    option(app, "--yspc", g.ySpacing, "Pixels between cells down (default 1)");
    option(app, "--bg", g.background, "Colour outside the images (default 255)");
    option(app, "--fill", g.fill, "Colour of transparent pixels inside the images (default: the --bg colour)");
    flag(app, "--no-adjust", g.noAdjust, "Put every image at its cell's corner, not at its X/Y adjustment");
    // addOutputOption also records these paths as outputs the command writes, unlike the plain
    // options.
    addOutputOption(app, args, "--info", g.info, "Write the conversion information file (the layout from-bmp needs)");
    addOutputOption(app, args, "--mask", g.mask, "Write a 1-bit transparency mask (standard and alpha-standard types)");
    option(app, "--player", g.player, "Show the player colours of player 0..7 (sprite types)");
    flag(app, "--yes", g.yes, "Convert a cursor or image outside 8..640 x 8..480 without asking");
}

void fromBmpOptions(CLI::App& app, Args& args)
{
    GfxArgs& g = gfxArgs() = GfxArgs{};
    option(app, "SHEET", g.sheet, "The edited sheet: an 8-bit BMP or an indexed PNG").required();
    option(app, "INFO", g.info, "The conversion information file to-bmp wrote").required();
    addOutputOption(app, args, "OUT", args.output, "The graphics file to write").required();
    auto mask = option(app, "--mask", g.mask, "Transparency from a 1-bit mask (white: opaque)");
    auto transparent = option(app, "--transparent", g.transparent,
        "The transparent colour (default: the fill colour the information file records, else 0)");
    auto opaque = flag(app, "--opaque", g.opaque, "No pixel is transparent");
    // --mask, --transparent and --opaque exclude each other in pairs, so at most one of them can
    // be given.
    mask.excludes(transparent).excludes(opaque);
    transparent.excludes(opaque);
    flag(app, "--yes", g.yes, "Convert by an information file of an older kind without asking");
}

// Narrows parseNumber's result to int; the bounds given here always fit in an int.
int number(const std::string& text, const char* what, int min, int max)
{
    return static_cast<int>(parseNumber(text, what, min, max));
}

Palette loadRawPalette(const std::string& path)
{
    try {
        // Errors from reading or from parsing the palette are both rewrapped with the quoted path.
        return Palette::fromArchive(readWholeFile(path, war::kMaxUnpackedSize));
    } catch (const Error& e) {
        throw Error(kErrorLoadingPalette + inQuotes(path) + " : " + e.what());
    }
}

int toBmp(Session& s)
{
    const GfxArgs& g = gfxArgs();
    const std::optional<GfxType> type = gfxTypeFromCliName(g.type);
    if (!type)
        throw Error("--type must be one of " + typeNames() + ", not " + inQuotes(g.type));
    const std::optional<SpriteFormat> sprite = spriteFormatOf(*type);
    // --mask is accepted only for a type that has a sprite format marked as encoded.
    if (!g.mask.empty() && !(sprite && sprite->encoded))
        throw Error(kMaskTypesOnly);

    GfxToSheetRequest r;
    r.type = *type;
    r.sourcePath = s.args.input;
    r.sheetPath = s.args.output;
    r.maskPath = g.mask;
    r.infoPath = g.info;
    if (!g.palette.empty())
        r.palette = loadRawPalette(g.palette);
    if (isSheetType(*type)) {
        // Numbers are checked as the window checks them; only their syntax
        // is checked here.
        constexpr int kAny = 1 << 30;
        // kAny makes parseNumber check only that the text is a number; the real ranges are checked
        // later in the conversion.
        r.layout.perRow = number(g.perRow, "--per-row", -kAny, kAny);
        r.layout.xSpacing = number(g.xSpacing, "--xspc", -kAny, kAny);
        r.layout.ySpacing = number(g.ySpacing, "--yspc", -kAny, kAny);
        r.layout.background = number(g.background, "--bg", -kAny, kAny);
        // An empty --fill copies the parsed background, e.g. --bg 0 with no --fill gives fill 0.
        r.layout.fill = g.fill.empty() ? r.layout.background : number(g.fill, "--fill", -kAny, kAny);
        r.layout.useAdjust = !g.noAdjust;
    } else {
        // Types that are not sheets get a fixed layout, so --per-row, spacing, colour and
        // --no-adjust are ignored for them.
        r.layout = SheetLayout{1, 0, 0, 0, 0, true};
    }
    // The player is range-checked for every type, but any value other than 0 is refused for types
    // without a sprite format.
    r.layout.player = number(g.player, "--player", 0, pal::kPlayers - 1);
    if (r.layout.player != 0 && !sprite)
        throw Error(kPlayerTypesOnly);
    // The callback captures s by reference and the flag by value; it asks its question only when
    // the converter calls it.
    r.askDimensions = [&s, yes = g.yes](int w, int h) {
        return answerWithYes(s.err, yes, dimensionQuestionText(w, h));
    };

    // The source's summary is printed before the conversion, so it still appears when the
    // conversion then fails.
    const GfxFileSummary summary = inspectGfxFile(r.sourcePath, r.type);
    s.out << summaryText(summary) << '\n';
    convertGfxToSheet(r);
    return 0;
}

int fromBmp(Session& s)
{
    const GfxArgs& g = gfxArgs();
    SheetToGfxRequest r;
    r.sheetPath = g.sheet;
    r.infoPath = g.info;
    r.outPath = s.args.output;
    r.maskPath = g.mask;
    // --opaque and --mask both turn off the transparent colour. With neither of them and no
    // --transparent, transparentColor keeps the request's default value.
    if (g.opaque || !g.mask.empty())
        r.transparentColor = cvt::kNoTransparentColor;
    else if (!g.transparent.empty())
        r.transparentColor = number(g.transparent, "--transparent", 0, cvt::kMaxColor);
    r.askOlder = [&s, yes = g.yes] { return answerWithYes(s.err, yes, font::kOlderInfoQuestion); };
    // The type comes back from the conversion, read from the information file, and is then used to
    // summarise the file that was just written.
    const GfxType type = convertSheetToGfx(r);
    s.out << summaryText(inspectGfxFile(r.outPath, type)) << '\n';
    return 0;
}

// to-bmp takes the common IN and OUT positionals, while from-bmp needs none of the common
// arguments and declares its own SHEET, INFO and OUT instead.
constexpr std::array kGfxCommands = {
    Command{"to-bmp", "Convert a graphics file (sprites, icons, cursor, image, font) into a sheet",
        kInput | kOutputPositional, toBmpOptions, toBmp, "gfx"},
    Command{"from-bmp", "Convert an edited sheet back into a graphics file by its information file",
        0, fromBmpOptions, fromBmp, "gfx"},
};

} // namespace

std::span<const Command> gfxCommands()
{
    return kGfxCommands;
}

} // namespace quarvane::cli
