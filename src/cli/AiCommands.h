// The "ai" commands: listing entry #277's AIs, generating and compiling AI
// sources, replacing an AI, changing single values.
#pragma once

#include <span>
#include <string>

namespace quarvane::cli {

struct Command;

// What the ai commands take besides the common arguments.
struct AiArgs {
    std::string entry;        // FILE or ARCHIVE#N
    std::string ini;          // AIEd.ini; default: beside the executable
    std::string ai;           // an AI number
    std::string source;       // SRC
    std::string block;        // BLOCK
    std::string output;
    std::string includeDir;
    std::string at;
    std::string value;
    std::string style = "1";  // naming style of the AI names
    bool program = false;
    bool items = false;
    bool rates = false;
    bool orc = false;
    bool opcodes = false;
    bool noExpand = false;
    bool v12 = false;
};

std::span<const Command> aiCommands();

} // namespace quarvane::cli
