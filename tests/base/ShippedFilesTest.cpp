/*
 * Checks where shipped data files are looked for. findShippedFile, given the program's folder,
 * prefers a file beside the program, then the installed share/quarvane folder. When neither exists
 * it returns the path beside the program. userOrShippedFile puts a copy in the user's config
 * folder ahead of the shipped one, and userConfigDir derives that folder from environment
 * variables.
 */
#include "base/ShippedFiles.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace quarvane {
namespace {

namespace fs = std::filesystem;

// An installed layout in a scratch folder: prefix/bin for the executable,
// prefix/share/quarvane for the shipped data, and a user's config folder.
struct Layout {
    test::ScratchDir dir;
    std::string bin = dir.file("bin");
    std::string share = dir.file("share/quarvane");
    std::string user = dir.file("config/Quarvane");

    Layout()
    {
        fs::create_directories(bin);
        fs::create_directories(share);
        fs::create_directories(user);
    }
    // Creates the parent folders first, so names with a subfolder such as help/index.html can be
    // placed.
    void put(const std::string& folder, const std::string& name, const char* text)
    {
        fs::create_directories(fs::path(folder + "/" + name).parent_path());
        test::writeFile(folder + "/" + name, test::bytesOf(text));
    }
};

TEST(ShippedFiles, BesideTheProgramFirstThenTheInstalledDataFolder)
{
    struct Case {
        const char* what;
        bool beside;
        bool installed;
        const char* expectedFolder;  // "bin" or "share"
    };
    const Case cases[] = {
        {"a build folder, or the user's own copy beside the program", true, false, "bin"},
        {"an installed program", false, true, "share"},
        {"both: the copy beside the program wins", true, true, "bin"},
        {"neither: the place a user would put it first", false, false, "bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout l;
        // Both a plain name and one inside a subfolder are checked for each layout.
        for (const char* name : {"Dav131.knw", "help/index.html"}) {
            if (c.beside)
                l.put(l.bin, name, "beside");
            if (c.installed)
                l.put(l.share, name, "installed");
            const std::string folder = std::string(c.expectedFolder) == "bin" ? l.bin : l.share;
            EXPECT_EQ(fs::path(findShippedFile(l.bin, name)), fs::path(folder) / name);
        }
    }
}

TEST(ShippedFiles, AUserCopyOfAnIniFileComesBeforeTheShippedOne)
{
    Layout l;
    l.put(l.share, "Ed278.ini", "shipped");
    EXPECT_EQ(fs::path(userOrShippedFile(l.user, l.bin, "Ed278.ini")), fs::path(l.share) / "Ed278.ini");
    // An empty user folder skips the user copy and goes straight to the shipped file.
    EXPECT_EQ(fs::path(userOrShippedFile("", l.bin, "Ed278.ini")), fs::path(l.share) / "Ed278.ini");
    l.put(l.user, "Ed278.ini", "mine");
    EXPECT_EQ(fs::path(userOrShippedFile(l.user, l.bin, "Ed278.ini")), fs::path(l.user) / "Ed278.ini");
}

// Restores an environment variable when the test ends.
class SavedVariable {
public:
    // Records the value, or its absence, so the destructor can put it back or unset the variable.
    // This way no test leaves the environment changed.
    explicit SavedVariable(const char* name) : mName(name)
    {
        if (const char* value = std::getenv(name))
            mValue = value;
    }
    ~SavedVariable()
    {
        if (mValue)
            ::setenv(mName, mValue->c_str(), 1);
        else
            ::unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mValue;
};

TEST(ShippedFiles, TheUserConfigFolderIgnoresRelativeSettings)
{
    SavedVariable xdg("XDG_CONFIG_HOME");
    SavedVariable home("HOME");
    ::setenv("HOME", "/home/ann", 1);
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    // An absolute XDG_CONFIG_HOME is used as the config root, with "Quarvane" appended.
    EXPECT_EQ(userConfigDir(), "/xdg/Quarvane");
    // A relative folder would depend on where the program was started.
    ::setenv("XDG_CONFIG_HOME", "conf", 1);
    EXPECT_EQ(userConfigDir(), "/home/ann/.config/Quarvane");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "", 1);
    // With no XDG_CONFIG_HOME and an empty HOME there is no base left, so the result is empty.
    EXPECT_EQ(userConfigDir(), "");
}

} // namespace
} // namespace quarvane
