#include "UiTestMain.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace quarvane::ui::test {

namespace {

std::map<std::string, TestClassRunner>& testClasses()
{
    static std::map<std::string, TestClassRunner> classes;
    return classes;
}

int usage(const char* program)
{
    std::fprintf(stderr, "Usage: %s TESTCLASS [Qt Test options]\nTest classes:\n", program);
    for (const auto& entry : testClasses())
        std::fprintf(stderr, "  %s\n", entry.first.c_str());
    return 2;
}

} // namespace

bool registerTestClass(const char* name, TestClassRunner run)
{
    testClasses()[name] = run;
    return true;
}

} // namespace quarvane::ui::test

int main(int argc, char** argv)
{
    using namespace quarvane::ui::test;
    if (argc < 2)
        return usage(argv[0]);
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const auto& entry : testClasses())
            std::printf("%s\n", entry.first.c_str());
        return 0;
    }
    const auto found = testClasses().find(argv[1]);
    if (found == testClasses().end()) {
        std::fprintf(stderr, "No test class \"%s\".\n", argv[1]);
        return usage(argv[0]);
    }
    // The class's name takes the place of the program's, so Qt Test sees
    // only its own options and names the class in its output.
    std::vector<char*> args(argv + 1, argv + argc);
    args.push_back(nullptr);
    return found->second(argc - 1, args.data());
}
