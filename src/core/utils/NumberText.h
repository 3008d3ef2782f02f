#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace QNCore::Utils {

// The text without a leading '+', which from_chars does not take; false for a '+' before another
// sign ("+-5"), which from_chars would read as the negative number.
inline bool WithoutLeadingPlus(std::string_view& text) {
    if (text.empty() || text.front() != '+') return true;
    text.remove_prefix(1);
    return text.empty() || (text.front() != '-' && text.front() != '+');
}

// A whole decimal 64-bit integer (one optional sign), or none.
inline std::optional<int64_t> ParseLong(std::string_view text) {
    if (!WithoutLeadingPlus(text) || text.empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A whole finite decimal float in the invariant format (one optional sign), or none.
inline std::optional<float> ParseFloat(std::string_view text) {
    if (!WithoutLeadingPlus(text) || text.empty()) return std::nullopt;
    float value = 0.0f;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The number in the invariant "#,##0" format: whole, a comma between every three digits, "-" before
// a negative one ("1,234,567", "-1,000"). The same on every machine, whatever its locale.
inline std::string FormatThousands(int64_t value) {
    // The magnitude as unsigned, so the most negative value has one too.
    uint64_t magnitude =
        value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    out.reserve(out.size() + digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

inline std::string FormatThousands(int32_t value) {
    return FormatThousands(static_cast<int64_t>(value));
}

// The same for a fractional amount, rounded half away from zero ("2.5" shows as "3"). Amounts past
// the 64-bit range show its end; one that is not a number shows as "0".
inline std::string FormatThousands(double value) {
    if (std::isnan(value)) return "0";
    const double rounded = std::round(value);
    // 2^63 as a double: the first value past the int64 range.
    constexpr double LIMIT = 9223372036854775808.0;
    if (rounded >= LIMIT) return FormatThousands(std::numeric_limits<int64_t>::max());
    if (rounded < -LIMIT) return FormatThousands(std::numeric_limits<int64_t>::min());
    return FormatThousands(static_cast<int64_t>(rounded));
}

// The English ordinal suffix of a number: "st", "nd", "rd" for a last digit 1, 2, 3 except in
// 11, 12 and 13 of every hundred (11th, 112th), "th" otherwise.
inline const char* OrdinalSuffix(int64_t number) {
    const uint64_t magnitude =
        number < 0 ? uint64_t{0} - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    const uint64_t lastTwo = magnitude % 100;
    if (lastTwo >= 11 && lastTwo <= 13) return "th";
    switch (magnitude % 10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

}  // namespace QNCore::Utils
