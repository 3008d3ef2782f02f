#pragma once

#include "core/json/JsonValue.h"
#include "core/services/Services.h"
#include "server/BaseServer.h"

#include <memory>
#include <string>

namespace QNServer {

class Player;
class ResponseObjectHandler;

// The player handler's requests: create, fetch and update the player, each outcome a call on the
// delegate. Error tables are dropped (logged).
class PlayerServer final : public BaseServer {
public:
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        // A fetched or updated player (none when the answer carried none) with its answer.
        virtual void HandlePlayer(const std::shared_ptr<Player>& player,
                                  const std::shared_ptr<ResponseObjectHandler>& answer) = 0;
        // The creation's answer, after the server client has kept (or refused) the identity.
        virtual void PlayerCreated(const std::shared_ptr<Player>& player) = 0;
        virtual void Error() = 0;
    };

    // Both outlive the wrapper.
    PlayerServer(IDelegate& del, QNCore::IServer& server);

    // `clientABGroups`: test id -> group letter, sent only when it holds one.
    void CreatePlayer(const QNCore::JsonTable& clientABGroups, const std::string& locale,
                      const std::string& vendorID);
    void GetPlayer(const std::string& authPlayerID);
    void UpdatePlayer(const std::string& authPlayerID, const std::string& countryCode);
    // `advertisingID`: already hashed.
    void UpdatePlayerAdvertisingID(const std::string& authPlayerID, const std::string& advertisingID);
    void UpdatePlayerNotificationToken(const std::string& authPlayerID, const std::string& token);
    void UpdatePlayerVendorID(const std::string& authPlayerID, const std::string& vendorID);
    void UpdateAcquisition(const std::string& playerID, const QNCore::JsonTable& acquisition);

private:
    QNCore::ServerErrorCallback OnError(const char* what);
    QNCore::ServerAnswerCallback OnPlayer(bool fetched);

    IDelegate& m_delegate;
    QNCore::IServer& m_server;
};

}  // namespace QNServer
