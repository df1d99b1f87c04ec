#include "archive/FileList.h"

#include "base/Text.h"

namespace quarvane::filelist {

namespace {

bool isHex(unsigned toggles, int column)
{
    return (toggles >> column) & 1u;
}

// Hexadecimal columns show the 32-bit pattern of a value, as the table holds it.
unsigned long hex32(std::int64_t v)
{
    return static_cast<std::uint32_t>(v);
}

} // namespace

Row formatRow(const TWarEntry& entry, unsigned toggles)
{
    Row row;
    auto& c = row.cells;
    c[0] = isHex(toggles, 0) ? format("%5x:", static_cast<unsigned>(entry.number)) : format("%5d:", entry.number);
    if (entry.isDisabled())
        c[1] = "  disabled";
    else
        c[1] = isHex(toggles, 1) ? format("  %.8lx", hex32(entry.offset))
                                 : format("%10lld", static_cast<long long>(entry.offset));
    if (entry.damaged)
        c[2] = kDamagedText;
    else
        c[2] = isHex(toggles, 2) ? format("%8lx", hex32(entry.storedSize))
                                 : format("%8lld", static_cast<long long>(entry.storedSize));
    if (entry.hasHeader()) {
        c[3] = isHex(toggles, 3) ? format("%8x", static_cast<unsigned>(entry.unpackedSize))
                                 : format("%8d", entry.unpackedSize);
        // The hexadecimal form shows every flag byte as it is ("CMP" and
        // the empty cell belong to the decimal form).
        if (isHex(toggles, 4))
            c[4] = format(" %.2x", entry.flags);
        else if (entry.flags == war::kCompressedFlag)
            c[4] = "CMP";
        else if (entry.flags != 0)
            c[4] = format("%3d", entry.flags);
    } else {
        row.struck = true;
    }
    c[5] = entry.description;
    return row;
}

unsigned toggleColumn(unsigned toggles, int section)
{
    if (section < 0 || section >= kColumnCount || !kColumns[static_cast<std::size_t>(section)].clickable)
        return toggles;
    return toggles ^ (1u << section);
}

int lastColumnWidth(int headerWidth, int lastColumnLeft)
{
    return headerWidth - lastColumnLeft + 1;
}

} // namespace quarvane::filelist
