#pragma once

#include <string>

namespace QNCore {

// Appends value the way the service's writer has always printed numbers: rounded to 15 significant
// digits (halves away from zero), trailing zeros dropped; plain notation when the decimal exponent
// is in [-4, 14] ("0.0001", "123456789012345"), otherwise d[.ddd]E+XX / E-XX with a sign and at
// least two exponent digits ("1E-05", "1E+15"). Negative zero prints "0". Locale-independent.
// Returns false and appends nothing for NaN and infinities, which JSON cannot carry.
bool AppendJsonNumber(std::string& out, double value);

}  // namespace QNCore
