// The command-line tool: a table of sub-commands over the core.
#pragma once

#include <iosfwd>

namespace quarvane::cli {

// Which commands the parser is built with: those the command line's words
// name (quick to build), or every command. Both read every command line
// alike; the whole tree is there to show that.
enum class CommandTree { Named, Whole };

// Runs the tool with the given arguments, printing results to out and
// messages to err. Returns the exit status: 0 on success, 1 on failure.
int run(int argc, char** argv, std::ostream& out, std::ostream& err, CommandTree tree = CommandTree::Named);
int run(int argc, char** argv);

} // namespace quarvane::cli
