/*
 * Turns a `Request` into the web request to send. `Build` writes the request data as JSON text
 * once, and `Payload` wraps that text with the identity fields and a signature. A GET carries the
 * payload in its query, the other methods in a JSON body. The signature is kept in
 * `request.requestHash` and the text it covers in the caller's `signedText`, so the two must stay
 * together between sends of one request.
 */
#include "server/RequestEnvelope.h"

#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"
#include "platform/web/QueryString.h"
#include "server/AuthDetails.h"
#include "server/Request.h"

namespace QNServer {

using QNCore::JsonSerializer;
using QNCore::JsonTable;
using QNCore::JsonValue;

namespace {

// The match is case-sensitive: "get" gives no method, and `Build` then fails before the signature
// is touched.
std::optional<skid::WebMethod> ParseMethod(const std::string& method) {
    if (method == "GET") return skid::WebMethod::GET;
    if (method == "POST") return skid::WebMethod::POST;
    if (method == "PUT") return skid::WebMethod::PUT;
    if (method == "DELETE") return skid::WebMethod::DELETE;
    return std::nullopt;
}

// A payload value in a query: a string as it is, a whole number in decimal, an absent value as
// "null", anything else as its JSON text.
std::string QueryValue(const JsonValue& value) {
    if (const std::string* text = value.GetString()) return *text;
    if (value.IsNull()) return "null";
    if (value.IsInteger()) return std::to_string(value.AsInt64Exact());
    if (value.IsBool()) return value.AsBool() ? "true" : "false";
    // A value that cannot be encoded becomes "null" in a query, while a body that cannot be
    // encoded makes `Build` fail.
    return JsonSerializer::JsonEncode(value).value_or("null");
}

JsonTable Payload(Request& request, std::string& signedText, const AuthDetails& auth,
                  const std::string& appVersion, const std::string& requestDataText) {
    JsonTable payload;
    payload.Set("install_id", auth.authInstallId);
    payload.Set("game_id", RequestEnvelope::GAME_ID);
    payload.Set("game_edition_id", auth.authGameEditionId.empty() ? std::string(AuthDetails::GAME_EDITION_ID)
                                                                  : auth.authGameEditionId);
    payload.Set("game_edition_version", appVersion);
    payload.Set("auth_resource_variant", auth.authResourceVariant);
    payload.Set("utc_offset", request.utcOffset);
    // Set as a string, not as a nested table, so a body holds it as JSON text within JSON.
    payload.Set("request_data", requestDataText);

    // The signature covers the exact text sent: it is kept only while that text is the same (a
    // resend after 202), and made anew when it changed (a 421 rewrote "uri").
    if (request.requestHash.empty() || signedText != requestDataText) {
        // Clearing both first means that without a creation key no old signature remains, and
        // "request_data_hash" is left out below.
        request.requestHash.clear();
        signedText.clear();
        if (!auth.authCreationKey.empty()) {
            request.requestHash = skid::Digest::HmacSha256Base64(auth.authCreationKey, requestDataText);
            signedText = requestDataText;
        }
    }
    if (!request.requestHash.empty()) payload.Set("request_data_hash", request.requestHash);
    if (auth.HasPlayer()) payload.Set("auth_player_id", auth.authPlayerId);
    // Runs last so that the request's own value wins: a "utc_offset" in `unAuthPayload` would
    // replace the one set above.
    for (const auto& [key, value] : request.unAuthPayload) payload.Set(key, value);
    return payload;
}

}  // namespace

std::optional<skid::WebRequest> RequestEnvelope::Build(Request& request, std::string& signedText,
                                                       const AuthDetails& auth, const std::string& appVersion,
                                                       std::string& error) {
    const auto method = ParseMethod(request.method);
    if (!method) {
        error = "unknown method " + request.method;
        return std::nullopt;
    }
    // `requestData.uri` must be filled by now, as it is part of the signed text and also the base
    // of the URL below.
    const auto requestDataText = JsonSerializer::JsonEncode(request.requestData.ToJson());
    if (!requestDataText) {
        error = "the request data cannot be written as JSON";
        return std::nullopt;
    }
    const JsonTable payload = Payload(request, signedText, auth, appVersion, *requestDataText);

    skid::WebRequest web;
    web.method = *method;
    if (*method == skid::WebMethod::GET) {
        skid::QueryString::Entries entries;
        for (const auto& [key, value] : payload) entries.emplace_back(key, QueryValue(value));
        // The "?" is added without a check, so `uri` must not carry a query of its own.
        web.url = request.requestData.uri + "?" + skid::QueryString::Build(entries);
        return web;
    }
    web.url = request.requestData.uri;
    // The player id goes into the URL as well as the body; without a player the URL has no query.
    if (auth.HasPlayer()) web.url += "?auth_player_id=" + skid::QueryString::Escape(auth.authPlayerId);
    const auto body = JsonSerializer::JsonEncode(JsonValue(payload));
    if (!body) {
        error = "the payload cannot be written as JSON";
        return std::nullopt;
    }
    web.body = *body;
    web.headers.emplace_back(CONTENT_TYPE, JSON_CONTENT_TYPE);
    return web;
}

}  // namespace QNServer
