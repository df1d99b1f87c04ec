// Runs the command-line tool in the test process, as a shell would with
// these words after "quarvane-cli".
#pragma once

#include "cli/Cli.h"

#include <sstream>
#include <string>
#include <vector>

namespace quarvane::test {

struct CliResult {
    int status = 0;
    std::string out;
    std::string err;
};

inline CliResult runCli(std::vector<std::string> args, cli::CommandTree tree = cli::CommandTree::Named)
{
    args.insert(args.begin(), "quarvane-cli");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::run(static_cast<int>(args.size()), argv.data(), out, err, tree);
    return {status, out.str(), err.str()};
}

} // namespace quarvane::test
