#pragma once

#include "core/services/Services.h"

#include <vector>

namespace QNCore {

// Haptics for tests: keeps every pulse asked for, supported and on until switched off.
class RecordingHaptics final : public IHaptics {
public:
    struct Pulse {
        HapticType type;
        int amount;         // 1 for a single trigger
        float timeBetween;  // seconds between the pulses of a burst
    };

    void Trigger(HapticType type) override {
        if (m_enabled) m_pulses.push_back({type, 1, 0.0f});
    }
    void TriggerBurst(int amount, float timeBetween, HapticType type) override {
        if (m_enabled && amount > 0) m_pulses.push_back({type, amount, timeBetween});
    }
    bool GetSupported() override { return true; }
    bool GetEnabled() override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }

    const std::vector<Pulse>& Pulses() const { return m_pulses; }
    void Clear() { m_pulses.clear(); }

private:
    std::vector<Pulse> m_pulses;
    bool m_enabled = true;
};

}  // namespace QNCore
