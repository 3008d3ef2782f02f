#pragma once

#include "core/services/Services.h"
#include "server/Request.h"

#include <memory>
#include <string>
#include <vector>

namespace QNServer {

// A server client that sends nothing: it keeps every request with its callbacks, so a test (or a
// run without a back-end) answers each one as it chooses, or never.
class RecordingServer final : public QNCore::IServer {
public:
    struct QueuedRequest {
        std::shared_ptr<Request> request;
        std::string groupId;
        QNCore::ServerErrorCallback error;
        QNCore::ServerAnswerCallback finished;
        QNCore::ServerAnswerCallback cache;
        int64_t cacheTimeout = 0;
        float responseTimeout = 0.0f;
    };

    std::string AddRequest(std::shared_ptr<Request> request, const std::string& groupId,
                           QNCore::ServerErrorCallback error, QNCore::ServerAnswerCallback finished,
                           QNCore::ServerAnswerCallback cache, int64_t cacheTimeout,
                           float responseTimeout) override {
        std::string key = request ? request->GetQueueKey(BASE_URI) : std::string();
        m_requests.push_back({std::move(request), groupId, std::move(error), std::move(finished),
                              std::move(cache), cacheTimeout, responseTimeout});
        return key;
    }
    void WriteOutCache() override { ++m_cacheWrites; }
    bool GetHasAuthPlayer() override { return !playerId.empty(); }
    std::string GetPlayerID() override { return playerId; }
    bool GetIsLiveEnvironment() override { return false; }
    std::string GetClientABGroupIDFromTestID(const std::string&) override { return {}; }
    void DoOnApplicationPause(bool) override {}
    void DoOnApplicationQuit() override {}

    // Every request queued so far, oldest first.
    std::vector<QueuedRequest>& Requests() { return m_requests; }
    QueuedRequest& Last() { return m_requests.back(); }
    int CacheWrites() const { return m_cacheWrites; }

    std::string playerId;

private:
    static constexpr const char* BASE_URI = "https://recording.invalid/";
    std::vector<QueuedRequest> m_requests;
    int m_cacheWrites = 0;
};

}  // namespace QNServer
