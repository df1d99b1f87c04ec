/*
 * Reads and writes the program's settings through an IniFile. One table of section, key and member
 * pointer drives both directions, so reading and writing visit the same fields in the same order.
 * Reading starts from defaultSettings, so a missing key keeps its default, and the recent-archive,
 * archive-section and folder lists are read slot by slot, skipping empty values. The remember and
 * add helpers keep the two lists newest first, with at most one mention of a path and within their
 * limits. formatMainWin and parseMainWin turn a WindowPlacement into its slash-separated text and
 * back.
 */
#include "archive/Settings.h"

#include "base/File.h"
#include "base/Ini.h"
#include "base/ShippedFiles.h"
#include "base/Text.h"


namespace quarvane {

namespace {

// The count of bounds parseMainWin reads before the state letter; it also sizes that function's
// array of field pointers.
constexpr int kMainWinNumbers = 4;
constexpr char kMainWinSeparator = '/';

// Normal breaks out of the switch to the final return, so Normal and any value outside the enum
// both give 'N'.
char stateLetter(WindowState state)
{
    switch (state) {
    case WindowState::Minimized: return 'I';
    case WindowState::Maximized: return 'X';
    case WindowState::Normal: break;
    }
    return 'N';
}

// Only an exact "I" or "X" is recognised; any other text, a lowercase letter included, gives
// Normal.
WindowState stateFromLetter(std::string_view letter)
{
    if (letter == "I")
        return WindowState::Minimized;
    if (letter == "X")
        return WindowState::Maximized;
    return WindowState::Normal;
}

} // namespace

// For example programDir "C:\Prog" and name "help/index.html" give "C:\Prog/help/index.html". A
// directory already ending in '/' or '\' gets no second separator, and an empty directory gives
// name alone.
std::string inProgramDir(std::string_view programDir, std::string_view name)
{
    std::string path(programDir);
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += name;
    return path;
}

namespace {

// A shipped file beside the program, or else in the installed data folder;
// when neither exists, the name beside the program.
std::string shippedFile(const std::string& programDir, std::string_view name)
{
    // The copy beside the program wins even when an installed copy also exists.
    const std::string beside = inProgramDir(programDir, name);
    if (fileExists(beside))
        return beside;
    // Whatever findShippedFile returns is used only if that file exists; otherwise the path beside
    // the program is the default.
    const std::string found = findShippedFile(programDir, name);
    return fileExists(found) ? found : beside;
}

} // namespace

// Only these two paths depend on programDir; every other field keeps its member initialiser from
// Settings.
Settings defaultSettings(const std::string& programDir)
{
    Settings s;
    s.helpFile = shippedFile(programDir, kDefaultHelpFileName);
    s.knwFile = shippedFile(programDir, kDefaultKnowledgeBaseName);
    return s;
}

namespace {

// Where each setting lives in the file, in the order a new file lists them.
// Each names either a switch or a text.
struct Field {
    const char* section;
    const char* key;
    // Set only in the rows of boolean settings. Text rows leave it null, and that null is what
    // sends them to readString and writeString instead.
    bool Settings::*flag = nullptr;
    std::string Settings::*text = nullptr;
};

// writeSettings writes keys in the order of these rows. A setting without a row here is neither
// read nor written.
const Field kFields[] = {
    {settingkey::kOptions, settingkey::kDecompAlways, &Settings::decompAlways},
    {settingkey::kOptions, settingkey::kAutoloadKnwB, &Settings::autoloadKnwB},
    {settingkey::kOptions, settingkey::kAskForPal, &Settings::askForPal},
    {settingkey::kEnvironment, settingkey::kHelpFile, nullptr, &Settings::helpFile},
    {settingkey::kEnvironment, settingkey::kLoadFile, nullptr, &Settings::loadFile},
    {settingkey::kEnvironment, settingkey::kSaveFile, nullptr, &Settings::saveFile},
    {settingkey::kEnvironment, settingkey::kKnwFile, nullptr, &Settings::knwFile},
    {settingkey::kEnvironment, settingkey::kSmkPlay, nullptr, &Settings::smkPlay},
    {settingkey::kEnvironment, settingkey::kSmkPlayOpts, nullptr, &Settings::smkPlayOpts},
    {settingkey::kEnvironment, settingkey::kMaindatwar, nullptr, &Settings::maindatwar},
    {settingkey::kEnvironment, settingkey::kUseLoadedMaindat, &Settings::useLoadedMaindat},
    {settingkey::kEnvironment, settingkey::kMainWin, nullptr, &Settings::mainWin},
    {settingkey::kEnvironment, settingkey::kSoundFont, nullptr, &Settings::soundFont},
};

// Slots are numbered from 1, so slot 1 gives the key "File1".
std::string recentKey(std::size_t slot)
{
    return settingkey::kRecentFilePrefix + std::to_string(slot);
}

} // namespace

Settings readSettings(const IniFile& ini, const std::string& programDir)
{
    // Each read below falls back to the value already in s, so a missing or unreadable key leaves
    // the default in place.
    Settings s = defaultSettings(programDir);
    for (const auto& f : kFields) {
        if (f.flag)
            s.*f.flag = ini.readBool(f.section, f.key, s.*f.flag);
        else
            s.*f.text = ini.readString(f.section, f.key, s.*f.text);
    }
    // An empty slot is skipped instead of ending the loop. If File1 is empty and File2 is set,
    // File2 still becomes the first entry.
    for (std::size_t i = 1; i <= kMaxRecentArchives; ++i) {
        std::string path = ini.readString(settingkey::kRecent, recentKey(i), "");
        if (!path.empty())
            s.recentArchives.push_back(std::move(path));
    }
    for (std::size_t i = 1; i <= kMaxArchiveSections; ++i) {
        std::string path = ini.readString(settingkey::kArchiveSections, settingkey::kArchiveSectionPath + std::to_string(i), "");
        std::string name = ini.readString(settingkey::kArchiveSections, settingkey::kArchiveSectionName + std::to_string(i), "");
        // A slot is kept only when both its path and its name are present; a half-filled pair is
        // dropped.
        if (!path.empty() && !name.empty())
            s.archiveSections.emplace_back(std::move(path), std::move(name));
    }
    // Every key in the Folders section is taken as a kind of file; a key with an empty folder gets
    // no entry.
    for (const std::string& kind : ini.keys(settingkey::kFolders)) {
        std::string folder = ini.readString(settingkey::kFolders, kind, "");
        if (!folder.empty())
            s.folders.emplace(kind, std::move(folder));
    }
    return s;
}

void writeSettings(IniFile& ini, const Settings& s)
{
    for (const auto& f : kFields) {
        if (f.flag)
            ini.writeBool(f.section, f.key, s.*f.flag);
        else
            ini.writeString(f.section, f.key, s.*f.text);
    }
    // Every slot is written, so that a shorter list leaves no stale names.
    for (std::size_t i = 1; i <= kMaxRecentArchives; ++i) {
        // Slots past the end of the list are written empty. For example, a list of 3 clears File4
        // to File8.
        const std::string path = i <= s.recentArchives.size() ? s.recentArchives[i - 1] : std::string();
        ini.writeString(settingkey::kRecent, recentKey(i), path);
    }
    // Only the kinds used so far: a new file gets no empty section.
    for (const auto& [kind, folder] : s.folders)
        ini.writeString(settingkey::kFolders, kind, folder);
    // Written only once there is a pair, so the files of those who never
    // saved under a new name stay as they were.
    if (s.archiveSections.empty())
        return;
    // Once any pair exists, all kMaxArchiveSections slot pairs are written, with the unused ones
    // empty, as the recent list is.
    for (std::size_t i = 1; i <= kMaxArchiveSections; ++i) {
        const bool used = i <= s.archiveSections.size();
        ini.writeString(settingkey::kArchiveSections, settingkey::kArchiveSectionPath + std::to_string(i),
            used ? s.archiveSections[i - 1].first : std::string());
        ini.writeString(settingkey::kArchiveSections, settingkey::kArchiveSectionName + std::to_string(i),
            used ? s.archiveSections[i - 1].second : std::string());
    }
}

void rememberArchiveSection(Settings& settings, const std::string& path, const std::string& section)
{
    auto& pairs = settings.archiveSections;
    // Dropping any earlier pair for path keeps one pair per path. rememberedArchiveSection returns
    // the first match, so it always sees the newest section.
    std::erase_if(pairs, [&](const auto& pair) { return pair.first == path; });
    pairs.insert(pairs.begin(), {path, section});
    // The new pair is at the front, so trimming drops only the oldest pairs from the tail.
    if (pairs.size() > kMaxArchiveSections)
        pairs.resize(kMaxArchiveSections);
}

std::string rememberedArchiveSection(const Settings& settings, const std::string& path)
{
    for (const auto& [archive, section] : settings.archiveSections)
        if (archive == path)
            return section;
    return {};
}

void addRecentArchive(std::vector<std::string>& recent, const std::string& path)
{
    // An archive already in the list moves to the front instead of appearing twice. Past
    // kMaxRecentArchives, the oldest names fall off the end.
    std::erase(recent, path);
    recent.insert(recent.begin(), path);
    if (recent.size() > kMaxRecentArchives)
        recent.resize(kMaxRecentArchives);
}

std::string formatMainWin(const WindowPlacement& p)
{
    // For example, bounds 10, 20, 640, 480 with Maximized give "10/20/640/480/X".
    return format("%d/%d/%d/%d/%c", p.left, p.top, p.width, p.height, stateLetter(p.state));
}

WindowPlacement parseMainWin(std::string_view value, const WindowPlacement& design)
{
    // Any bound the loop does not reach keeps its design value.
    WindowPlacement p = design;
    int* const fields[kMainWinNumbers] = {&p.left, &p.top, &p.width, &p.height};
    for (int* field : fields) {
        // A bound is read only when a slash follows its number; otherwise the loop stops and the
        // rest is the state letter. For "10/20/X", left becomes 10 and top becomes 20, then no
        // slash remains, so "X" maximises the window and width and height stay as designed.
        const std::size_t slash = value.find(kMainWinSeparator);
        if (slash == std::string_view::npos)
            break;
        const auto number = parseInt(value.substr(0, slash));
        // A failed conversion returns design itself, discarding the bounds already taken, as in
        // "a/20/X".
        if (!number)
            return design;
        *field = *number;
        value.remove_prefix(slash + 1);
    }
    // The remaining text is trimmed before it is matched. Extra fields stay in it: "1/2/3/4/5/X"
    // leaves "5/X", which gives Normal.
    p.state = stateFromLetter(trim(value));
    return p;
}

} // namespace quarvane
