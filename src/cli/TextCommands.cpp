/*
 * Runs the text commands on a text-table entry, read either from a plain file or from an archive
 * entry as parseEntrySource decides. list and show only print; set, export and import write the
 * result to the -o output, and each first passes the source and output to checkOutputIsNotArchive
 * before reading. New strings arrive in display form and are turned back into bytes by reconvert,
 * whose errors carry a fixed prefix. import changes only the strings whose bytes differ and
 * refuses a file whose line count does not match the table.
 */
#include "cli/TextCommands.h"

#include "cli/EntrySource.h"

#include "archive/DirectIO.h"
#include "archive/WarArchive.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/ReadFile.h"
#include "base/Text.h"
#include "cli/Commands.h"
#include "texts/TextTable.h"
#include "cli/Options.h"

#include <ostream>

namespace quarvane::cli {

namespace {

using namespace quarvane::texts;

// A UTF-8 byte order mark, which some editors put before a text file.

// The entry's strings: a file's whole content, or the archive's entry decoded.
TextTable readTable(const EntrySource& source)
{
    return TextTable::parse(readEntrySource(source));
}

// A SystemError from writing is rethrown as an Error that names the file.
void writeOutput(const std::string& path, std::span<const std::uint8_t> data)
{
    try {
        writeWholeFile(path, data);
    } catch (const SystemError& e) {
        throw Error("Cannot write file " + inQuotes(path) + " : " + e.what());
    }
}

// Reads display-form lines back into bytes; the message is the editor's.
Bytes reconvert(const std::vector<std::string>& lines, int firstLine)
{
    // set passes 1; import passes each line's own number i + 1, so the numbering fromDisplay
    // receives follows the file's lines.
    try {
        return fromDisplay(lines, firstLine);
    } catch (const Error& e) {
        throw Error(std::string(kReconvertErrorPrefix) + e.what());
    }
}

// Converts the user's 1-based number into an index: "3" in a table of five strings gives 2.
std::size_t stringIndex(const TextTable& table, const std::string& number)
{
    // Checked first because an empty table would leave parseNumber the range 1..0.
    if (table.count() == 0)
        throw Error("The entry holds no strings.");
    return static_cast<std::size_t>(
               parseNumber(number, "string number", 1, static_cast<std::int64_t>(table.count())))
        - 1;
}

// done is printed before the size line, so the command's own summary comes first.
void saveTable(Session& s, const TextTable& table, const std::string& done)
{
    writeOutput(s.args.text.output, table.bytes());
    s.out << done << format("Saved %s (%zu bytes)\n", inQuotes(s.args.text.output).c_str(), table.bytes().size());
}

void entryArgument(CLI::App& app, TextArgs& a)
{
    // ENTRY is positional and comes before any other positional argument of the command.
    option(app, "ENTRY", a.entry, "The text entry: a file, or ARCHIVE#N for entry N of an archive").required();
}

void outputOption(CLI::App& app, Args& args, const char* what)
{
    // Required, and declared through addOutputOption so that "-" can stand for standard output.
    addOutputOption(app, args, "-o,--output", args.text.output, what).required();
}

// --- list ---------------------------------------------------------------

void listOptions(CLI::App& app, Args& args)
{
    entryArgument(app, args.text);
}

int list(Session& s)
{
    const TextTable table = readTable(parseEntrySource(s.args.text.entry));
    for (std::size_t i = 0; i < table.count(); ++i)
        s.out << listRow(i + 1, table.count(), table.string(i)) << '\n';
    return 0;
}

// --- show ---------------------------------------------------------------

void showOptions(CLI::App& app, Args& args)
{
    entryArgument(app, args.text);
    option(app, "N", args.text.number, "The string number, from 1").required();
}

int show(Session& s)
{
    const TextTable table = readTable(parseEntrySource(s.args.text.entry));
    const Bytes& text = table.string(stringIndex(table, s.args.text.number));
    // The warning goes to the error stream, so it stays out of the printed text.
    if (hasZeroByte(text))
        s.err << kZeroByteWarning << '\n';
    // The bytes are turned into display form first and then split into the lines memoLines gives.
    for (const std::string& line : memoLines(toDisplay(text)))
        s.out << line << '\n';
    return 0;
}

// --- set ----------------------------------------------------------------

void setOptions(CLI::App& app, Args& args)
{
    // Reusing show's options makes the positional order ENTRY N TEXT.
    showOptions(app, args);
    option(app, "TEXT", args.text.text, "The new text in display form (line breaks carry no data)").required();
    outputOption(app, args, "Write the changed entry to this file");
}

int set(Session& s)
{
    const TextArgs& a = s.args.text;
    const EntrySource source = parseEntrySource(a.entry);
    // The check runs before the entry is read.
    checkOutputIsNotArchive(source, a.output);
    TextTable table = readTable(source);
    const std::size_t index = stringIndex(table, a.number);
    // splitLines breaks the argument into lines, which reconvert numbers from 1.
    table.setString(index, reconvert(splitLines(a.text), 1));
    // The size reported is the new string's, read back after setString.
    saveTable(s, table, format("String %zu: %zu bytes\n", index + 1, table.string(index).size()));
    return 0;
}

// --- export -------------------------------------------------------------

void exportOptions(CLI::App& app, Args& args)
{
    entryArgument(app, args.text);
    outputOption(app, args, "The text file to write: one string a line in display form, UTF-8");
}

int exportTexts(Session& s)
{
    const TextArgs& a = s.args.text;
    const EntrySource source = parseEntrySource(a.entry);
    checkOutputIsNotArchive(source, a.output);
    const TextTable table = readTable(source);
    const std::string text = tableToText(table);
    // The UTF-8 text is written as its raw bytes.
    writeOutput(a.output, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    s.out << format("Wrote %zu strings to %s\n", table.count(), inQuotes(a.output).c_str());
    return 0;
}

// --- import -------------------------------------------------------------

void importOptions(CLI::App& app, Args& args)
{
    entryArgument(app, args.text);
    option(app, "FILE", args.text.file, "The text file: one string a line in display form, UTF-8").required();
    outputOption(app, args, "Write the changed entry to this file");
}

int importTexts(Session& s)
{
    const TextArgs& a = s.args.text;
    const EntrySource source = parseEntrySource(a.entry);
    checkOutputIsNotArchive(source, a.output);
    TextTable table = readTable(source);
    // The file is read with kMaxDisplayFileSize as its size limit.
    const Bytes file = readFileOrFail(a.file, kMaxDisplayFileSize);
    const std::vector<std::string> lines =
        textFileLines(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    // The counts must match exactly, so a file with a line missing or added changes nothing.
    if (lines.size() != table.count())
        throw Error(format("%s has %zu lines, but the entry holds %zu strings.", inQuotes(a.file).c_str(),
            lines.size(), table.count()));
    std::vector<std::pair<std::size_t, Bytes>> changes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line is reconverted on its own, numbered i + 1, so an error names its line in the
        // file.
        Bytes text = reconvert({lines[i]}, static_cast<int>(i + 1));
        // An unchanged string keeps its place and the byte after it.
        if (text != table.string(i))
            changes.emplace_back(i, std::move(text));
    }
    const std::size_t changed = changes.size();
    // With no changes the table's bytes are saved as they were read.
    if (changed > 0)
        table.setStrings(std::move(changes));
    // The output is written even when nothing changed, with a summary such as "Changed 0 of 40
    // strings".
    saveTable(s, table, format("Changed %zu of %zu strings\n", changed, table.count()));
    return 0;
}

// Each text command takes flags 0 and declares its own ENTRY and output arguments.
const Command kCommands[] = {
    {"list", "List the strings of a text entry", 0, listOptions, list, "text"},
    {"show", "Show one string in display form, split into lines as the editor shows it", 0, showOptions, show,
        "text"},
    {"set", "Replace one string, given in display form", 0, setOptions, set, "text"},
    {"export", "Write every string to a UTF-8 text file, one a line in display form", 0, exportOptions, exportTexts,
        "text"},
    {"import", "Replace the strings by the lines of a text file written by export", 0, importOptions, importTexts,
        "text"},
};

} // namespace

std::span<const Command> textCommands()
{
    return kCommands;
}

} // namespace quarvane::cli
