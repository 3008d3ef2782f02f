#pragma once

#include "progression/UpgradeCost.h"
#include "progression/UpgradeLevelCap.h"
#include "progression/UpgradeValue.h"

#include <string>

namespace QNGameplay {

// One upgrade's definition. With localised strings on, the name and both formats are
// localisation keys.
struct UpgradeData {
    std::string m_costFormat = "${0}";
    std::string m_benefitFormat = "{0}s";
    std::string m_name = "override me";
    UpgradeCost m_cost;
    UpgradeValue m_value;
    UpgradeLevelCap m_levelCap;
    // After a coin purchase that leaves the next level out of reach, offer it for a video.
    bool m_freeUpgradeAfterUpgrading = false;
};

}  // namespace QNGameplay
