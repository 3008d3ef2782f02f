#include "core/json/JsonNumberFormat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace QNCore {

namespace {

constexpr int SIGNIFICANT_DIGITS = 15;
constexpr uint64_t TEN_POW_15 = 1'000'000'000'000'000;
constexpr uint64_t TEN_POW_16 = 10 * TEN_POW_15;

// Exponents outside [MIN_PLAIN_EXPONENT, SIGNIFICANT_DIGITS) switch to scientific notation.
constexpr int MIN_PLAIN_EXPONENT = -4;

// value = d1.d2d3... x 10^exponent; digits carry no trailing zeros.
struct RoundedDecimal {
    std::string digits;
    int exponent = 0;
};

// When the exact binary value has exactly 16 significant digits ending in 5, it sits on a halfway
// point at 15 digits: returns those 16 digits and sets exponent to the decimal exponent of the first.
// to_chars breaks such ties to even; the writer's text rounds them away from zero.
std::optional<uint64_t> HalfwaySixteenDigits(double magnitude, int& exponent) {
    const auto bits = std::bit_cast<uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int binaryExponent = -1074;
    if (biased != 0) {
        mantissa |= uint64_t{1} << 52;
        binaryExponent = biased - 1075;
    }
    if (mantissa == 0) return std::nullopt;
    const int trailingZeros = std::countr_zero(mantissa);
    mantissa >>= trailingZeros;
    binaryExponent += trailingZeros;

    // magnitude = mantissa * 2^e = digits * 10^e, where digits = mantissa * 5^-e (e < 0) or
    // mantissa / 5^e (e >= 0, only when that divides evenly; otherwise the last digit is even).
    uint64_t digits = mantissa;
    if (binaryExponent < 0) {
        for (int i = 0; i < -binaryExponent; ++i) {
            digits *= 5;  // below 2^53 * 5 before the check: no overflow
            if (digits >= TEN_POW_16) return std::nullopt;
        }
    } else {
        for (int i = 0; i < binaryExponent; ++i) {
            if (digits % 5 != 0) return std::nullopt;
            digits /= 5;
        }
        if (digits % 5 != 0) return std::nullopt;
    }
    if (digits < TEN_POW_15 || digits >= TEN_POW_16) return std::nullopt;
    exponent = binaryExponent + SIGNIFICANT_DIGITS;
    return digits;
}

void DropTrailingZeros(std::string& digits) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// to_chars' scientific text "d[.ddd]e[+-]XX" as digits and exponent.
RoundedDecimal ReadScientific(const char* text, const char* end) {
    const std::string_view written(text, static_cast<size_t>(end - text));
    const size_t e = written.find('e');
    RoundedDecimal decimal;
    decimal.digits.push_back(written[0]);
    if (e > 1) decimal.digits.append(written.substr(2, e - 2));
    const std::string_view exponentText = written.substr(e + 1);
    const bool negative = exponentText[0] == '-';
    std::from_chars(exponentText.data() + 1, exponentText.data() + exponentText.size(), decimal.exponent);
    if (negative) decimal.exponent = -decimal.exponent;
    return decimal;
}

// The 15-digit rounding from the shortest digits that read back as the value, which are cheaper
// to find than the exact expansion. A normal double lies within half an ulp of them, less than
// 0.12 units in the 15th digit, so they round as the exact value does unless what they hold past
// the 15th digit is within that of a half: then none, and the caller rounds the exact value.
// Below the normal range an ulp is too coarse for that bound: none.
std::optional<RoundedDecimal> RoundFromShortestDigits(double magnitude) {
    constexpr int CLEARLY_BELOW_HALF = 38;  // hundredths of a unit in the 15th digit
    constexpr int CLEARLY_ABOVE_HALF = 62;
    if (magnitude < std::numeric_limits<double>::min()) return std::nullopt;
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), magnitude, std::chars_format::scientific);
    RoundedDecimal rounded = ReadScientific(text, result.ptr);
    std::string& digits = rounded.digits;
    if (digits.size() > static_cast<size_t>(SIGNIFICANT_DIGITS)) {
        const int past = (digits[SIGNIFICANT_DIGITS] - '0') * 10 +
                         (digits.size() > SIGNIFICANT_DIGITS + 1 ? digits[SIGNIFICANT_DIGITS + 1] - '0' : 0);
        if (past > CLEARLY_BELOW_HALF && past < CLEARLY_ABOVE_HALF) return std::nullopt;
        digits.resize(SIGNIFICANT_DIGITS);
        if (past >= CLEARLY_ABOVE_HALF) {
            size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');  // 999... carried into a new leading digit
                ++rounded.exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    DropTrailingZeros(digits);
    return rounded;
}

RoundedDecimal RoundToSignificantDigits(double magnitude) {
    if (auto rounded = RoundFromShortestDigits(magnitude)) return std::move(*rounded);

    RoundedDecimal rounded;
    int halfwayExponent = 0;
    if (const auto halfway = HalfwaySixteenDigits(magnitude, halfwayExponent)) {
        const uint64_t up = *halfway / 10 + 1;
        rounded.exponent = up == TEN_POW_15 ? halfwayExponent + 1 : halfwayExponent;
        rounded.digits = std::to_string(up);
        DropTrailingZeros(rounded.digits);
        return rounded;
    }

    // "d.dddddddddddddde+XX": correctly rounded from the exact binary value.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), magnitude, std::chars_format::scientific,
                                      SIGNIFICANT_DIGITS - 1);
    rounded = ReadScientific(text, result.ptr);
    DropTrailingZeros(rounded.digits);
    return rounded;
}

void AppendScientific(std::string& out, const RoundedDecimal& rounded) {
    out.push_back(rounded.digits[0]);
    if (rounded.digits.size() > 1) {
        out.push_back('.');
        out.append(rounded.digits, 1);
    }
    out.push_back('E');
    out.push_back(rounded.exponent < 0 ? '-' : '+');
    const int exponent = std::abs(rounded.exponent);
    if (exponent < 10) out.push_back('0');
    out.append(std::to_string(exponent));
}

void AppendPlain(std::string& out, const RoundedDecimal& rounded) {
    const std::string& digits = rounded.digits;
    if (rounded.exponent < 0) {
        out.append("0.");
        out.append(static_cast<size_t>(-rounded.exponent - 1), '0');
        out.append(digits);
        return;
    }
    const auto integerDigits = static_cast<size_t>(rounded.exponent) + 1;
    if (digits.size() <= integerDigits) {
        out.append(digits);
        out.append(integerDigits - digits.size(), '0');
        return;
    }
    out.append(digits, 0, integerDigits);
    out.push_back('.');
    out.append(digits, integerDigits);
}

}  // namespace

void AppendWholeNumber(std::string& out, int64_t value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    out.append(text, result.ptr);
}

bool AppendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) return false;
    if (value == 0) {
        out.push_back('0');  // negative zero too
        return true;
    }
    if (std::fabs(value) < static_cast<double>(WHOLE_DIGITS_LIMIT) && std::trunc(value) == value) {
        // At most 15 digits, so the rounding below would give them back unchanged, in plain notation.
        AppendWholeNumber(out, static_cast<int64_t>(value));
        return true;
    }
    if (value < 0) out.push_back('-');
    const RoundedDecimal rounded = RoundToSignificantDigits(std::fabs(value));
    if (rounded.exponent >= MIN_PLAIN_EXPONENT && rounded.exponent < SIGNIFICANT_DIGITS) {
        AppendPlain(out, rounded);
    } else {
        AppendScientific(out, rounded);
    }
    return true;
}

}  // namespace QNCore
