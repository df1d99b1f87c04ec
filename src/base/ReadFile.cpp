/*
 * Wraps whole-file reading so that a system failure becomes an Error naming the file in quotes,
 * followed by the system's own text.
 */
#include "base/ReadFile.h"

#include "base/File.h"
#include "base/Text.h"

namespace quarvane {

Error cannotReadFile(const std::string& path, const SystemError& cause)
{
    return Error("Cannot read file " + inQuotes(path) + " : " + cause.what());
}

std::vector<std::uint8_t> readFileOrFail(const std::string& path, std::uint64_t maxBytes)
{
    try {
        return readWholeFile(path, maxBytes);
    } catch (const SystemError& e) {
        throw cannotReadFile(path, e);
    }
}

} // namespace quarvane
