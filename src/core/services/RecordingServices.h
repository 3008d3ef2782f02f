#pragma once

#include "core/services/Services.h"

#include <string>
#include <vector>

namespace QNCore {

// Haptics until the vibration service exists: keeps every pulse asked for.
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

// Audio for tests: plays nothing and keeps every clip asked for, as "clip@channel".
class RecordingAudio final : public IAudio {
public:
    void PlaySFX(const std::string& clip, float, bool, bool, std::function<void()>, int channel,
                 float) override {
        Record(clip, channel);
    }
    void PlayMusic(const std::string& clip, float, bool, bool, std::function<void()>, int channel,
                   float) override {
        Record(clip, channel);
    }
    void PlayOneShotSFX(const std::string& clip, float, int channel, float) override {
        Record(clip, channel);
    }
    void Stop(int channel) override { Record("stop", channel); }
    bool SFXEnabled() override { return true; }
    bool MusicEnabled() override { return true; }

    const std::vector<std::string>& Played() const { return m_played; }
    void Clear() { m_played.clear(); }

private:
    void Record(const std::string& clip, int channel) {
        m_played.push_back(clip + "@" + std::to_string(channel));
    }
    std::vector<std::string> m_played;
};

}  // namespace QNCore
