/*
 * Turns each player call into a queued PlayersRequest and each outcome into a call on the
 * delegate. Failures go through OnError and player answers through OnPlayer, while the creation
 * has its own success callback that leads to PlayerCreated. The callbacks hold a liveness token
 * and a plain delegate pointer, not the wrapper, so an outcome that arrives after the wrapper has
 * gone never reaches the delegate.
 */
#include "server/PlayerServer.h"

#include "platform/log/Log.h"
#include "server/BaseOptions.h"
#include "server/Player.h"
#include "server/PlayersRequest.h"
#include "server/ResponseObjectHandler.h"

namespace QNServer {

PlayerServer::PlayerServer(IDelegate& del, QNCore::IServer& server)
    : BaseServer("QNServer::PlayerServer"), m_delegate(del), m_server(server) {}

// `what` is kept as a bare pointer until the request fails, so pass a string literal or something
// that lives as long. The failure is logged even when the wrapper has gone; only the delegate call
// depends on the token.
QNCore::ServerErrorCallback PlayerServer::OnError(const char* what) {
    auto alive = AliveToken();
    IDelegate* del = &m_delegate;
    return [alive, del, what](const QNCore::JsonTable& error) {
        // The code and status only: the table may carry the server's resources.
        const QNCore::JsonValue* code = error.Find("code");
        // Either entry may be absent: a missing code is logged as 0 and a missing status as empty
        // text.
        const QNCore::JsonValue* status = error.Find("status");
        skid::Log::Warn("player: {} failed (code {}, {})", what, code ? code->AsInt64() : 0,
                        status ? status->AsString() : std::string());
        if (!alive.expired()) del->Error();
    };
}

// `fetched` only adds the log line. An answer without a player is still passed on with a null
// player, because HandlePlayer also looks in the answer for a consent record.
QNCore::ServerAnswerCallback PlayerServer::OnPlayer(bool fetched) {
    auto alive = AliveToken();
    IDelegate* del = &m_delegate;
    return [alive, del, fetched](const std::shared_ptr<ResponseObjectHandler>& answer) {
        if (alive.expired()) return;
        auto player = answer ? answer->GetHitFromIndex<Player>(0) : nullptr;
        if (fetched) skid::Log::Info("player fetched {}", player ? player->objectID : std::string("(none)"));
        del->HandlePlayer(player, answer);
    };
}

// PlayersRequest::CreateUser tells the server client of the answer before it runs the callback
// given here, which is why PlayerCreated can check the identity. An answer without a player still
// reaches the delegate, as null.
void PlayerServer::CreatePlayer(const QNCore::JsonTable& clientABGroups, const std::string& locale,
                                const std::string& vendorID) {
    auto alive = AliveToken();
    IDelegate* del = &m_delegate;
    PlayersRequest::CreateUser(m_server, GetRequestGroup(), locale, clientABGroups, vendorID,
                               OnError("creating the player"),
                               [alive, del](const std::shared_ptr<ResponseObjectHandler>& answer) {
                                   if (alive.expired()) return;
                                   del->PlayerCreated(answer ? answer->GetHitFromIndex<Player>(0) : nullptr);
                               });
}

void PlayerServer::GetPlayer(const std::string& authPlayerID) {
    PlayersRequest::GetUsers(m_server, GetRequestGroup(), authPlayerID, BaseOptions(),
                             OnError("fetching the player"), OnPlayer(true));
}

// Only the country is filled in; fields left empty are not sent, so this update does not touch the
// token or the ids.
void PlayerServer::UpdatePlayer(const std::string& authPlayerID, const std::string& countryCode) {
    PlayersRequest::UserUpdate update;
    update.country = countryCode;
    PlayersRequest::UpdateUser(m_server, GetRequestGroup(), authPlayerID, BaseOptions(), update,
                               OnError("updating the player's country"), OnPlayer(false));
}

void PlayerServer::UpdatePlayerAdvertisingID(const std::string& authPlayerID,
                                             const std::string& advertisingID) {
    PlayersRequest::UserUpdate update;
    update.advertisingId = advertisingID;
    PlayersRequest::UpdateUser(m_server, GetRequestGroup(), authPlayerID, BaseOptions(), update,
                               OnError("updating the player's advertising id"), OnPlayer(false));
}

// The answer returns through HandlePlayer, so the handler's record takes on what the server sent
// back and a repeat of the same token can be recognised.
void PlayerServer::UpdatePlayerNotificationToken(const std::string& authPlayerID, const std::string& token) {
    PlayersRequest::UserUpdate update;
    update.pushNotificationToken = token;
    PlayersRequest::UpdateUser(m_server, GetRequestGroup(), authPlayerID, BaseOptions(), update,
                               OnError("updating the player's notification token"), OnPlayer(false));
}

void PlayerServer::UpdatePlayerVendorID(const std::string& authPlayerID, const std::string& vendorID) {
    PlayersRequest::UserUpdate update;
    update.vendorId = vendorID;
    PlayersRequest::UpdateUser(m_server, GetRequestGroup(), authPlayerID, BaseOptions(), update,
                               OnError("updating the player's vendor id"), OnPlayer(false));
}

// Takes the acquisition as a ready table instead of a UserUpdate, so empty values in it are not
// filtered out.
void PlayerServer::UpdateAcquisition(const std::string& playerID, const QNCore::JsonTable& acquisition) {
    PlayersRequest::UpdatePlayerAcquisitionData(m_server, GetRequestGroup(), playerID, BaseOptions(),
                                                acquisition, OnError("updating the player's acquisition"),
                                                OnPlayer(false));
}

}  // namespace QNServer
