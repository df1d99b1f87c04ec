// The demo archive's entry 278: unit scripts made to fit the Ed278.ini the
// program ships, so the speed editor has something real to open.
#pragma once

#include "DemoArchive.h"

namespace quarvane::demo {

// The entry's content (without the archive's entry header).
Bytes unitScriptEntry();

// Puts the unit scripts at entry 278.
void addUnitScriptEntries(DemoSlots& slots);

} // namespace quarvane::demo
