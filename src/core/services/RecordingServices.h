#pragma once

#include "core/services/Services.h"

#include <string>
#include <vector>

namespace QNCore {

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
    bool SFXEnabled() override { return m_sfxEnabled; }
    bool MusicEnabled() override { return m_musicEnabled; }
    void SetSFXEnabled(bool enabled) override { m_sfxEnabled = enabled; }
    void SetMusicEnabled(bool enabled) override { m_musicEnabled = enabled; }
    // Every name is listed: the recording plays whatever it is asked for.
    bool HasClip(const std::string&) override { return true; }

    const std::vector<std::string>& Played() const { return m_played; }
    void Clear() { m_played.clear(); }

private:
    void Record(const std::string& clip, int channel) {
        m_played.push_back(clip + "@" + std::to_string(channel));
    }
    std::vector<std::string> m_played;
    bool m_sfxEnabled = true;
    bool m_musicEnabled = true;
};

}  // namespace QNCore
