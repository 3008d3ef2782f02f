/*
 * Brings up the player record at the start of a run, then sends the server those device values
 * that differ from it. Initialise subscribes to the device's events and queues either a creation
 * or a fetch, and the answers come back through PlayerCreated and HandlePlayer, which both lead to
 * SetPlayer. SetPlayer keeps the record and asks the device for its advertising id and, if the
 * record has none, its country. Those replies queue updates whose answers arrive in HandlePlayer
 * again, so the comparisons with m_player and the once-per-run flags are what stop the loop.
 */
#include "server/PlayerHandler.h"

#include "core/device/DeviceSettingsManager.h"
#include "core/events/AppDelegateLoudspeaker.h"
#include "core/savedata/SaveDataManager.h"
#include "core/services/IClientABTestSystem.h"
#include "core/umbrella/Umbrella.h"
#include "platform/codec/Digest.h"
#include "platform/log/Log.h"
#include "server/GDPRConsentRecord.h"
#include "server/Player.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerEvents.h"
#include "server/VendorID.h"

namespace QNServer {

PlayerHandler::PlayerHandler(QNCore::SaveData::SaveDataManager& saveData) : m_saveData(saveData) {}

PlayerHandler::~PlayerHandler() = default;

void PlayerHandler::Initialise(QNCore::IServer& server, QNCore::DeviceSettingsManager* deviceSettingsManager,
                               QNCore::IClientABTestSystem* clientABTestSystem,
                               QNCore::Events::AppDelegateLoudspeaker* appDelegate) {
    m_server = &server;
    m_deviceSettingsManager = deviceSettingsManager;
    QNCore::DeviceSettingsManager* deviceSettings = deviceSettingsManager;
    m_clientABTestSystem = clientABTestSystem;
    // Made before the subscriptions below, because the handlers they call use m_playerServer
    // without checking it.
    m_playerServer = std::make_unique<PlayerServer>(*this, server);
    if (appDelegate)
        m_notificationToken = appDelegate->RegisteredForRemoteNotifications.Subscribe(
            [this](const std::string& token) { GotNotificationToken(token); });
    if (deviceSettings)
        m_countryCode = deviceSettings->CountryCodeReceived.Subscribe(
            [this](const std::string& code) { HandleRecievedCountryCode(code); });

    if (!server.GetHasAuthPlayer()) {
        const std::string locale = deviceSettings ? deviceSettings->GetLanguageCode() : "";
        const std::string vendorID =
            deviceSettings ? VendorID::Get(m_saveData, deviceSettings->GetDevice()) : "";
        m_playerServer->CreatePlayer(AssignGroups(), locale, vendorID);
    } else {
        m_playerServer->GetPlayer(server.GetPlayerID());
    }
}

// Stored letters only fill gaps. If this start assigns {speed: A} and the store holds {speed: B,
// jump: A}, the result is {speed: A, jump: A}. No assignment counts as an empty table, so the
// stored letters are still sent.
QNCore::JsonTable PlayerHandler::AssignGroups() {
    if (!m_clientABTestSystem) return {};
    QNCore::JsonTable groups = m_clientABTestSystem->AssignGroups().value_or(QNCore::JsonTable{});
    // A creation that failed on an earlier start left its groups stored; they still belong in
    // this one, or the server would never hear them.
    for (const auto& [test, letter] : m_clientABTestSystem->GetStoredGroupLetters())
        if (!groups.Contains(test)) groups.Set(test, letter);
    return groups;
}

// Runs after the server client has processed the same answer, so GetHasAuthPlayer already tells
// whether the creation gave an identity.
void PlayerHandler::PlayerCreated(const std::shared_ptr<Player>& player) {
    if (!m_server || !m_server->GetHasAuthPlayer()) {
        // The client refused the identity (logged there): the device cannot sign for this player,
        // so nobody hears of it; the next start tries again.
        skid::Log::Warn("player: the creation answer gave no identity; no new player this run");
        return;
    }
    const std::string playerID = m_server->GetPlayerID();
    skid::Log::Info("player created {}", playerID);
    QNCore::Umbrella::Instance().Analytics().SetPlayerID(playerID);
    // The record is set before the event goes out, so a listener that calls GetPlayer finds the
    // new player.
    SetPlayer(player);
    ServerEvents::SendNewPlayer(player);
}

void PlayerHandler::HandlePlayer(const std::shared_ptr<Player>& player,
                                 const std::shared_ptr<ResponseObjectHandler>& answer) {
    SetPlayer(player);
    // The consent record the answer may carry goes to the consent manager.
    if (m_gdprManager && answer)
        if (auto record = answer->GetHelperObject<GDPRConsentRecord>())
            m_gdprManager->SetConsentRecord(record);
}

void PlayerHandler::SetPlayer(const std::shared_ptr<Player>& player) {
    if (!player) return;
    // Compares with the copied country because the held record can change in place, and old and
    // new would then be equal. The first record raises nothing; a later change from "" to "GB"
    // raises the event once.
    if (m_player && m_playerCountry != player->country) ServerEvents::SendServerRecievedCountryCode();
    m_player = player;
    m_playerCountry = player->country;
    QNCore::DeviceSettingsManager* deviceSettings = m_deviceSettingsManager.Get();
    if (!m_requestedAdvertisingIDThisBoot && deviceSettings) {
        // Set before the request, so the update that the reply causes, which ends in SetPlayer
        // again, does not ask a second time.
        m_requestedAdvertisingIDThisBoot = true;
        std::weak_ptr<bool> alive = m_alive;
        deviceSettings->RequestAdvertisingIdentifier(
            [this, alive](const std::string& id, bool trackingEnabled, const std::string& error) {
                if (!alive.expired()) AdvertisingIDReceived(id, trackingEnabled, error);
            });
    }
    // Has no flag of its own: each record without a country asks again, and
    // HandleRecievedCountryCode limits what is sent.
    if (player->country.empty() && deviceSettings) deviceSettings->RequestCountryCode();
}

// Changes only the letters a to z, whatever the locale; digits and hyphens stay, so "6f1c-0b" is
// hashed as "6F1C-0B".
std::string PlayerHandler::HashAdvertisingID(const std::string& advertisingID) {
    std::string upper = advertisingID;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return skid::Digest::Md5Hex(upper);
}

void PlayerHandler::AdvertisingIDReceived(const std::string& advertisingID, bool trackingEnabled,
                                          const std::string& error) {
    if (!error.empty()) {
        skid::Log::Info("player: no advertising id ({})", error);
        return;
    }
    if (!trackingEnabled) return;
    const std::string hashed = HashAdvertisingID(advertisingID);
    // An equal hash means the server already holds this id, so a later start on the same device
    // sends nothing.
    if (hashed.empty() || !m_player || !m_server || m_player->advertisingID == hashed) return;
    m_playerServer->UpdatePlayerAdvertisingID(m_server->GetPlayerID(), hashed);
}

void PlayerHandler::HandleRecievedCountryCode(const std::string& code) {
    if (m_sentCountryCode || code.empty() || !m_server || !m_server->GetHasAuthPlayer()) return;
    // Set when the update is queued, not when it is answered. A code that comes before there is an
    // identity leaves the flag clear, so a later one can still go.
    m_sentCountryCode = true;
    m_playerServer->UpdatePlayer(m_server->GetPlayerID(), code);
}

void PlayerHandler::GotNotificationToken(const std::string& token) {
    if (!m_player || !m_server || token.empty() || m_player->pushNotificationToken == token) return;
    m_playerServer->UpdatePlayerNotificationToken(m_server->GetPlayerID(), token);
}

}  // namespace QNServer
