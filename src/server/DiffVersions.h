#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace QNServer {

// App versions as the shipped diffs name them: dotted numbers ("1.2.0"), compared field by field.
// A version names a diff file, so only digits and dots count as one.
class DiffVersions {
public:
    // The lines of a DiffVersions text naming a version above `storedVersion`, in file order;
    // lines are trimmed, and a blank line or one that is not a version is skipped (logged).
    static std::vector<std::string> After(std::string_view text, std::string_view storedVersion);
    // Field by field as numbers; a missing field ranks below any present one. -1, 0 or 1.
    static int Compare(std::string_view a, std::string_view b);
    // Digits and dots, no empty field, at most 64 characters.
    static bool IsVersion(std::string_view version);
};

}  // namespace QNServer
