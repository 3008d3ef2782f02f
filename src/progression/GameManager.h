#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "ui/screens/ScreenID.h"

#include <cstdint>
#include <string>

namespace skid {
class PreferenceStore;
}

namespace QNGameplay {

// The long-lived game manager: kept across scenes, it decides at launch whether the player goes
// straight into a race, registers the car upgrades and keeps the per-level records. The player's
// level is the track manager's saved index, not kept here.
class GameManager : public skid::MonoSingleton<GameManager> {
public:
    // Plain preference entries, outside the save-data buckets.
    static constexpr const char* LEVEL_COMPLETED_KEY = "LevelCompleted";
    static constexpr const char* LEVEL_RESULT_KEY = "LevelResult";  // followed by the level index
    static constexpr const char* FTUE_BOOT_COUNT_KEY = "FtueBootCount";
    static constexpr const char* FTUE_REPEAT_COUNT_KEY = "FtueRepeatCount";

    // The store the plain entries live in (not owned; none: reads give defaults, writes are dropped).
    static void SetPreferenceStore(skid::PreferenceStore* store) { s_preferences = store; }

    void Init() override;
    void OnStart() override;

    // Records that `levelIndex` was finished; "LevelCompleted" only ever grows.
    static void CompleteLevel(int32_t levelIndex);
    static void SetLevelResult(int32_t levelNum, int32_t result);
    static void OnFTUEColdReset();
    // The screen a launch opens at: a player who has never passed a race goes straight into it.
    static UI::ScreenID LaunchScreen(int32_t trackIndex);
    // The launch routing: the screen above for the player's progress, in place of the current one
    // (the logo); for the first race the race starts with it.
    static void OpenLaunchScreen();
    // The screen (a resource name) a launch shows before the routing, which its own button then
    // runs; none: the routing runs when the game starts.
    void SetBootScreen(std::string resourceName) { m_bootScreen = std::move(resourceName); }

private:
    static int32_t GetPreference(const std::string& key, int32_t defaultValue);
    static void SetPreference(const std::string& key, int32_t value);
    static void RegisterUpgrades();
    void OnGameSettingsUpdated();

    static inline skid::PreferenceStore* s_preferences = nullptr;
    static void ResetStatics() { s_preferences = nullptr; }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("GameManager", &ResetStatics);
    std::string m_bootScreen;
    skid::Connection m_onGameSettingsUpdated;
};

}  // namespace QNGameplay
