// Any bytes as a knowledge base, applied to an archive of a few entries of
// each kind: loading it for two of its sections
// ends in a value or an Error, and a failed load leaves the entries as they
// were.
#include "FuzzTarget.h"
#include "archive/KnowledgeBase.h"
#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"

using namespace quarvane;

namespace {

// An archive of 40 entries: empty slots, short ones and ones with content,
// so that sections may name entries inside and outside the table.
const std::string& archivePath()
{
    static const std::string path = [] {
        constexpr std::uint32_t kCount = 40;
        ByteWriter out;
        out.u32le(0x19);
        out.u32le(kCount);
        const std::size_t dataStart = war::kOffsetTableStart + war::kOffsetSize * kCount;
        std::vector<std::uint8_t> data;
        for (std::uint32_t i = 0; i < kCount; ++i) {
            if (i % 7 == 3) {
                out.u32le(war::kNoData);
                continue;
            }
            out.u32le(static_cast<std::uint32_t>(dataStart + data.size()));
            const std::uint32_t size = i * 5;
            for (int shift = 0; shift < 32; shift += 8)
                data.push_back(static_cast<std::uint8_t>(size >> shift));
            data.insert(data.end(), size, static_cast<std::uint8_t>(i));
        }
        std::vector<std::uint8_t> file = out.take();
        file.insert(file.end(), data.begin(), data.end());
        const std::string p = fuzz::scratchPath("kb-archive.war");
        writeWholeFile(p, file);
        return p;
    }();
    return path;
}

} // namespace

QUARVANE_FUZZ_TARGET(knowledgebase)
{
    static const std::string path = fuzz::scratchPath("kb.knw");
    fuzz::writeScratchFile(path, bytes);
    static const WarArchive opened = [] {
        WarArchive a;
        a.open(archivePath());
        return a;
    }();
    WarArchive archive = opened;
    for (const std::string_view section : {std::string_view("demo.war"), std::string_view("maindat.war")}) {
        const std::vector<TWarEntry> before = archive.entries();
        KnowledgeBaseReport report;
        try {
            loadKnowledgeBase(path, section, archive, report);
        } catch (const Error&) {
            const auto& after = archive.entries();
            bool same = before.size() == after.size();
            for (std::size_t i = 0; same && i < before.size(); ++i)
                same = before[i].kind == after[i].kind && before[i].description == after[i].description
                    && before[i].paletteEntry == after[i].paletteEntry;
            fuzz::require(same, "a failed load leaves the entries as they were");
        }
    }
}
