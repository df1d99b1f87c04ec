// Fixtures of the AI tests: small entries built in code, and the shipped
// AIEd.ini and aidefs.inc.
#pragma once

#include "ai/AiCompiler.h"
#include "ai/AiDefinitions.h"
#include "ai/AiEntry.h"
#include "base/ByteReader.h"
#include "base/IntFormat.h"
#include "base/Text.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quarvane::test {

inline std::string shippedDataDir()
{
    return std::filesystem::path(QUARVANE_TEST_DATA "/../../data").lexically_normal().string();
}

inline const ai::AiDefinitions& shippedDefinitions()
{
    static const ai::AiDefinitions defs = [] {
        auto loaded = ai::loadAiDefinitions(shippedDataDir() + "/AIEd.ini");
        if (!loaded.error.empty())
            throw Error(loaded.error);
        return loaded.defs;
    }();
    return defs;
}

// Compiles source text with the shipped aidefs.inc.
inline ai::Bytes compileText(std::string_view text)
{
    return ai::compileAiSource(splitLines(text), {"", shippedDataDir()});
}

// One AI of a test entry: its program (a jump's target counts from the
// program's start), item bytes without the 0xFF, and its first rate.
struct TestAi {
    ai::Bytes program;
    ai::Bytes items;
    bool inlineProgram = false;
    std::uint16_t rate0 = 100;
};

// An entry holding the AIs in order (the table's other words point outside
// the entry), padded with zeros to at least minSize bytes.
inline ai::Bytes buildEntry(const std::vector<TestAi>& ais, std::size_t minSize = 0)
{
    ai::Bytes e(ai::kTableSize, 0xFF);
    auto put16 = [&](std::size_t at, std::size_t v) {
        e[at] = static_cast<std::uint8_t>(v);
        e[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    for (std::size_t i = 0; i < ais.size(); ++i) {
        const TestAi& a = ais[i];
        const std::size_t header = e.size();
        put16(2 * i, header);
        e.resize(header + (a.inlineProgram ? ai::kShortHeader : ai::kLongHeader));
        const std::size_t program = e.size();
        e.insert(e.end(), a.program.begin(), a.program.end());
        // Relocate the jump: the last instruction when it is one.
        if (a.program.size() >= 3 && a.program[a.program.size() - 3] == ai::kOpJump)
            put16(e.size() - 2, program + (a.program[a.program.size() - 2] | (a.program.back() << 8)));
        const std::size_t items = e.size();
        e.insert(e.end(), a.items.begin(), a.items.end());
        e.push_back(ai::kItemEnd);
        const std::size_t rates = e.size();
        for (int r = 0; r < ai::kRateCount; ++r) {
            e.push_back(static_cast<std::uint8_t>(r == 0 ? a.rate0 : 100));
            e.push_back(static_cast<std::uint8_t>(r == 0 ? a.rate0 >> 8 : 0));
        }
        put16(header, items);
        put16(header + 2, rates);
        if (!a.inlineProgram) {
            e[header + 4] = ai::kLongHeaderMark;
            put16(header + 5, program);
        }
    }
    if (e.size() < minSize)
        e.resize(minSize, 0);
    return e;
}

} // namespace quarvane::test
