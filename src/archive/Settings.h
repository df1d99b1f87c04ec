// The program's settings ("Quarvane.ini"), the main window's saved
// placement, the names of the working files the program keeps in its own
// folder, and the version text.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvane {

class IniFile;

// The version shown by the splash and About windows ("Version 1.4a") and in
// the application title ("Quarvane 1.4a").
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 4;
constexpr char kVersionLetter = 'a';
constexpr const char* kVersionText = "1.4a";

constexpr const char* kSettingsFileName = "Quarvane.ini";
// The help pages are HTML shipped beside the program; a topic number is an
// anchor ("#topic-20") in this page.
constexpr const char* kDefaultHelpFileName = "help/index.html";
constexpr const char* kDefaultKnowledgeBaseName = "Dav131.knw";

// The working files, all in the running program's own private working
// folder (never the program's folder). Which part of the program uses which
// is noted beside each.
namespace workfile {

constexpr const char* kTemp = "Quarvane.tmp";          // an entry extracted for a viewer; compressed import data
constexpr const char* kRebuild = "Quarvane.war";       // the archive being rebuilt
constexpr const char* kBitmap = "Quarvane.bmp";        // a picture converted for display
constexpr const char* kMidi = "Quarvane.mid";          // music converted for playing
constexpr std::array<const char*, 6> kViewer = {       // text editor (t00), map and terrain viewers
    "Quarvane.t00", "Quarvane.t01", "Quarvane.t02", "Quarvane.t03", "Quarvane.t04", "Quarvane.t05",
};
constexpr const char* kDirectData = "Quarvane.td1";    // a compressed direct save: the data
constexpr const char* kDirectPacked = "Quarvane.td2";  // a compressed direct save: the compressed data
constexpr const char* kCampaign = "Quarvane.wcm";      // the campaign builder's working template

// Every working file, as deleted at exit (unless debug mode keeps them).
constexpr std::array<const char*, 13> kAll = {
    kRebuild, kBitmap, kTemp,
    kViewer[0], kViewer[1], kViewer[2], kViewer[3], kViewer[4], kViewer[5],
    kDirectData, kDirectPacked, kMidi, kCampaign,
};

} // namespace workfile

// name inside programDir: programDir, a "/" unless it already ends in a
// separator or is empty, then name.
std::string inProgramDir(std::string_view programDir, std::string_view name);

// Section and key names of "Quarvane.ini", spelled as written to the file.
namespace settingkey {

constexpr const char* kOptions = "Options";
constexpr const char* kDecompAlways = "DecompAlways";
constexpr const char* kAutoloadKnwB = "AutoloadKnwB";
constexpr const char* kAskForPal = "AskForPal";

constexpr const char* kEnvironment = "Environment";
constexpr const char* kHelpFile = "HelpFile";
constexpr const char* kLoadFile = "LoadFile";
constexpr const char* kSaveFile = "SaveFile";
constexpr const char* kKnwFile = "KnwFile";
constexpr const char* kSmkPlay = "SmkPlay";
constexpr const char* kSmkPlayOpts = "SmkPlayOpts";
constexpr const char* kMaindatwar = "Maindatwar";
constexpr const char* kUseLoadedMaindat = "UseLoadedMaindat";
constexpr const char* kMainWin = "MainWin";
constexpr const char* kSoundFont = "SoundFont";

// The archives opened last, newest first, as "File1" … in section Recent.
constexpr const char* kRecent = "Recent";
// The knowledge-base section of archives saved under a new name:
// Archive<n>=path and Section<n>=name, newest first.
constexpr const char* kArchiveSections = "ArchiveSections";
constexpr const char* kArchiveSectionPath = "Archive";
constexpr const char* kArchiveSectionName = "Section";
constexpr const char* kRecentFilePrefix = "File";

// The folders the file dialogs used last, in section Folders: one key for
// each kind of file ("Graphics", "Palette" …) and kLastFolder for any kind.
constexpr const char* kFolders = "Folders";
constexpr const char* kLastFolder = "Last";

} // namespace settingkey

constexpr std::size_t kMaxRecentArchives = 8;
constexpr std::size_t kMaxArchiveSections = 16;

// What the program remembers between runs. The member initialisers are the
// defaults that do not depend on the program's folder.
struct Settings {
    // Options
    bool decompAlways = false;       // decode compressed entries without asking
    bool autoloadKnwB = false;       // load the knowledge base after each open
    bool askForPal = false;          // always ask which palette to use
    // Environment
    std::string helpFile;            // default: program folder + "help/index.html"
    std::string loadFile;            // preset of the open-archive dialog; empty: the home folder
    std::string saveFile;            // preset of the extract save dialog
    std::string knwFile;             // the current knowledge base; default: program folder + "Dav131.knw"
    std::string smkPlay;             // the Smacker player; empty: animations are not played
    std::string smkPlayOpts;         // options after the file name on its command line
    std::string maindatwar;          // an untouched maindat.war for external PUDs; empty: none yet
    bool useLoadedMaindat = true;    // internal PUDs and tiles come from the loaded archive
    std::string mainWin;             // the main window's placement, see parseMainWin
    std::string soundFont;           // the General MIDI soundfont for music; empty: the system's
    // Recent
    std::vector<std::string> recentArchives;   // newest first, at most kMaxRecentArchives
    // The knowledge-base section that names the entries of an archive saved
    // under a name of its own (a rebuilt maindat.war saved as mymod.war),
    // newest first, at most kMaxArchiveSections.
    std::vector<std::pair<std::string, std::string>> archiveSections;
    // Folders: the folder last used, by kind of file (settingkey::kLastFolder:
    // by any kind); a kind never used has no entry.
    std::map<std::string, std::string> folders;

    bool operator==(const Settings&) const = default;
};

// The defaults, with the program-folder paths filled in.
Settings defaultSettings(const std::string& programDir);

// Reads the settings; every missing or unreadable value gets its default.
Settings readSettings(const IniFile& ini, const std::string& programDir);

// Writes every setting into ini (booleans as 1 and 0).
void writeSettings(IniFile& ini, const Settings& settings);

// Puts path at the front of the recent archives, dropping an older mention
// of it and what no longer fits.
void addRecentArchive(std::vector<std::string>& recent, const std::string& path);

// Remembers that section names the entries of the archive at path (newest
// first; an older mention of path goes, and what no longer fits).
void rememberArchiveSection(Settings& settings, const std::string& path, const std::string& section);
// The section remembered for the archive at path; empty when none is.
std::string rememberedArchiveSection(const Settings& settings, const std::string& path);

// The main window's bounds and state as the MainWin setting keeps them.
enum class WindowState { Normal, Minimized, Maximized };

struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    WindowState state = WindowState::Normal;

    bool operator==(const WindowPlacement&) const = default;
};

// "left/top/width/height/" and a letter: "N" normal, "I" minimised,
// "X" maximised. For example "10/20/640/480/X".
std::string formatMainWin(const WindowPlacement& placement);

// Reads a MainWin value over the window's design placement. Numbers are
// taken in the order left, top, width, height, one for each "/" that
// remains; what follows the last of them is the state letter. A value with
// fewer than four numbers therefore changes only the leading bounds and
// keeps the design's others ("10/20/X" moves the window and maximises it;
// the empty value keeps the design bounds). A missing or unknown letter
// means Normal. A number that does not convert (or does not fit an int)
// gives the design placement unchanged, state included.
WindowPlacement parseMainWin(std::string_view value, const WindowPlacement& design);

} // namespace quarvane
