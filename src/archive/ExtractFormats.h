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

// The name a file dialog suggests for an entry: the number in three digits,
// the knowledge base's name for it made safe on every file system (lower
// case letters and digits, other runs as one "-"; a guessed type is no
// name), and the extension given, or else the kind's own, or else the
// kind's code (".gfx"), or ".bin": "045-footman.png", "191.bin".
std::string suggestedFileName(const TWarEntry& entry, std::string_view extension = {});

} // namespace quarvane::extract
