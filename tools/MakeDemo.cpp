// quarvane-makedemo <file>: writes the demo archive to file. The build runs
// it to put demo.war beside the program.
#include "DemoArchive.h"

#include "base/File.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: quarvane-makedemo <output.war>\n";
        return 1;
    }
    try {
        // Written under a temporary name and renamed, so a failed run never
        // leaves a half-written archive behind.
        quarvane::writeWholeFile(argv[1], quarvane::demo::makeDemoArchive());
    } catch (const std::exception& e) {
        std::cerr << "quarvane-makedemo: cannot write \"" << argv[1] << "\": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
