/*
 * Records each pulse with its time and frame, and passes it on to the rumble callback if one is
 * set.
 */
#include "services/haptics/HapticsDesktop.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

bool HapticsDesktop::IsSupported() {
    // The division rounds down, so a machine with 1023.9 MB counts as 1023 and is unsupported.
    return m_device.MemoryBytes() / (1024ull * 1024ull) >= MIN_SUPPORTED_MEGABYTES;
}

void HapticsDesktop::Trigger(QNCore::HapticType type) {
    const Pulse pulse{type, skid::Time::unscaledTime(), skid::Time::frameCount()};
    // A long run keeps the latest pulses only.
    if (m_pulses.size() == MAX_KEPT_PULSES) m_pulses.erase(m_pulses.begin());
    m_pulses.push_back(pulse);
    skid::Log::Debug("haptics: pulse {} at {:.3f} s, frame {}", static_cast<int>(type), pulse.realTime,
                     pulse.frame);
    if (m_rumble) m_rumble(type);
}
