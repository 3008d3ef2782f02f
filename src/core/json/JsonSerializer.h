#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/JsonValue.h"

namespace QNCore {

// Limits on text the reader accepts; the defaults suit server answers, settings documents and
// saved data.
struct JsonDecodeOptions {
    // Lists and tables inside each other; the outermost counts as 1. Capped at
    // JsonSerializer::MAX_SUPPORTED_DEPTH so a worker thread's stack always suffices.
    size_t maxDepth = 256;
    size_t maxInputBytes = size_t{64} << 20;
};

// The service's JSON text. The writer's output is exact ({"a":1, "b":[1, 2]}, numbers printed as
// doubles with 15 significant digits, every character outside printable ASCII as a lowercase \u
// escape) because request keys and signatures are computed over it. Everything it writes, the
// reader reads back with the default options.
//
// Stateless: safe to call from any number of threads at once. Never throws.
class JsonSerializer {
public:
    static constexpr size_t MAX_SUPPORTED_DEPTH = 1024;

    // None when the value holds a NaN or an infinity, or nests deeper than the default maxDepth.
    static std::optional<std::string> JsonEncode(const JsonValue& value);

    // None for text that is not one JSON value (surrounded by optional space, tab, CR or LF), or
    // that breaks the limits; error, when given, then says what was wrong and at which byte offset.
    static std::optional<JsonValue> JsonDecode(std::string_view text, std::string* error = nullptr);
    static std::optional<JsonValue> JsonDecode(std::string_view text, const JsonDecodeOptions& options,
                                               std::string* error = nullptr);
};

}  // namespace QNCore
