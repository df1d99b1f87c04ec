// Any bytes as an archive file: opening it (the offset table, every entry's
// header and the detection of its type) and reading every entry, decoded
// and as stored, end in a value or an Error.
#include "FuzzTarget.h"
#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"

using namespace quarvane;

QUARVANE_FUZZ_TARGET(archive)
{
    static const std::string path = fuzz::scratchPath("archive.war");
    fuzz::writeScratchFile(path, bytes);
    WarArchive archive;
    try {
        archive.open(path);
    } catch (const Error&) {
        return;
    }
    File file = File::open(path, FileMode::Read);
    for (const auto& entry : archive.entries()) {
        for (const bool decode : {true, false}) {
            try {
                readEntry(file, entry, decode && entry.isCompressed());
            } catch (const Error&) {
            }
        }
    }
}
