#include "base/ReadFile.h"

#include "base/File.h"
#include "base/Text.h"

namespace quarvane {

Error cannotReadFile(const std::string& path, const SystemError& cause)
{
    return Error("Cannot read file " + inQuotes(path) + " : " + cause.what());
}

std::vector<std::uint8_t> readFileOrFail(const std::string& path)
{
    try {
        return readWholeFile(path);
    } catch (const SystemError& e) {
        throw cannotReadFile(path, e);
    }
}

} // namespace quarvane
