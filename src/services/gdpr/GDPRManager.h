#pragma once

#include "core/services/Services.h"
#include "platform/coroutine/CoroutineScheduler.h"
#include "platform/events/Event.h"
#include "platform/scene/Object.h"
#include "services/gdpr/GDPRData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace QNCore {
class DeviceSettingsManager;
namespace SaveData {
class SaveDataManager;
}
}  // namespace QNCore
namespace QNServer {
class GDPRServer;
class GDPRConsentRecord;
}  // namespace QNServer
namespace QNAds {
class AdsManager;
}

namespace QNGDPR {

class GDPRInterface;

// Whether the player may be tracked for advertising. Players inside the consent regions are asked
// once per consent version; their answer and the device's own tracking setting are stored, kept in
// step with the server's consent record, and handed to the ads and analytics 2 s after each change
// (in real time). Lives for the whole run; main thread only.
class GDPRManager final : public QNCore::IGDPR {
public:
    static constexpr const char* DEVICE_CONSENT = "device_constent";
    static constexpr const char* CONSENTED = "consented";
    static constexpr const char* REFUSED = "refused";
    static constexpr const char* ADMIN_REVOKED = "admin_revoked";
    static constexpr const char* AGREED = "agreed_";
    static constexpr const char* TIME_AGREED = "time_agreed_";
    static constexpr float HAND_OVER_DELAY = 2.0f;  // real seconds

    // All outlive the manager; `server` none: Umbrella's. `device` none: the region is unknown
    // (inside) and tracking is never reported on.
    GDPRManager(QNCore::SaveData::SaveDataManager& saveData, skid::CoroutineScheduler& coroutines,
                QNCore::DeviceSettingsManager* device, QNCore::IServer* server = nullptr);
    ~GDPRManager() override;

    // Shows the consent popup from the template, configured with the data, calling `closed` when
    // it closes; false when nothing could be shown.
    using PopupOpener = std::function<bool(const std::string& popupTemplate, const GDPRData& data,
                                           std::function<void()> closed)>;
    // Set before Initialise; without one the player is never asked.
    void SetPopupOpener(PopupOpener opener) { m_showPopup = std::move(opener); }

    void Initialise(GDPRInterface* myDelegate);
    void SetAdsManager(QNAds::AdsManager* adsManager);

    bool HasAnsweredGDPR() override;
    bool HasGivenConsent() override;
    void DoOnApplicationPause(bool paused) override;
    void SetConsentRecord(const std::shared_ptr<QNServer::GDPRConsentRecord>& record) override;

    const std::string& GetAnonIDFA() const { return m_anonymous_idfa; }
    // The server's consent record the player handler handed over, or none yet.
    const std::shared_ptr<QNServer::GDPRConsentRecord>& GetConsentRecord() const { return m_record; }
    bool IsInConsentRegion() const { return m_euCountry; }
    bool IsTrackingEnabled() const { return m_trackingEnabled; }
    // The permission of the last UpdateConsent: outside the regions, or tracking on and consented.
    bool GetTrackingPermission() const { return m_trackingPermission; }

    // The advertising service's answer (normally asked for by the manager itself).
    void GotAdvertisingIdentifier(const std::string& advertisingId, bool trackingEnabled,
                                  const std::string& error);
    // The consent popup closed: its answer is read back from the saved values.
    void PopupClosed();

private:
    void CheckEUCountry();
    void RequestAdvertisingIdentifier();
    void SetGDPRData(const GDPRData* data);
    void UpdateConsent();
    skid::Coroutine HandOver(bool permission);
    void CheckGPDR();
    void HandleGameSettingsUpdated();
    void UpdateRecord();
    void UpdateConsentRecord(const QNServer::GDPRConsentRecord* record, bool agreed, int64_t timeStamp,
                             const std::string& consentID);
    // "agreed_" for the id: 1, 0, or -1 when never stored.
    int32_t SavedAnswer(const std::string& consentID) const;
    int64_t SavedTime(const std::string& consentID) const;
    void Store(const std::string& consentID, bool agreed, int64_t time);

    QNCore::SaveData::SaveDataManager& m_saveData;
    skid::RoutineHost m_routines;
    skid::ObjectRef<QNCore::DeviceSettingsManager> m_device;
    GDPRInterface* m_delegate = nullptr;
    PopupOpener m_showPopup;
    std::optional<GDPRData> m_data;
    std::unique_ptr<QNServer::GDPRServer> m_server;
    QNCore::IServer* m_serverClient = nullptr;
    std::shared_ptr<QNServer::GDPRConsentRecord> m_record;
    bool m_popupShown = false;
    bool m_trackingEnabled = false;
    bool m_constentGiven = false;
    bool m_euCountry = true;
    bool m_hasGameSettings = false;
    bool m_trackingPermission = false;
    std::string m_anonymous_idfa;
    skid::ObjectRef<QNAds::AdsManager> m_adsManager;
    skid::Connection m_settingsUpdated;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // the advertising answer holds it weakly
};

}  // namespace QNGDPR
