/*
 * Decides whether the player may be tracked, from the region, the device's tracking switch and the
 * saved answer to the consent text, and passes the result to ads, analytics and the engine's
 * reporting. Answers are kept in the save data by consent id, each with its time, and the device's
 * switch is stored in the same way under an id of its own. UpdateConsent combines the three facts
 * and is called after an answer or the switch has been read again. Once both the game settings and
 * the server's consent record are there, the local answers are compared with the server's.
 */
#include "services/gdpr/GDPRManager.h"

#include "ads/AdsManager.h"
#include "core/Tessam.h"
#include "core/device/DeviceSettingsManager.h"
#include "core/savedata/SaveDataManager.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/TimeUtils.h"
#include "platform/codec/Digest.h"
#include "platform/coroutine/Coroutine.h"
#include "platform/engine/EngineReporting.h"
#include "platform/log/Log.h"
#include "server/GDPRConsentRecord.h"
#include "server/GDPRServer.h"
#include "services/gdpr/GDPRInterface.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"

#include <algorithm>
#include <cctype>

namespace QNGDPR {

using QNCore::SaveData::SubKey;
using QNCore::Utils::TimeUtils;

GDPRManager::GDPRManager(QNCore::SaveData::SaveDataManager& saveData, skid::CoroutineScheduler& coroutines,
                         QNCore::DeviceSettingsManager* device, QNCore::IServer* server)
    : m_saveData(saveData), m_routines(coroutines), m_device(device), m_serverClient(server) {}

GDPRManager::~GDPRManager() = default;

// The order matters: SetGDPRData computes the permission, which reads the region, and CheckGPDR
// does nothing until the data is set. The identifier's answer may come later and then updates the
// permission itself.
void GDPRManager::Initialise(GDPRInterface* myDelegate) {
    m_delegate = myDelegate;
    m_server = std::make_unique<QNServer::GDPRServer>(m_serverClient);
    m_settingsUpdated = QNSettings::GameSettingsEvents::GameSettingsUpdated.Subscribe(
        [this] { HandleGameSettingsUpdated(); });
    CheckEUCountry();
    RequestAdvertisingIdentifier();
    if (m_delegate) SetGDPRData(m_delegate->GetGDPRData());
    CheckGPDR();
}

void GDPRManager::SetAdsManager(QNAds::AdsManager* adsManager) {
    m_adsManager = adsManager;
}

void GDPRManager::CheckEUCountry() {
    QNCore::DeviceSettingsManager* device = m_device.Get();
    std::string region = device ? device->GetRegion() : std::string();
    // The cast to unsigned char is needed because toupper is undefined for negative values. The
    // list is compared as it stands, so its codes have to be in upper case.
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An unknown region counts as inside, so consent is required. A known one counts as outside
    // while the settings hold no country list; the check runs again when settings arrive.
    bool inside = region.empty();
    if (!inside) {
        const auto settings = QNCore::Tessam::GetGameSettings();
        if (settings && settings->gdpr) {
            if (const auto& countries = settings->gdpr->euCountries)
                inside = std::find(countries->begin(), countries->end(), region) != countries->end();
        }
    }
    skid::Log::Info("consent: region \"{}\" is {} the consent regions", region,
                    inside ? "inside" : "outside");
    m_euCountry = inside;
}

void GDPRManager::RequestAdvertisingIdentifier() {
    QNCore::DeviceSettingsManager* device = m_device.Get();
    if (!device) return;
    // The answer may come after the manager is gone. The token then has expired, and the callback
    // leaves `this` alone.
    std::weak_ptr<bool> alive = m_alive;
    device->RequestAdvertisingIdentifier(
        [this, alive](const std::string& id, bool trackingEnabled, const std::string& error) {
            if (!alive.expired()) GotAdvertisingIdentifier(id, trackingEnabled, error);
        });
}

void GDPRManager::SetGDPRData(const GDPRData* data) {
    if (!data) {
        m_data.reset();
        return;
    }
    // A copy, so the delegate's data need not stay alive.
    m_data = *data;
    // Only 1 is consent; a refusal (0) and no answer yet (-1) both leave it false.
    m_constentGiven = SavedAnswer(m_data->version) == 1;
    UpdateConsent();
}

void GDPRManager::GotAdvertisingIdentifier(const std::string& advertisingId, bool trackingEnabled,
                                           const std::string& error) {
    if (!error.empty()) skid::Log::Warn("consent: the advertising service answered: {}", error);
    m_trackingEnabled = trackingEnabled;
    // Without tracking the hash is made from the current time, so it changes with each request and
    // carries nothing of the device's identifier.
    const std::string identifier =
        trackingEnabled ? advertisingId : std::to_string(TimeUtils::GetEpochTimeMills());
    m_anonymous_idfa = skid::Digest::Md5Hex(identifier);
    const int32_t saved = SavedAnswer(DEVICE_CONSENT);
    // Stored only the first time or on a change, so the saved time stays that of the last change.
    // With 1 saved and tracking still on nothing is written; with tracking now off, 0 is written
    // with the current time. The comparison with the server depends on that time.
    if (saved == -1 || (saved == 1) != trackingEnabled) {
        skid::Log::Info("consent: device tracking now {}", trackingEnabled ? "on" : "off");
        Store(DEVICE_CONSENT, trackingEnabled, TimeUtils::GetEpochTimeMills());
    }
    UpdateConsent();
}

void GDPRManager::UpdateConsent() {
    // Outside the regions the permission is given whatever the other two say; inside, both must be
    // true. Tracking on without consent therefore gives false.
    const bool permission = !m_euCountry || (m_trackingEnabled && m_constentGiven);
    m_trackingPermission = permission;
    skid::Log::Info("consent: tracking permission {} (inside the regions: {}, tracking: {}, consent: {})",
                    permission, m_euCountry, m_trackingEnabled, m_constentGiven);
    // The value travels with the coroutine, so each hand-over delivers the permission as it was at
    // this call, even if it changes during the delay.
    m_routines.Start(HandOver(permission));

    // The engine's own reporting follows the permission; its switches cannot fail here.
    skid::EngineReporting::SetUsageAnalytics(permission);
    skid::EngineReporting::SetDeviceStatistics(permission);
    skid::EngineReporting::SetLimitUserTracking(!permission);
    skid::EngineReporting::SetPerformanceReporting(permission);
}

skid::Coroutine GDPRManager::HandOver(bool permission) {
    // Real time: a race in slow motion, or one the tutorial holds still, cannot hold the answer.
    co_await skid::WaitRealSeconds{HAND_OVER_DELAY};
    skid::Log::Info("consent: hand-over of tracking permission {}", permission);
    // Looked up after the wait, so an ads manager set in the meantime is still told.
    if (QNAds::AdsManager* ads = m_adsManager.Get()) ads->SetConsent(permission);
    QNCore::Umbrella::Instance().Analytics().SetTrackingPermission(permission);
}

bool GDPRManager::HasAnsweredGDPR() {
    if (!m_euCountry) return true;
    if (!m_data) return false;
    // A refusal is an answer too; only -1 means the player has yet to decide.
    return SavedAnswer(m_data->version) != -1;
}

bool GDPRManager::HasGivenConsent() {
    const auto settings = QNCore::Tessam::GetGameSettings();
    // Checked before the region: with consent missing or disabled in the settings the result is
    // false even for a player outside.
    if (!settings || !settings->gdpr || !settings->gdpr->enabled) return false;
    // Outside the regions nobody is asked, and nobody has refused.
    if (!m_euCountry) return true;
    if (!m_data) return true;
    return SavedAnswer(m_data->version) == 1;
}

void GDPRManager::CheckGPDR() {
    if (m_popupShown || !m_data) return;
    const auto settings = QNCore::Tessam::GetGameSettings();
    if (!settings || !settings->gdpr || !settings->gdpr->enabled) return;
    if (!m_euCountry || HasAnsweredGDPR()) return;
    if (!m_delegate) return;
    const std::string popupTemplate = m_delegate->GetGDPRPopUpTemplate();
    if (popupTemplate.empty() || !m_showPopup) return;
    // The popup counts as shown only if it really opened. After a failure the flag stays false,
    // and the next return to the game tries again.
    if (!m_showPopup(popupTemplate, *m_data, [this] { PopupClosed(); })) return;
    skid::Log::Info("consent: asking for consent \"{}\"", m_data->version);
    m_popupShown = true;
}

void GDPRManager::PopupClosed() {
    // The callback carries no answer, so it must already be in the save data when the popup
    // reports that it has closed.
    if (m_data) m_constentGiven = SavedAnswer(m_data->version) == 1;
    UpdateConsent();
}

void GDPRManager::DoOnApplicationPause(bool paused) {
    if (paused) return;
    // The tracking switch can be changed in the system settings while the game is in the
    // background, so it is asked for again on every return.
    RequestAdvertisingIdentifier();
    CheckGPDR();
}

void GDPRManager::HandleGameSettingsUpdated() {
    if (m_server) m_server->UpdateGDPRAgreed(DEVICE_CONSENT, m_trackingEnabled, SavedTime(DEVICE_CONSENT));
    CheckEUCountry();
    // Settings and record can arrive in either order. This flag lets whichever comes second start
    // the comparison, here or in SetConsentRecord.
    m_hasGameSettings = true;
    if (m_record) UpdateRecord();
}

void GDPRManager::SetConsentRecord(const std::shared_ptr<QNServer::GDPRConsentRecord>& record) {
    m_record = record;
    if (m_hasGameSettings && m_record) UpdateRecord();
}

void GDPRManager::UpdateRecord() {
    if (m_data) {
        m_constentGiven = SavedAnswer(m_data->version) == 1;
        UpdateConsentRecord(m_record.get(), m_constentGiven, SavedTime(m_data->version), m_data->version);
    }
    UpdateConsentRecord(m_record.get(), m_trackingEnabled, SavedTime(DEVICE_CONSENT), DEVICE_CONSENT);
    // Read again because the comparison above may have stored a refusal after a revocation on the
    // server.
    if (m_data) m_constentGiven = SavedAnswer(m_data->version) == 1;
    UpdateConsent();
}

void GDPRManager::UpdateConsentRecord(const QNServer::GDPRConsentRecord* record, bool agreed,
                                      int64_t timeStamp, const std::string& consentID) {
    if (!m_server) return;
    // With nothing to compare against, the local answer is sent as it is.
    if (!record) {
        m_server->UpdateGDPRAgreed(consentID, agreed, timeStamp);
        return;
    }
    bool found = false;
    bool serverAgreed = false;
    if (record->consents)
        for (const auto& element : *record->consents) {
            if (!element || element->consentID != consentID) continue;
            found = true;
            if (element->status == CONSENTED) {
                serverAgreed = true;
            } else if (element->status == REFUSED) {
                serverAgreed = false;
            } else if (element->status == ADMIN_REVOKED) {
                skid::Log::Info("consent: \"{}\" was revoked on the server", consentID);
                // A revocation overrides the local yes. Both flags become false, so the comparison
                // below finds no difference and nothing is sent back.
                Store(consentID, false, 0);
                serverAgreed = false;
                agreed = false;
            }
            // Only a differing answer that is newer than the server's is sent. A local yes at 2000
            // against a refusal at 1000 goes out; against one at 3000 nothing is sent, and the
            // saved answer stays as it is.
            if (serverAgreed != agreed && element->deviceTime < timeStamp)
                m_server->UpdateGDPRAgreed(consentID, agreed, timeStamp);
        }
    if (!found) m_server->UpdateGDPRAgreed(consentID, agreed, timeStamp);
}

int32_t GDPRManager::SavedAnswer(const std::string& consentID) const {
    // Store writes a bool and this reads it as a number, 0 or 1; the default -1 keeps "never
    // answered" apart from a refusal.
    return m_saveData.GetInt(AGREED, SubKey(consentID), -1);
}

int64_t GDPRManager::SavedTime(const std::string& consentID) const {
    return m_saveData.GetLong(TIME_AGREED, SubKey(consentID), 0);
}

// Answer and time share one sub-key and are saved together at once. A failed save is only logged;
// the caller does not learn of it.
void GDPRManager::Store(const std::string& consentID, bool agreed, int64_t time) {
    m_saveData.SetBool(AGREED, SubKey(consentID), agreed);
    m_saveData.SetLong(TIME_AGREED, SubKey(consentID), time);
    if (!m_saveData.Save())
        skid::Log::Error("consent: the answer for \"{}\" could not be written", consentID);
}

}  // namespace QNGDPR
