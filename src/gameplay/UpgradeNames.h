#pragma once

namespace QNGameplay {

// The car upgrades the game registers, by the names their levels are saved under and the settings
// and analytics know them by.
class UpgradeNames {
public:
    static constexpr const char* UPGRADE_SPEED = "Upgrade.Speed";
    static constexpr const char* UPGRADE_OFFLINE_EARNINGS = "Upgrade.OfflineEarnings";
    static constexpr const char* UPGRADE_BONUS_COINS = "Upgrade.BonusCoins";
};

}  // namespace QNGameplay
