// The demo archive as the tests use it. The build makes it once as
// demo.war beside the programs, with the same generator, which gives the
// same bytes on every call (a test checks that); reading that file spares
// every test process making it again (every tileset, sprite, map and the
// film encoded take seconds under the sanitizers). Without the file the
// archive is made here, once per test program.
#pragma once

#include "DemoArchive.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace quarvane::test {

inline const std::vector<std::uint8_t>& demoArchiveBytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
#ifdef QUARVANE_DEMO_ARCHIVE
        std::ifstream in(QUARVANE_DEMO_ARCHIVE, std::ios::binary);
        if (in) {
            std::vector<std::uint8_t> built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!built.empty())
                return built;
        }
#endif
        return demo::makeDemoArchive();
    }();
    return bytes;
}

} // namespace quarvane::test
