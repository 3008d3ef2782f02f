#pragma once

#include "core/services/Services.h"

#include <string>
#include <vector>

namespace QNCore {

// Analytics until the providers exist: keeps every event it is sent, so tests and headless runs
// can read what the game reported.
class RecordingAnalytics final : public IAnalytics {
public:
    struct SentEvent {
        std::string name;
        AnalyticsParams params;
    };

    void SendEvent(const std::string& eventName, const AnalyticsParams& params) override {
        m_events.push_back({eventName, params});
    }
    void SendProgressionEvent(int level, int stage, const std::string& phase,
                              const std::string& progressState, int score) override {
        AnalyticsParams params;
        params.Set("level", level);
        params.Set("stage", stage);
        params.Set("phase", phase);
        params.Set("progress_state", progressState);
        params.Set("score", score);
        m_events.push_back({"progression", std::move(params)});
    }
    void SetPlayerID(const std::string& playerId) override { m_playerId = playerId; }
    void SetTrackingPermission(bool permitted) override { m_trackingPermissions.push_back(permitted); }

    const std::vector<SentEvent>& Events() const { return m_events; }
    // Every tracking permission handed over, in order.
    const std::vector<bool>& TrackingPermissions() const { return m_trackingPermissions; }
    const std::string& PlayerID() const { return m_playerId; }
    void Clear() { m_events.clear(); }

private:
    std::vector<SentEvent> m_events;
    std::vector<bool> m_trackingPermissions;
    std::string m_playerId;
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
