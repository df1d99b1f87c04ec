// A small printf-like formatter for templates that come from outside the
// program (the editors' ini files). It understands integer directives only,
// so a template can never read an argument as a pointer or a string.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quarvane {

// Formats templ with integer arguments, taken in order by the directives.
//
// Understood: "%%" and "%[flags][width][.precision]conv" with the flags
// "-", "+", " ", "#", "0", a decimal width and precision of at most
// kMaxIntFieldWidth, and conv one of d, i (signed), u (unsigned), x and X
// (hexadecimal; both print upper-case digits, as the game tools' templates
// expect, and "#" adds "0x" or "0X"). Precision is the least number of digits.
// Negative values under u, x and X show as their 32-bit two's complement.
//
// Anything else — another conversion ("%s", "%n", "%f"), a length modifier
// ("%ld"), a "*" width, a field wider than the limit, a directive with no
// argument left, a "%" at the end — is copied to the result as it stands.
// Never fails.
std::string formatIntegers(std::string_view templ, std::span<const std::int64_t> args);
std::string formatIntegers(std::string_view templ, std::initializer_list<std::int64_t> args);

// Wider fields are not understood: a template cannot ask for a huge string.
constexpr int kMaxIntFieldWidth = 255;

} // namespace quarvane
