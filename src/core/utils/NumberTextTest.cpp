/*
 * Runs tables of inputs through the number formatting, parsing and ordinal helpers, with the ends
 * of the 64-bit range among the rows. Each loop prints its input when a check fails, so the
 * message names the row. The parsing table sends every text through both readers, which share the
 * sign rule but differ on fractions, exponents and range.
 */
#include "core/utils/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace QNCore::Utils {
namespace {

TEST(NumberText, ThousandsAreGroupedWithCommasWhateverTheLocale) {
    const struct {
        int64_t value;
        const char* want;
    } whole[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1000, "-1,000"},
        {1234567, "1,234,567"},
        {-12345, "-12,345"},
        {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    // The lowest int64 has no positive counterpart: its magnitude 9223372036854775808 fits only
    // the unsigned type that FormatThousands works in.
    for (auto c : whole) EXPECT_EQ(FormatThousands(c.value), c.want) << c.value;

    const struct {
        double value;
        const char* want;
    } fractional[] = {
        {2.5, "3"},          {-2.5, "-3"},
        {1499.49, "1,499"},  {999.5, "1,000"},
        {-0.4, "0"},         {1e30, "9,223,372,036,854,775,807"},
        {std::nan(""), "0"}, {-INFINITY, "-9,223,372,036,854,775,808"},
    };
    // -0.4 rounds to minus zero, and the cast to an integer drops the sign, so no "-0" appears.
    for (auto c : fractional) EXPECT_EQ(FormatThousands(c.value), c.want) << c.value;
    // An int converts equally well to int64_t and to double, so without the int32_t overload this
    // call would be ambiguous.
    EXPECT_EQ(FormatThousands(12000), "12,000") << "a plain int picks the whole-number form";
}

TEST(NumberText, SavedNumbersReadOnlyInTheirOwnSpelling) {
    const struct {
        const char* text;
        std::optional<int64_t> whole;
        std::optional<float> fraction;
    } cases[] = {
        {"42", 42, 42.0f},
        {"+7", 7, 7.0f},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min(), -9223372036854775808.0f},
        {"9223372036854775808", std::nullopt, 9223372036854775808.0f},
        {"0.5", std::nullopt, 0.5f},
        {"1e38", std::nullopt, 1e38f},
        // One sign only: a '+' before a '-' is no number.
        {"+-5", std::nullopt, std::nullopt},
        {"+-1.5", std::nullopt, std::nullopt},
        {"++5", std::nullopt, std::nullopt},
        {"1e39", std::nullopt, std::nullopt},
        {"NaN", std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
    };
    // For "0.5" from_chars stops at the point, and ParseLong refuses the text because some is left
    // over. "9223372036854775808" is one past the int64 maximum, so only ParseFloat takes it.
    for (const auto& c : cases) {
        EXPECT_EQ(ParseLong(c.text), c.whole) << c.text;
        EXPECT_EQ(ParseFloat(c.text), c.fraction) << c.text;
    }
}

TEST(NumberText, OrdinalSuffixesFollowEnglishForEveryNumber) {
    const struct {
        int64_t number;
        const char* want;
    } cases[] = {{1, "st"},   {2, "nd"},   {3, "rd"},   {4, "th"},   {11, "th"},  {12, "th"},
                 {13, "th"},  {21, "st"},  {22, "nd"},  {23, "rd"},  {100, "th"}, {101, "st"},
                 {111, "th"}, {112, "th"}, {113, "th"}, {121, "st"}, {0, "th"},   {-1, "st"}};
    // The suffix goes by magnitude, so -1 gives "st". 111 leaves 11 modulo 100 and gives "th",
    // while 121 leaves 21 and gives "st".
    for (auto c : cases) EXPECT_STREQ(OrdinalSuffix(c.number), c.want) << c.number;
}

}  // namespace
}  // namespace QNCore::Utils
