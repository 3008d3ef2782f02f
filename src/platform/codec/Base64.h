#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skid {

// Base64 with the standard alphabet (A-Z a-z 0-9 + /), '=' padding and no line breaks.

std::string Base64Encode(std::string_view bytes);

// The bytes, or none unless the text is exactly the standard encoding of some bytes: a length that
// is a multiple of 4, only alphabet characters, at most two '=' and only at the end, and zero in the
// unused low bits of the last character (so every byte string has one accepted text). Whitespace
// and the URL-safe alphabet are rejected.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace skid
