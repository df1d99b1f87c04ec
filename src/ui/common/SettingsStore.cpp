#include "ui/common/SettingsStore.h"

#include "base/File.h"
#include "base/Ini.h"

namespace quarvane::ui {

SettingsStore::SettingsStore(std::string path, const std::string& programDir, const WindowPlacement& design)
    : mPath(std::move(path))
{
    // Checked before anything could create the file.
    const bool firstStart = !fileExists(mPath);
    IniFile ini;
    try {
        ini = IniFile::load(mPath);   // a missing file gives an empty ini
    } catch (const std::exception&) {
        // An unreadable settings file gives the defaults.
    }
    mSettings = readSettings(ini, programDir);
    // A newcomer sees names at once when the program came with its knowledge
    // base; once a settings file exists, its value counts.
    if (firstStart && fileExists(mSettings.knwFile))
        mSettings.autoloadKnwB = true;
    mPlacement = parseMainWin(mSettings.mainWin, design);
}

void SettingsStore::save()
{
    try {
        IniFile ini = IniFile::load(mPath);
        mSettings.mainWin = formatMainWin(mPlacement);
        writeSettings(ini, mSettings);
        ini.save(mPath);
    } catch (const std::exception&) {
    }
}

} // namespace quarvane::ui
