// Reading a whole file on the user's behalf, with the file named in the
// message when it cannot be read.
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvane {

// The message about a file that cannot be read: "Cannot read file
// "<path>" : <system text>".
Error cannotReadFile(const std::string& path, const SystemError& cause);

// The whole content of the file at path, at most maxBytes (the format's own
// limit; see readWholeFile); throws cannotReadFile's Error.
std::vector<std::uint8_t> readFileOrFail(const std::string& path, std::uint64_t maxBytes);

} // namespace quarvane
