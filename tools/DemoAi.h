// The demo archive's entry 277: AIs compiled from sources written with the
// shipped aidefs.inc, several of them sharing programs, item lists and rate
// tables, so the AI editor has something real to open.
#pragma once

#include "DemoArchive.h"

#include <string>
#include <vector>

namespace quarvane::demo {

// The entry's content (without the archive's entry header).
Bytes aiEntry();

// The sources the entry's AIs come from, each a list of lines.
std::vector<std::vector<std::string>> aiDemoSources();

// Puts the AIs at entry 277.
void addAiEntries(DemoSlots& slots);

} // namespace quarvane::demo
