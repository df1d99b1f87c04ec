// "Quarvane.ini" as the main window keeps it: read once at start, held in
// memory while the program runs, and written back at exit into the same
// file, keeping the user's comments and unknown keys.
#pragma once

#include "archive/Settings.h"

#include <string>

namespace quarvane::ui {

class SettingsStore {
public:
    // Reads path; a missing or unreadable file gives the defaults, with the
    // shipped files found in programDir. On a first start (no file at path)
    // the knowledge base is loaded automatically when the shipped one is
    // there. design is the placement of a window without a saved one (or
    // with a broken one).
    SettingsStore(std::string path, const std::string& programDir, const WindowPlacement& design);

    Settings& settings() { return mSettings; }
    const Settings& settings() const { return mSettings; }
    WindowPlacement& placement() { return mPlacement; }

    // Writes the settings and the placement back. Failures are swallowed:
    // the program is ending and nobody is left to tell.
    void save();

private:
    std::string mPath;
    Settings mSettings;
    WindowPlacement mPlacement;
};

} // namespace quarvane::ui
