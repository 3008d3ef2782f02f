#pragma once

#include "settings/UpgradeSettings.h"

#include <string_view>

namespace QNGameplay {

// The car upgrades the player buys. Registration only, for now: the upgrade levels, costs and
// buttons are not built yet, so these operations keep nothing.
class UpgradeManager {
public:
    static void RegisterUpgrade(std::string_view /*id*/, const QNSettings::UpgradeSettings* /*settings*/) {}
    static void RegisterOfflineEarningsUpgrade(std::string_view /*id*/,
                                               const QNSettings::UpgradeSettings* /*settings*/) {}
    static void UpdateUpgrade(std::string_view /*id*/, const QNSettings::UpgradeSettings* /*settings*/) {}
    static void Configure() {}
};

}  // namespace QNGameplay
