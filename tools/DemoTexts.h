// The demo archive's text table: menu texts and messages that show the
// text editor's control words and the code-page letters.
#pragma once

#include "DemoArchive.h"

namespace quarvane::demo {

// The entry's content (without the archive's entry header).
Bytes textEntry();

// Puts the text table at entry 4.
void addTextEntries(DemoSlots& slots);

} // namespace quarvane::demo
