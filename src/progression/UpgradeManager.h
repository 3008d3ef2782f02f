#pragma once

#include "core/services/AnalyticsNames.h"
#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "progression/UpgradeData.h"
#include "settings/UpgradeSettings.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QNGameplay {

// The upgrades the player buys with coins: their levels (saved at every rise), the price of the next
// level and what each level gives, from the formulas of the game settings. The earnings while away
// are the offline-earnings clock's, at the rate of one of these upgrades.
class UpgradeManager final : public skid::MonoSingleton<UpgradeManager> {
public:
    // Saved entries, bucket "BUCKET_GAMEPLAYSUBMODULE"; the upgrade name is the sub-key of the first four.
    static constexpr const char* UPGRADE_LEVEL_KEY = "upgrade_manager_upgrade";
    static constexpr const char* AFFORD_COST_KEY = "upgrade_afford_cost";
    static constexpr const char* UNAFFORD_COST_KEY = "upgrade_unafford_cost";
    static constexpr const char* PURCHASED_KEY = "upgrade_purchased";

    static constexpr const char* UPGRADE_PRESSED_EVENT = QNCore::AnalyticsNames::Events::UPGRADE_PRESSED;
    // The level that stands for "the current one" in the queries.
    static constexpr int32_t CURRENT_LEVEL = -1;

    // The name of an upgrade that has just gone up a level.
    static inline skid::Event<const std::string&> UpgradeUpgraded;
    // Drops UpgradeUpgraded's subscribers and forgets which unknown names were reported.
    static void ResetStatics();
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("UpgradeManager", &ResetStatics);

    // Adds the upgrade (or redefines one of that name) and loads its saved level. No settings entry
    // gives the default definition.
    void Register(const std::string& name, const QNSettings::UpgradeSettings* upgradeData,
                  int32_t defaultLevel = 0);
    // New settings for a registered upgrade; its level stays.
    void UpdateUpgrade(const std::string& upgradeName, const QNSettings::UpgradeSettings* upgradeData);
    // Marks the manager ready, every upgrade registered.
    void Configure(bool useLocalisedStrings);
    bool IsInitialised() const { return m_initialised; }

    bool IsRegistered(const std::string& upgradeName) const { return m_upgradeIndex.contains(upgradeName); }
    int32_t GetLevel(const std::string& upgradeName) const;
    // Coins for the level; never negative, and a price past the 64-bit range holds at its end.
    int64_t GetCost(const std::string& upgradeName, int32_t level = CURRENT_LEVEL) const;
    // The effect at the level, held at the internal cap.
    float GetValue(const std::string& upgradeName, int32_t level = CURRENT_LEVEL) const;
    // The cost in `numberFormat` ("#,##0" when empty), put into the upgrade's cost format.
    std::string GetCostFormatted(const std::string& upgradeName, int32_t level = CURRENT_LEVEL,
                                 const std::string& numberFormat = {}) const;
    // The effect at the level without the internal cap, put into the benefit format.
    std::string GetValueFormatted(const std::string& upgradeName, int32_t level = CURRENT_LEVEL) const;
    // The same with the effect shown in other units (times `scale`, rounded to the nearest whole
    // number and written in `numberFormat`, "#,##0" style): a speed in m/s read as km/h.
    std::string GetValueFormatted(const std::string& upgradeName, int32_t level, float scale,
                                  const std::string& numberFormat) const;
    std::string GetName(const std::string& upgradeName) const;
    // The visible cap is reached at the current level.
    bool IsAtLevelCap(const std::string& upgradeName) const;
    std::string GetCostAdLocation(const std::string& upgradeName) const;
    int32_t GetCantAffordVideoRewardTarget(const std::string& upgradeName) const;
    bool GetAdPersists(const std::string& upgradeName) const;
    int32_t GetGamesPlayedThisBootForVideoReward(const std::string& upgradeName) const;
    int32_t GetAttemptsWhilstAvailableBeforeUpgradeHint(const std::string& upgradeName) const;
    bool GetFreeUpgradeAfterUpgrading(const std::string& upgradeName) const;
    bool Localised() const { return m_useLocalisedStrings; }

    // One level up, paid or not (the caller takes the coins); saved, announced and reported.
    void Upgrade(const std::string& upgradeName, bool videoReward);

    // Builds a definition from a settings entry; the free-upgrade flag only when asked.
    static UpgradeData FromSettings(const QNSettings::UpgradeSettings* settings, bool withFreeUpgradeFlag);
    static int64_t CostAtLevel(const UpgradeCost& cost, int32_t level);
    static float ValueAtLevel(const UpgradeData& data, int32_t level, bool applyInternalCap);

private:
    // The upgrade's index; none (with one log line) for a name never registered.
    const size_t* IndexOf(const std::string& upgradeName) const;
    const UpgradeData* Data(const std::string& upgradeName) const;
    int32_t ResolveLevel(const std::string& upgradeName, int32_t level) const;
    std::string Localise(const std::string& key) const;

    std::map<std::string, size_t> m_upgradeIndex;
    std::vector<int32_t> m_upgradeLevel;
    std::vector<UpgradeData> m_upgradeData;
    size_t m_nUpgrades = 0;
    bool m_useLocalisedStrings = false;
    bool m_initialised = false;
};

}  // namespace QNGameplay
