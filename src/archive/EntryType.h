// The type codes of archive entries, with the three-letter codes the
// knowledge base uses for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarvane {

enum class EntryType : std::uint8_t {
    Unknown = 0,
    Pud = 1,       // PUD map
    War = 2,       // nested archive
    Wav = 3,       // RIFF WAVE sound
    Bmp = 4,       // Windows bitmap
    Str = 5,       // text table
    Img = 6,       // raw picture, needs a palette
    Pal = 7,       // 768-byte palette
    Cmt = 8,       // no viewer of its own
    Frm = 9,       // IFF FORM data other than XMI
    Fnt = 10,      // font
    Smk = 11,      // Smacker animation
    Xmi = 12,      // XMI music
    Gfx = 13,      // sprite graphics
    Crs = 14,      // cursor
    Gfu = 15,      // sprite graphics
    Mmi = 16,      // tileset part 1, Minitile Mapping Info
    Mmt = 17,      // tileset part 2, Map Minitiles
    Tmi = 18,      // tileset part 3, Tile Mapping Info
    Gfa = 19,      // sprite graphics
    Gua = 20,      // sprite graphics
    Vv4 = 21,      // map shown by the PUD viewer
};

constexpr int kEntryTypeCount = 22;

// The knowledge-base code of a type ("PUD", "IMG" …); empty for the two
// types the knowledge base cannot name (Unknown, War).
std::string_view knowledgeBaseCode(EntryType type);

// The type a knowledge-base code names, compared case-insensitively.
std::optional<EntryType> entryTypeFromCode(std::string_view code);

inline int typeNumber(EntryType type)
{
    return static_cast<int>(type);
}

} // namespace quarvane
