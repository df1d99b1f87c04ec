/*
 * Handles the ENTRY argument in three steps: it splits it into a path and an entry number, it
 * refuses an output that would overwrite the source archive, and it loads the bytes. A plain file
 * is read whole, and an archive entry is opened, checked and decoded. Every failure, including one
 * raised inside the archive, comes out as an Error whose text runs through ArchiveArgument::shown.
 */
#include "cli/EntrySource.h"

#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/ReadFile.h"
#include "base/Text.h"
#include "cli/ArchiveArgument.h"
#include "cli/Commands.h"

namespace quarvane::cli {

EntrySource parseEntrySource(const std::string& text)
{
    const std::size_t hash = text.rfind('#');
    // An existing file takes priority, so a file named "a#3" is read as a file. Otherwise the text
    // splits at the last "#": "x#1#2" gives the path "x#1" and entry 2.
    if (hash == std::string::npos || fileExists(text))
        return {text, -1};
    const auto number = parseNumber(text.substr(hash + 1), "entry number", 0,
        static_cast<std::int64_t>(war::kMaxEntries) - 1);
    return {text.substr(0, hash), static_cast<int>(number)};
}

void checkOutputIsNotArchive(const EntrySource& source, const std::string& output)
{
    if (!source.inArchive())
        return;
    // For an archive held inside an MPQ, the output is compared with the MPQ file itself, since
    // that is the file on disk.
    if (const auto contained = mpq::splitContainerPath(source.path)) {
        if (sameFile(output, contained->container))
            throw Error("Refusing to write the entry over the MPQ archive " + inQuotes(contained->container)
                + "; give another -o.");
    } else if (sameFile(output, source.path)) {
        throw Error("Refusing to write the entry over the archive " + inQuotes(source.path) + "; give another -o.");
    }
}

std::vector<std::uint8_t> readEntrySource(const EntrySource& source)
{
    if (!source.inArchive())
        return readFileOrFail(source.path, war::kMaxUnpackedSize);
    // Built outside the try block, so the catch below can use it to shape every message.
    const ArchiveArgument archiveFile(source.path);
    try {
        WarArchive archive;
        archive.open(archiveFile.path());
        // The entry count is checked first to give a clear message, e.g. asking for entry 600 of a
        // 580-entry archive gives "… has only 580 entries.".
        if (static_cast<std::size_t>(source.entry) >= archive.entries().size())
            throw Error(format("%s has only %zu entries.", inQuotes(source.path).c_str(), archive.entries().size()));
        File file = openArchiveFile(archiveFile.path(), FileMode::Read);
        return readEntry(file, archive.entries()[static_cast<std::size_t>(source.entry)], true);
    } catch (const Error& e) {
        // Every Error raised inside the block, including the one above, is thrown again with its
        // text passed through archiveFile.shown.
        throw Error(archiveFile.shown(e.what()));
    }
}

} // namespace quarvane::cli
