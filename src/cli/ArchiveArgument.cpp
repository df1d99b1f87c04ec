/*
 * Resolves an archive named on the command line. A CONTAINER::INNER name is split off and its
 * inner archive extracted into a working folder shared by the run and made on first use, while a
 * plain path is used as typed. The other methods act only when such an extraction happened.
 */
#include "cli/ArchiveArgument.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "base/WorkFolder.h"

namespace quarvane::cli {

namespace {

// The command line's private working folder, made when an archive first
// needs it and removed when the program ends.
const std::string& workFolder()
{
    // One folder per process; a failed create leaves it empty, so a later call tries again.
    static std::optional<WorkFolder> folder;
    if (!folder) {
        const std::string root = WorkFolder::defaultRoot();
        try {
            folder.emplace(WorkFolder::create(root));
        } catch (const Error& e) {
            throw Error("Cannot make the working folder " + inQuotes(root) + " : " + e.what());
        }
    }
    return folder->path();
}

} // namespace

ArchiveArgument::ArchiveArgument(const std::string& text) : mText(text)
{
    // A plain path gives no split, leaving mContained empty.
    if (const auto contained = mpq::splitContainerPath(text))
        mContained.emplace(ContainedArchive::extract(*contained, workFolder()));
}

std::string ArchiveArgument::shown(std::string_view message) const
{
    return mContained ? mContained->shown(message) : std::string(message);
}

void ArchiveArgument::refuseWriteInPlace() const
{
    if (mContained)
        throw Error(mpq::readOnlyMessage(mText));
}

void ArchiveArgument::checkOutput(const std::string& output) const
{
    // The output is compared by file, not by text, so another spelling of the container's path is
    // caught too.
    if (mContained && sameFile(output, mContained->container()))
        throw Error("Refusing to write over the MPQ archive " + inQuotes(mContained->container())
            + " that holds " + inQuotes(mText) + "; give another -o.");
}

} // namespace quarvane::cli
