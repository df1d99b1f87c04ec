// Any bytes as an AI source, compiled with the shipped aidefs.inc at hand:
// compiling ends in a block or a compile error, and a compiled block is a
// well-formed AI whose listings can be made.
#include "FuzzTarget.h"
#include "ai/AiCompiler.h"
#include "ai/AiDefinitions.h"
#include "ai/AiListing.h"
#include "base/Error.h"

using namespace quarvane;
using namespace quarvane::ai;

QUARVANE_FUZZ_TARGET(aisource)
{
    static const std::string dataDir = QUARVANE_FUZZ_DATA;
    static const AiDefinitions defs = loadAiDefinitions(dataDir + "/" + std::string(kAiIniFileName)).defs;
    std::vector<std::string> lines(1);
    for (const std::uint8_t b : bytes) {
        if (b == '\n')
            lines.emplace_back();
        else if (b != '\r')
            lines.back().push_back(static_cast<char>(b));
    }
    Bytes block;
    try {
        block = compileAiSource(lines, {"", dataDir});
    } catch (const Error&) {
        return;
    }
    AiView view{{}, block, {}};
    view.records[kCompiledSlot] = compiledRecord(block);
    listAiProgram(view, kCompiledSlot, defs, {});
    listAiItems(view, kCompiledSlot, defs, {});
    listAiRates(view, kCompiledSlot, defs, {});
    createAiSource(view, kCompiledSlot, defs, Style::Human);
}
