// Any bytes as an MPQ archive: the checks before StormLib, StormLib's
// opening and file table, the listing (every file's kind from its first
// bytes, a WAR archive's whole offset table) and reading every file of up
// to 1 MiB end in a value or an Error.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "mpq/MpqArchive.h"

using namespace quarvane;

namespace {

constexpr std::uint64_t kMaxRead = std::uint64_t{1} << 20;

} // namespace

QUARVANE_FUZZ_TARGET(mpq)
{
    static const std::string path = fuzz::scratchPath("archive.mpq");
    fuzz::writeScratchFile(path, bytes);
    try {
        const MpqArchive archive = MpqArchive::open(path);
        for (const MpqFileInfo& file : archive.files()) {
            if (file.size > kMaxRead)
                continue;
            try {
                const auto content = archive.read(file.name, kMaxRead);
                fuzz::require(content.size() == file.size, "a file read back at the size the listing gives");
            } catch (const Error&) {
            }
        }
        // A name no listfile gives, looked up by its hash.
        try {
            archive.find("Support\\Tomes\\Tome.1");
        } catch (const Error&) {
        }
    } catch (const Error&) {
    }
}
