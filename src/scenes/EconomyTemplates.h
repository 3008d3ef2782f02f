#pragma once

#include "platform/scene/Resources.h"

namespace QNScenes {

// The coin displays, the three upgrade buttons, the upgrade press effect and the popups of the
// economy (offline earnings, the interstitial cover).
inline constexpr const char* COIN_WIDGET_TEMPLATE = "Prefabs/Widgets/CoinWidget";
inline constexpr const char* BANK_DISPLAY_TEMPLATE = "Prefabs/Widgets/BankDisplay";
inline constexpr const char* UPGRADE_BUTTON_SPEED_TEMPLATE = "Prefabs/Widgets/UpgradeButtonSpeed";
inline constexpr const char* UPGRADE_BUTTON_OFFLINE_TEMPLATE = "Prefabs/Widgets/UpgradeButtonOfflineEarnings";
inline constexpr const char* UPGRADE_BUTTON_BONUS_TEMPLATE = "Prefabs/Widgets/UpgradeButtonBonusCoins";
inline constexpr const char* UPGRADE_PRESS_VFX_TEMPLATE = "Prefabs/VFX/UpgradePress";

void RegisterEconomyTemplates(skid::Resources& resources);

}  // namespace QNScenes
