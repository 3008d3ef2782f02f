#include "server/Request.h"

#include "core/json/JsonSerializer.h"
#include "core/utils/TimeUtils.h"
#include "platform/codec/Digest.h"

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
    std::string url(baseURI);
    url += endpoint;
    if (!uriObject.empty()) url += "/" + uriObject;
    if (!action.empty()) url += "/" + action;
    return url;
}

std::string Request::QueueKey(std::string_view url, const QNCore::JsonTable& args) {
    const auto text = QNCore::JsonSerializer::JsonEncode(QNCore::JsonValue(args));
    if (!text) return {};
    return skid::Digest::HmacSha256Base64(url, *text);
}

}  // namespace QNServer
