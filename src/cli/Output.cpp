/*
 * Records each output option a command declares, so that StandardOutput can later find the ones
 * given as "-" and send them through a temporary file in a fresh temporary folder. addOutputOption
 * runs while options are declared, before parsing; StandardOutput is built after parsing, because
 * it reads each option's count and parsed path and then overwrites that path with the temporary
 * file's name. Once the command has succeeded, deliver copies the file to a stream, shown turns
 * the temporary name in messages back into "-", and the destructor removes the whole folder.
 */
#include "cli/Output.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "cli/Commands.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace quarvane::cli {

namespace {

namespace fs = std::filesystem;

// The temporary file keeps no extension: a command that picks its format by
// the output's name writes its usual one.
constexpr const char* kFileName = "output";
// deliver copies the temporary file through a buffer of this many bytes (65536).
constexpr std::size_t kCopyBlock = 64 * 1024;

} // namespace

// A pointer to path is kept, not its value, so StandardOutput can rewrite the parsed path later;
// path must outlive args.outputs.
OptionRef addOutputOption(CLI::App& app, Args& args, const std::string& name, std::string& path,
    const std::string& description, OutputKind kind)
{
    CLI::Option* added = app.add_option(name, path, description);
    args.outputs.push_back({added, &path, kind});
    return OptionRef(added);
}

StandardOutput::StandardOutput(Args& args)
{
    for (const OutputOption& output : args.outputs) {
        // Options that were not given, or were given a real name, are left alone.
        if (output.option->count() == 0 || *output.path != kStandardOutputName)
            continue;
        // A Folder output can never be "-"; a FileOrFolder one only when --all turns it into a
        // folder.
        if (output.kind == OutputKind::Folder || (output.kind == OutputKind::FileOrFolder && args.all))
            throw Error(kFolderToStandardOutput);
        // used() is already true when an earlier option matched, so a second "-" throws here.
        if (used())
            throw Error(kTwoToStandardOutput);
        std::error_code ec;
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, which is why the writable
        // data() of this string is passed.
        std::string folder = (fs::temp_directory_path(ec) / "quarvane-XXXXXX").string();
        if (ec || !::mkdtemp(folder.data()))
            throw Error("Cannot make a temporary folder for standard output : " + systemErrorText(errno));
        mFolder = folder;
        mFile = (fs::path(folder) / kFileName).string();
        *output.path = mFile;
    }
}

// The error code is ignored so that the destructor never throws; removing the folder takes the
// file with it.
StandardOutput::~StandardOutput()
{
    if (!mFolder.empty()) {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
}

std::string StandardOutput::shown(std::string_view message) const
{
    std::string text(message);
    if (!used())
        return text;
    // The search resumes one past the replaced "-", so every occurrence is replaced: "Cannot write
    // /tmp/quarvane-ab12cd/output" becomes "Cannot write -".
    for (std::size_t at = text.find(mFile); at != std::string::npos; at = text.find(mFile, at + 1))
        text.replace(at, mFile.size(), kStandardOutputName);
    return text;
}

void StandardOutput::deliver(std::ostream& out) const
{
    File file = openFileOrFail(mFile, FileMode::Read, "Cannot read the output for standard output");
    std::vector<std::uint8_t> block(kCopyBlock);
    // The loop ends when read returns 0; n may be less than a full block on the last read.
    while (const std::size_t n = file.read(block))
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    // Checking the stream after flush also catches write errors that only show when buffered data
    // is pushed out.
    out.flush();
    if (!out)
        throw Error("Cannot write to standard output");
}

} // namespace quarvane::cli
