#include "archive/ExtractFormats.h"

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
    return std::string(f ? f->filterPart : "") + kAllFilesFilter;
}

std::string defaultFileName(const TWarEntry& entry)
{
    return std::to_string(entry.number) + extension(entry.kind);
}

} // namespace quarvane::extract
