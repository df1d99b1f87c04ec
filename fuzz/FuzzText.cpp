// Any bytes as a text-table entry: every string's display form reads back
// into the same bytes, and changing a string lays the table out anew. The
// same bytes as display-form lines typed by the user read into bytes or end
// in an Error.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "texts/TextTable.h"

#include <string>
#include <string_view>

using namespace quarvane;
using namespace quarvane::texts;

namespace {

std::vector<std::string> splitLines(std::span<const std::uint8_t> bytes)
{
    std::vector<std::string> lines(1);
    for (const std::uint8_t b : bytes) {
        if (b == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(static_cast<char>(b));
    }
    return lines;
}

} // namespace

QUARVANE_FUZZ_TARGET(text)
{
    try {
        fromDisplay(splitLines(bytes));
    } catch (const Error&) {
    }

    TextTable table;
    try {
        table = TextTable::parse(bytes);
    } catch (const Error&) {
        return;
    }
    for (std::size_t i = 0; i < table.count(); ++i) {
        const Bytes& text = table.string(i);
        const std::string display = toDisplay(text);
        fuzz::require(fromDisplay(memoLines(display)) == text, "a string's display form reads back the same");
        listRow(i + 1, table.count(), text);
        hasZeroByte(text);
    }
    if (table.count() > 0) {
        try {
            TextTable changed = table;
            changed.setString(table.count() - 1, Bytes{'o', 'k'});
            const TextTable again = TextTable::parse(changed.bytes());
            fuzz::require(again.count() == table.count(), "a changed table keeps its strings");
        } catch (const Error&) {
        }
    }
}
