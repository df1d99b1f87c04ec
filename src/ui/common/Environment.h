// Where the program finds its things and keeps its files. The program takes
// the desktop's places; the window tests pass scratch folders, so they never
// touch the user's real settings or working files.
#pragma once

#include "base/WorkFolder.h"

#include <QString>

#include <memory>

namespace quarvane::ui {

struct Environment {
    QString programDir;    // the shipped data: knowledge base, help pages
    QString settingsFile;  // "Quarvane.ini"
    // The user's configuration folder, where the ini files the program
    // writes into are kept as the user's own copies; empty (the window
    // tests) writes them where they were read.
    QString configDir;
    QString workDir;       // this program's own private working folder (mode 0700)
    // The folder behind workDir, removed when the last copy of the
    // environment goes (kept in debug mode); null in the window tests,
    // which bring a scratch folder of their own.
    std::shared_ptr<WorkFolder> workFolder;
    // The audio driver music is played through (FluidSynth's names); empty
    // tries the system's sound devices. The window tests take "file", which
    // plays into audioFile in real time without a sound device.
    QString audioDriver;
    QString audioFile;

    // A working file ("Quarvane.tmp" …) inside workDir.
    QString workFile(const char* name) const;
};

// The desktop's places: the executable's folder, "Quarvane.ini" in the
// user's configuration folder, and a working folder of this program's own
// inside a private folder under the user's runtime or cache folder (two
// running copies never share their working files). Creates the folders it
// needs; throws quarvane::Error when the working folder cannot be made.
Environment desktopEnvironment();

} // namespace quarvane::ui
