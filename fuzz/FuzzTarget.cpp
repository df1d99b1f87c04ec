/*
 * Keeps the registered targets and the scratch-file names in function-local statics, so a
 * Registration built during another file's static initialisation finds its list ready, and turns a
 * broken property into an abort or, in the replay, an exception.
 */
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace quarvane::fuzz {

std::vector<Target>& registeredTargets()
{
    static std::vector<Target> targets;
    return targets;
}

namespace {

std::vector<std::string>& scratchFiles()
{
    static std::vector<std::string> files;
    return files;
}

} // namespace

std::string scratchPath(const char* name)
{
    std::string path = "/tmp/quarvane-fuzz-" + std::to_string(::getpid()) + "-" + name;
    // Every call records its path, even a repeated name, so removeScratchFiles can delete it when
    // the replay ends.
    scratchFiles().push_back(path);
    return path;
}

void writeScratchFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr, "the scratch file can be written");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing is checked as well, since buffered bytes can fail only when they are flushed.
    require(std::fclose(file) == 0 && written, "the scratch file can be written");
}

void removeScratchFiles()
{
    for (const std::string& path : scratchFiles())
        std::remove(path.c_str());
}

void require(bool condition, const char* what)
{
    if (condition)
        return;
#ifdef QUARVANE_FUZZ_REPLAY
    // The replay names the corpus file that broke it.
    throw std::logic_error(std::string("fuzz property broken: ") + what);
#else
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
#endif
}

} // namespace quarvane::fuzz
