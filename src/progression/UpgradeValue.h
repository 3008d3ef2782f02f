#pragma once

#include <vector>

namespace QNGameplay {

// What an upgrade gives at each level.
struct UpgradeValue {
    bool exponential = false;  // wins over quadratic when both are set
    bool quadratic = false;
    float initialValue = 0.0f;
    float increaseValue = 0.0f;
    std::vector<float> manualEntry{};  // per level; overrides the formula
};

}  // namespace QNGameplay
