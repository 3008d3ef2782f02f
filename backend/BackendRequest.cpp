/*
 * Turns the parts of an HTTP call into one BackendRequest. FromQuery makes the payload from the
 * query parameters, while FromBody decodes it from the JSON body and takes just the player id from
 * the query. Both refuse a repeated parameter name before they build anything, and a refusal is
 * nullopt with its reason in *error. Field then reads either kind of payload in the same way.
 */
#include "backend/BackendRequest.h"

#include "core/json/JsonSerializer.h"

namespace QNBackend {

namespace {

constexpr const char* AUTH_PLAYER_ID = "auth_player_id";

// Compares each pair of names once, exactly as given: for a, b, a the match is found at i = 0, j =
// 2.
bool HasRepeatedName(const std::vector<std::pair<std::string, std::string>>& params, std::string* error) {
    for (size_t i = 0; i < params.size(); ++i)
        for (size_t j = i + 1; j < params.size(); ++j)
            if (params[i].first == params[j].first) {
                *error = "the parameter \"" + params[i].first + "\" is given twice";
                return true;
            }
    return false;
}

}  // namespace

std::optional<BackendRequest> BackendRequest::FromQuery(
    std::string method, std::string rawPath, std::string path,
    const std::vector<std::pair<std::string, std::string>>& params, std::string* error) {
    if (HasRepeatedName(params, error)) return std::nullopt;
    BackendRequest request;
    request.method = std::move(method);
    request.rawPath = std::move(rawPath);
    request.path = std::move(path);
    for (const auto& [name, value] : params) request.payload.Set(name, value);
    return request;
}

std::optional<BackendRequest> BackendRequest::FromBody(
    std::string method, std::string rawPath, std::string path, std::string_view body,
    const std::vector<std::pair<std::string, std::string>>& params, std::string* error) {
    // A repeat of any name refuses the call, although auth_player_id is the one parameter used
    // here.
    if (HasRepeatedName(params, error)) return std::nullopt;
    QNCore::JsonDecodeOptions options;
    options.maxDepth = MAX_JSON_DEPTH;
    options.maxInputBytes = MAX_BODY_BYTES;
    std::string reason;
    auto decoded = QNCore::JsonSerializer::JsonDecode(body, options, &reason);
    // A body such as [1] decodes but is not a table, hence the two messages.
    if (!decoded || !decoded->IsTable()) {
        *error = decoded ? "the body is not a JSON object" : "the body is not JSON: " + reason;
        return std::nullopt;
    }
    BackendRequest request;
    request.method = std::move(method);
    request.rawPath = std::move(rawPath);
    request.path = std::move(path);
    request.payload = std::move(*decoded->GetTable());
    for (const auto& [name, value] : params)
        if (name == AUTH_PLAYER_ID) request.queryPlayerId = value;
    return request;
}

std::string BackendRequest::Field(std::string_view key) const {
    // A missing field and one of another type, such as the number 7, both give "", so a caller
    // cannot tell them apart.
    const QNCore::JsonValue* value = payload.Find(key);
    return value && value->IsString() ? *value->GetString() : std::string();
}

}  // namespace QNBackend
