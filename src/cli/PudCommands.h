// The "pud" commands: a map's facts, its picture and minimap, its player
// settings; and the picture of a map entry that `extract --all --convert`
// writes beside the entry's raw file.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace quarvane {
class File;
class WarArchive;
struct TWarEntry;
} // namespace quarvane

namespace quarvane::cli {

struct Command;

// What the pud commands take besides the common arguments.
struct PudArgs {
    std::string archive;            // render: --archive, the source of tilesets and sprites
    std::string minimap;            // render: --minimap OUT
    bool noUnits = false;
    bool unitBlocks = false;
    std::vector<std::string> sets;  // players: --set P=RACE,CONTROLLER,AI
};

std::span<const Command> pudCommands();

} // namespace quarvane::cli
