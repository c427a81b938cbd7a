/*
 * Pins down the text conversions: which strings StrToInt accepts, the exact message it throws for
 * the rejected ones, and that UpperCase changes nothing but a to z.
 */
#include <gtest/gtest.h>

#include "rtl/str_to_int.h"
#include "rtl/upper_case.h"

namespace morl {
namespace {

TEST(StrToInt, AcceptsBlanksSignDecimalAndHexadecimal) {
    // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit
    // int and the minus sign is applied after the literal is read.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"1234", 1234},       {"  1234", 1234},     {"+17", 17},          {"-17", -17},
        {"0", 0},             {"007", 7},           {"$FF", 255},         {"$ff", 255},
        {"0X1F", 31},         {"0x1f", 31},         {"-$10", -16},        {" -0X10", -16},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"$7FFFFFFF", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectsEverythingElseWithTheConversionMessage) {
    // Leading spaces are skipped, but a tab, a trailing space or a space after the sign is
    // refused. $80000000 fails too: hexadecimal is held to the signed range and does not wrap to a
    // negative number.
    const char* cases[] = {"",       "   ",        "ABC",        "12a",         "1234 ",       "\t5",
                           "+",      "-",          "$",          "0X",          "1.5",         "1e3",
                           "- 5",    "2147483648", "-2147483649", "$80000000", "99999999999", "0x-5"};
    for (const char* text : cases) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(UpperCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(UpperCase("/c:1234"), "/C:1234");
    EXPECT_EQ(UpperCase("preview"), "PREVIEW");
    EXPECT_EQ(UpperCase("aZz{`@["), "AZZ{`@[");
    EXPECT_EQ(UpperCase("\xe9t\xe9"), "\xe9T\xe9");             // Latin-1 letters stay
    EXPECT_EQ(UpperCase("\xc3\xa9t\xc3\xa9"), "\xc3\xa9T\xc3\xa9");  // so do UTF-8 sequences
    EXPECT_EQ(UpperCase(""), "");
}

}  // namespace
}  // namespace morl
