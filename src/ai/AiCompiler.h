// The AI compiler: a line-oriented source (directives, blocks, assignments,
// four program statements, jump labels, macros) into one self-contained AI
// block: header words for the item list and rate table, the program, the
// item list and the 35 rates.
#pragma once

#include "ai/AiEntry.h"
#include "base/Error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane::ai {

constexpr std::string_view kIncludeFileName = "aidefs.inc";
constexpr int kDefaultRate = 100;
constexpr std::size_t kMaxDoItems = 253;
constexpr int kMaxItemNumber = 254;
constexpr int kMinVariable = 9;
constexpr int kMaxVariable = 34;
// The largest source or include file read.
constexpr std::uint64_t kMaxSourceFileSize = 4u << 20;

// A compile error: what() is the whole text the user sees,
// "Error compiling (line #n): " and the message.
class AiCompileError : public Error {
public:
    AiCompileError(int line, const std::string& message);
    int line() const { return mLine; }
    const std::string& message() const { return mMessage; }

private:
    int mLine;
    std::string mMessage;
};

struct CompileOptions {
    // An "#include" names a file relative to the source's folder, or failing
    // that to the include folder (where the program's aidefs.inc lies).
    // An empty one is not searched; with neither, the name counts from the
    // working folder.
    std::string sourceDir;
    std::string includeDir;
};

// Compiles the source lines into an AI block. Throws AiCompileError. A source
// without a jump is refused: listings and the replacement walk a program to
// its jump.
Bytes compileAiSource(const std::vector<std::string>& lines, const CompileOptions& options);

} // namespace quarvane::ai
