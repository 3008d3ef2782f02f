#pragma once

#include "core/services/Services.h"
#include "platform/coroutine/Coroutine.h"
#include "platform/math/Random.h"
#include "platform/scene/Component.h"
#include "services/haptics/HapticsBase.h"

#include <cstdint>
#include <memory>

namespace QNCore::SaveData {
class SaveDataManager;
}

namespace QNHaptics::Haptics {

// Short vibration pulses where the device has them, unless the player switched them off, and a
// selection pulse whenever a selectable control is pressed.
class HapticsManager final : public skid::Component, public QNCore::IHaptics {
public:
    using HapticType = QNCore::HapticType;
    static constexpr const char* OBJECT_NAME = "Haptics";
    static constexpr const char* ENABLED_KEY = "haptic_enabled";
    static constexpr const char* DONT_TRIGGER_HAPTIC_TAG = "DontTriggerHaptic";

    // `saveData` may be none: haptics then read as on and nothing is written.
    void Initialise(std::unique_ptr<HapticsBase> haptics, QNCore::SaveData::SaveDataManager* saveData,
                    uint64_t burstSeed);

    bool GetEnabled() override;
    void SetEnabled(bool enabled) override;
    bool GetSupported() override { return m_supported; }
    void Trigger(HapticType type) override;
    // `amount` pulses, each followed by a wait of `timeBetween` × r scaled seconds, r in [0, 1).
    void TriggerBurst(int amount, float timeBetween, HapticType type) override;

    HapticsBase* GetBackEnd() const { return m_haptics.get(); }
    void OnUpdate() override;

private:
    skid::Coroutine Burst(int amount, float timeBetween, HapticType type);

    std::unique_ptr<HapticsBase> m_haptics;
    QNCore::SaveData::SaveDataManager* m_saveData = nullptr;
    bool m_supported = false;
    skid::Random m_burstRandom;
};

}  // namespace QNHaptics::Haptics
