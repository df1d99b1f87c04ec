// Small text helpers: printf-style formatting, trimming, case folding and the
// program's number syntax (decimal, or hexadecimal behind a "$").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane {

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string_view trim(std::string_view s);
std::string toUpper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool startsWith(std::string_view s, std::string_view prefix);

// Parses a whole string as an integer: decimal with an optional sign, or
// hexadecimal after a leading "$" (optionally after the sign). Blanks around
// the number are allowed. Returns nothing for anything else or on overflow.
std::optional<std::int64_t> parseInteger(std::string_view s);
// Whether s has the form parseInteger reads (a sign, "$", digits), whatever
// its size: a number too large is still a number.
bool isIntegerSyntax(std::string_view s);
// As parseInteger, and nothing for a value beyond the range of int.
std::optional<int> parseInt(std::string_view s);

// As parseInteger, but throws Error("'<text>' is not a valid integer value")
// in the wording of the number conversions the user sees.
std::int64_t toInteger(std::string_view s);
// As toInteger, for a number that must fit an int: a value beyond it is no
// valid integer either, not some other number.
int toInt(std::string_view s);

// text between double-quote characters, as messages show file names.
std::string inQuotes(std::string_view text);

// The file name part of a path (after the last '/' or '\').
std::string fileNameOf(std::string_view path);

// Splits text into lines at "\n", dropping a "\r" before it.
std::vector<std::string> splitLines(std::string_view text);

} // namespace quarvane
