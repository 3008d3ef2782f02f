#pragma once

#include "core/device/DeviceSettingsManager.h"
#include "platform/events/Event.h"
#include "platform/scene/Object.h"
#include "server/PlayerServer.h"

#include <memory>
#include <optional>
#include <string>

namespace QNCore {
class IClientABTestSystem;
namespace Events {
class AppDelegateLoudspeaker;
}
namespace SaveData {
class SaveDataManager;
}
}  // namespace QNCore

namespace QNServer {

// The player at start-up: creates it on the server on the first start (with its client A/B groups),
// fetches it on every later one, and keeps the server's copy of its country, hashed advertising id
// and notification token up to date. Lives for the whole run; main thread only.
class PlayerHandler final : public PlayerServer::IDelegate {
public:
    // The store (for the vendor id) outlives the handler.
    explicit PlayerHandler(QNCore::SaveData::SaveDataManager& saveData);
    ~PlayerHandler() override;

    // Every argument but the server may be none; all outlive the handler. Creates the player when
    // there is no player id, else fetches it.
    void Initialise(QNCore::IServer& server, QNCore::DeviceSettingsManager* deviceSettingsManager,
                    QNCore::IClientABTestSystem* clientABTestSystem,
                    QNCore::Events::AppDelegateLoudspeaker* appDelegate = nullptr);

    // The consent manager hears the server's consent record of each player answer; none: nobody.
    void SetGDPRManager(QNCore::IGDPR* gdprManager) { m_gdprManager = gdprManager; }

    // The current player record; none until one was created or fetched.
    const std::shared_ptr<Player>& GetPlayer() const { return m_player; }

    // MD5 over the upper-case id, as 32 upper-case hexadecimal digits: what the server is sent.
    static std::string HashAdvertisingID(const std::string& advertisingID);

    // PlayerServer::IDelegate
    void HandlePlayer(const std::shared_ptr<Player>& player,
                      const std::shared_ptr<ResponseObjectHandler>& answer) override;
    void PlayerCreated(const std::shared_ptr<Player>& player) override;
    void Error() override {}

    void HandleRecievedCountryCode(const std::string& code);
    void GotNotificationToken(const std::string& token);
    void AdvertisingIDReceived(const std::string& advertisingID, bool trackingEnabled,
                               const std::string& error);

private:
    void SetPlayer(const std::shared_ptr<Player>& player);
    // Test id -> group letter: the tests assigned now, and every stored one beside them.
    QNCore::JsonTable AssignGroups();

    QNCore::SaveData::SaveDataManager& m_saveData;
    std::unique_ptr<PlayerServer> m_playerServer;
    std::shared_ptr<Player> m_player;
    // The country the current player came with (the record itself is the cache's, and changes with it).
    std::string m_playerCountry;
    bool m_requestedAdvertisingIDThisBoot = false;
    bool m_sentCountryCode = false;
    QNCore::IServer* m_server = nullptr;
    QNCore::IGDPR* m_gdprManager = nullptr;
    // A scene object: the scene may end it before the handler goes.
    skid::ObjectRef<QNCore::DeviceSettingsManager> m_deviceSettingsManager;
    QNCore::IClientABTestSystem* m_clientABTestSystem = nullptr;
    skid::Connection m_countryCode;
    skid::Connection m_notificationToken;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // the advertising answer holds it weakly
};

}  // namespace QNServer
