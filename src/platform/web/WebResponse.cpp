/*
 * Looks up a response header by a linear search that ignores case.
 */
#include "platform/web/WebResponse.h"

#include <algorithm>
#include <cctype>

namespace skid {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because `std::equal` reads as many characters from `b` as `a`
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string WebResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) return value;
    }
    // A missing header and one with an empty value look the same to the caller.
    return {};
}

}  // namespace skid
