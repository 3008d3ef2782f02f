#pragma once

// The fixture of the economy's scene tests: save data on a real preference store in a temporary
// directory, a headless engine on a manual calendar clock, the popup canvas, recording analytics,
// an ad network that answers when told, and a settings document (the shipped one or a test's own).

#include "core/Tessam.h"
#include "core/events/CoreEvents.h"
#include "core/json/JsonSerializer.h"
#include "core/savedata/SaveDataManager.h"
#include "core/services/RecordingServices.h"
#include "core/stats/UseStatsManager.h"
#include "core/umbrella/Umbrella.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Clock.h"
#include "progression/CoinUtils.h"
#include "progression/ProjectSaveDataInterface.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"
#include "settings/GameSettingsInterface.h"
#include "support/FakeAds.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"
#include "ui/popups/CoreUI.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QNGameplay::testing {

// A settings service over one document.
class FixedGameSettings final : public QNCore::IGameSettingsService {
public:
    std::shared_ptr<const QNSettings::GameSettings> GetGameSettings() override { return document; }
    std::shared_ptr<QNSettings::GameSettings> document;
};

class ReachableDevice final : public QNCore::IDeviceSettings {
public:
    std::string GetLanguageCode() override { return "en"; }
    std::string GetRegion() override { return "GB"; }
    bool HasInternetReachability() override { return true; }
};

inline std::shared_ptr<QNSettings::GameSettings> ShippedSettings() {
    skid::Files files(SKIDLINE_ASSETS_DIR);
    return QNSettings::GameSettingsInterface(files).GetGameSettings();
}

inline std::shared_ptr<QNSettings::GameSettings> SettingsFromJson(std::string_view json) {
    auto document = std::make_shared<QNSettings::GameSettings>();
    auto value = QNCore::JsonSerializer::JsonDecode(json);
    EXPECT_TRUE(value && value->IsTable()) << json;
    if (value) document->ParseResponse(std::move(*value), true);
    return document;
}

class ProgressionTestScene : public ::testing::Test {
protected:
    static constexpr int64_t START_TIME_MS = 1766000000000;  // a December 2025 afternoon

    ProgressionTestScene() {
        m_engine.SetWallClock(&m_clock);
        OpenSaveData();
        m_coreUI = std::make_unique<QNCore::UI::CoreUI>(m_engine.GetScene(), QNCore::UI::CoreUIInterface{});
        m_settings.document = ShippedSettings();
        Link();
        QNCore::Umbrella::Instance().InitialiseGameSettingsUmbrella(&m_settings);
        QNCore::Umbrella::Instance().InitialiseAnalyticsUmbrella(&m_analytics);
    }
    ~ProgressionTestScene() override {
        m_engine.GetScene().DestroyEverything();
        QNCore::Umbrella::Instance().Clear();
    }

    // The core services over the current save data; `withAds` puts the fake ad network in.
    void Link(bool withAds = false) {
        QNCore::CoreAccessor::Services services;
        services.saveData = m_saveData.get();
        services.useStats = &m_useStats;
        services.deviceSettings = &m_device;
        services.coreUI = m_coreUI.get();
        QNCore::Umbrella::Instance().InitialiseCoreUmbrella(services);
        if (withAds) QNCore::Umbrella::Instance().InitialiseAdsUmbrella(&m_ads);
    }

    // What another run would load from the disk: a second reader of the same file.
    template <typename Read>
    auto OnDisk(Read read) {
        skid::PreferenceStore store(m_dir.File("prefs.db"));
        ProjectSaveDataInterface buckets;
        QNCore::SaveData::SaveDataManager saveData(store);
        EXPECT_TRUE(saveData.Initialise(&buckets));
        return read(saveData);
    }

    void UseSettings(std::string_view json) {
        m_settings.document = SettingsFromJson(json);
        QNSettings::GameSettingsEvents::GameSettingsUpdated.Raise();
    }

    void PlayRacesThisBoot(int races) {
        for (int i = 0; i < races; ++i) m_useStats.RecordANewPlay();
    }

    skid::testing::TempDir m_dir;
    skid::ManualWallClock m_clock{START_TIME_MS};
    skid::Engine m_engine;
    std::unique_ptr<skid::PreferenceStore> m_store;
    ProjectSaveDataInterface m_buckets;
    std::unique_ptr<QNCore::SaveData::SaveDataManager> m_saveData;
    std::unique_ptr<QNCore::UI::CoreUI> m_coreUI;
    FixedGameSettings m_settings;
    ReachableDevice m_device;
    skid::testing::FakeAds m_ads;
    QNCore::RecordingAnalytics m_analytics;
    QNCore::Stats::UseStatsManager m_useStats{0};

private:
    void OpenSaveData() {
        m_store = std::make_unique<skid::PreferenceStore>(m_dir.File("prefs.db"));
        m_saveData = std::make_unique<QNCore::SaveData::SaveDataManager>(*m_store);
        EXPECT_TRUE(m_saveData->Initialise(&m_buckets));
    }
};

}  // namespace QNGameplay::testing
