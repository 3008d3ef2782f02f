/*
 * Runs the game's launch: counts the boot, hands the settings' upgrade sections to the upgrade
 * manager and the offline-earnings clock, then opens a screen. Init does the counting and
 * subscribes to settings updates; OnStart registers the upgrades before it opens a screen. A later
 * settings update looks the sections up again and passes them on, then refreshes the coin
 * displays. The level records and boot counters share one static store pointer, which has to be
 * set before Init for the boot to be counted.
 */
#include "progression/GameManager.h"

#include "core/Tessam.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/UpgradeNames.h"
#include "platform/log/Log.h"
#include "platform/math/SaturatingInt.h"
#include "platform/storage/PreferenceStore.h"
#include "progression/OfflineEarningsClock.h"
#include "progression/SimpleBank.h"
#include "progression/UpgradeManager.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"
#include "track/TrackManager.h"
#include "ui/screens/GameScreenManager.h"
#include "ui/screens/ScreenManager.h"

namespace QNGameplay {
namespace {

// The game settings' upgrade sections, or none each when the document has none yet.
struct UpgradeSections {
    const QNSettings::UpgradeSettings* speed = nullptr;
    const QNSettings::UpgradeSettings* offline = nullptr;
    const QNSettings::UpgradeSettings* bonusCoins = nullptr;
};

// The pointers are borrowed from the settings document, so they are good only while that document
// lives. Each can be null on its own, when the document has an upgrades block without that
// section.
UpgradeSections CurrentUpgradeSections() {
    const auto settings = QNCore::Tessam::GetGameSettings();
    if (!settings || !settings->upgrades) return {};
    const auto& upgrades = *settings->upgrades;
    return {upgrades.speedSettings.get(), upgrades.offlineSettings.get(), upgrades.bonusCoinSettings.get()};
}

}  // namespace

void GameManager::Init() {
    // Init runs for the kept instance only, once per launch: a duplicate from a reloaded scene
    // destroys itself before it subscribes or counts a boot.
    OnFTUEColdReset();
    m_onGameSettingsUpdated =
        QNSettings::GameSettingsEvents::GameSettingsUpdated.Subscribe([this] { OnGameSettingsUpdated(); });
}

void GameManager::OnStart() {
    RegisterUpgrades();
    // A boot screen that cannot be pushed falls through to the routing, so the launch still gets a
    // screen.
    if (m_bootScreen.empty() || !UI::ScreenManager::Instance()->PushScreen(m_bootScreen)) OpenLaunchScreen();
}

void GameManager::OpenLaunchScreen() {
    const UI::ScreenID screen = LaunchScreen(TrackManager::GetIndex());
    // Without a boot screen the stack may be empty, and then there is nothing to replace.
    if (UI::ScreenManager::Instance()->GetCurrentScreen())
        UI::GameScreenManager::ReplaceScreen(screen);
    else
        UI::GameScreenManager::PushScreen(screen);
    // Sent after the screen call, and for the race only: the start screen opens without a game
    // having started.
    if (screen == UI::ScreenID::GAMEPLAY_SCREEN) GameplayEvents::SendGameStartedEvent();
}

// Only an index of exactly 0 leads into the race; any other value, even a negative one, gives the
// start screen.
UI::ScreenID GameManager::LaunchScreen(int32_t trackIndex) {
    return trackIndex == 0 ? UI::ScreenID::GAMEPLAY_SCREEN : UI::ScreenID::START_SCREEN;
}

// Without an upgrade manager the clock is not started either, so it neither stamps nor checks.
void GameManager::RegisterUpgrades() {
    UpgradeManager* upgrades = UpgradeManager::Instance();
    if (!upgrades) return;
    const UpgradeSections sections = CurrentUpgradeSections();
    upgrades->Register(UpgradeNames::UPGRADE_SPEED, sections.speed, 0);
    OfflineEarningsClock* clock = OfflineEarningsClock::Instance();
    // The clock's limits and its rate come from the same section. It must be configured before
    // Start, which skips its check otherwise.
    if (clock) clock->Configure(UpgradeNames::UPGRADE_OFFLINE_EARNINGS, sections.offline, nullptr);
    upgrades->Register(UpgradeNames::UPGRADE_OFFLINE_EARNINGS, sections.offline, 0);
    upgrades->Register(UpgradeNames::UPGRADE_BONUS_COINS, sections.bonusCoins, 0);
    upgrades->Configure(true);
    // The time away is paid at the offline-earnings upgrade's rate, so only once it is registered.
    if (clock) clock->Start();
}

// All three upgrades are updated before the bank is touched: adding 0 coins keeps the balance but
// still raises MoneyValueChanged, and its listeners should find the new values.
void GameManager::OnGameSettingsUpdated() {
    UpgradeManager* upgrades = UpgradeManager::Instance();
    if (!upgrades) return;
    const UpgradeSections sections = CurrentUpgradeSections();
    upgrades->UpdateUpgrade(UpgradeNames::UPGRADE_SPEED, sections.speed);
    upgrades->UpdateUpgrade(UpgradeNames::UPGRADE_OFFLINE_EARNINGS, sections.offline);
    upgrades->UpdateUpgrade(UpgradeNames::UPGRADE_BONUS_COINS, sections.bonusCoins);
    // Every coin display and upgrade button reads the new prices.
    if (SimpleBank* bank = SimpleBank::Instance()) bank->AddMoney(0);
}

// The entry holds one more than the highest finished index. With 5 stored, finishing 4 changes
// nothing and finishing 5 stores 6; INT32_MAX stays at INT32_MAX instead of wrapping to a
// negative.
void GameManager::CompleteLevel(int32_t levelIndex) {
    if (levelIndex >= GetPreference(LEVEL_COMPLETED_KEY, 0))
        SetPreference(LEVEL_COMPLETED_KEY, skid::SaturatingAdd(levelIndex, 1));
}

// One entry for each level, "LevelResult12" for level 12; a later result replaces the earlier one,
// even a higher one.
void GameManager::SetLevelResult(int32_t levelNum, int32_t result) {
    SetPreference(LEVEL_RESULT_KEY + std::to_string(levelNum), result);
}

void GameManager::OnFTUEColdReset() {
    SetPreference(FTUE_REPEAT_COUNT_KEY, 0);
    SetPreference(FTUE_BOOT_COUNT_KEY, skid::SaturatingAdd(GetPreference(FTUE_BOOT_COUNT_KEY, 0), 1));
}

int32_t GameManager::GetPreference(const std::string& key, int32_t defaultValue) {
    return s_preferences ? s_preferences->GetInt(key, defaultValue) : defaultValue;
}

void GameManager::SetPreference(const std::string& key, int32_t value) {
    if (!s_preferences) {
        skid::Log::Warn("game manager: no preference store; \"{}\" is not kept", key);
        return;
    }
    s_preferences->SetInt(key, value);
}

}  // namespace QNGameplay
