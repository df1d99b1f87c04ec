/*
 * Opens a WAR archive stored inside an MPQ archive by copying the inner file into a new temporary
 * folder, so the rest of the program can read that copy. splitContainerPath decides whether a name
 * means such a nested file, extract makes the copy, the destructor deletes its folder, and shown
 * swaps the copy's path in messages for the nested name.
 */
#include "mpq/ContainedArchive.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "mpq/MpqArchive.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace quarvane {

namespace fs = std::filesystem;

namespace mpq {

std::optional<ContainerPath> splitContainerPath(const std::string& text)
{
    const std::size_t at = text.find(kContainerSeparator);
    // A real file whose name contains "::" is taken as that file and is never split.
    if (at == std::string::npos || fileExists(text))
        return std::nullopt;
    ContainerPath path{text.substr(0, at), text.substr(at + kContainerSeparator.size())};
    // "a.mpq::" or "::x" leaves one side empty, so that text is not a container path.
    if (path.container.empty() || path.inner.empty())
        return std::nullopt;
    return path;
}

std::string readOnlyMessage(const std::string& displayName)
{
    return inQuotes(displayName)
        + " is inside an MPQ archive, which is only read: write the changed archive to a new file "
          "(-o), or extract it first with \"mpq extract\"";
}

} // namespace mpq

ContainedArchive ContainedArchive::extract(const mpq::ContainerPath& path, const std::string& workFolder)
{
    const MpqArchive archive = MpqArchive::open(path.container);
    // The inner file is looked up before the folder is made, so a missing name leaves nothing on
    // disk.
    const MpqFileInfo file = archive.find(path.inner);
    std::string folder = (fs::path(workFolder) / "mpq-XXXXXX").string();
    if (!::mkdtemp(folder.data()))   // mode 0700
        throw Error("Cannot make a working folder in " + inQuotes(workFolder) + " : " + systemErrorText(errno));
    std::string plain = mpq::safeRelativePath(path.inner);
    // Only the last part of the name is kept, so "Support/Tomes/Tome.1" gives "Tome.1".
    plain = fs::path(plain).filename().string();
    if (plain.empty())
        plain = "archive.war";
    const std::string working = (fs::path(folder) / plain).string();
    // The result owns the folder before extraction starts, so if extraction throws, its destructor
    // still removes the folder.
    ContainedArchive result(folder, working, path.container + std::string(mpq::kContainerSeparator) + path.inner,
        path.container);
    archive.extract(file.name, working);
    return result;
}

ContainedArchive::ContainedArchive(ContainedArchive&& other) noexcept
    : mFolder(std::move(other.mFolder)), mPath(std::move(other.mPath)), mDisplayName(std::move(other.mDisplayName)),
      mContainer(std::move(other.mContainer))
{
    // Only the object that still holds the folder deletes it.
    other.mFolder.clear();
}

ContainedArchive::~ContainedArchive()
{
    if (mFolder.empty())
        return;
    std::error_code ignored;
    // Errors while removing the folder are ignored, because a destructor must not throw.
    fs::remove_all(mFolder, ignored);
}

std::string ContainedArchive::shown(std::string_view message) const
{
    std::string text(message);
    if (mPath.empty())
        return text;
    // The search resumes after the inserted display name, so a display name that contains the path
    // is not replaced again.
    for (std::size_t at = text.find(mPath); at != std::string::npos; at = text.find(mPath, at + mDisplayName.size()))
        text.replace(at, mPath.size(), mDisplayName);
    return text;
}

} // namespace quarvane
