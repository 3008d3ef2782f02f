#pragma once

#include <cstdint>
#include <string>

namespace QNCore {

// Appends value the way the service's writer has always printed numbers: rounded to 15 significant
// digits (halves away from zero), trailing zeros dropped; plain notation when the decimal exponent
// is in [-4, 14] ("0.0001", "123456789012345"), otherwise d[.ddd]E+XX / E-XX with a sign and at
// least two exponent digits ("1E-05", "1E+15"). Negative zero prints "0". Locale-independent.
// Returns false and appends nothing for NaN and infinities, which JSON cannot carry.
bool AppendJsonNumber(std::string& out, double value);

// Whole numbers of up to 15 digits print as themselves: what AppendJsonNumber gives for a value of
// magnitude below WHOLE_DIGITS_LIMIT, without the rounding.
inline constexpr int64_t WHOLE_DIGITS_LIMIT = 1'000'000'000'000'000;
void AppendWholeNumber(std::string& out, int64_t value);

}  // namespace QNCore
