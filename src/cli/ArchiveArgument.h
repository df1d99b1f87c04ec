// An archive named on the command line: an archive file, or an archive
// inside an MPQ archive as CONTAINER::INNER. Every command that reads an
// archive (ARCHIVE, and the archive of ARCHIVE#N) opens it through here.
#pragma once

#include "mpq/ContainedArchive.h"

#include <optional>
#include <string>
#include <string_view>

namespace quarvane::cli {

class ArchiveArgument {
public:
    // text as typed. CONTAINER::INNER is extracted to a working file in the
    // command line's working folder. Throws Error (the MPQ messages).
    explicit ArchiveArgument(const std::string& text);

    // The file to read.
    const std::string& path() const { return mContained ? mContained->path() : mText; }
    // The archive as typed, for messages.
    const std::string& name() const { return mText; }
    bool inMpq() const { return mContained.has_value(); }

    // message with the working file shown as the archive's name.
    std::string shown(std::string_view message) const;
    // Refuses a write into the archive in place, which an archive inside an
    // MPQ cannot take. Throws Error.
    void refuseWriteInPlace() const;
    // Refuses output when it is the MPQ archive the archive comes from: the
    // file written there would replace the whole MPQ. Throws Error.
    void checkOutput(const std::string& output) const;

private:
    std::string mText;
    std::optional<ContainedArchive> mContained;
};

} // namespace quarvane::cli
