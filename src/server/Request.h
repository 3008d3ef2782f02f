#pragma once

#include "core/json/JsonValue.h"
#include "server/CacheSearchCriteria.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QNServer {

// The arguments of one call, when it was made (milliseconds since 1970-01-01 UTC) and its URL
// without query (filled just before sending).
struct RequestData {
    QNCore::JsonTable args;
    int64_t time = 0;
    std::string uri;

    // {"args": args, "time": time, "uri": uri}
    QNCore::JsonValue ToJson() const;
};

// One call to the back-end server: what to call, its arguments, and how the object cache may
// answer it. The queue fills the signature, offset and cached time stamp as it handles it.
class Request {
public:
    static constexpr const char* GET = "GET";
    static constexpr const char* POST = "POST";
    static constexpr const char* PUT = "PUT";

    // The request data's time is now.
    Request();

    std::string method = GET;
    std::string endpoint;     // first path segment ("users", "games-settings")
    std::string uriObject;    // optional second segment (an object id)
    std::string action;       // optional third segment ("purchase", "consent")
    std::string requestHash;  // the signature, kept so a resent request carries the same one
    int64_t utcOffset = 0;    // milliseconds, copied from the queue when queued
    RequestData requestData;
    QNCore::JsonTable unAuthPayload;  // copied over the standard payload fields
    // When every one is cached (with its dependencies), the cache answers the request.
    std::vector<std::string> cacheObjectIDs;
    bool requireCacheDependencies = true;
    std::optional<CacheSearchCriteria> hitCacheSearch;
    std::vector<CacheSearchCriteria> helperCacheSearch;
    bool cacheToDisk = false;
    bool doHeadRequest = false;   // reserved
    int64_t cachedTimestamp = 0;  // server-adjusted creation time of the cached answer found when queued
    bool retryRequestFromDisk = false;
    bool forceDoRequest = false;  // sent even before the player has an id
    bool ignoreFrozenRequestsFlag = false;

    // baseURI + endpoint, then "/" + uriObject and "/" + action when they are not empty, each
    // segment escaped (a space as "%20", "/" as "%2f").
    std::string GetURL(std::string_view baseURI) const;
    // The queue key of this request under that base URL.
    std::string GetQueueKey(std::string_view baseURI) const {
        return QueueKey(GetURL(baseURI), requestData.args);
    }

    // HMAC-SHA256 keyed with the URL over the JSON text of the arguments, in Base64: calls with the
    // same URL and arguments share a key. Empty when the arguments cannot be written as JSON.
    static std::string QueueKey(std::string_view url, const QNCore::JsonTable& args);
};

}  // namespace QNServer
