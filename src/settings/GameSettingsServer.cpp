/*
 * Builds the settings request, queues it with the server client and passes each outcome on to the
 * delegate, as long as the fetcher that sent it still exists.
 */
#include "settings/GameSettingsServer.h"

#include "core/umbrella/Umbrella.h"
#include "server/BaseOptions.h"
#include "server/Request.h"
#include "settings/GameSettings.h"

namespace QNSettings {

namespace {
// Seconds: the settings request waits as long as the queue does.
constexpr float NO_RESPONSE_TIMEOUT = -1.0f;
}  // namespace

std::shared_ptr<QNServer::Request> GameSettingsRequest::RequestGameSettings() {
    auto request = std::make_shared<QNServer::Request>();
    request->method = QNServer::Request::GET;
    request->endpoint = ENDPOINT;
    request->cacheToDisk = true;
    request->cacheObjectIDs = {GameSettings::SETTINGS_OBJECT_ID};
    QNServer::BaseOptions().UpdateArgs(request->requestData.args);
    return request;
}

GameSettingsServer::GameSettingsServer(IDelegate& del)
    : BaseServer("QNSettings::GameSettingsServer"), m_delegate(del) {}

void GameSettingsServer::GetGameSettings(int64_t cacheTimeout) {
    // The callbacks hold the flag weakly and the delegate by plain pointer: once the fetcher is
    // destroyed the flag has expired and the pointer is not followed, so the delegate must outlive
    // the fetcher.
    std::weak_ptr<bool> alive = m_alive;
    IDelegate* del = &m_delegate;
    // The callbacks go in the order failure, success, stale cache.
    QNCore::Umbrella::Instance().Server().AddRequest(
        GameSettingsRequest::RequestGameSettings(), GetRequestGroup(),
        [alive, del](const QNCore::JsonTable&) {
            if (!alive.expired()) del->GetGameSettingsFail();
        },
        [alive, del](const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
            if (!alive.expired()) del->GetGameSettingsSuccess(answer);
        },
        [alive, del](const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
            if (!alive.expired()) del->GetGameSettingsCache(answer);
        },
        cacheTimeout, NO_RESPONSE_TIMEOUT);
}

}  // namespace QNSettings
