#pragma once

#include <string>
#include <string_view>

namespace QNCore {

// UTF-8 steps shared by the JSON writer and reader, so both treat broken text the same way and the
// writer never produces text its reader rejects.

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The code point that starts at text[pos], moving pos past it. A byte that does not start a
// well-formed sequence (overlong forms, encoded surrogates, values above U+10FFFF, cut-off
// sequences) reads as U+FFFD and consumes the longest prefix that could have begun a valid
// sequence, at least one byte. pos must be inside text.
char32_t ReadUtf8CodePoint(std::string_view text, size_t& pos);

// A scalar value (not a surrogate, at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace QNCore
