// A WAR archive inside an MPQ archive, named CONTAINER::INNER
// ("install.exe::Support/Tomes/Tome.1"): the inner file is extracted to a
// private working file and read from there, so that everything that reads
// an archive file reads it as it reads any other. The archive stays read
// only: its working copy goes when the object goes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvane {

namespace mpq {

// Between the container and the inner name.
constexpr std::string_view kContainerSeparator = "::";

struct ContainerPath {
    std::string container;   // the MPQ file
    std::string inner;       // the name inside it, "/" or "\" between folders
};

// Splits text at its first "::" into a non-empty container and inner
// name; nullopt for any other text, and for the name of an existing file.
std::optional<ContainerPath> splitContainerPath(const std::string& text);

// The refusal of a write into an archive inside an MPQ archive in place.
std::string readOnlyMessage(const std::string& displayName);

} // namespace mpq

class ContainedArchive {
public:
    // Extracts path.inner from the MPQ archive path.container into a new
    // folder inside workFolder (a private folder of the caller's, such as a
    // WorkFolder's), under the inner file's own file name: the knowledge
    // base then sees "Tome.1", as for a copy on disk. Throws Error with
    // MpqArchive's messages.
    static ContainedArchive extract(const mpq::ContainerPath& path, const std::string& workFolder);

    ContainedArchive(ContainedArchive&& other) noexcept;
    ContainedArchive& operator=(ContainedArchive&&) = delete;
    ContainedArchive(const ContainedArchive&) = delete;
    ContainedArchive& operator=(const ContainedArchive&) = delete;
    // Removes the working file and its folder.
    ~ContainedArchive();

    // The working file to open.
    const std::string& path() const { return mPath; }
    // The name to show: "install.exe::Support/Tomes/Tome.1".
    const std::string& displayName() const { return mDisplayName; }
    // The MPQ archive it came from.
    const std::string& container() const { return mContainer; }

    // message with every mention of the working file's path replaced by the
    // display name, for a message about the archive that a reader wrote.
    std::string shown(std::string_view message) const;

private:
    ContainedArchive(std::string folder, std::string path, std::string displayName, std::string container)
        : mFolder(std::move(folder)), mPath(std::move(path)), mDisplayName(std::move(displayName)),
          mContainer(std::move(container))
    {
    }

    std::string mFolder;
    std::string mPath;
    std::string mDisplayName;
    std::string mContainer;
};

} // namespace quarvane
