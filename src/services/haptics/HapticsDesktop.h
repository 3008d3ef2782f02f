#pragma once

#include "services/haptics/HapticsBase.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace skid {
class Device;
}

// The desktop's haptics: supported on machines with more than 1023 MB of memory, like the phones
// the game was made for. Each pulse is kept (kind, real time, frame) and logged at debug level; in
// the window a connected game controller rumbles.
class HapticsDesktop final : public HapticsBase {
public:
    static constexpr uint64_t MIN_SUPPORTED_MEGABYTES = 1024;

    struct Pulse {
        QNCore::HapticType type;
        double realTime;  // the engine's unscaled seconds
        int64_t frame;
    };

    explicit HapticsDesktop(const skid::Device& device) : m_device(device) {}

    bool IsSupported() override;
    void Trigger(QNCore::HapticType type) override;

    // What a pulse does besides being kept (the window's controller rumble); none: nothing.
    void SetRumble(std::function<void(QNCore::HapticType)> rumble) { m_rumble = std::move(rumble); }
    const std::vector<Pulse>& Pulses() const { return m_pulses; }

private:
    static constexpr size_t MAX_KEPT_PULSES = 4096;

    const skid::Device& m_device;
    std::function<void(QNCore::HapticType)> m_rumble;
    std::vector<Pulse> m_pulses;
};
