#include "boot/Bootstrap.h"

#include "ads/AdsManager.h"
#include "analytics/AnalyticsHandler.h"
#include "core/Tessam.h"
#include "core/device/DeviceSettingsManager.h"
#include "core/events/AppDelegateLoudspeaker.h"
#include "core/events/CoreEvents.h"
#include "core/stats/UseStatsManager.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/TimeUtils.h"
#include "gameplay/CWSoundManager.h"
#include "market/MarketManager.h"
#include "platform/analyticssdk/GameAnalyticsStandIn.h"
#include "platform/analyticssdk/InstallAttributionStandIn.h"
#include "platform/analyticssdk/SocialNetworkStandIn.h"
#include "platform/codec/SecureRandom.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/storage/DirectoryLock.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/PrivateDirectory.h"
#include "platform/ui/Canvas.h"
#include "platform/web/CurlWebTransport.h"
#include "progression/GameManager.h"
#include "server/EconomyRecordTypes.h"
#include "server/Player.h"
#include "server/PlayerHandler.h"
#include "server/Server.h"
#include "server/ServerInterface.h"
#include "server/ServerObjectFactory.h"
#include "server/VendorID.h"
#include "services/audio/AudioManager.h"
#include "services/gdpr/GDPRManager.h"
#include "services/haptics/HapticsDesktop.h"
#include "services/haptics/HapticsManager.h"
#include "services/localisation/TextManager.h"
#include "services/rating/RatingsManager.h"
#include "settings/ClientABTestSystem.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsInterface.h"
#include "settings/GameSettingsManager.h"
#include "settings/NetworkSettingsManager.h"
#include "ui/screens/ScreenManager.h"

namespace QNCore {

using Events::CoreEvents;

Bootstrap::Bootstrap(BootstrapConfig config) : m_config(std::move(config)) {}

Bootstrap::~Bootstrap() = default;

void Bootstrap::OnCreate() {
    if (Bootstrap* live = s_instance.Get(); live && live != this) {
        // A scene loaded again brings its own start-up object; the first one stays in charge.
        skid::Log::Info("a second start-up component destroys itself");
        GetScene().Destroy(&GetGameObject());
        return;
    }
    s_instance = this;
    m_isLiveInstance = true;
    GetScene().KeepAcrossLoads(&GetGameObject());

    InitDebugger();
    InitCore();
    if (!m_startFailure.empty()) {
        // A session whose progress is silently thrown away is worse than none: say why and stop.
        InitLocalisation();
        return;
    }
    InitServer();
    InitLocalisation();
    InitGameSettings();
    InitAnalytics();
    InitAds();
    InitGDPR();
    InitMarket();
    InitRating();
    InitAudio();
    InitHaptics();
    SetCrossLinks();
    SwitchOnSceneObjects();
}

void Bootstrap::InitDebugger() {
    // The log needs no set-up here: the engine log is ready before any component exists.
}

void Bootstrap::InitCore() {
    Umbrella& umbrella = Umbrella::Instance();

    m_files = std::make_unique<skid::Files>(m_config.assetsDirectory, m_config.dataDirectory);
    m_useStatsManager = std::make_unique<Stats::UseStatsManager>(Utils::TimeUtils::GetEpochTimeMills());
    if (OpenSaveData()) {
        // The level records are plain entries of the same store, flushed with the saved data.
        QNGameplay::GameManager::SetPreferenceStore(m_preferences.get());
        QNGameplay::CWSoundManager::SetPreferenceStore(m_preferences.get());
    } else {
        skid::Log::Error("start-up: {}", m_startFailure);
        m_saveDataManager.reset();
        m_preferences.reset();
        m_useStatsManager->Initialise(nullptr);
    }

    skid::Scene& scene = GetScene();
    skid::GameObject* loudspeakerObject = scene.CreateGameObject(Events::AppDelegateLoudspeaker::OBJECT_NAME);
    scene.KeepAcrossLoads(loudspeakerObject);
    auto* loudspeaker = loudspeakerObject->AddComponent<Events::AppDelegateLoudspeaker>();
    m_appDelegateLoudspeaker = loudspeaker;
    loudspeaker->TellReady();
    m_memoryWarning = loudspeaker->MemoryWarning.Subscribe([] {
        // Everything the game loads is built in code and owned by its objects: nothing is cached
        // that could be dropped, so the warning is only noted.
        skid::Log::Warn("low memory warning");
    });

    if (!m_config.device) {
        m_ownDevice = std::make_unique<skid::DesktopDevice>(m_config.dataDirectory.string());
        m_device = m_ownDevice.get();
    } else {
        m_device = m_config.device;
    }
    skid::GameObject* deviceObject =
        scene.CreateGameObject(DEVICE_SETTINGS_OBJECT, GetTransform().GetParent());
    scene.KeepAcrossLoads(deviceObject);
    m_deviceSettingsManager = deviceObject->AddComponent<DeviceSettingsManager>(*m_device);

    m_localPushNotification = std::make_unique<LocalPushNotification>();
    m_localPushNotification->Initialise();

    // The popup canvas and the information popup; the session event names what is on that canvas
    // and on the screens' own.
    m_coreUI = std::make_unique<UI::CoreUI>(scene, m_config.coreUIInterface);
    m_useStatsManager->SetCanvasPlacementReader(UI::CoreUI::ReadCanvasPlacement);
    m_useStatsManager->SetOtherCanvasesProvider([] {
        const ::UI::ScreenManager* screens = ::UI::ScreenManager::Find();
        skid::ui::Canvas* canvas = screens ? screens->GetCanvas() : nullptr;
        return canvas ? std::vector<skid::GameObject*>{&canvas->GetGameObject()}
                      : std::vector<skid::GameObject*>{};
    });

    CoreAccessor::Services services;
    services.saveData = m_saveDataManager.get();
    services.useStats = m_useStatsManager.get();
    services.deviceSettings = m_deviceSettingsManager.Get();
    services.localNotifications = m_localPushNotification.get();
    services.coreUI = m_coreUI.get();
    // The connection gate opens its popup through the core UI, on the popup canvas.
    m_networkSettingsManager = std::make_unique<QNSettings::NetworkSettingsManager>(GetEngine().Coroutines());
    m_networkSettingsManager->Initialise(m_coreUI.get(),
                                         m_config.coreUIInterface.forcedConnectionPopupTemplate);
    services.networkSettings = m_networkSettingsManager.get();
    umbrella.InitialiseCoreUmbrella(services);
}

bool Bootstrap::OpenSaveData() {
    const std::filesystem::path& directory = m_config.dataDirectory;
    if (directory.empty()) {
        m_startFailure =
            "there is no data directory: XDG_DATA_HOME and HOME are both unset (or not "
            "absolute), and no --data-dir was given";
        return false;
    }
    // The player's files are 0600 each; the directory that lists them is the player's alone too.
    skid::MakeDirectoryOwnerOnly(directory);
    std::string problem;
    std::optional<skid::DirectoryLock> lock = skid::DirectoryLock::Acquire(directory, problem);
    if (!lock) {
        m_startFailure = "the data directory " + directory.string() + " cannot be used: " + problem;
        return false;
    }
    m_dataDirectoryLock = std::make_unique<skid::DirectoryLock>(std::move(*lock));

    const std::filesystem::path file = directory / PREFERENCES_FILE;
    m_preferences = std::make_unique<skid::PreferenceStore>(file);
    if (!m_preferences->IsOpen()) {
        m_startFailure = "the saved data " + file.string() + " cannot be opened (see the lines above)";
        return false;
    }
    m_saveDataManager = std::make_unique<SaveData::SaveDataManager>(*m_preferences);
    if (!m_saveDataManager->Initialise(m_config.saveDataInterface)) {
        m_startFailure = "the save-data store did not start: a key is registered twice";
        return false;
    }
    m_useStatsManager->Initialise(m_saveDataManager.get());
    // The launch's own counters, written at once: a store that cannot be written (read-only, held
    // by another program, a full disk) is found now rather than after the player's first race.
    if (!m_saveDataManager->Save()) {
        m_startFailure = "the saved data " + file.string() + " cannot be written (see the lines above)";
        return false;
    }
    return true;
}

// The services below that arrive with their own work leave their accessors in the null form until
// then, which does nothing and answers none or false.
void Bootstrap::RegisterRecordTypes(QNServer::ServerObjectFactory& factory) {
    // Every record type an answer may carry, in the registry's order.
    factory.RegisterType<QNServer::Player>(QNServer::Player::OBJECT_TYPE_NAME);
    factory.RegisterType<QNSettings::GameSettings>(QNSettings::GameSettings::OBJECT_TYPE_NAME);
    QNServer::EconomyRecordTypes::Register(factory);
}

void Bootstrap::InitServer() {
    // Before the server client reads any answer or cache: the server client itself names no
    // settings class.
    QNServer::ServerObjectFactory& factory = QNServer::ServerObjectFactory::Instance();
    RegisterRecordTypes(factory);

    // Its draws come from a source of its own, so the game's seeded stream never moves.
    m_clientABTestSystem = std::make_unique<QNSettings::ClientABTestSystem>(*m_saveDataManager);
    m_clientABTestSystem->Initialise(m_config.serverInterface);

    const ServerConnection& connection = m_config.server;
    if (!connection.transport)
        m_webTransport =
            std::make_unique<skid::CurlWebTransport>(skid::CurlWebTransport::Options{connection.caFile});
    skid::IWebTransport& transport = connection.transport ? *connection.transport : *m_webTransport;
    QNServer::Server::Options options;
    if (!connection.baseURL.empty()) {
        options.liveBaseURI = connection.baseURL + "live/";
        options.testBaseURI = connection.baseURL + "test/";
    }
    options.logRequests = connection.log;
    m_server = std::make_unique<QNServer::Server>(
        QNServer::Server::Services{*m_preferences, *m_device, GetEngine().Coroutines(), transport, factory,
                                   m_files.get()},
        std::move(options));
    if (m_config.serverInterface) m_config.serverInterface->SetPopUpOpener(m_coreUI.get());
    m_server->SetClientABTestSystem(m_clientABTestSystem.get());
    m_server->Initialise(m_config.serverInterface);
    Umbrella::Instance().InitialiseServerUmbrella(m_server.get());

    m_server->TryInitialiseForceABSystem();
    if (m_server->IsForceABTestMode()) return;
    m_playerHandler = std::make_unique<QNServer::PlayerHandler>(*m_saveDataManager);
    m_playerHandler->Initialise(*m_server, m_deviceSettingsManager.Get(), m_clientABTestSystem.get(),
                                m_appDelegateLoudspeaker.Get());
}

void Bootstrap::InitLocalisation() {
    // The language is chosen once, here, from the device's language code. Its random texts draw from
    // their own source, so they never shift the game's seeded stream.
    m_textManager =
        std::make_unique<QNLocalisation::TextManager>(*m_files, skid::SecureRandom::Uint64().value_or(0));
    m_textManager->Initialise();
    Umbrella::Instance().InitialiseLocalisationUmbrella(m_textManager.get());
}

void Bootstrap::InitGameSettings() {
    m_gameSettingsInterface = std::make_unique<QNSettings::GameSettingsInterface>(*m_files);
    // The retry jitter comes from the secure source so devices do not retry in step; it never
    // touches the game's seeded stream.
    m_gameSettingsManager = std::make_unique<QNSettings::GameSettingsManager>(
        GetEngine().Coroutines(), skid::SecureRandom::Uint64().value_or(0));
    m_gameSettingsManager->Initialise(m_gameSettingsInterface.get());
    Umbrella::Instance().InitialiseGameSettingsUmbrella(m_gameSettingsManager.get());

    // On a pause the local notifications are the settings' list, in the player's language.
    m_localPushNotification->SetPlanProvider([] {
        std::vector<LocalPushNotification::Notification> plan;
        const auto settings = Tessam::GetGameSettings();
        if (!settings || !settings->pushNotificationInfos) return plan;
        for (const auto& info : *settings->pushNotificationInfos)
            if (info)
                plan.push_back({info->timeInMilliSeconds,
                                Tessam::GetLocalisedText(info->title),
                                Tessam::GetLocalisedText(info->message),
                                {}});
        return plan;
    });
}

void Bootstrap::InitAnalytics() {
    m_gameAnalyticsSdk = std::make_unique<skid::GameAnalyticsStandIn>(m_files.get());
    m_socialNetworkSdk = std::make_unique<skid::SocialNetworkStandIn>(m_files.get());
    m_installAttributionSdk = std::make_unique<skid::InstallAttributionStandIn>(m_files.get());
    QNAnalytics::AnalyticsHandler::Services services;
    services.pelto.storage = {m_preferences.get(), m_files.get(), nullptr};
    Stats::UseStatsManager* useStats = m_useStatsManager.get();
    services.pelto.sessionSeconds = [useStats] { return useStats->GetAccumulativeSessionTimeSeconds(); };
    services.settings = [] { return Tessam::GetGameSettings(); };
    services.gameAnalytics = m_gameAnalyticsSdk.get();
    services.socialNetwork = m_socialNetworkSdk.get();
    services.installAttribution = m_installAttributionSdk.get();
    m_analyticsHandler = std::make_unique<QNAnalytics::AnalyticsHandler>(std::move(services));
    const std::string playerId = Umbrella::Instance().Server().GetPlayerID();
    m_analyticsHandler->Initialize(playerId.empty() ? std::nullopt : std::optional<std::string>(playerId));
    Umbrella::Instance().InitialiseAnalyticsUmbrella(m_config.analytics ? m_config.analytics
                                                                        : m_analyticsHandler.get());
}

void Bootstrap::InitAds() {
    skid::Scene& scene = GetScene();
    skid::GameObject* object =
        scene.CreateGameObject(QNAds::AdsManager::OBJECT_NAME, GetTransform().GetParent());
    scene.KeepAcrossLoads(object);
    m_adNetwork = m_config.ads.network;
    if (!m_adNetwork) {
        skid::SimulatedAdSdk::Options options;
        options.seed = m_config.ads.seed;
        options.script = m_config.ads.script;
        if (m_config.ads.style) options.style = m_config.ads.style();
        skid::Device* device = m_device;
        options.reachable = [device] { return device->HasInternetReachability(); };
        m_ownAdNetwork = std::make_unique<skid::SimulatedAdSdk>(std::move(options));
        m_adNetwork = m_ownAdNetwork.get();
    }
    auto* manager = object->AddComponent<QNAds::AdsManager>(
        m_adNetwork, QNServer::VendorID::Get(*m_saveDataManager, *m_device));
    m_adsManager = manager;
    manager->Initialise();
    Umbrella::Instance().InitialiseAdsUmbrella(manager);
}

void Bootstrap::InitGDPR() {
    m_gdprManager = std::make_unique<QNGDPR::GDPRManager>(*m_saveDataManager, GetEngine().Coroutines(),
                                                          m_deviceSettingsManager.Get());
    m_gdprManager->SetPopupOpener(m_config.gdprPopupOpener);
    Umbrella::Instance().InitialiseGDPRUmbrella(m_gdprManager.get());
    m_gdprManager->Initialise(m_config.gdprInterface);
    m_gdprManager->SetAdsManager(m_adsManager.Get());
}
void Bootstrap::InitMarket() {
    // The race game's coins are its own (the simple bank); the market's currencies live on the
    // server, and its ledger of unconfirmed changes writes its entries into the store directly.
    m_marketManager = std::make_unique<QNMarket::MarketManager>();
    Umbrella::Instance().InitialiseMarketUmbrella(m_marketManager.get());
    m_marketManager->Initialise(QNMarket::MarketInterface{}, *m_preferences);
}
void Bootstrap::InitRating() {
    m_ratingsManager = std::make_unique<QNRating::RatingsManager>();
    m_ratingsManager->Initialise(m_config.ratingInterface);
    Umbrella::Instance().InitialiseRatingUmbrella(m_ratingsManager.get());
}
void Bootstrap::InitAudio() {
    m_audioManager = std::make_unique<QNAudio::AudioManager>(GetEngine(), m_saveDataManager.get());
    m_audioManager->Initialise(m_config.audioInterface);
    Umbrella::Instance().InitialiseAudioUmbrella(m_audioManager.get());
}

void Bootstrap::InitHaptics() {
    skid::Scene& scene = GetScene();
    skid::GameObject* object =
        scene.CreateGameObject(QNHaptics::Haptics::HapticsManager::OBJECT_NAME, GetTransform().GetParent());
    scene.KeepAcrossLoads(object);
    auto* haptics = object->AddComponent<QNHaptics::Haptics::HapticsManager>();
    // The bursts' gaps follow the run's seed, apart from the game's own stream.
    constexpr uint64_t BURST_STREAM = 0x4861707469637321ull;
    haptics->Initialise(std::make_unique<HapticsDesktop>(*m_device), m_saveDataManager.get(),
                        GetEngine().GetSeed() ^ BURST_STREAM);
    m_hapticsManager = haptics;
    Umbrella::Instance().InitialiseHapticsUmbrella(haptics);
}

void Bootstrap::SetCrossLinks() {
    // Consent reaches the ads' show rules and the player's answers; then the first interstitial
    // is asked for (it waits for the first consent hand-over).
    if (QNAds::AdsManager* ads = m_adsManager.Get()) {
        ads->SetGDPRManager(&Umbrella::Instance().GDPR());
        ads->LoadInterstitial();
    }
    if (m_marketManager) m_marketManager->SetAnalyticsHandler(&Umbrella::Instance().Analytics());
    if (m_playerHandler) m_playerHandler->SetGDPRManager(&Umbrella::Instance().GDPR());
}

void Bootstrap::SwitchOnSceneObjects() {
    for (skid::GameObject* object : m_config.sceneExecutionOrder)
        if (object) object->SetActive(true);
}

void Bootstrap::OnStart() {
    // The storage permission is the app's own on the desktop: there is nothing to ask.
}

void Bootstrap::OnApplicationPause(bool paused) {
    if (!m_isLiveInstance || !m_startFailure.empty()) return;
    CoreEvents::SendHighPriorityOnApplicationPauseEvent(paused);
    if (m_useStatsManager) m_useStatsManager->DoOnApplicationPause(paused);
    Umbrella& umbrella = Umbrella::Instance();
    umbrella.Ads().DoOnApplicationPause(paused);
    umbrella.GDPR().DoOnApplicationPause(paused);
    umbrella.Analytics().DoOnApplicationPause(paused);
    umbrella.Server().DoOnApplicationPause(paused);
    if (m_localPushNotification) m_localPushNotification->DoOnApplicationPause(paused);
    // After the services above, which write what they keep into the store on a pause.
    if (paused && m_saveDataManager && !m_saveDataManager->Save())
        skid::Log::Error("pause: saved data did not all reach the disk");
    CoreEvents::SendLowPriorityOnApplicationPauseEvent(paused);
}

void Bootstrap::OnApplicationQuit() {
    if (!m_isLiveInstance || !m_startFailure.empty()) return;
    CoreEvents::SendHighPriorityOnApplicationQuitEvent();
    // On the desktop a window is closed without going to the background first: keep what a pause
    // would have kept.
    // The use statistics ignore a second pause, so a quit from the background counts nothing twice.
    if (m_useStatsManager) m_useStatsManager->DoOnApplicationPause(true);
    Umbrella::Instance().Analytics().DoOnApplicationQuit();
    Umbrella::Instance().Server().DoOnApplicationQuit();
    if (m_saveDataManager && !m_saveDataManager->Save())
        skid::Log::Error("quit: saved data did not all reach the disk");
    CoreEvents::SendLowPriorityOnApplicationQuitEvent();
}

void Bootstrap::OnDestroy() {
    if (!m_isLiveInstance) return;
    // Nothing may reach the services after they are gone.
    Umbrella::Instance().Clear();
    QNGameplay::GameManager::SetPreferenceStore(nullptr);
    QNGameplay::CWSoundManager::SetPreferenceStore(nullptr);
    s_instance.Reset();
}

}  // namespace QNCore
