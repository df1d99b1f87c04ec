// The demo archive as the tests use it: made once per test program, since
// making it (every tileset, sprite and map compressed) takes seconds under
// the sanitizers, and most tests only need its bytes.
#pragma once

#include "DemoArchive.h"

#include <cstdint>
#include <vector>

namespace quarvane::test {

inline const std::vector<std::uint8_t>& demoArchiveBytes()
{
    static const std::vector<std::uint8_t> bytes = demo::makeDemoArchive();
    return bytes;
}

} // namespace quarvane::test
