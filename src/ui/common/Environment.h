// Where the program finds its things and keeps its files. The program takes
// the desktop's places; the window tests pass scratch folders, so they never
// touch the user's real settings or working files.
#pragma once

#include <QString>

namespace quarvane::ui {

struct Environment {
    QString programDir;    // the shipped data: knowledge base, help pages
    QString settingsFile;  // "Quarvane.ini"
    QString workDir;       // the private working folder (mode 0700)

    // A working file ("Quarvane.tmp" …) inside workDir.
    QString workFile(const char* name) const;
};

// The desktop's places: the executable's folder, "Quarvane.ini" in the
// user's configuration folder, and a private working folder under the
// user's runtime or cache folder. Creates the folders it needs; throws
// quarvane::Error when the working folder cannot be made private.
Environment desktopEnvironment();

} // namespace quarvane::ui
