// The "tileset" commands: a terrain tileset of an archive to one picture
// with its Layout Info file and back, and packing a tileset for import.
#pragma once

#include <span>
#include <string>

namespace quarvane::cli {

struct Command;

// What the tileset commands take besides the common arguments.
struct TilesetArgs {
    std::string era;          // --era: 0..3 or a name
    std::string entries;      // --entries P,MMI,MMT,TMI
    std::string picture;      // from-bmp: BMP
    std::string layout;       // to-bmp --layout, from-bmp LAYOUT
    std::string folder;       // from-bmp, pack: -o DIR
    std::string factor = "maximum";
    std::string packFactor;   // from-bmp --pack: pack before writing
    bool noSpace = false;
    bool keepUnused = false;
    bool yes = false;         // pack: write the parts even past the size warning
};

std::span<const Command> tilesetCommands();

} // namespace quarvane::cli
