#pragma once

#include "core/services/Services.h"

// A platform's vibration: whether it has any, and one pulse of a kind.
class HapticsBase {
public:
    virtual ~HapticsBase() = default;
    virtual bool IsSupported() = 0;
    virtual void Trigger(QNCore::HapticType type) = 0;
};
