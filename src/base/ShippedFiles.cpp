/*
 * Builds the paths where shipped and user files are looked for, always joining through one helper
 * that normalises, so the installed folder's ".." collapses. Lookups try the user's copy first,
 * then the executable's folder, then the installed data folder, and fall back to a path beside the
 * executable when nothing exists.
 */
#include "base/ShippedFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quarvane {

namespace {

std::string joined(const std::string& dir, std::string_view name)
{
    // lexically_normal turns "/opt/q/bin/../share/quarvane" into "/opt/q/share/quarvane" without
    // touching the disk.
    return (std::filesystem::path(dir) / std::filesystem::path(name)).lexically_normal().string();
}

bool exists(const std::string& path)
{
    std::error_code ec;
    // Any error while checking, such as a folder without permission, counts as not existing.
    return std::filesystem::exists(path, ec);
}

} // namespace

std::string runningProgramDir()
{
    std::error_code ec;
    // This link names the executable on Linux; when it cannot be read, the current folder stands
    // in.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return exe.parent_path().string();
    const auto here = std::filesystem::current_path(ec);
    return ec ? std::string(".") : here.string();
}

std::vector<std::string> shippedFolders(const std::string& programDir)
{
    return {programDir, joined(programDir, kInstalledDataFolder)};
}

std::string findShippedFile(const std::string& programDir, std::string_view name)
{
    for (const std::string& folder : shippedFolders(programDir)) {
        const std::string path = joined(folder, name);
        if (exists(path))
            return path;
    }
    return joined(programDir, name);
}

std::string userConfigDir()
{
    // Only absolute folders count: a relative one would depend on where the
    // program happens to be started.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return joined(xdg, kUserConfigFolderName);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return joined(joined(home, ".config"), kUserConfigFolderName);
    return {};
}

std::string userOrShippedFile(const std::string& userDir, const std::string& programDir, std::string_view name)
{
    if (!userDir.empty()) {
        const std::string own = joined(userDir, name);
        if (exists(own))
            return own;
    }
    return findShippedFile(programDir, name);
}

} // namespace quarvane
