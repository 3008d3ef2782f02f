#pragma once

#include "core/services/Services.h"
#include "server/BaseOptions.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QNServer {

class Request;

// What a caller of a collection request hears: a failure, the server's answer (or a fresh cached
// one), and a stale cached answer just before the request goes out. Any may be empty.
struct RequestCallbacks {
    QNCore::ServerErrorCallback error;
    QNCore::ServerAnswerCallback success;
    QNCore::ServerAnswerCallback cache;
};

// The shared steps of the collection request builders: a new request with the options' arguments,
// queued with the options' group and cache time-out and no response time-out.
class CollectionRequest {
public:
    // A GET unless told otherwise; cache dependencies required; the options' arguments written.
    static std::shared_ptr<Request> Make(const char* method, const char* endpoint,
                                         const BaseOptions& options);
    // Queues on `server`, or on Umbrella's server when none is given. Returns the queue key, or empty
    // when nothing was queued.
    static std::string Queue(QNCore::IServer* server, std::shared_ptr<Request> request,
                             const std::string& group, int64_t cacheTimeOut, RequestCallbacks callbacks);
};

}  // namespace QNServer
