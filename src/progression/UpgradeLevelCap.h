#pragma once

#include <cstdint>

namespace QNGameplay {

// A visible cap ends the upgrade at maxLevel; an internal one lets the level (and its price) rise
// while the value stops growing at maxLevel.
struct UpgradeLevelCap {
    bool isCapped = false;
    bool cappedInternal = false;
    int32_t maxLevel = 0;

    bool IsVisibleCap() const { return isCapped && !cappedInternal; }
    bool IsInternalCap() const { return isCapped && cappedInternal; }
};

}  // namespace QNGameplay
