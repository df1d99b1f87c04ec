/*
 * Maps entry types to knowledge-base codes and back through one table indexed by the type's
 * number, where an empty slot means the type has no code.
 */
#include "archive/EntryType.h"

#include "base/Text.h"

#include <array>

namespace quarvane {

namespace {

constexpr std::array<std::string_view, kEntryTypeCount> kCodes = {
    "", "PUD", "", "WAV", "BMP", "STR", "IMG", "PAL", "CMT", "FRM", "FNT",
    "SMK", "XMI", "GFX", "CRS", "GFU", "MMI", "MMT", "TMI", "GFA", "GUA", "VV4",
};

} // namespace

std::string_view knowledgeBaseCode(EntryType type)
{
    const auto n = static_cast<std::size_t>(type);
    // A number beyond the table yields an empty code instead of reading past it.
    return n < kCodes.size() ? kCodes[n] : std::string_view();
}

std::optional<EntryType> entryTypeFromCode(std::string_view code)
{
    if (code.empty())
        return std::nullopt;
    // Empty slots are skipped, so no code ever maps back to Unknown or War.
    for (std::size_t n = 0; n < kCodes.size(); ++n)
        if (!kCodes[n].empty() && iequals(kCodes[n], code))
            return static_cast<EntryType>(n);
    return std::nullopt;
}

} // namespace quarvane
