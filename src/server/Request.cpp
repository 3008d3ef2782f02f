#include "server/Request.h"

#include "core/json/JsonSerializer.h"
#include "core/utils/TimeUtils.h"
#include "platform/codec/Digest.h"
#include "platform/web/QueryString.h"

namespace QNServer {

QNCore::JsonValue RequestData::ToJson() const {
    QNCore::JsonTable table;
    table.Set("args", args);
    table.Set("time", time);
    table.Set("uri", uri);
    return table;
}

Request::Request() {
    requestData.time = QNCore::Utils::TimeUtils::GetEpochTimeMills();
}

std::string Request::GetURL(std::string_view baseURI) const {
    // The segments are data (an object id may hold anything): escaped, they cannot add a path step
    // or start a query.
    std::string url(baseURI);
    url += skid::QueryString::EscapePathSegment(endpoint);
    if (!uriObject.empty()) url += "/" + skid::QueryString::EscapePathSegment(uriObject);
    if (!action.empty()) url += "/" + skid::QueryString::EscapePathSegment(action);
    return url;
}

std::string Request::QueueKey(std::string_view url, const QNCore::JsonTable& args) {
    const auto text = QNCore::JsonSerializer::JsonEncode(QNCore::JsonValue(args));
    if (!text) return {};
    return skid::Digest::HmacSha256Base64(url, *text);
}

}  // namespace QNServer
