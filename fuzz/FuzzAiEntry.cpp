// Any bytes as the AIs' entry, read with the shipped AIEd.ini: the analysis
// (as a current and as an old entry), every valid AI's listings and its
// generated source, finding the value behind each listing line, and putting
// a compiled AI in place of the first valid one end in a value or an Error.
#include "FuzzTarget.h"
#include "ai/AiCompiler.h"
#include "ai/AiDefinitions.h"
#include "ai/AiEdit.h"
#include "ai/AiListing.h"
#include "base/Error.h"

using namespace quarvane;
using namespace quarvane::ai;

namespace {

const std::string kDataDir = QUARVANE_FUZZ_DATA;

// A small compiled AI: the skeleton of a new source.
const Bytes& compiledBlock()
{
    static const Bytes block = compileAiSource(newAiSource(), {kDataDir, kDataDir});
    return block;
}

void listOffsets(const AiListing& listing, std::span<const std::uint8_t> entry, const AiRecords& records)
{
    for (const ListingLine& line : listing.lines) {
        if (!line.offset)
            continue;
        try {
            findAiValue(entry, records, *line.offset);
        } catch (const Error&) {
        }
    }
}

} // namespace

QUARVANE_FUZZ_TARGET(aientry)
{
    static const AiDefinitions defs = loadAiDefinitions(kDataDir + "/" + std::string(kAiIniFileName)).defs;
    for (const bool old : {false, true}) {
        const AiRecords records = analyseAiEntry(bytes, old);
        const AiView view{bytes, {}, records};
        std::optional<int> firstValid;
        for (int ai = 0; ai < kAiCount; ++ai) {
            if (!records[static_cast<std::size_t>(ai)].valid)
                continue;
            if (!firstValid)
                firstValid = ai;
            for (const AiPart part : {AiPart::Header, AiPart::Items, AiPart::Rates, AiPart::Program})
                countSharing(records, ai, part);
            const ListingOptions options{ai % 2 ? Style::Orc : Style::Human, true, ai % 3 != 0};
            listOffsets(listAiProgram(view, ai, defs, options), bytes, records);
            listOffsets(listAiItems(view, ai, defs, options), bytes, records);
            listOffsets(listAiRates(view, ai, defs, options), bytes, records);
            try {
                createAiSource(view, ai, defs, options.style);
            } catch (const Error&) {
            }
        }
        if (firstValid) {
            try {
                analyseAiEntry(replaceAi(bytes, records, *firstValid, compiledBlock()), old);
            } catch (const Error&) {
            }
        }
    }
}
