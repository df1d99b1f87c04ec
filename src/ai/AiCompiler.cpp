/*
 * Compiles AI source lines into an entry's bytes in two passes. The first pass walks a work list
 * that starts as the given lines and grows when #include splices a file's lines in right behind
 * the including line. Each statement there expands macros, switches among the PROGRAM, RATES and
 * ITEMS blocks, records labels at the current program offset and queues emitted bytes with their
 * offsets. The second pass requires a program and a goto, resolves each jump to an earlier label,
 * and writes two 16-bit offsets, the program, the item list ended by kItemEnd and the rate table.
 * Every error is an AiCompileError naming the memo line it counts as.
 */
#include "ai/AiCompiler.h"

#include "base/ByteReader.h"
#include "base/File.h"
#include "base/IntFormat.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace quarvane::ai {

namespace {

constexpr std::string_view kCompileErrorPrefix = "Error compiling (line #%d): ";
// Fills the item slots below the highest ITEM number that no ITEM line set.
constexpr std::uint8_t kItemFiller = 0x40;
constexpr int kMaxIncludeDepth = 16;
constexpr std::size_t kMaxWorkLines = 200000;
// These sizes are only checked by the static_assert in statement against the byte lists written
// there; kSleepSize is the opcode plus a 32-bit little-endian value.
constexpr std::size_t kProgramInstructionSize = 3;   // VAR, DO, GOTO
constexpr std::size_t kSleepSize = 5;
constexpr std::size_t kWaitSize = 2;

// Messages of the first pass; the offending line follows them.
constexpr std::string_view kMissingInclude = "Missing filename in #include directive.";
constexpr std::string_view kMissingMacroName = "Missing macroname in #define directive:";
constexpr std::string_view kVarOutside = "Program directive outside \"PROGRAM:\" block:";
constexpr std::string_view kRateOutside = "Rate directive outside \"RATES:\" block:";
constexpr std::string_view kItemOutside = "Item directive outside \"ITEMS:\" declaration block:";
constexpr std::string_view kMissingVariable = "Missing variablenumber in assignment:";
constexpr std::string_view kVariableNotNumber = "Variablenumber is not a number in assignment:";
constexpr std::string_view kInvalidVariable = "Invalid variablenumber in assignment:";
constexpr std::string_view kMissingEquals = "Missing \"=\" in assignment:";
constexpr std::string_view kMissingValue = "Missing value in assignment:";
constexpr std::string_view kValueNotNumber = "Value is not a number in assignment:";
constexpr std::string_view kInvalidValue = "Invalid value in assignment:";
constexpr std::string_view kProgramOutside = "Program directive outside program block:";
constexpr std::string_view kOneGoto = "Only one goto command allowed per program (should be the last command):";
constexpr std::string_view kMissingSleep = "Missing value in sleep directive:";
constexpr std::string_view kSleepNotNumber = "Value is not a number in sleep directive:";
constexpr std::string_view kInvalidSleep =
    "Invalid value in sleep directive (-2147483648 to 4294967295, 32 bits):";
constexpr std::string_view kMissingWait = "Missing value in wait directive:";
constexpr std::string_view kWaitNotNumber = "Value is not a number in wait directive:";
constexpr std::string_view kInvalidWait = "Invalid value in wait directive:";
constexpr std::string_view kMissingDo = "Missing value in do directive:";
constexpr std::string_view kDoNotNumber = "Value is not a number in do directive:";
constexpr std::string_view kInvalidDo = "Invalid value in do directive:";
constexpr std::string_view kTooManyItems = "Too many items:";
constexpr std::string_view kLoneColon = "Syntax Error:";
constexpr std::string_view kLabelOutside = "Jump label outside program block:";
constexpr std::string_view kDuplicateLabel = "Duplicate label:";
constexpr std::string_view kSyntaxError = "Syntax error:";
// Our own, for what would otherwise loop or read outside the named folders.
constexpr std::string_view kMacroLoop = "Macro expands into itself:";
constexpr std::string_view kIncludeTooDeep = "Includes nested too deeply:";
constexpr std::string_view kIncludeOutside =
    "Include file names must be relative and stay inside the source's or the include folder:";
constexpr std::string_view kSourceTooLong = "Source too long (too many lines after includes):";
// A directive takes one value; words after it would otherwise be dropped
// unread ("sleep 20 00", "build item_2, item_3").
constexpr std::string_view kTextAfterValue = "Unexpected text after the value:";

// Whether the file at path, with every link resolved, lies inside folder
// (resolved likewise).
bool insideFolder(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    const auto file = std::filesystem::canonical(path, ec);
    if (ec)
        return false;
    const auto root = std::filesystem::canonical(folder, ec);
    if (ec)
        return false;
    // Paths are compared component by component: root /a/b and file /a/b/c.ai match all of root
    // with c.ai left, so the file is inside; /a/bc differs at bc, and /a/b itself leaves nothing,
    // so neither counts.
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end() && fileAt != file.end();
}

// Messages of the second pass.
constexpr std::string_view kNoInstructions = "No instructions found in source.";
constexpr std::string_view kNoGoto = "No goto command found in source: a program must end with a jump.";
constexpr std::string_view kUnknownLabel = "Unknown label: ";
constexpr std::string_view kForwardJump = "No forward jumps allowed.";
constexpr std::string_view kTooLarge = "The compiled AI is larger than an entry can hold.";

bool isTokenChar(char c)
{
    // '#' belongs to tokens so that #include and #define read as one word.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '#' || c == '$' || c == '_';
}

// The next token of s from pos, moving pos behind it.
std::string nextToken(std::string_view s, std::size_t& pos)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
    // '=' is a token on its own, so "VAR 3=5" splits into VAR, 3, = and 5.
    if (pos < s.size() && s[pos] == '=')
        return std::string(s.substr(pos++, 1));
    const std::size_t start = pos;
    while (pos < s.size() && isTokenChar(s[pos]))
        ++pos;
    // A trailing colon stays in the token, which is how statement tells a label from a word; a
    // lone ':' gives the token ":", which becomes an empty label. Any other character yields an
    // empty token with pos left in front of it.
    if (pos < s.size() && s[pos] == ':')
        ++pos;
    return std::string(s.substr(start, pos - start));
}

struct WorkLine {
    std::string text;
    int line;    // the memo line it counts as
    int depth;   // include nesting
};

// For a jump, bytes are a placeholder of the final size and label names the target resolved in
// secondPass.
struct Emit {
    int line;
    std::size_t offset;   // within the program
    Bytes bytes;
    std::optional<std::string> label;   // a jump
};

enum class Block { None, Program, Rates, Items };

class Compiler {
public:
    // Every rate starts at kDefaultRate; each RATE line overwrites one slot.
    explicit Compiler(const CompileOptions& options) : mOptions(options) { mRates.fill(kDefaultRate); }

    Bytes run(const std::vector<std::string>& lines)
    {
        // Given lines are numbered from 1 at include depth 0.
        for (std::size_t i = 0; i < lines.size(); ++i)
            mWork.push_back({lines[i], static_cast<int>(i) + 1, 0});
        // The bound is read again each turn because include inserts lines behind mIndex, which
        // this loop then reaches in order.
        for (mIndex = 0; mIndex < mWork.size(); ++mIndex)
            statement();
        // Second-pass errors name the line after the last given one.
        return secondPass(static_cast<int>(lines.size()) + 1);
    }

private:
    [[noreturn]] void fail(std::string_view message) const
    {
        // The work line's number is used, so a fault in an included file names the #include line;
        // the message and the quoted text are joined by a carriage return.
        const WorkLine& w = mWork[mIndex];
        throw AiCompileError(w.line, std::string(message) + "\r" + inQuotes(w.text));
    }

    const std::string* findMacro(std::string_view name) const
    {
        if (name.empty())
            return nullptr;
        // Names compare upper-cased, and the search runs from the newest definition, so a later
        // #define of a name shadows an earlier one.
        const std::string upper = toUpper(name);
        for (auto it = mMacros.rbegin(); it != mMacros.rend(); ++it)
            if (it->first == upper)
                return &it->second;
        return nullptr;
    }

    // The first token of text after macro expansion; text becomes the rest
    // of the line behind it.
    std::string expandToken(std::string& text) const
    {
        // Only the first token is expanded, again and again: a macro's text replaces it in front
        // of the rest and the new first token is tried. The used set ends a chain that returns to
        // a name, e.g. #define A B and #define B A make A fail with kMacroLoop.
        std::set<std::string> used;
        while (true) {
            std::size_t pos = 0;
            std::string token = nextToken(text, pos);
            const std::string* macro = findMacro(token);
            if (!macro) {
                text.erase(0, pos);
                return token;
            }
            if (!used.insert(toUpper(token)).second)
                fail(kMacroLoop);
            text = *macro + text.substr(pos);
        }
    }

    // A whole value looked up as one name, then as a number.
    std::optional<std::int64_t> expandValue(std::string text) const
    {
        std::set<std::string> used;
        text = std::string(trim(text));
        // The whole trimmed value, not its first token, is looked up as a name, and each macro's
        // text is trimmed the same way before the next lookup.
        while (const std::string* macro = findMacro(text)) {
            if (!used.insert(toUpper(text)).second)
                fail(kMacroLoop);
            text = std::string(trim(*macro));
        }
        return parseInteger(text);
    }

    // An operand token after macro expansion, with a sign allowed in front.
    std::string operand(std::string& rest) const
    {
        std::string token = expandToken(rest);
        if (token.empty()) {
            const std::string_view r = trim(rest);
            // A sign is no token character, so "-N" gives an empty token; the sign is taken off,
            // the token after it expanded and the sign put back, so with #define N 5 the operand
            // is "-5".
            if (!r.empty() && (r.front() == '-' || r.front() == '+')) {
                const char sign = r.front();
                std::string after(r.substr(1));
                const std::string number = expandToken(after);
                rest = std::move(after);
                return std::string(1, sign) + number;
            }
        }
        return token;
    }

    void emit(Bytes bytes, std::optional<std::string> label = std::nullopt)
    {
        const std::size_t size = bytes.size();
        // Each emit records the offset its bytes start at; a label takes mProgramSize, so it marks
        // the next emitted instruction.
        mEmits.push_back({mWork[mIndex].line, mProgramSize, std::move(bytes), std::move(label)});
        mProgramSize += size;
    }

    // VAR, RATE and ITEM: n = v with their ranges, checked in order.
    std::pair<int, int> assignment(std::string rest, Block block, std::string_view outside, int minN, int maxN,
        int maxV)
    {
        // The checks run in a fixed order, so "VAR 300 = x" fails on the variable's range before
        // the value is read.
        if (mBlock != block)
            fail(outside);
        const std::string n = expandToken(rest);
        if (n.empty())
            fail(kMissingVariable);
        const auto number = parseInteger(n);
        if (!number)
            fail(kVariableNotNumber);
        if (*number < minN || *number > maxN)
            fail(kInvalidVariable);
        if (expandToken(rest) != "=")
            fail(kMissingEquals);
        if (trim(rest).empty())
            fail(kMissingValue);
        const auto value = expandValue(rest);
        if (!value)
            fail(kValueNotNumber);
        if (*value < 0 || *value > maxV)
            fail(kInvalidValue);
        return {static_cast<int>(*number), static_cast<int>(*value)};
    }

    // The operand of a program directive. A number too long for 64 bits is
    // refused with outOfRange where one is given, else as no number.
    std::int64_t programValue(std::string rest, std::string_view missing, std::string_view notNumber,
        std::string_view outOfRange = {})
    {
        if (mBlock != Block::Program)
            fail(kProgramOutside);
        const std::string token = operand(rest);
        if (token.empty())
            fail(missing);
        const auto value = parseInteger(token);
        // An outOfRange message is passed only by SLEEP; WAIT and DO report such a token as no
        // number.
        if (!value)
            fail(!outOfRange.empty() && isIntegerSyntax(token) ? outOfRange : notNumber);
        if (!trim(rest).empty())
            fail(kTextAfterValue);
        return *value;
    }

    void include(std::string_view rest)
    {
        const std::string name(trim(rest));
        if (name.empty())
            fail(kMissingInclude);
        const std::filesystem::path relative(name);
        // Absolute names and any ".." part are refused before any lookup, so a name can only go
        // down from a searched folder.
        if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
            fail(kIncludeOutside);
        for (const auto& part : relative)
            if (part == "..")
                fail(kIncludeOutside);
        if (mWork[mIndex].depth >= kMaxIncludeDepth)
            fail(kIncludeTooDeep);
        // The source's folder first, then the include folder; a folder not
        // given is not searched (the name alone, when neither is).
        std::string path;
        std::string folder = ".";
        // The source folder is taken first; the include folder replaces it only when the first
        // candidate is missing and the second exists, and folder follows whichever path was
        // chosen.
        for (const std::string& dir : {mOptions.sourceDir, mOptions.includeDir}) {
            if (dir.empty())
                continue;
            const std::string candidate = (std::filesystem::path(dir) / relative).string();
            if (path.empty() || (!fileExists(path) && fileExists(candidate))) {
                path = candidate;
                folder = dir;
            }
        }
        // With neither folder given, the bare name is used and folder stays ".", so a found file
        // must lie inside the working folder.
        if (path.empty())
            path = relative.string();
        // A symbolic link on the way may still lead out of the folder: the
        // file it reaches must lie inside it.
        if (fileExists(path) && !insideFolder(path, folder))
            fail(kIncludeOutside);
        std::vector<std::uint8_t> bytes;
        try {
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            // The size is checked before reading, so an oversized file is reported as
            // kSourceTooLong at this line.
            if (!ec && size > kMaxSourceFileSize)
                fail(kSourceTooLong);
            bytes = readWholeFile(path, kMaxSourceFileSize);
        } catch (const SystemError& e) {
            throw AiCompileError(mWork[mIndex].line, "Cannot read include file " + inQuotes(name) + ": " + e.what());
        }
        const auto lines = splitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // Spliced lines count toward the cap on the whole work list.
        if (lines.size() > kMaxWorkLines - mWork.size())
            fail(kSourceTooLong);
        const WorkLine here = mWork[mIndex];
        std::vector<WorkLine> spliced;
        spliced.reserve(lines.size());
        // Each spliced line counts as the include line and sits one level deeper, which the depth
        // check above limits.
        for (const std::string& l : lines)
            spliced.push_back({l, here.line, here.depth + 1});
        // Inserting right behind the current line makes the main loop handle the included lines
        // before the lines that follow the #include.
        mWork.insert(mWork.begin() + static_cast<std::ptrdiff_t>(mIndex) + 1, spliced.begin(), spliced.end());
    }

    void statement()
    {
        std::string text = mWork[mIndex].text;
        // Everything from the first ';' on is dropped as a comment.
        text = std::string(trim(std::string_view(text).substr(0, text.find(';'))));
        if (text.empty())
            return;
        const std::string head = toUpper(expandToken(text));
        if (head.empty()) {
            // An empty head with text left means a character no token starts with, such as a stray
            // "-5".
            if (!trim(text).empty())
                fail(kSyntaxError);
            return;
        }
        if (head == "#INCLUDE") {
            include(text);
        } else if (head == "#DEFINE") {
            // The name itself is not expanded, so an existing macro can be redefined; the rest of
            // the line, trimmed but unexpanded, is stored and expanded only where it is used.
            const std::string name = nextTokenOf(text);
            if (name.empty())
                fail(kMissingMacroName);
            mMacros.emplace_back(toUpper(name), std::string(trim(text)));
        } else if (head == "VAR") {
            const auto [n, v] = assignment(text, Block::Program, kVarOutside, kMinVariable, kMaxVariable, 255);
            emit({kOpSetVar, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(v)});
        } else if (head == "RATE") {
            const auto [n, v] = assignment(text, Block::Rates, kRateOutside, 0, kRateCount - 1, 0xFFFF);
            mRates[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(v);
        } else if (head == "ITEM") {
            // 255 would end the item list early, so it is no item value.
            const auto [n, v] = assignment(text, Block::Items, kItemOutside, 1, kMaxItemNumber, kItemEnd - 1);
            // ITEM n sets slot n-1 and pads any gap below it: ITEM 3 = 7 on an empty list gives
            // filler, filler, 7.
            if (mItems.size() < static_cast<std::size_t>(n))
                mItems.resize(static_cast<std::size_t>(n), kItemFiller);
            mItems[static_cast<std::size_t>(n) - 1] = static_cast<std::uint8_t>(v);
        } else if (head == "GOTO") {
            if (mBlock != Block::Program)
                fail(kProgramOutside);
            if (++mGotos > 1)
                fail(kOneGoto);
            // The target is the whole rest of the line upper-cased, not a token; the two zero
            // bytes are replaced in secondPass.
            emit({kOpJump, 0, 0}, toUpper(trim(text)));
        } else if (head == "SLEEP") {
            const auto t = programValue(text, kMissingSleep, kSleepNotNumber, kInvalidSleep);
            // Values from -2^31 to 2^32-1 pass; the cast keeps the bit pattern, so -1 is stored as
            // FF FF FF FF.
            if (t < INT32_MIN || t > static_cast<std::int64_t>(UINT32_MAX))
                fail(kInvalidSleep);
            Bytes bytes(kSleepSize);
            bytes[0] = kOpSleep;
            storeU32le(&bytes[1], static_cast<std::uint32_t>(t));
            emit(std::move(bytes));
        } else if (head == "WAIT") {
            const auto t = programValue(text, kMissingWait, kWaitNotNumber);
            if (t < kMinWaitType || t > kMaxWaitType)
                fail(kInvalidWait);
            emit({kOpWait, static_cast<std::uint8_t>(t)});
        } else if (head == "DO") {
            const auto x = programValue(text, kMissingDo, kDoNotNumber);
            if (x < 0 || x > kBuildAll)
                fail(kInvalidDo);
            // kBuildNothing and kBuildAll go straight into the build variable; any other value is
            // appended to the item list and the variable gets its 1-based position, e.g. with two
            // items listed, DO 12 appends 12 and sets it to 3.
            if (x == kBuildNothing || x == kBuildAll) {
                emit({kOpSetVar, kBuildVariable, static_cast<std::uint8_t>(x)});
            } else {
                if (mItems.size() >= kMaxDoItems)
                    fail(kTooManyItems);
                mItems.push_back(static_cast<std::uint8_t>(x));
                emit({kOpSetVar, kBuildVariable, static_cast<std::uint8_t>(mItems.size())});
            }
        } else if (head.back() == ':') {
            // The head was upper-cased, so labels match without regard to case.
            label(head.substr(0, head.size() - 1));
        } else {
            fail(kSyntaxError);
        }
        static_assert(kProgramInstructionSize == 3 && kWaitSize == 2);
    }

    static std::string nextTokenOf(std::string& text)
    {
        std::size_t pos = 0;
        std::string token = nextToken(text, pos);
        text.erase(0, pos);
        return token;
    }

    void label(const std::string& name)
    {
        if (name.empty())
            fail(kLoneColon);
        // Block names switch blocks and are never stored as labels; other labels are allowed only
        // in a PROGRAM block and hold the current program offset.
        if (name == "PROGRAM")
            mBlock = Block::Program;
        else if (name == "RATES")
            mBlock = Block::Rates;
        else if (name == "ITEMS")
            mBlock = Block::Items;
        else if (mBlock != Block::Program)
            fail(kLabelOutside);
        else if (!mLabels.emplace(name, mProgramSize).second)
            fail(kDuplicateLabel);
    }

    Bytes secondPass(int lineAfterLast)
    {
        auto fail2 = [&](const std::string& message) { throw AiCompileError(lineAfterLast, message); };
        // The end marker is appended even when no item was given.
        mItems.push_back(kItemEnd);
        if (mProgramSize == 0)
            fail2(std::string(kNoInstructions));
        if (mGotos == 0)
            fail2(std::string(kNoGoto));
        // The layout is header, program, items, rates: a 10-byte program with two items puts the
        // items at kShortHeader + 10 and the rates three bytes later.
        const std::size_t itemsOffset = kShortHeader + mProgramSize;
        const std::size_t ratesOffset = itemsOffset + mItems.size();
        const std::size_t total = ratesOffset + kRateTableSize;
        // The whole result must leave kTableSize bytes of kMaxEntrySize free.
        if (total > kMaxEntrySize - kTableSize)
            fail2(std::string(kTooLarge));
        ByteWriter out;
        out.u16le(static_cast<std::uint16_t>(itemsOffset));
        out.u16le(static_cast<std::uint16_t>(ratesOffset));
        for (const Emit& e : mEmits) {
            if (!e.label) {
                out.bytes(e.bytes);
                continue;
            }
            const auto it = mLabels.find(*e.label);
            if (it == mLabels.end())
                fail2(std::string(kUnknownLabel) + *e.label);
            // Labels hold program offsets; adding kShortHeader gives the entry offset the jump
            // stores. Only a target after the jump's own position is refused, so a jump to itself
            // passes.
            const std::size_t target = it->second + kShortHeader;
            if (target > e.offset + kShortHeader)
                fail2(std::string(kForwardJump));
            // The resolved jump has the placeholder's three bytes, so the offsets recorded by emit
            // stay right.
            out.u8(kOpJump);
            out.u16le(static_cast<std::uint16_t>(target));
        }
        out.bytes(mItems);
        for (std::uint16_t rate : mRates)
            out.u16le(rate);
        return out.take();
    }

    // Held by reference: the compiler must not outlive the options, which compileAiSource keeps
    // within one call.
    const CompileOptions& mOptions;
    std::vector<WorkLine> mWork;
    std::size_t mIndex = 0;
    // Name and text pairs in definition order, searched from the back.
    std::vector<std::pair<std::string, std::string>> mMacros;
    std::map<std::string, std::size_t> mLabels;
    Bytes mItems;
    std::array<std::uint16_t, kRateCount> mRates{};
    Block mBlock = Block::None;
    std::vector<Emit> mEmits;
    // Bytes emitted so far, which is the offset of the next instruction and of any label met now.
    std::size_t mProgramSize = 0;
    int mGotos = 0;
};

} // namespace

AiCompileError::AiCompileError(int line, const std::string& message)
    : Error(formatIntegers(kCompileErrorPrefix, {line}) + message), mLine(line), mMessage(message)
{
}

Bytes compileAiSource(const std::vector<std::string>& lines, const CompileOptions& options)
{
    // A fresh Compiler per call means macros, labels, blocks and items never carry over between
    // compilations.
    Compiler compiler(options);
    return compiler.run(lines);
}

} // namespace quarvane::ai
