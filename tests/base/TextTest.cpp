/*
 * Checks parseInteger, which reads a decimal or $-prefixed hex integer with an optional minus sign
 * and surrounding blanks, and gives nullopt for anything else. Also checks toInteger, whose error
 * message names the rejected text.
 */
#include "base/Text.h"
#include "base/Error.h"

#include <gtest/gtest.h>

namespace quarvane {
namespace {

TEST(ParseInteger, AcceptsDecimalAndDollarHex)
{
    struct Case { const char* text; std::optional<std::int64_t> value; };
    // Only "$" marks hex, so "0x10" is refused. A value past the int64 range gives nullopt, while
    // INT64_MIN itself is accepted.
    const Case cases[] = {
        {"278", 278}, {" 12 ", 12}, {"-5", -5}, {"$1F", 31}, {"$ff", 255}, {"-$10", -16},
        {"", std::nullopt}, {"$", std::nullopt}, {"12a", std::nullopt}, {"0x10", std::nullopt},
        {"99999999999999999999", std::nullopt}, {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseInteger(c.text), c.value) << c.text;
}

TEST(ToInteger, NamesTheTextItCouldNotConvert)
{
    try {
        toInteger("abc");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

} // namespace
} // namespace quarvane
