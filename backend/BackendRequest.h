#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/JsonValue.h"

namespace QNBackend {

// One call as it arrived, before any check: the method, the path, and the payload fields (for GET
// the query's parameters, each a string; otherwise the JSON body's members).
struct BackendRequest {
    // bytes: bodies and "request_data" texts above this are refused before they are read.
    static constexpr size_t MAX_BODY_BYTES = size_t{1} << 20;
    // Lists and objects inside each other, the outermost counting as 1.
    static constexpr size_t MAX_JSON_DEPTH = 32;

    std::string method;
    // The path as the client wrote it (escaped), which its signed "uri" must name.
    std::string rawPath;
    // The same path decoded, split into segments for routing.
    std::string path;
    QNCore::JsonTable payload;
    // Non-GET calls name their player in the query too.
    std::optional<std::string> queryPlayerId;

    // GET: the parameters as decoded by the HTTP layer. A name given twice is refused (error says
    // so): the signed text and the one acted on must be the same.
    static std::optional<BackendRequest> FromQuery(
        std::string method, std::string rawPath, std::string path,
        const std::vector<std::pair<std::string, std::string>>& params, std::string* error);
    // POST and PUT: the body must be one JSON object within the limits.
    static std::optional<BackendRequest> FromBody(
        std::string method, std::string rawPath, std::string path, std::string_view body,
        const std::vector<std::pair<std::string, std::string>>& params, std::string* error);

    // The payload's string field, or empty.
    std::string Field(std::string_view key) const;
};

}  // namespace QNBackend
