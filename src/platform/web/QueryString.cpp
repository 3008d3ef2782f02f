/*
 * Converts between raw bytes and the escaped text of queries and path segments. One table, built
 * at compile time, decides which bytes are written as they are, and one escaper and one unescaper
 * serve both forms, with a flag for the single difference, the meaning of "+". `Build` and `Parse`
 * put whole queries together and take them apart on top of these.
 */
#include "platform/web/QueryString.h"

#include <array>

namespace skid {
namespace {

constexpr std::string_view ESCAPED_ASCII = "!\"#$%&'+,/:;<=>?@[\\]^`{|}";

constexpr std::array<bool, 256> MakeKeptTable() {
    std::array<bool, 256> kept{};
    // Starts above the space, so the space, the control bytes, 0x7F and everything higher stay
    // false without being listed.
    for (int byte = 0x21; byte <= 0x7E; ++byte) kept[static_cast<size_t>(byte)] = true;
    for (char c : ESCAPED_ASCII) kept[static_cast<unsigned char>(c)] = false;
    return kept;
}

constexpr std::array<bool, 256> KEPT = MakeKeptTable();

// Returns -1 for a character that is no hexadecimal digit, which callers must test before using
// the value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string EscapeBytes(std::string_view bytes, bool spaceAsPlus) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Where `char` is signed, bytes from 0x80 up are negative and would index outside the
        // table without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ' && spaceAsPlus) {
            text.push_back('+');
        } else if (KEPT[byte]) {
            text.push_back(c);
        } else {
            text.push_back('%');
            // The high four bits come first: 0xC3 gives "c", then "3".
            text.push_back(DIGITS[byte >> 4]);
            text.push_back(DIGITS[byte & 0x0F]);
        }
    }
    return text;
}

std::optional<std::string> UnescapeBytes(std::string_view text, bool plusAsSpace) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusAsSpace) {
            bytes.push_back(' ');
        } else if (c == '%') {
            // Both digits must lie inside the text: in "a%2" the "%" is at 1, and 1 + 2 reaches
            // the size 3, so it fails.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            bytes.push_back(static_cast<char>(high * 16 + low));
            // Skips the two digits; the loop's own step passes the "%".
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    return bytes;
}

}  // namespace

std::string QueryString::Escape(std::string_view bytes) {
    return EscapeBytes(bytes, true);
}

std::optional<std::string> QueryString::Unescape(std::string_view text) {
    return UnescapeBytes(text, true);
}

std::string QueryString::EscapePathSegment(std::string_view bytes) {
    return EscapeBytes(bytes, false);
}

std::optional<std::string> QueryString::UnescapePathSegment(std::string_view text) {
    return UnescapeBytes(text, false);
}

std::string QueryString::Build(const Entries& entries) {
    std::string query;
    for (const auto& [key, value] : entries) {
        // Each pair writes at least its "=", so the query is empty only before the first pair,
        // even if that pair's key is empty.
        if (!query.empty()) query.push_back('&');
        query += Escape(key);
        query.push_back('=');
        query += Escape(value);
    }
    return query;
}

std::optional<QueryString::Entries> QueryString::Parse(std::string_view query) {
    Entries entries;
    while (!query.empty()) {
        const size_t end = query.find('&');
        // Without a further "&", `end` is npos and `substr` takes all that is left.
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        if (pair.empty()) continue;
        const size_t equals = pair.find('=');
        // Splitting comes before unescaping, so an escaped "&" or "=" inside a value cannot be
        // taken for a separator.
        auto key = Unescape(pair.substr(0, equals));
        auto value =
            Unescape(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1));
        if (!key || !value) return std::nullopt;
        entries.emplace_back(std::move(*key), std::move(*value));
    }
    return entries;
}

}  // namespace skid
