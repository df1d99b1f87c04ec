// The texts of the file list: one row per entry, six columns, each number
// column switchable between decimal and hexadecimal by a bit of the hex
// toggles word.
#pragma once

#include "archive/WarArchive.h"

#include <array>
#include <string>

namespace quarvane::filelist {

constexpr int kColumnCount = 6;
constexpr int kDescriptionColumn = 5;
constexpr unsigned kDefaultHexToggles = 18;   // Offset and Flags in hexadecimal
constexpr unsigned kToggleMask = 0x1F;        // the five number columns

struct Column {
    const char* caption;
    int width;        // design width in pixels
    bool clickable;   // switches between decimal and hexadecimal
};

constexpr std::array<Column, kColumnCount> kColumns = {{
    {"Number", 70, true},
    {"Offset", 100, true},
    {"Length", 80, true},
    {"Orig.Length", 80, true},
    {"Flags", 50, true},
    {"Description", 200, false},
}};

struct Row {
    std::array<std::string, kColumnCount> cells;
    // An entry without a header has its header columns, Orig.Length and
    // Flags (kStruckFirstColumn … kStruckLastColumn), struck through.
    bool struck = false;
};

// The Length cell of an entry the archive's file cannot hold whole.
constexpr const char* kDamagedText = " damaged";

constexpr int kStruckFirstColumn = 3;
constexpr int kStruckLastColumn = 4;

// The row of an entry under the given hex toggles (bit k for column k).
Row formatRow(const TWarEntry& entry, unsigned hexToggles);

// The toggles after a click on column section: its bit flipped when the
// column is clickable, unchanged otherwise.
unsigned toggleColumn(unsigned hexToggles, int section);

// The resize rule: the last column takes what is left of the header, so
// the description fills the rest of the row.
int lastColumnWidth(int headerWidth, int lastColumnLeft);

} // namespace quarvane::filelist
