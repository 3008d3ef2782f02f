/*
 * Turns a caller's options into a queued server request in two steps. A builder calls Make, sets
 * its own flags and path parts on the result, then hands it to Queue, which moves the request and
 * the callbacks on to the server.
 */
#include "server/CollectionRequest.h"

#include "core/umbrella/Umbrella.h"
#include "server/Request.h"

#include <utility>

namespace QNServer {

namespace {
// seconds: none; a collection request waits for its answer as long as the transport does.
constexpr float NO_RESPONSE_TIMEOUT = -1.0f;
}  // namespace

std::shared_ptr<Request> CollectionRequest::Make(const char* method, const char* endpoint,
                                                 const BaseOptions& options) {
    auto request = std::make_shared<Request>();
    request->method = method;
    request->endpoint = endpoint;
    request->requireCacheDependencies = true;
    options.UpdateArgs(request->requestData.args);
    return request;
}

std::string CollectionRequest::Queue(QNCore::IServer* server, std::shared_ptr<Request> request,
                                     const std::string& group, int64_t cacheTimeOut,
                                     RequestCallbacks callbacks) {
    QNCore::IServer& target = server ? *server : QNCore::Umbrella::Instance().Server();
    // The callbacks go in as error, success, cache. Success and cache share one type, so swapping
    // them would still compile.
    return target.AddRequest(std::move(request), group, std::move(callbacks.error),
                             std::move(callbacks.success), std::move(callbacks.cache), cacheTimeOut,
                             NO_RESPONSE_TIMEOUT);
}

}  // namespace QNServer
