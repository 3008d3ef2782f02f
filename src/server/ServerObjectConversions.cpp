/*
 * Turns JSON scalars into C++ fields and tells the caller whether the value was taken, clamped or
 * rejected; a rejected value leaves the field as it was. The numeric overloads unwrap text through
 * NumberFromText and then convert the number found. Fractional values bound for integer fields go
 * through RoundedInteger, which prefers to round the decimal token itself, so digits that a double
 * cannot hold still count. The report functions only write warnings.
 */
#include "server/ServerObjectConversions.h"

#include "core/json/JsonNumberFormat.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QNServer {

using QNCore::JsonValue;

namespace {

// The first value above the int64 range. It is exact as a double, while the int64 maximum is not.
constexpr double TWO_POW_63 = 9223372036854775808.0;
// Caps the exponent and the fraction count, so arithmetic on them stays well inside int64 however
// long the token is.
constexpr int64_t EXPONENT_SATURATION = 1'000'000'000;
constexpr size_t MAX_INT64_DIGITS = 19;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The parts of a decimal token: value = (negative ? -1 : 1) * digits * 10^scale, with the leading
// zeros of digits dropped.
struct DecimalToken {
    bool negative = false;
    std::string digits;
    int64_t scale = 0;
};

// Reads sign, mantissa and exponent from left to right and gives none if anything is left over.
// For example, -1.50e1 has digits 150, two fraction digits and exponent 1, so scale is -1 and the
// value is -15.0. The mantissa needs a digit, and so does the exponent after an e: "." and "1e"
// give none, while ".5" and "5." pass.
std::optional<DecimalToken> SplitDecimalToken(std::string_view token) {
    DecimalToken parts;
    size_t pos = 0;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) parts.negative = token[pos++] == '-';
    size_t mantissaDigits = 0;
    int64_t fractionDigits = 0;
    bool afterPoint = false;
    for (; pos < token.size(); ++pos) {
        const char c = token[pos];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!IsDigit(c)) break;
        ++mantissaDigits;
        if (afterPoint) fractionDigits = std::min(fractionDigits + 1, EXPONENT_SATURATION);
        // A dropped zero has still been counted as a fraction digit: 0.05 keeps digits 5 with
        // scale -2.
        if (!(parts.digits.empty() && c == '0')) parts.digits.push_back(c);
    }
    if (mantissaDigits == 0) return std::nullopt;
    int64_t exponent = 0;
    if (pos < token.size() && (token[pos] == 'e' || token[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < token.size() && (token[pos] == '+' || token[pos] == '-'))
            negativeExponent = token[pos++] == '-';
        const size_t start = pos;
        for (; pos < token.size() && IsDigit(token[pos]); ++pos)
            exponent = std::min(exponent * 10 + (token[pos] - '0'), EXPONENT_SATURATION);
        if (pos == start) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (pos != token.size()) return std::nullopt;
    parts.scale = exponent - fractionDigits;
    return parts;
}

// Builds the magnitude unsigned, because the negative range reaches one further than the positive.
// The digits must come without leading zeros, which the length test would count. addOne acts
// before the sign, so it moves away from zero: -3.5 arrives as 3 and becomes -4.
std::optional<int64_t> SignedFromDigits(std::string_view digits, bool negative, bool addOne) {
    if (digits.size() > MAX_INT64_DIGITS) return std::nullopt;
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (const char digit : digits) {
        const auto value = static_cast<uint64_t>(digit - '0');
        // Tested before multiplying, so nothing wraps. After 922337203685477580, a next digit of 7
        // fits a positive number and 8 does not; a negative number still takes the 8.
        if (magnitude > (limit - value) / 10) return std::nullopt;
        magnitude = magnitude * 10 + value;
    }
    if (addOne) {
        if (magnitude == limit) return std::nullopt;
        ++magnitude;
    }
    if (!negative) return static_cast<int64_t>(magnitude);
    // A magnitude of 2^63 has no positive int64 to negate, so the minimum is returned directly.
    return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                            : -static_cast<int64_t>(magnitude);
}

// A number's integer: the integer kinds exactly, the float kinds rounded half to even from their
// token (or from the double when the value was built in code). None beyond int64.
std::optional<int64_t> RoundedInteger(const JsonValue& value) {
    if (value.IsInteger()) return value.AsInt64();
    if (!value.IsFloat() && !value.IsDouble()) return std::nullopt;
    // The token goes first because a double has only 53 bits of precision: 9007199254740993.0
    // would already have become 9007199254740992.
    if (!value.NumberToken().empty()) return RoundDecimalTokenHalfEven(value.NumberToken());
    const double number = value.AsDouble();
    if (!std::isfinite(number)) return std::nullopt;
    const double rounded = std::nearbyint(number);  // the default rounding mode: halves to even
    // The bounds differ because -2^63 fits int64 and 2^63 does not; casting a double outside the
    // range is undefined.
    if (rounded < -TWO_POW_63 || rounded >= TWO_POW_63) return std::nullopt;
    return static_cast<int64_t>(rounded);
}

// The number a string holds, read with the JSON reader's own token rules (surrounding blanks
// allowed); none for anything else, "NaN" and "Infinity" included.
std::optional<JsonValue> NumberFromText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    return JsonValue::FromNumberToken(text.substr(first, last - first + 1));
}

// Names the kind with its article, to fit after "holds" in the warnings.
const char* KindName(const JsonValue& value) {
    switch (value.GetKind()) {
        case JsonValue::Kind::NULL_VALUE:
            return "null";
        case JsonValue::Kind::BOOL:
            return "a bool";
        case JsonValue::Kind::INT32:
        case JsonValue::Kind::INT64:
            return "an integer";
        case JsonValue::Kind::FLOAT:
        case JsonValue::Kind::DOUBLE:
            return "a fractional number";
        case JsonValue::Kind::STRING:
            return "a string";
        case JsonValue::Kind::LIST:
            return "an array";
        case JsonValue::Kind::TABLE:
            return "an object";
    }
    return "a value";
}

}  // namespace

// Splits the digits at the decimal point and rounds on the text, sending exact halves to the even
// neighbour: 2.5 gives 2, 3.5 gives 4 and 2.51 gives 3.
std::optional<int64_t> RoundDecimalTokenHalfEven(std::string_view token) {
    const auto parts = SplitDecimalToken(token);
    if (!parts) return std::nullopt;
    const std::string& digits = parts->digits;
    // Nothing but zeros, which are 0 whatever the exponent; 0e99 must not fail the length test
    // below.
    if (digits.empty()) return 0;
    if (parts->scale >= 0) {
        // Checked before the zeros are appended, or a token like 1e999999999 would ask for a
        // string of that length.
        if (static_cast<int64_t>(digits.size()) + parts->scale > static_cast<int64_t>(MAX_INT64_DIGITS))
            return std::nullopt;
        std::string whole = digits;
        whole.append(static_cast<size_t>(parts->scale), '0');
        return SignedFromDigits(whole, parts->negative, false);
    }
    const auto fractionLength = static_cast<uint64_t>(-parts->scale);
    // Below 0.1: nearer to 0 than to 1.
    if (fractionLength > digits.size()) return 0;
    // Empty for values from 0.1 up to 1: 0.7 has whole "" and fraction 7, and rounding up turns
    // the empty whole into 1.
    const std::string_view whole = std::string_view(digits).substr(0, digits.size() - fractionLength);
    const std::string_view fraction = std::string_view(digits).substr(digits.size() - fractionLength);
    bool roundUp = fraction[0] > '5';
    if (fraction[0] == '5') {
        const bool aboveHalf = fraction.find_first_not_of('0', 1) != std::string_view::npos;
        const bool wholeIsOdd = !whole.empty() && (whole.back() - '0') % 2 == 1;
        roundUp = aboveHalf || wholeIsOdd;
    }
    return SignedFromDigits(whole, parts->negative, roundUp);
}

// Integers beyond int32 are clamped, so 3000000000 stores 2147483647, but a fractional kind that
// rounds to a value out of range is rejected.
ConversionResult ConvertJsonScalar(const JsonValue& value, int32_t& field) {
    if (const std::string* text = value.GetString()) {
        const auto number = NumberFromText(*text);
        return number ? ConvertJsonScalar(*number, field) : ConversionResult::REJECTED;
    }
    if (value.IsInteger()) {
        constexpr int64_t LOW = std::numeric_limits<int32_t>::min();
        constexpr int64_t HIGH = std::numeric_limits<int32_t>::max();
        const int64_t whole = value.AsInt64();
        field = static_cast<int32_t>(std::clamp(whole, LOW, HIGH));
        return whole < LOW || whole > HIGH ? ConversionResult::CLAMPED : ConversionResult::TAKEN;
    }
    const auto rounded = RoundedInteger(value);
    if (!rounded || *rounded < std::numeric_limits<int32_t>::min() ||
        *rounded > std::numeric_limits<int32_t>::max())
        return ConversionResult::REJECTED;
    field = static_cast<int32_t>(*rounded);
    return ConversionResult::TAKEN;
}

// Has no clamped case: a number beyond int64 gives no rounded integer and is rejected.
ConversionResult ConvertJsonScalar(const JsonValue& value, int64_t& field) {
    if (const std::string* text = value.GetString()) {
        const auto number = NumberFromText(*text);
        return number ? ConvertJsonScalar(*number, field) : ConversionResult::REJECTED;
    }
    const auto rounded = RoundedInteger(value);
    if (!rounded) return ConversionResult::REJECTED;
    field = *rounded;
    return ConversionResult::TAKEN;
}

ConversionResult ConvertJsonScalar(const JsonValue& value, float& field) {
    if (const std::string* text = value.GetString()) {
        const auto number = NumberFromText(*text);
        return number ? ConvertJsonScalar(*number, field) : ConversionResult::REJECTED;
    }
    if (value.IsFloat()) {
        field = value.AsFloat();
        return ConversionResult::TAKEN;
    }
    if (value.IsInteger()) {
        // Large integers lose low digits here: 16777217 becomes 16777216, and the result is still
        // TAKEN.
        field = static_cast<float>(value.AsInt64());
        return ConversionResult::TAKEN;
    }
    if (!value.IsDouble()) return ConversionResult::REJECTED;
    const double number = value.AsDouble();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        return ConversionResult::REJECTED;
    field = static_cast<float>(number);
    return ConversionResult::TAKEN;
}

// Takes real booleans only; the number 1 and the text "true" are both rejected.
ConversionResult ConvertJsonScalar(const JsonValue& value, bool& field) {
    if (!value.IsBool()) return ConversionResult::REJECTED;
    field = value.AsBool();
    return ConversionResult::TAKEN;
}

ConversionResult ConvertJsonScalar(const JsonValue& value, std::string& field) {
    if (const std::string* text = value.GetString()) {
        field = *text;
        return ConversionResult::TAKEN;
    }
    if (value.IsInteger()) {
        field = std::to_string(value.AsInt64());
        return ConversionResult::TAKEN;
    }
    if (!value.IsFloat() && !value.IsDouble()) return ConversionResult::REJECTED;
    std::string text;
    // Written to a local string first, so a failure cannot leave the field half changed.
    if (!QNCore::AppendJsonNumber(text, value.AsDouble())) return ConversionResult::REJECTED;
    field = std::move(text);
    return ConversionResult::TAKEN;
}

// TAKEN logs nothing, so callers can pass on every result.
void ReportConversion(ConversionResult result, std::string_view serverKey, const JsonValue& value,
                      const char* fieldType) {
    if (result == ConversionResult::CLAMPED) {
        skid::Log::Warn("server object: \"{}\" holds {} beyond the {} range; clamped to its bound", serverKey,
                        KindName(value), fieldType);
    } else if (result == ConversionResult::REJECTED) {
        skid::Log::Warn("server object: \"{}\" holds {} that cannot be read as {}; it is not taken",
                        serverKey, KindName(value), fieldType);
    }
}

// Only logs. `expected` goes into the sentence as it stands, so it should carry its article, as
// the KindName texts do.
void ReportShapeMismatch(std::string_view serverKey, const JsonValue& value, const char* expected) {
    skid::Log::Warn("server object: \"{}\" holds {} where {} belongs; read as empty", serverKey,
                    KindName(value), expected);
}

}  // namespace QNServer
