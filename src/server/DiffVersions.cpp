/*
 * Picks from a text of version lines those above a stored version. After cuts the text into lines,
 * trims them, and lets only lines that pass IsVersion reach Compare. Both rest on SplitVersion,
 * whose views point into the caller's text and must not outlive it.
 */
#include "server/DiffVersions.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace QNServer {

namespace {

constexpr size_t MAX_LOGGED_LINE = 40;
constexpr size_t MAX_VERSION_CHARS = 64;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// An empty field is kept: "1..2" gives three fields and an empty text gives one, which lets
// IsVersion refuse them.
std::vector<std::string_view> SplitVersion(std::string_view version) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t dot = version.find('.', start);
        fields.push_back(version.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return fields;
        start = dot + 1;
    }
}

// A field as a number; digits only (a field that is not one reads as 0 and still ranks as present).
uint64_t FieldValue(std::string_view field) {
    uint64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
        // Stops at the largest value instead of wrapping, so a very long field still ranks high;
        // two such fields compare as equal.
        value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

int DiffVersions::Compare(std::string_view a, std::string_view b) {
    const auto left = SplitVersion(a);
    const auto right = SplitVersion(b);
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A shorter version ranks lower once the shared fields are equal, so "1.1" comes before
        // "1.1.0".
        if (i >= left.size()) return -1;
        if (i >= right.size()) return 1;
        const uint64_t x = FieldValue(left[i]);
        const uint64_t y = FieldValue(right[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool DiffVersions::IsVersion(std::string_view version) {
    if (version.empty() || version.size() > MAX_VERSION_CHARS) return false;
    for (std::string_view field : SplitVersion(version))
        if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return true;
}

std::vector<std::string> DiffVersions::After(std::string_view text, std::string_view storedVersion) {
    std::vector<std::string> versions;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const std::string_view line =
            Trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // One past the size ends the loop after a last line that has no newline.
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        // The empty rest after a final newline ends the loop without a warning; blank lines before
        // it are logged.
        if (line.empty() && end == std::string_view::npos) break;
        if (!IsVersion(line)) {
            skid::Log::Warn("server cache: DiffVersions line {:?} is not a version; skipped",
                            line.substr(0, MAX_LOGGED_LINE));
            continue;
        }
        if (Compare(line, storedVersion) > 0) versions.emplace_back(line);
    }
    return versions;
}

}  // namespace QNServer
