// Saved numbers are kept as text (money and other 64-bit counts, and floats in older saves), which
// an old build, a hand edit or a damaged row can make anything. The readers take exactly the
// invariant spelling: an optional '+' or '-', then decimal digits (and, for a float, a fraction and
// an exponent); a number they accept is the one that text names, and a number they wrote reads back
// as itself.
#include "core/utils/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using QNCore::Utils::ParseFloat;
using QNCore::Utils::ParseLong;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// [+-] digits
bool IsIntegerSpelling(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (const char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

// [+-] (digits [. [digits]] | . digits) [(e|E) [+-] digits]
bool IsFloatSpelling(std::string_view text) {
    size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    size_t digits = 0;
    while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
    }
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        size_t exponent = 0;
        while (at < text.size() && IsDigit(text[at])) ++at, ++exponent;
        if (exponent == 0) return false;
    }
    return at == text.size();
}

void CheckLong(std::string_view text) {
    const auto value = ParseLong(text);
    if (!value) return;
    if (!IsIntegerSpelling(text)) __builtin_trap();
    // The same number as the C library reads from the same digits.
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const long long reference = std::strtoll(copy.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || reference != *value) __builtin_trap();
    if (ParseLong(std::to_string(*value)) != value) __builtin_trap();
}

void CheckFloat(std::string_view text) {
    const auto value = ParseFloat(text);
    if (!value) return;
    if (!IsFloatSpelling(text) || !std::isfinite(*value)) __builtin_trap();
    char written[64];
    const auto [end, error] = std::to_chars(written, written + sizeof(written), *value);
    if (error != std::errc()) __builtin_trap();
    const auto again = ParseFloat(std::string_view(written, static_cast<size_t>(end - written)));
    if (!again || std::memcmp(&*again, &*value, sizeof(float)) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckLong(text);
    CheckFloat(text);
    // The shown forms of what was read.
    if (const auto value = ParseLong(text)) {
        const std::string shown = QNCore::Utils::FormatThousands(*value);
        std::string digits;
        for (const char c : shown)
            if (c != ',') digits += c;
        if (ParseLong(digits) != value) __builtin_trap();
    }
    if (const auto value = ParseFloat(text)) QNCore::Utils::FormatThousands(static_cast<double>(*value));
    return 0;
}
