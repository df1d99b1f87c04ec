// Where the program finds the files it ships with (knowledge base, help
// pages, ini files) and where a user's own copies of the ini files live.
// Shared by the desktop program and the command line, so both look in the
// same places in the same order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

// The shared data folder of an installed program, relative to the folder
// of its executable (bin/ beside share/ under the install prefix).
constexpr std::string_view kInstalledDataFolder = "../share/quarvane";

// The folder this program keeps its settings and the user's copies of the
// ini files in, below the user's configuration folder.
constexpr std::string_view kUserConfigFolderName = "Quarvane";

// The folder of the running executable; the current folder when the system
// cannot tell.
std::string runningProgramDir();

// The folders shipped files are looked for in, first match wins: the
// executable's own folder (a build folder, or a user's own copies beside
// the program), then the installed data folder.
std::vector<std::string> shippedFolders(const std::string& programDir);

// The first existing file or folder called name in shippedFolders; when
// none exists, the path beside the executable, so messages name the place
// a user would put the file first.
std::string findShippedFile(const std::string& programDir, std::string_view name);

// The user's configuration folder for this program: $XDG_CONFIG_HOME or
// ~/.config, then kUserConfigFolderName; empty when neither is known.
std::string userConfigDir();

// Where an ini file the program also writes is read from: the user's copy
// in userDir when it exists, else the shipped one. An empty userDir means
// there is no user copy.
std::string userOrShippedFile(const std::string& userDir, const std::string& programDir, std::string_view name);

} // namespace quarvane
