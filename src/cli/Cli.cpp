#include "cli/Cli.h"

#include "archive/Settings.h"
#include "base/Error.h"
#include "base/Text.h"
#include "cli/Commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace quarvane::cli {

namespace {

constexpr int kUsageStatus = 2;
constexpr const char* kExitStatusText =
    "Exit status: 0 on success, 1 when a command fails, 2 for a command line that cannot be parsed "
    "(an unknown option, a missing argument).";

// A command line the parser accepted that still lacks an argument.
class UsageError : public Error {
public:
    using Error::Error;
};

bool has(unsigned needs, Need need)
{
    return (needs & need) != 0;
}

// The common arguments, in their command-line order.
void addCommonOptions(CLI::App& app, unsigned needs, Args& args)
{
    if (has(needs, kArchive))
        app.add_option("ARCHIVE", args.archive, "The archive (.war, .sud, .cud)")->required();
    if (has(needs, kEntry) || has(needs, kEntryOrEnd))
        app.add_option("N", args.entry, "Entry number, decimal or $-hex")->required();
    if (has(needs, kEntryOrAll))
        app.add_option("N", args.entry, "Entry number, decimal or $-hex");
    if (has(needs, kInput))
        app.add_option(has(needs, kOutputPositional) ? "IN" : "FILE", args.input, "Input file")->required();
    if (has(needs, kOutputPositional))
        addOutputOption(app, args, "OUT", args.output, "Output file (\"-\" for standard output)").required();
    if (has(needs, kOutputOption)) {
        if (has(needs, kEntryOrAll))
            addOutputOption(app, args, "-o,--output", args.output,
                "Output file (\"-\" for standard output; the folder with --all)", OutputKind::FileOrFolder)
                .required();
        else
            addOutputOption(app, args, "-o,--output", args.output, "Output file (\"-\" for standard output)")
                .required();
    }
    if (has(needs, kCompressFlag))
        app.add_flag("--compress", args.compress, "Compress the new content");
}

void checkOutputFolder(const std::string& output)
{
    const auto folder = std::filesystem::path(output).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        throw Error("The folder \"" + folder.string() + "\" of the output file does not exist");
}

// Checks the common arguments before the action: the output's folder, the
// archive (opened and analysed), and the entry number against the archive.
void prepare(Session& s, unsigned needs)
{
    const Args& args = s.args;
    const bool wantsEntry = has(needs, kEntry) || has(needs, kEntryOrEnd) || (has(needs, kEntryOrAll) && !args.all);
    if ((has(needs, kOutputOption) || has(needs, kOutputPositional)) && !args.all)
        checkOutputFolder(args.output);
    if (has(needs, kEntryOrAll) && !args.all && args.entry.empty())
        throw UsageError("Give an entry number N or --all");

    if (has(needs, kArchive)) {
        const ArchiveArgument& source = s.source.emplace(args.archive);
        if (has(needs, kWritesArchive))
            source.refuseWriteInPlace();
        for (const OutputOption& output : args.outputs)
            if (output.option->count() > 0)
                source.checkOutput(*output.path);
        s.archive.open(source.path());
        if (const std::string warning = s.archive.truncationWarning(); !warning.empty())
            s.err << "Warning: " << warning << '\n';
    }

    if (wantsEntry) {
        const auto count = static_cast<std::int64_t>(s.archive.entries().size());
        const std::int64_t last = has(needs, kEntryOrEnd) ? count : count - 1;
        if (last < 0)
            throw Error("\"" + args.archive + "\" has no entries");
        s.entry = static_cast<int>(parseNumber(args.entry, "entry number", 0, last));
    }
}

// The sub-command that holds a group's commands, made on first use.
CLI::App* groupApp(CLI::App& app, const std::string& group)
{
    for (CLI::App* existing : app.get_subcommands([](const CLI::App*) { return true; }))
        if (existing->get_name() == group)
            return existing;
    std::string description;
    for (const CommandGroup& known : commandGroups())
        if (group == known.name)
            description = known.description;
    CLI::App* sub = app.add_subcommand(group, description);
    sub->require_subcommand(1);
    return sub;
}

// A core message that already says it is an error is shown as it is.
void printError(std::ostream& err, const std::string& message)
{
    if (!startsWith(message, "Error"))
        err << "Error: ";
    err << message << '\n';
}

// The parser with the commands it knows, and the arguments its options
// fill. Building a command's options costs more than the rest of a start
// together, so a command line gets only the commands its words can name: a
// command of its own by its name, a group's commands by the group's name. A
// word that names no command is read alike whether the commands it does not
// name are there or not; only the tool's own help lists them all.
struct Parser {
    Args args;
    CLI::App app{"Reads, extracts and rebuilds the data archives of Warcraft II.", "quarvane-cli"};
    std::vector<std::pair<CLI::App*, const Command*>> subcommands;
    bool whole;

    // Every command when words is null, else those the words name.
    explicit Parser(const std::vector<std::string_view>* words) : whole(words == nullptr)
    {
        const auto named = [&](const char* name) {
            return !words || std::find(words->begin(), words->end(), name) != words->end();
        };
        app.require_subcommand(1);
        app.set_version_flag("--version", std::string("quarvane-cli ") + kVersionText);
        for (const std::span<const Command> table : commandTables()) {
            for (const Command& command : table) {
                if (!named(command.group ? command.group : command.name))
                    continue;
                CLI::App* parent = &app;
                if (command.group)
                    parent = groupApp(app, command.group);
                CLI::App* sub = parent->add_subcommand(command.name, command.description);
                addCommonOptions(*sub, command.needs, args);
                if (command.addOptions)
                    command.addOptions(*sub, args);
                subcommands.emplace_back(sub, &command);
            }
        }
        // Set after the sub-commands, which would each repeat it.
        app.footer(kExitStatusText);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
};

} // namespace

int run(int argc, char** argv, std::ostream& out, std::ostream& err, CommandTree tree)
{
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    std::optional<Parser> parser;
    parser.emplace(tree == CommandTree::Named ? &words : nullptr);
    try {
        try {
            parser->app.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            // The tool's own help lists every command.
            if (!parser->whole && parser->app.get_subcommands().empty()) {
                parser.emplace(nullptr);
                parser->app.parse(argc, argv);
            }
            throw;
        }
    } catch (const CLI::ParseError& e) {
        // Help and the version exit with 0; a usage error with 2, as POSIX
        // tools do, apart from a command that failed (1).
        return parser->app.exit(e, out, err) == 0 ? 0 : kUsageStatus;
    }
    Args& args = parser->args;

    std::optional<StandardOutput> standardOutput;
    std::ostringstream messages;
    // The messages of a command whose output goes to standard output go to
    // the error output, after it ends, however it ends.
    const auto flushMessages = [&] {
        if (standardOutput && standardOutput->used())
            err << standardOutput->shown(messages.str());
        messages.str({});
    };
    try {
        for (const auto& [sub, command] : parser->subcommands) {
            if (!sub->parsed())
                continue;
            standardOutput.emplace(args);
            Session session{args, standardOutput->used() ? messages : out, err, {}, -1, {}};
            int status = 0;
            try {
                prepare(session, command->needs);
                status = command->action(session);
            } catch (const UsageError&) {
                throw;
            } catch (const Error& e) {
                // A message about an archive inside an MPQ names it as typed,
                // not by its working copy.
                if (!session.source)
                    throw;
                throw Error(session.source->shown(e.what()));
            }
            flushMessages();
            if (status == 0 && standardOutput->used())
                standardOutput->deliver(out);
            return status;
        }
        return 1;   // require_subcommand(1) leaves no way here
    } catch (const Cancelled&) {
        flushMessages();
        return 1;   // the step that cancelled has said why
    } catch (const UsageError& e) {
        flushMessages();
        printError(err, e.what());
        return kUsageStatus;
    } catch (const std::exception& e) {
        // Error and its SystemError, and whatever else the library throws
        // (bad_alloc): the message is all the user can act on.
        flushMessages();
        printError(err, standardOutput ? standardOutput->shown(e.what()) : std::string(e.what()));
        return 1;
    }
}

int run(int argc, char** argv)
{
    return run(argc, argv, std::cout, std::cerr, CommandTree::Named);
}

} // namespace quarvane::cli
