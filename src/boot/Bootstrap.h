#pragma once

#include "boot/ServerConnection.h"
#include "core/notifications/LocalPushNotification.h"
#include "core/savedata/SaveDataManager.h"
#include "core/services/RecordingServices.h"
#include "platform/adnetwork/SimulatedAdSdk.h"
#include "platform/device/Device.h"
#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "ui/popups/CoreUI.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skid {
class DirectoryLock;
class GameAnalyticsStandIn;
class InstallAttributionStandIn;
class SocialNetworkStandIn;
class Files;
class IWebTransport;
class PreferenceStore;
}  // namespace skid

namespace QNServer {
class PlayerHandler;
class Server;
class ServerObjectFactory;
class ServerInterface;
}  // namespace QNServer

namespace QNAds {
class AdsManager;
}
namespace QNGDPR {
struct GDPRData;
class GDPRInterface;
class GDPRManager;
}  // namespace QNGDPR

namespace QNMarket {
class MarketManager;
}
namespace QNRating {
class RatingInterface;
class RatingsManager;
}  // namespace QNRating

namespace QNAnalytics {
class AnalyticsHandler;
}
namespace QNLocalisation {
class TextManager;
}
namespace QNHaptics::Haptics {
class HapticsManager;
}
namespace QNAudio {
class AudioManager;
class IAudioDelegate;
}  // namespace QNAudio
namespace QNSettings {
class ClientABTestSystem;
class GameSettingsInterface;
class GameSettingsManager;
class NetworkSettingsManager;
}  // namespace QNSettings

namespace QNCore {

namespace Stats {
class UseStatsManager;
}
class DeviceSettingsManager;
namespace Events {
class AppDelegateLoudspeaker;
}

// The ad network the game shows its ads through.
struct AdNetworkSetup {
    skid::AdSdk* network = nullptr;  // not owned; none: a simulated network, seeded with `seed`
    uint64_t seed = 0;               // the run's seed; the network draws from a source of its own
    skid::SimulatedAdSdk::Script script{};
    // How the simulated network's ad looks and reads, asked once the texts exist.
    std::function<skid::SimulatedAdSdk::Style()> style{};
};

// What the first scene hands the start-up component: where data lives, the device, the project's
// save buckets and the scene objects to switch on once every service exists.
struct BootstrapConfig {
    std::filesystem::path dataDirectory;
    std::filesystem::path assetsDirectory;  // the read-only designer data (tracks, settings, texts)
    skid::Device* device = nullptr;         // not owned; none: the desktop's
    SaveData::SaveDataManager::IDelegate* saveDataInterface = nullptr;
    UI::CoreUIInterface coreUIInterface;                   // the framework's popup templates and their canvas
    QNServer::ServerInterface* serverInterface = nullptr;  // not owned; the server client's delegate
    ServerConnection server;                               // the back-end, if any
    AdNetworkSetup ads;
    QNAudio::IAudioDelegate* audioInterface = nullptr;  // not owned; none: no channels, no mixer moves
    QNGDPR::GDPRInterface* gdprInterface = nullptr;     // not owned; none: nothing to consent to
    // Not owned; what Umbrella's analytics accessor hands out in place of the analytics handler
    // (which still starts), so a test reads what start-up itself reports. None: the handler.
    IAnalytics* analytics = nullptr;
    // Shows the consent popup; none: the player is never asked.
    std::function<bool(const std::string&, const QNGDPR::GDPRData&, std::function<void()>)> gdprPopupOpener;
    QNRating::RatingInterface* ratingInterface =
        nullptr;                                         // not owned; none: the player is never asked to rate
    std::vector<skid::GameObject*> sceneExecutionOrder;  // switched off in the scene, on in this order
};

// The one start-up component: creates every framework service in a fixed order, registers each
// with Umbrella, links them, then switches on the scene's objects, so no game component runs before
// the services it calls. It owns the services for the whole run and forwards pause, resume and quit
// to them in a fixed order.
class Bootstrap final : public skid::Component {
public:
    static constexpr const char* PREFERENCES_FILE = "preferences.db";
    static constexpr const char* DEVICE_SETTINGS_OBJECT = "DeviceSettingsManager";
    // What the player reads when the saved data cannot be kept, and the line that gives the reason
    // ({0}).
    static constexpr const char* START_FAILURE_TEXT = "StartUp.SaveDataFailed";
    static constexpr const char* START_FAILURE_REASON_TEXT = "StartUp.SaveDataFailedReason";

    explicit Bootstrap(BootstrapConfig config);
    ~Bootstrap() override;

    static Bootstrap* Instance() { return s_instance.Get(); }
    // Every record type an answer or a cache file may carry, in the registry's order; the cache
    // bake registers the same, so the shipped cache holds what the game reads.
    static void RegisterRecordTypes(QNServer::ServerObjectFactory& factory);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    SaveData::SaveDataManager* GetSaveDataManager() const { return m_saveDataManager.get(); }
    Stats::UseStatsManager* GetUseStatsManager() const { return m_useStatsManager.get(); }
    LocalPushNotification* GetLocalPushNotification() const { return m_localPushNotification.get(); }
    QNAnalytics::AnalyticsHandler* GetAnalytics() const { return m_analyticsHandler.get(); }
    QNHaptics::Haptics::HapticsManager* GetHaptics() const { return m_hapticsManager.Get(); }
    QNAudio::AudioManager* GetAudioManager() const { return m_audioManager.get(); }
    skid::PreferenceStore* GetPreferenceStore() const { return m_preferences.get(); }
    skid::Files& GetFiles() const { return *m_files; }
    UI::CoreUI* GetCoreUI() const { return m_coreUI.get(); }
    QNLocalisation::TextManager* GetTextManager() const { return m_textManager.get(); }
    QNSettings::GameSettingsManager* GetGameSettingsManager() const { return m_gameSettingsManager.get(); }
    QNServer::Server* GetServer() const { return m_server.get(); }
    QNServer::PlayerHandler* GetPlayerHandler() const { return m_playerHandler.get(); }
    QNMarket::MarketManager* GetMarketManager() const { return m_marketManager.get(); }
    QNSettings::ClientABTestSystem* GetClientABTestSystem() const { return m_clientABTestSystem.get(); }
    skid::Device& GetDevice() const { return *m_device; }
    QNAds::AdsManager* GetAdsManager() const { return m_adsManager.Get(); }
    QNGDPR::GDPRManager* GetGDPRManager() const { return m_gdprManager.get(); }
    QNRating::RatingsManager* GetRatingsManager() const { return m_ratingsManager.get(); }
    // The ad network the ads go through; the simulated one when start-up made it.
    skid::AdSdk* GetAdNetwork() const { return m_adNetwork; }
    skid::SimulatedAdSdk* GetSimulatedAdNetwork() const { return m_ownAdNetwork.get(); }

    // Empty when start-up went through. Otherwise why the saved data cannot be kept (no data
    // directory, the directory in use by another game, a store that cannot be opened or written):
    // no game object is switched on and only the texts are set up, so the scene can say why.
    const std::string& GetStartFailure() const { return m_startFailure; }

private:
    void InitDebugger();
    void InitCore();
    // The data directory, its lock, the preference store and the save-data store, each checked;
    // false (with m_startFailure set) when the player's progress could not be kept.
    bool OpenSaveData();
    void InitServer();
    void InitLocalisation();
    void InitGameSettings();
    void InitAnalytics();
    void InitAds();
    void InitGDPR();
    void InitMarket();
    void InitRating();
    void InitAudio();
    void InitHaptics();
    void SetCrossLinks();
    void SwitchOnSceneObjects();

    static inline skid::ObjectRef<Bootstrap> s_instance;

    BootstrapConfig m_config;
    bool m_isLiveInstance = false;

    std::unique_ptr<skid::Device> m_ownDevice;
    skid::Device* m_device = nullptr;
    std::string m_startFailure;
    std::unique_ptr<skid::Files> m_files;
    std::unique_ptr<skid::DirectoryLock> m_dataDirectoryLock;
    std::unique_ptr<skid::PreferenceStore> m_preferences;
    std::unique_ptr<SaveData::SaveDataManager> m_saveDataManager;
    // After the preference store, which the server client uses to its end.
    std::unique_ptr<skid::IWebTransport> m_webTransport;
    std::unique_ptr<QNSettings::ClientABTestSystem> m_clientABTestSystem;
    std::unique_ptr<QNServer::Server> m_server;
    std::unique_ptr<QNServer::PlayerHandler> m_playerHandler;
    std::unique_ptr<Stats::UseStatsManager> m_useStatsManager;
    skid::ObjectRef<Events::AppDelegateLoudspeaker> m_appDelegateLoudspeaker;
    skid::ObjectRef<DeviceSettingsManager> m_deviceSettingsManager;
    std::unique_ptr<LocalPushNotification> m_localPushNotification;
    // The analytics SDKs' desktop stand-ins outlive the handler's providers, which report to them.
    std::unique_ptr<skid::GameAnalyticsStandIn> m_gameAnalyticsSdk;
    std::unique_ptr<skid::SocialNetworkStandIn> m_socialNetworkSdk;
    std::unique_ptr<skid::InstallAttributionStandIn> m_installAttributionSdk;
    std::unique_ptr<QNAnalytics::AnalyticsHandler> m_analyticsHandler;
    std::unique_ptr<QNAudio::AudioManager> m_audioManager;
    skid::ObjectRef<QNHaptics::Haptics::HapticsManager> m_hapticsManager;
    std::unique_ptr<UI::CoreUI> m_coreUI;
    std::unique_ptr<QNLocalisation::TextManager> m_textManager;
    std::unique_ptr<QNSettings::NetworkSettingsManager> m_networkSettingsManager;
    std::unique_ptr<QNSettings::GameSettingsInterface> m_gameSettingsInterface;
    std::unique_ptr<QNSettings::GameSettingsManager> m_gameSettingsManager;
    std::unique_ptr<skid::SimulatedAdSdk> m_ownAdNetwork;
    skid::AdSdk* m_adNetwork = nullptr;
    skid::ObjectRef<QNAds::AdsManager> m_adsManager;
    // Keeps its ledger in the preference store, which outlives it.
    std::unique_ptr<QNMarket::MarketManager> m_marketManager;
    std::unique_ptr<QNGDPR::GDPRManager> m_gdprManager;
    std::unique_ptr<QNRating::RatingsManager> m_ratingsManager;
    skid::Connection m_memoryWarning;
};

}  // namespace QNCore
