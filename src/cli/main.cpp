/*
 * Passes the command line to cli::run; its result becomes the exit status.
 */
#include "cli/Cli.h"

int main(int argc, char** argv)
{
    return quarvane::cli::run(argc, argv);
}
