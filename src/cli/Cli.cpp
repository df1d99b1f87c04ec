#include "cli/Cli.h"

#include <iostream>

namespace quarvane::cli {

int run(int, char**, std::ostream& out, std::ostream&)
{
    out << "quarvane-cli\n";
    return 0;
}

int run(int argc, char** argv)
{
    return run(argc, argv, std::cout, std::cerr);
}

} // namespace quarvane::cli
