// The "unitscript" commands: listing entry #278, changing a wait, moving a
// unit between programs.
#pragma once

#include <span>
#include <string>

namespace quarvane::cli {

struct Command;

// What the unitscript commands take besides the common arguments.
struct UnitScriptArgs {
    std::string entry;      // FILE or ARCHIVE#N
    std::string ini;        // Ed278.ini; default: beside the executable
    std::string unit;
    std::string event;
    std::string at;
    std::string ticks;
    std::string type;
    std::string to;
    std::string output;
    bool verbose = false;
    bool opcodes = false;
    bool alone = false;
    bool keepSize = false;
    bool yes = false;
    bool inPlace = false;
};

std::span<const Command> unitScriptCommands();

} // namespace quarvane::cli
