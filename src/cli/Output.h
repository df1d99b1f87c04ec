// The files a command writes, as the command line names them. "-" names
// standard output wherever a command writes one file: the command writes a
// temporary file, whose content goes to standard output once the command
// has succeeded, so a command that fails writes nothing there. Its messages
// then go to the error output, so that they never mix with the data.
#pragma once

#include "cli/Options.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane::cli {

struct Args;

// The name that stands for standard output.
constexpr const char* kStandardOutputName = "-";

// The messages of "-" where it cannot stand.
constexpr const char* kFolderToStandardOutput =
    "Standard output (\"-\") takes one file; this command writes a folder of files here.";
constexpr const char* kTwoToStandardOutput = "Only one of the files a command writes can go to standard output (\"-\").";

enum class OutputKind {
    File,          // one file
    Folder,        // a folder of files
    FileOrFolder,  // one file, or with --all a folder of files
};

// An option of the command line that names a file or folder to write.
struct OutputOption {
    CLI::Option* option = nullptr;
    std::string* path = nullptr;
    OutputKind kind = OutputKind::File;
};

// Adds an option (or with a name without dashes a positional argument)
// naming what the command writes, and records it in args.outputs.
OptionRef addOutputOption(CLI::App& app, Args& args, const std::string& name, std::string& path,
    const std::string& description, OutputKind kind = OutputKind::File);

// Standard output as the file a command writes.
class StandardOutput {
public:
    // Looks for "-" among the output options given on the command line and
    // puts a temporary file in its place. Throws Error where "-" names a
    // folder, or names more than one output.
    explicit StandardOutput(Args& args);
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;
    // Removes the temporary file.
    ~StandardOutput();

    // Whether a file goes to standard output.
    bool used() const { return !mFile.empty(); }
    // message with the temporary file's name shown as "-", as the user
    // typed it.
    std::string shown(std::string_view message) const;
    // Writes the finished file to out; throws Error when that fails.
    void deliver(std::ostream& out) const;

private:
    std::string mFolder;
    std::string mFile;
};

} // namespace quarvane::cli
