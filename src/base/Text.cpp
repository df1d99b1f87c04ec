/*
 * Plain ASCII text helpers and the program's integer reader. parseInteger holds the one number
 * grammar; parseInt, toInteger and toInt narrow it or throw on top of it, and isIntegerSyntax
 * checks the same shape without the range limit. Case folding touches only a to z, so results
 * never depend on the locale.
 */
#include "base/Text.h"

#include "base/Error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace quarvane {

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The first vsnprintf uses up a va_list, so the measuring pass gets a copy and the writing
    // pass gets the original.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string result;
    // A zero length or a negative result (an encoding error) leaves the string empty.
    if (n > 0) {
        // One byte more for the terminator vsnprintf writes, dropped again by the next resize.
        result.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(result.data(), result.size(), fmt, args);
        result.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    return result;
}

std::string_view trim(std::string_view s)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

static char upperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string toUpper(std::string_view s)
{
    std::string result(s);
    for (char& c : result)
        c = upperChar(c);
    return result;
}

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i]))
            return false;
    return true;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    // substr clamps to the length of s, so a prefix longer than s simply compares unequal.
    return s.substr(0, prefix.size()) == prefix;
}

std::optional<std::int64_t> parseInteger(std::string_view s)
{
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The sign comes before "$": "-$FF" gives -255, while "$-FF" is rejected at the "-".
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    // A bare sign, a bare "$" or a blank string has no digits.
    if (s.empty())
        return std::nullopt;
    // Accumulate as unsigned so that the most negative value still fits.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
                                         : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Rejects the digit when value * base + digit would exceed limit; "9223372036854775808"
        // fails on its last digit, while "-9223372036854775808" passes because the negative limit
        // is one larger.
        if (value > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (negative)
        return value == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

bool isIntegerSyntax(std::string_view s)
{
    s = trim(s);
    if (!s.empty() && (s.front() == '-' || s.front() == '+'))
        s.remove_prefix(1);
    const bool hex = !s.empty() && s.front() == '$';
    if (hex)
        s.remove_prefix(1);
    // No range check here: "99999999999999999999" passes, though parseInteger returns nothing for
    // it.
    return !s.empty() && std::all_of(s.begin(), s.end(), [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
}

namespace {

[[noreturn]] void throwNotAnInteger(std::string_view s)
{
    throw Error("'" + std::string(s) + "' is not a valid integer value");
}

} // namespace

std::int64_t toInteger(std::string_view s)
{
    if (auto v = parseInteger(s))
        return *v;
    // The message quotes s untrimmed; throwNotAnInteger never returns, so no return value is
    // needed.
    throwNotAnInteger(s);
}

std::optional<int> parseInt(std::string_view s)
{
    const auto v = parseInteger(s);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

int toInt(std::string_view s)
{
    if (auto v = parseInt(s))
        return *v;
    throwNotAnInteger(s);
}

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string fileNameOf(std::string_view path)
{
    const auto cut = path.find_last_of("/\\");
    // Both separators count: "a/b\c" gives "c", and a path ending in a separator gives an empty
    // name.
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    // Empty text gives no lines, and a final "\n" adds no empty last line: "a\nb\n" gives two
    // lines.
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // One trailing "\r" is dropped, also from a last line that has no "\n".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

} // namespace quarvane
