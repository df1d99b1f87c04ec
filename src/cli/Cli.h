// The command-line tool: a table of sub-commands over the core.
#pragma once

#include <iosfwd>

namespace quarvane::cli {

// Runs the tool with the given arguments, printing results to out and
// messages to err. Returns the exit status: 0 on success, 1 on failure.
int run(int argc, char** argv, std::ostream& out, std::ostream& err);
int run(int argc, char** argv);

} // namespace quarvane::cli
