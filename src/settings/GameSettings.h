#pragma once

#include "server/ServerObjectDocument.h"
#include "settings/FrameworkSettings.h"
#include "settings/GameplaySettings.h"
#include "settings/UpgradeSettings.h"

#include <string>

namespace QNSettings {

// The game settings document: almost every tunable number of the game, kept by the back-end as
// the object "settings" of type "game", with a local copy among the assets. A fresh document holds
// only abGroup, the rating settings and the consent rules; every other section is absent until a
// document supplies it, and each reader falls back to its own defaults then.
class GameSettings final : public QNServer::ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "game";
    static constexpr const char* SETTINGS_OBJECT_ID = "settings";
    // A fetched document replaces a cached one only when it is this game's.
    static constexpr const char* GAME_ID = "zelvoro";
    static constexpr const char* DEFAULT_AB_GROUP = "default";

    GameSettings();

    std::string gameID;
    std::string abGroup = DEFAULT_AB_GROUP;  // carried, not read by the game
    Record<WebImageSettings> webImageSettings;
    RecordList<PushNotificationInfo> pushNotificationInfos;
    Record<Links> links;
    Record<ForceConnectionSettings> forceConnectionSettings;
    Record<ForceConnectionSettings> forceConnectionSettingsAndroid;  // preferred when present
    Record<RatingsSettings> ratingsSettings;
    Record<MutationHistorySettings> mutationHistorySettings;
    Record<AnalyticsSamplingSettings> analitycsSamplingSettings;
    Record<GDPR> gdpr;
    Record<AdSettings> adSettings;
    Record<AdSettings> adSettingsAndroid;  // preferred when present
    Record<AdsPlacementProvider> adsPlacementProvider;
    Record<PeltoSettings> peltoSettings;
    Record<GameplaySettings> gameplaySettings;
    Record<ThemeSettings> themeSettings;
    Record<CarSettings> carSettings;
    Record<TrackSettings> trackSettings;
    Record<Upgrades> upgrades;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;

    // Another game's document never replaces a cached one; otherwise the document rule.
    bool IsNewer(const ServerObjectBase* cacheData) const override;
};

// The lookups readers use instead of choosing a platform variant themselves.
class GameSettingsExtensions {
public:
    // The Android variant when present, else the common one; none when neither is.
    static const AdSettings* GetAdSettings(const GameSettings& settings);
    static const ForceConnectionSettings* GetForceConnectionSettings(const GameSettings& settings);
    static bool GetRatingEnabled(const RatingsSettings& settings) { return settings.androidEnabled; }
};

}  // namespace QNSettings
