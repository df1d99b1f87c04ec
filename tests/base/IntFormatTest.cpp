/*
 * Checks formatIntegers, which fills printf-style integer directives in a template from a list of
 * 64-bit values. Every directive it does not handle is left in the output exactly as written.
 */
#include "base/IntFormat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quarvane {
namespace {

TEST(IntFormatTest, Directives)
{
    // Each case names one rule. %u and %x reduce a negative value to its low 32 bits, so -1 gives
    // 4294967295, and both x and X print upper-case digits. A directive left as text takes no
    // argument: in "%s and %d" the 1 goes to %d. Likewise, in "%256d|%255d" the rejected width 256
    // leaves the 1 for %255d, padded with 254 blanks to 255 characters. Also "%.0d" of 0 prints
    // nothing, and a 0 flag is ignored when a precision is given.
    struct Case {
        const char* name;
        const char* templ;
        std::vector<std::int64_t> args;
        std::string expected;
    } const cases[] = {
        {"plain_text", "Wait", {}, "Wait"},
        {"decimal_and_integer", "%d/%i", {-5, 7}, "-5/7"},
        {"unsigned_of_negative_is_32_bit", "%u", {-1}, "4294967295"},
        {"hex_digits_upper_in_both", "%x %X", {255, 255}, "FF FF"},
        {"hex_of_negative_is_32_bit", "%x", {-2}, "FFFFFFFE"},
        {"precision_pads_digits", "$%.4x: ", {0x11C}, "$011C: "},
        {"precision_zero_of_zero_is_empty", "[%.0d]", {0}, "[]"},
        {"width_right_aligns", "[%5d]", {42}, "[   42]"},
        {"minus_left_aligns", "[%-5d]", {42}, "[42   ]"},
        {"zero_pads_after_sign", "[%05d]", {-42}, "[-0042]"},
        {"zero_ignored_with_precision", "[%06.3d]", {7}, "[   007]"},
        {"plus_and_space", "%+d % d %+d", {3, 3, -3}, "+3  3 -3"},
        {"alternate_hex", "%#x %#X %#x", {26, 26, 0}, "0x1A 0X1A 0"},
        {"lowest_value", "%d", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        {"percent_percent", "100%%", {}, "100%"},
        {"string_directive_stays", "%s and %d", {1}, "%s and 1"},
        {"pointer_and_store_stay", "%p%n", {1, 2}, "%p%n"},
        {"float_with_fields_stays", "%5.2f", {1}, "%5.2f"},
        {"length_modifier_stays", "%ld", {1}, "%ld"},
        {"star_width_stays", "%*d", {5, 1}, "%*d"},
        {"missing_argument_stays", "%d %d", {1}, "1 %d"},
        {"trailing_percent", "50%", {}, "50%"},
        {"too_wide_stays", "%256d|%255d", {1, 2}, "%256d|" + std::string(254, ' ') + "1"},
        {"too_precise_stays", "%.999999999999d", {1}, "%.999999999999d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatIntegers(c.templ, c.args), c.expected);
    }
}

} // namespace
} // namespace quarvane
