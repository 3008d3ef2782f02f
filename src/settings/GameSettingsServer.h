#pragma once

#include "server/BaseServer.h"

#include <cstdint>
#include <memory>

namespace QNServer {
class Request;
class ResponseObjectHandler;
}  // namespace QNServer

namespace QNSettings {

// The settings request: GET "games-settings" with the common arguments, kept in the disk cache, and
// answerable from the cache by a cached document with id "settings".
class GameSettingsRequest {
public:
    static constexpr const char* ENDPOINT = "games-settings";

    static std::shared_ptr<QNServer::Request> RequestGameSettings();
};

// The fetcher of the settings document: queues the request with the server client and forwards
// its three outcomes to the delegate (the error table is dropped). An answer arriving after the
// fetcher is gone is ignored.
class GameSettingsServer final : public QNServer::BaseServer {
public:
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        // A network answer, or a cached one young enough for the cache time-out.
        virtual void GetGameSettingsSuccess(
            const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) = 0;
        // A stale cached answer, just before the request goes out.
        virtual void GetGameSettingsCache(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) = 0;
        virtual void GetGameSettingsFail() = 0;
    };

    explicit GameSettingsServer(IDelegate& del);

    // cacheTimeout: milliseconds a cached answer counts as fresh (0: only a network answer).
    void GetGameSettings(int64_t cacheTimeout);

private:
    IDelegate& m_delegate;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // callbacks hold it weakly
};

}  // namespace QNSettings
