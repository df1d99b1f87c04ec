// What an extracted entry is called: the extension and file-dialog filter
// for each kind, and the default file name.
#pragma once

#include "archive/WarArchive.h"

#include <string>

namespace quarvane::extract {

constexpr const char* kAllFilesFilter = "All files (*.*)|*.*";

// The extension of a kind saved as it is (".pud", ".rgb" …; empty for kinds
// without one).
std::string extension(EntryType kind);

// The save dialog's filter for a kind saved as it is.
std::string filter(EntryType kind);

// The default file name: the entry number in decimal and the extension.
std::string defaultFileName(const TWarEntry& entry);

} // namespace quarvane::extract
