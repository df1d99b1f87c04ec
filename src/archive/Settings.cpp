#include "archive/Settings.h"

#include "base/Ini.h"
#include "base/Text.h"

#include <limits>

namespace quarvane {

namespace {

constexpr int kMainWinNumbers = 4;
constexpr char kMainWinSeparator = '/';

char stateLetter(WindowState state)
{
    switch (state) {
    case WindowState::Minimized: return 'I';
    case WindowState::Maximized: return 'X';
    case WindowState::Normal: break;
    }
    return 'N';
}

WindowState stateFromLetter(std::string_view letter)
{
    if (letter == "I")
        return WindowState::Minimized;
    if (letter == "X")
        return WindowState::Maximized;
    return WindowState::Normal;
}

} // namespace

std::string inProgramDir(std::string_view programDir, std::string_view name)
{
    std::string path(programDir);
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += name;
    return path;
}

Settings defaultSettings(const std::string& programDir)
{
    Settings s;
    s.helpFile = inProgramDir(programDir, kDefaultHelpFileName);
    s.knwFile = inProgramDir(programDir, kDefaultKnowledgeBaseName);
    return s;
}

Settings readSettings(const IniFile& ini, const std::string& programDir)
{
    using namespace settingkey;
    const Settings d = defaultSettings(programDir);
    Settings s;
    s.decompAlways = ini.readBool(kOptions, kDecompAlways, d.decompAlways);
    s.autoloadKnwB = ini.readBool(kOptions, kAutoloadKnwB, d.autoloadKnwB);
    s.askForPal = ini.readBool(kOptions, kAskForPal, d.askForPal);
    s.helpFile = ini.readString(kEnvironment, kHelpFile, d.helpFile);
    s.loadFile = ini.readString(kEnvironment, kLoadFile, d.loadFile);
    s.saveFile = ini.readString(kEnvironment, kSaveFile, d.saveFile);
    s.knwFile = ini.readString(kEnvironment, kKnwFile, d.knwFile);
    s.smkPlay = ini.readString(kEnvironment, kSmkPlay, d.smkPlay);
    s.smkPlayOpts = ini.readString(kEnvironment, kSmkPlayOpts, d.smkPlayOpts);
    s.maindatwar = ini.readString(kEnvironment, kMaindatwar, d.maindatwar);
    s.useLoadedMaindat = ini.readBool(kEnvironment, kUseLoadedMaindat, d.useLoadedMaindat);
    s.mainWin = ini.readString(kEnvironment, kMainWin, d.mainWin);
    return s;
}

void writeSettings(IniFile& ini, const Settings& s)
{
    using namespace settingkey;
    ini.writeBool(kOptions, kDecompAlways, s.decompAlways);
    ini.writeBool(kOptions, kAutoloadKnwB, s.autoloadKnwB);
    ini.writeBool(kOptions, kAskForPal, s.askForPal);
    ini.writeString(kEnvironment, kHelpFile, s.helpFile);
    ini.writeString(kEnvironment, kLoadFile, s.loadFile);
    ini.writeString(kEnvironment, kSaveFile, s.saveFile);
    ini.writeString(kEnvironment, kKnwFile, s.knwFile);
    ini.writeString(kEnvironment, kSmkPlay, s.smkPlay);
    ini.writeString(kEnvironment, kSmkPlayOpts, s.smkPlayOpts);
    ini.writeString(kEnvironment, kMaindatwar, s.maindatwar);
    ini.writeBool(kEnvironment, kUseLoadedMaindat, s.useLoadedMaindat);
    ini.writeString(kEnvironment, kMainWin, s.mainWin);
}

std::string formatMainWin(const WindowPlacement& p)
{
    return format("%d/%d/%d/%d/%c", p.left, p.top, p.width, p.height, stateLetter(p.state));
}

WindowPlacement parseMainWin(std::string_view value, const WindowPlacement& design)
{
    WindowPlacement p = design;
    int* const fields[kMainWinNumbers] = {&p.left, &p.top, &p.width, &p.height};
    for (int* field : fields) {
        const std::size_t slash = value.find(kMainWinSeparator);
        if (slash == std::string_view::npos)
            break;
        const auto number = parseInteger(value.substr(0, slash));
        if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
            return design;
        *field = static_cast<int>(*number);
        value.remove_prefix(slash + 1);
    }
    p.state = stateFromLetter(trim(value));
    return p;
}

} // namespace quarvane
