// The picture and palette commands (`palette …`, `image …`) and the
// conversions of `extract` (--as, --convert).
#include "cli/ImagesCommands.h"

#include "archive/ExtractFormats.h"
#include "archive/KnowledgeBase.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Palette.h"
#include "images/Picture.h"
#include "images/RawImage.h"
#include "kit/Conversions.h"
#include "kit/MapPictures.h"
#include "cli/Options.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>

namespace quarvane::cli {

namespace {

// The dimension question, answered by --yes.
DimensionQuestion dimensionAnswer(const Session& s)
{
    // The returned callable captures the session by reference, so it must not outlive s. Each call
    // builds the question text from the width and height and lets answerWithYes decide, using the
    // --yes setting and s.err.
    return [&s](int width, int height) {
        return answerWithYes(s.err, s.args.yes, dimensionQuestionText(width, height));
    };
}

Palette paletteFromFile(const std::string& path)
{
    // Reads at most war::kMaxUnpackedSize bytes and parses them as a raw palette. Only a
    // SystemError from the read is rewrapped as an Error naming the path; anything fromArchive
    // throws passes through unchanged.
    try {
        return Palette::fromArchive(readWholeFile(path, war::kMaxUnpackedSize));
    } catch (const SystemError& e) {
        throw Error("Error opening input file " + inQuotes(path) + " : " + e.what());
    }
}

std::vector<std::uint8_t> readInputFile(const std::string& path)
{
    // Same size limit and error wrapping as paletteFromFile, but hands back the bytes unparsed.
    try {
        return readWholeFile(path, war::kMaxUnpackedSize);
    } catch (const SystemError& e) {
        throw Error("Error opening input file " + inQuotes(path) + " : " + e.what());
    }
}

void yesFlag(CLI::App& app, Args& args)
{
    // Registered by both `image to-bmp` and extract, so both bind args.yes, which dimensionAnswer
    // reads when a picture's size is out of range.
    flag(app, "--yes", args.yes, "Convert a picture outside 8..640 x 8..480 without refusing it");
}

// --- palette ------------------------------------------------------------------

int paletteJasc(Session& s)
{
    // The converter takes the paths directly and does its own reading and writing; the message is
    // printed only if it returns without throwing.
    RawPaletteToJasc(s.args.input, s.args.output);
    s.out << format("Wrote the JASC palette %s\n", inQuotes(s.args.output).c_str());
    return 0;
}

int paletteRiff(Session& s)
{
    RawPaletteToRiff(s.args.input, s.args.output);
    s.out << format("Wrote the RIFF palette %s\n", inQuotes(s.args.output).c_str());
    return 0;
}

// A BMP goes through the converter's own routine; an indexed PNG's palette
// is taken the same way.
int paletteFromBmp(Session& s)
{
    // A PNG is recognised by isPngFile and its palette is re-serialised with toArchive; any other
    // input goes to BmpToRawPalette. Only the PNG branch's write error is rewrapped here.
    if (isPngFile(s.args.input)) {
        const Picture picture = readPicture(s.args.input);
        try {
            writeWholeFile(s.args.output, picture.palette.toArchive());
        } catch (const SystemError& e) {
            throw Error("Error opening output file " + inQuotes(s.args.output) + " : " + e.what());
        }
    } else {
        BmpToRawPalette(s.args.input, s.args.output);
    }
    s.out << format("Wrote the raw palette %s\n", inQuotes(s.args.output).c_str());
    return 0;
}

int paletteChartAction(Session& s)
{
    // The chart image comes from paletteChart() and is written with the given palette; a read
    // failure is reported through readInputFile's wrapping.
    const Palette palette = Palette::fromArchive(readInputFile(s.args.input));
    writePicture(s.args.output, paletteChart(), palette);
    s.out << format("Wrote the palette chart %s\n", inQuotes(s.args.output).c_str());
    return 0;
}

// --- image ----------------------------------------------------------------------

void toBmpOptions(CLI::App& app, Args& args)
{
    flag(app, "--cursor", args.cursor, "FILE is a cursor (hotspot before the size)");
    option(app, "--palette", args.palette, "Raw palette file (768 bytes, 0..63); default grayscale");
    yesFlag(app, args);
}

int imageToBmp(Session& s)
{
    // An empty --palette means grayscale; any other value is read as a raw palette file.
    const Palette palette = s.args.palette.empty() ? Palette::grayscale() : paletteFromFile(s.args.palette);
    const auto bytes = readInputFile(s.args.input);
    ImageHeader header;
    // decodeImage fills header through the pointer, and the message below reads the size and
    // hotspot from it; the hotspot is printed only in cursor mode.
    const IndexedImage image = decodeImage(bytes, s.args.cursor, dimensionAnswer(s), &header);
    writePicture(s.args.output, image, palette);
    s.out << format("Wrote the %d x %d picture %s", header.width, header.height, inQuotes(s.args.output).c_str());
    if (s.args.cursor)
        s.out << format(" (hotspot %d,%d)", header.hotX, header.hotY);
    s.out << '\n';
    return 0;
}

void fromBmpOptions(CLI::App& app, Args& args)
{
    option(app, "--cursor", args.hotspot, "Write a cursor with the hotspot X,Y");
}

// "X,Y" as two numbers 0..65535.
std::pair<int, int> parseHotspot(const std::string& text)
{
    // The text splits at the first comma, so "12,7" gives x "12" and y "7", and "1,2,3" hands
    // "2,3" to parseNumber as the y text. Each half is bounded to 0..0xFFFF there.
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        throw Error(format("'%s' is not a hotspot: give it as X,Y", text.c_str()));
    const auto x = parseNumber(text.substr(0, comma), "hotspot x", 0, 0xFFFF);
    const auto y = parseNumber(text.substr(comma + 1), "hotspot y", 0, 0xFFFF);
    return {static_cast<int>(x), static_cast<int>(y)};
}

int imageFromBmp(Session& s)
{
    // A non-empty --cursor value alone selects cursor output; without it, 0,0 is passed and the
    // cursor flag is false.
    const bool cursor = !s.args.hotspot.empty();
    const auto [x, y] = cursor ? parseHotspot(s.args.hotspot) : std::pair<int, int>{0, 0};
    BmpToImage(s.args.input, s.args.output, cursor, x, y);
    s.out << format("Wrote the %s %s\n", cursor ? "cursor" : "image", inQuotes(s.args.output).c_str());
    return 0;
}

// --- extract ------------------------------------------------------------------------

void applyKnowledgeBase(Session& s)
{
    // Without --knw nothing is loaded. Unknown codes in the knowledge base only produce a warning
    // on stderr, not an error.
    if (s.args.knowledgeBase.empty())
        return;
    KnowledgeBaseReport report;
    loadKnowledgeBase(s.args.knowledgeBase, s.args.section, s.archive, report);
    if (report.unknownCodes)
        s.err << knw::kUnknownCodesWarning << '\n';
}

// The palettes of the archive's entries, each read once.
class PaletteSource {
public:
    // A --palette value that parses as an integer is always taken as an entry number, never a file
    // name. It is bounded to 0..entries-1, so with 10 entries "3" is accepted and "10" is
    // rejected; with no entries the bound is -1 and no number passes. Any other value is read as a
    // raw palette file.
    explicit PaletteSource(const Session& s) : mPalettes(s.archive)
    {
        const std::string& given = s.args.palette;
        if (given.empty())
            return;
        if (parseInteger(given)) {
            const auto last = static_cast<std::int64_t>(s.archive.entries().size()) - 1;
            mFixed = mPalettes.palette(static_cast<int>(parseNumber(given, "palette entry number", 0, last)));
        } else {
            mFixed = paletteFromFile(given);
        }
    }

    // --palette, else the entry's knowledge-base link, else grayscale: the
    // palette choice without asking.
    Palette forEntry(const TWarEntry& entry)
    {
        // A fixed palette overrides every entry's own link.
        if (mFixed)
            return *mFixed;
        // indexFor gives no value when the entry has no palette link, and the entry then falls
        // back to grayscale.
        const auto index = mPalettes.indexFor(entry);
        return index ? mPalettes.palette(*index) : Palette::grayscale();
    }

private:
    // The per-entry palette lookup over the archive; palettes are fetched through it by entry
    // index.
    kit::EntryPalettes mPalettes;
    // Set only when --palette was given, either as an entry's palette or as a file.
    std::optional<Palette> mFixed;
};

std::string kindName(EntryType kind)
{
    // A kind with an empty knowledge-base code is shown as "unknown type".
    const auto code = knowledgeBaseCode(kind);
    return code.empty() ? std::string("unknown type") : std::string(code);
}

// Converts an entry through the conversion table into outputPath.
void convertOne(Session& s, const kit::KindConversion& conversion, const kit::FileFormat& format,
    const TWarEntry& entry, File& archiveFile, const std::string& outputPath, PaletteSource& palettes)
{
    // The entry is decompressed only if it is stored compressed. The palette is fetched only for
    // conversions that use one, so other kinds never trigger a palette read.
    const auto content = readEntry(archiveFile, entry, entry.isCompressed());
    kit::ToFileOptions options;
    options.askDimensions = dimensionAnswer(s);
    if (conversion.usesPalette)
        options.palette = palettes.forEntry(entry);
    kit::writeAs(conversion, content, format, options, outputPath);
}

int extractAs(Session& s)
{
    applyKnowledgeBase(s);   // first: it can change the entry's kind and palette link
    const TWarEntry& entry = s.selected();
    // First checks whether any kind knows the format name at all, so a misspelt --as gets the list
    // of valid names. A known format that does not fit this entry's kind gets the message below
    // instead.
    bool known = false;
    for (const kit::KindConversion& c : kit::kindConversions())
        known = known || c.format(s.args.convertAs) != nullptr;
    if (!known)
        throw Error(quarvane::format(
            "--as takes %s, not '%s'", kit::formatNames().c_str(), s.args.convertAs.c_str()));
    // conversionFor can return null for a kind with no conversion; format then stays null and the
    // error below is thrown.
    const kit::KindConversion* conversion = kit::conversionFor(entry.kind);
    const kit::FileFormat* format = conversion ? conversion->format(s.args.convertAs) : nullptr;
    if (!format)
        throw Error(quarvane::format("Entry #%d (%s) cannot be converted to %s", s.entry, kindName(entry.kind).c_str(),
            s.args.convertAs.c_str()));
    // Built after applyKnowledgeBase so palette links reflect the knowledge base, and after
    // validation so a bad --as fails before any palette is read.
    PaletteSource palettes(s);
    File archiveFile = openArchiveFile(s.archive.path(), FileMode::Read);
    convertOne(s, *conversion, *format, entry, archiveFile, s.args.output, palettes);
    s.out << quarvane::format("Converted entry #%d to %s (%s)\n", s.entry, inQuotes(s.args.output).c_str(),
        format->name);
    return 0;
}

// Every entry with data: converted where its kind converts both ways (with
// the kind's usual format), stored as it is otherwise or when the conversion
// fails (films stay .smk: their conversions are slow and lossy); a map gets
// its picture beside it.
int extractAllConverted(Session& s)
{
    // create_directories reports through ec rather than throwing. Success is judged by
    // is_directory, so an existing folder is accepted, and the system message is appended only
    // when ec is set.
    const std::filesystem::path dir(s.args.output);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir))
        throw Error("Cannot create folder " + inQuotes(s.args.output) + (ec ? " : " + ec.message() : ""));
    applyKnowledgeBase(s);
    PaletteSource palettes(s);
    // The archive is opened once and shared by every read below.
    File archiveFile = openArchiveFile(s.archive.path(), FileMode::Read);

    // The maps' pictures are drawn on worker threads while the loop below
    // converts the other entries; each map's message comes at its place.
    kit::MapPictures maps(s.archive);
    // Maps each Pud entry number to its job in maps; entries whose data could not be read go to
    // unreadMaps with the reason instead.
    std::map<int, std::size_t> mapJobs;
    std::map<int, std::string> unreadMaps;
    for (const auto& entry : s.archive.entries()) {
        // Same data test as the main loop, so every Pud entry seen there is in exactly one of
        // mapJobs or unreadMaps.
        if (entry.hasData() && entry.dataSize != 0 && entry.kind == EntryType::Pud) {
            const std::string picture = (dir / (std::to_string(entry.number) + ".png")).string();
            try {
                mapJobs[entry.number] = maps.add(readEntry(archiveFile, entry, entry.isCompressed()), picture);
            } catch (const Error& e) {
                unreadMaps[entry.number] = e.what();
            }
        }
    }

    std::map<std::string, int> converted;
    int stored = 0;
    int failed = 0;
    for (const auto& entry : s.archive.entries()) {
        if (!entry.hasData() || entry.dataSize == 0)
            continue;
        if (entry.kind == EntryType::Pud) {
            const auto job = mapJobs.find(entry.number);
            // wait blocks until that map's job finishes and yields an empty string on success. Map
            // messages therefore appear in entry order, interleaved with the other entries'
            // output.
            const std::string error = job != mapJobs.end() ? maps.wait(job->second) : unreadMaps[entry.number];
            if (!error.empty())
                s.err << quarvane::format("Entry #%d: map not drawn: %s\n", entry.number, error.c_str());
        }
        const kit::KindConversion* conversion = kit::conversionFor(entry.kind);
        // Only kinds that convert both ways are converted, always with their default format. On
        // success continue skips the raw store; an Error or Cancelled falls through to storing the
        // entry as it is.
        if (conversion && conversion->convertsBack()) {
            const kit::FileFormat& format = conversion->defaultFormat();
            const std::string name = std::to_string(entry.number) + format.extension;
            try {
                convertOne(s, *conversion, format, entry, archiveFile, (dir / name).string(), palettes);
                ++converted[conversion->group];
                continue;
            } catch (const Error& e) {
                s.err << quarvane::format("Entry #%d: %s; stored as it is\n", entry.number, e.what());
            } catch (const Cancelled&) {
                s.err << quarvane::format("Entry #%d: not converted; stored as it is\n", entry.number);
            }
        }
        try {
            // The raw copy always asks for decompressed content, whatever the entry's compression,
            // and is named by extract::defaultFileName.
            const auto content = readEntry(archiveFile, entry, true);
            writeWholeFile((dir / extract::defaultFileName(entry)).string(), content);
            ++stored;
        } catch (const SystemError& e) {
            // Write failures name the target file; other Errors print only their own text. Both
            // count toward failed, which sets the exit status.
            s.err << "Error: Cannot write file " << inQuotes((dir / extract::defaultFileName(entry)).string()) << " : "
                  << e.what() << '\n';
            ++failed;
        } catch (const Error& e) {
            s.err << "Error: " << e.what() << '\n';
            ++failed;
        }
    }

    // Every group the table knows, in its order, zero counts included.
    std::string summary;
    // Groups are de-duplicated in table order, and converted[group] yields 0 for groups that
    // converted nothing. The result reads like "converted 2 A, 0 B; stored 5 as they are; 1
    // failed".
    std::vector<std::string> groups;
    for (const kit::KindConversion& c : kit::kindConversions())
        if (c.convertsBack() && std::find(groups.begin(), groups.end(), c.group) == groups.end())
            groups.emplace_back(c.group);
    for (const auto& group : groups)
        summary += quarvane::format("%s%d %s", summary.empty() ? "" : ", ", converted[group], group.c_str());
    s.out << quarvane::format("Extracted into %s: converted %s; stored %d as they are",
        inQuotes(s.args.output).c_str(), summary.c_str(), stored);
    if (failed > 0)
        s.out << quarvane::format("; %d failed", failed);
    s.out << '\n';
    // A conversion that fell back to a raw copy is not a failure; only entries that could not be
    // stored at all make the status 1.
    return failed > 0 ? 1 : 0;
}

// The two "from-bmp" entries share a name and differ by their last field, "palette" or "image".
const Command kImagesCommands[] = {
    {"jasc", "Convert a raw palette (RAW, 0..63) into a JASC palette file", kInput | kOutputPositional, nullptr,
        paletteJasc, "palette"},
    {"riff", "Convert a raw palette into a Microsoft RIFF palette file", kInput | kOutputPositional, nullptr,
        paletteRiff, "palette"},
    {"from-bmp", "Take the palette of a 256-colour BMP (or indexed PNG) as a raw palette",
        kInput | kOutputPositional, nullptr, paletteFromBmp, "palette"},
    {"chart", "Draw a raw palette's 256 colours as a chart (BMP, or PNG by the name)", kInput | kOutputPositional,
        nullptr, paletteChartAction, "palette"},
    {"to-bmp", "Convert a raw image or cursor into a BMP (or PNG by the name)", kInput | kOutputPositional,
        toBmpOptions, imageToBmp, "image"},
    {"from-bmp", "Convert a 256-colour BMP or indexed PNG into a raw image (or a cursor)",
        kInput | kOutputPositional, fromBmpOptions, imageFromBmp, "image"},
};

} // namespace

std::span<const Command> imagesCommands()
{
    // The span views a namespace-scope array, so it stays valid for the whole program.
    return kImagesCommands;
}

void addExtractConvertOptions(CLI::App& app, Args& args)
{
    // --as is for a single entry, so it excludes --all and --raw, while --convert requires --all.
    // The two modes cannot be mixed.
    option(app, "--as", args.convertAs,
           "Convert the entry: png or bmp (pictures, cursors, sprites, fonts), jasc or riff (palettes), mid (music), txt (texts), pud (maps), mp4, webm, wav or png (videos; png: -o names a folder of frames)")
        .excludes("--all")
        .excludes("--raw");
    flag(app, "--convert", args.convert,
           "With --all: convert palettes, pictures, cursors, sprites, fonts, music and texts, store the rest (videos too) as they are")
        .needs("--all");
    option(app, "--palette", args.palette, "The pictures' palette: an entry number or a raw palette file");
    // The OptionRef is kept so --section can declare that it needs --knw.
    auto knw = option(app, "--knw", args.knowledgeBase, "Knowledge base giving the pictures' palette links");
    option(app, "--section", args.section, "Knowledge-base section to apply (default: the archive's file name)")
        .needs(knw);
    // --yes answers the dimension question for every entry converted by either mode.
    yesFlag(app, args);
}

bool wantsConversion(const Args& args)
{
    // True if either mode was requested; extractConverted then picks between them.
    return !args.convertAs.empty() || args.convert;
}

int extractConverted(Session& s)
{
    // --convert selects the whole-archive mode; otherwise the single entry named by --as is
    // converted.
    return s.args.convert ? extractAllConverted(s) : extractAs(s);
}

} // namespace quarvane::cli
