/*
 * Looks up each entry kind's row in kFormats to get its extension and save-dialog filter, and
 * builds file names from them. Kinds without a row get an empty extension and only the all-files
 * filter. suggestedFileName adds a slug made from the description and, when the kind has no
 * extension, falls back to the knowledge-base code or "bin".
 */
#include "archive/ExtractFormats.h"

#include "base/Text.h"

#include <cctype>

namespace quarvane::extract {

namespace {

struct KindFormat {
    EntryType kind;
    const char* extension;
    const char* filterPart;   // put before "All files (*.*)|*.*"
};

// Raw pictures, palettes and music saved as they are have an extension of
// their own besides the conversions the extract dialog offers.
constexpr KindFormat kFormats[] = {
    {EntryType::Pud, ".pud", "PUD files (*.pud)|*.pud|"},
    {EntryType::War, ".war", "War archives (*.war,*.sud,*.cud)|*.war;*.sud;*.cud|"},
    {EntryType::Wav, ".wav", "Wave Audio files (*.wav)|*.wav|"},
    {EntryType::Str, ".str", ""},
    {EntryType::Img, ".raw", ""},
    {EntryType::Pal, ".rgb", ""},
    {EntryType::Frm, ".frm", ""},
    {EntryType::Fnt, ".fnt", ""},
    {EntryType::Smk, ".smk", "Smacker animations (*.smk)|*.smk|"},
    {EntryType::Xmi, ".xmi", "XMI Midi files (*.xmi)|*.xmi|"},
};

// Linear search: the first matching row wins, and nullptr means the kind has no row.
const KindFormat* find(EntryType kind)
{
    for (const auto& f : kFormats)
        if (f.kind == kind)
            return &f;
    return nullptr;
}

} // namespace

std::string extension(EntryType kind)
{
    const auto* f = find(kind);
    return f ? f->extension : "";
}

std::string filter(EntryType kind)
{
    const auto* f = find(kind);
    // Kinds without a row, or with an empty filterPart such as Str, get only the all-files filter.
    return std::string(f ? f->filterPart : "") + kAllFilesFilter;
}

std::string defaultFileName(const TWarEntry& entry)
{
    return std::to_string(entry.number) + extension(entry.kind);
}

std::string suggestedFileName(const TWarEntry& entry, std::string_view chosenExtension)
{
    constexpr std::size_t kMaxNameLength = 40;
    std::string name = format("%03d", entry.number);
    const std::string& description = entry.description;
    // rfind at position 0 tests only the prefix, so a description beginning "guess:" adds no slug.
    if (!description.empty() && description.rfind("guess:", 0) != 0) {
        std::string slug;
        for (const char c : description) {
            const auto u = static_cast<unsigned char>(c);
            // u < 0x80 keeps the slug ASCII whatever isalnum accepts in the current locale; each
            // run of other characters becomes a single "-", and none is added at the start.
            if (std::isalnum(u) && u < 0x80)
                slug += static_cast<char>(std::tolower(u));
            else if (!slug.empty() && slug.back() != '-')
                slug += '-';
            // Checked after each character, so the slug is cut at 40 characters.
            if (slug.size() >= kMaxNameLength)
                break;
        }
        // Trailing dashes left by a final run or by the cut are removed; a description of
        // punctuation alone adds no slug, e.g. "045" plus the extension.
        while (!slug.empty() && slug.back() == '-')
            slug.pop_back();
        if (!slug.empty())
            name += "-" + slug;
    }
    std::string ext(chosenExtension);
    if (ext.empty())
        ext = extension(entry.kind);
    if (ext.empty()) {
        const std::string_view code = knowledgeBaseCode(entry.kind);
        ext = ".";
        for (const char c : code.empty() ? std::string_view("bin") : code)
            ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name + ext;
}

} // namespace quarvane::extract
