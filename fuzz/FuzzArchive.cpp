// libFuzzer target: any bytes as an archive, and its first bytes as a
// compressed stream. Opening, reading every entry, decoding and loading a
// knowledge base must end in a value or an Error, never in a crash.
#include "archive/Codec.h"
#include "archive/KnowledgeBase.h"
#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace quarvane;

namespace {

std::string scratchPath(const char* name)
{
    return "/tmp/quarvane-fuzz-" + std::to_string(::getpid()) + "-" + name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        codec::decode(bytes, size * 4);
    } catch (const Error&) {
    }
    codec::peekDecode(bytes);

    static const std::string archivePath = scratchPath("archive.war");
    static const std::string kbPath = scratchPath("kb.knw");
    writeWholeFile(archivePath, bytes);
    WarArchive archive;
    try {
        archive.open(archivePath);
    } catch (const Error&) {
        return 0;
    }
    File file = File::open(archivePath, FileMode::Read);
    for (const auto& entry : archive.entries()) {
        try {
            readEntry(file, entry, entry.isCompressed());
        } catch (const Error&) {
        }
    }
    // The same bytes as a knowledge base, applying its section [archive.war].
    writeWholeFile(kbPath, bytes);
    KnowledgeBaseReport report;
    try {
        loadKnowledgeBase(kbPath, "archive.war", archive, report);
    } catch (const Error&) {
    }
    return 0;
}
