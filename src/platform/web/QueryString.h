#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skid {

// The query-string form the game's back-end calls use, and its inverse for the back-end. Escaping
// works on the UTF-8 bytes: the space becomes "+"; control bytes, bytes above 0x7E and the reserved
// and unsafe ASCII bytes (! " # $ % & ' + , / : ; < = > ? @ [ \ ] ^ ` { | }) become "%" and two
// lowercase hexadecimal digits; letters, digits and ( ) * - . _ ~ stay as they are.
class QueryString {
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;

    static std::string Escape(std::string_view bytes);
    // "+" is a space and "%hh" a byte (either case of hex digit); other bytes stand for themselves.
    // Empty when a "%" is not followed by two hexadecimal digits.
    static std::optional<std::string> Unescape(std::string_view text);

    // One path segment (an object id, an action) in the same form, but with the space as "%20": in a
    // path "+" is a plus, so a space written as "+" would come back as one.
    static std::string EscapePathSegment(std::string_view bytes);
    // Its inverse: "%hh" is a byte and "+" a plus. Empty on a broken "%".
    static std::optional<std::string> UnescapePathSegment(std::string_view text);

    // key=value pairs, each side escaped, joined by "&", in the given order.
    static std::string Build(const Entries& entries);
    // The inverse: pairs split on "&" and at the first "=" (a pair without one has an empty value),
    // empty pairs skipped, repeated keys kept in order. Empty when any part fails to unescape.
    static std::optional<Entries> Parse(std::string_view query);
};

}  // namespace skid
