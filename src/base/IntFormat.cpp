/*
 * Formats integers through a printf-like template that knows only the d, i, u, x and X
 * conversions. formatIntegers copies plain text, turns "%%" into "%", and passes each "%" to
 * parseDirective, which reads flags, width and precision; formatOne then renders the next
 * argument. A directive that does not parse, or that finds no argument left, is copied as written
 * instead of failing.
 */
#include "base/IntFormat.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quarvane {

namespace {

struct Directive {
    bool left = false;     // "-"
    bool plus = false;     // "+"
    bool space = false;    // " "
    bool alternate = false;// "#"
    bool zero = false;     // "0"
    int width = 0;
    // A "." with no digits reads as precision 0, which is not the same as no precision.
    int precision = -1;    // -1: none given
    char conv = 0;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of decimal digits at pos; false when the number exceeds the
// field limit (the digits are still consumed).
bool readField(std::string_view t, std::size_t& pos, int& value)
{
    value = 0;
    bool fits = true;
    while (pos < t.size() && isDigit(t[pos])) {
        if (fits) {
            value = value * 10 + (t[pos] - '0');
            if (value > kMaxIntFieldWidth)
                fits = false;
        }
        ++pos;
    }
    return fits;
}

// Parses the directive after a "%" at pos; on success pos is after its
// conversion character.
bool parseDirective(std::string_view t, std::size_t& pos, Directive& d)
{
    // Flags may come in any order and may repeat. A length modifier such as "l" stops the parse at
    // the conversion check.
    for (; pos < t.size(); ++pos) {
        const char c = t[pos];
        if (c == '-')
            d.left = true;
        else if (c == '+')
            d.plus = true;
        else if (c == ' ')
            d.space = true;
        else if (c == '#')
            d.alternate = true;
        else if (c == '0')
            d.zero = true;
        else
            break;
    }
    if (!readField(t, pos, d.width))
        return false;
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        if (!readField(t, pos, d.precision))
            return false;
    }
    if (pos >= t.size())
        return false;
    const char conv = t[pos];
    if (conv != 'd' && conv != 'i' && conv != 'u' && conv != 'x' && conv != 'X')
        return false;
    d.conv = conv;
    ++pos;
    return true;
}

std::string digitsOf(std::uint64_t magnitude, unsigned base)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string reversed;
    while (magnitude != 0) {
        reversed += kDigits[magnitude % base];
        magnitude /= base;
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

std::string formatOne(const Directive& d, std::int64_t value)
{
    const bool isSigned = d.conv == 'd' || d.conv == 'i';
    std::string_view sign;
    std::uint64_t magnitude = 0;
    if (isSigned) {
        if (value < 0) {
            sign = "-";
            // Adding one after negating avoids overflow: -5 gives 4 + 1 = 5, and the lowest int64
            // gives its exact magnitude.
            magnitude = static_cast<std::uint64_t>(-(value + 1)) + 1;   // also for the lowest value
        } else {
            sign = d.plus ? "+" : d.space ? " " : "";
            magnitude = static_cast<std::uint64_t>(value);
        }
    } else if (value < 0 && value >= std::numeric_limits<std::int32_t>::min()) {
        magnitude = static_cast<std::uint32_t>(value);
    } else {
        magnitude = static_cast<std::uint64_t>(value);
    }

    const bool hex = d.conv == 'x' || d.conv == 'X';
    std::string digits = digitsOf(magnitude, hex ? 16 : 10);
    // digitsOf gives nothing for zero. That empty result stays empty only under an explicit
    // precision of 0, so "%.0d" of 0 prints nothing.
    if (d.precision < 0 && digits.empty())
        digits.push_back('0');
    if (d.precision > 0 && digits.size() < static_cast<std::size_t>(d.precision))
        digits.insert(0, static_cast<std::size_t>(d.precision) - digits.size(), '0');
    std::string prefix(sign);
    // No "0x" is added for zero.
    if (hex && d.alternate && magnitude != 0)
        prefix.append(d.conv == 'x' ? std::string_view("0x") : std::string_view("0X"));

    // Appended piece by piece: GCC 12 at -O3 reports a false overlap in
    // operator+ of short strings (-Wrestrict).
    const std::size_t length = prefix.size() + digits.size();
    const auto width = static_cast<std::size_t>(d.width);
    const std::size_t pad = length >= width ? 0 : width - length;
    std::string out;
    out.reserve(length + pad);
    if (d.left) {
        out.append(prefix).append(digits).append(pad, ' ');
    } else if (d.zero && d.precision < 0) {
        out.append(prefix).append(pad, '0').append(digits);
    } else {
        out.append(pad, ' ').append(prefix).append(digits);
    }
    return out;
}

} // namespace

std::string formatIntegers(std::string_view templ, std::span<const std::int64_t> args)
{
    std::string out;
    std::size_t next = 0;
    std::size_t pos = 0;
    while (pos < templ.size()) {
        const char c = templ[pos];
        if (c != '%') {
            out += c;
            ++pos;
            continue;
        }
        if (pos + 1 < templ.size() && templ[pos + 1] == '%') {
            out += '%';
            pos += 2;
            continue;
        }
        const std::size_t start = pos;
        std::size_t at = pos + 1;
        Directive d;
        // Arguments are used in order and extras are ignored. When the arguments run out, a parsed
        // directive such as "%5d" is copied whole.
        if (parseDirective(templ, at, d) && next < args.size()) {
            out += formatOne(d, args[next++]);
            pos = at;
        } else {
            // Not ours: the "%" and everything read after it stays as written;
            // the character that stopped the reading is looked at afresh.
            out.append(templ.substr(start, std::max<std::size_t>(at, start + 1) - start));
            pos = std::max<std::size_t>(at, start + 1);
        }
    }
    return out;
}

std::string formatIntegers(std::string_view templ, std::initializer_list<std::int64_t> args)
{
    return formatIntegers(templ, std::span<const std::int64_t>(args.begin(), args.size()));
}

} // namespace quarvane
