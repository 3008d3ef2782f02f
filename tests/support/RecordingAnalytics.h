#pragma once

#include "core/services/Services.h"
#include "core/umbrella/Umbrella.h"

#include <optional>
#include <string>
#include <vector>

namespace QNCore {

// Analytics for tests: keeps every event it is sent, so a test can read what the game reported.
// Put in place of the handler after start-up with Umbrella::InitialiseAnalyticsUmbrella.
class RecordingAnalytics final : public IAnalytics {
public:
    struct SentEvent {
        std::string name;
        AnalyticsParams params;
    };

    void SendEvent(const std::string& eventName, const AnalyticsParams& params) override {
        m_events.push_back({eventName, params});
    }
    void SendProgressionEvent(int level, int stage, ProgressPhase phase, ProgressState progressState,
                              int score) override {
        AnalyticsParams params;
        params.Set("level", level);
        params.Set("stage", stage);
        params.Set("phase", static_cast<int32_t>(phase));
        params.Set("progress_state", static_cast<int32_t>(progressState));
        params.Set("score", score);
        m_events.push_back({"progression", std::move(params)});
    }
    void SendAdEvent(const std::string& eventName) override { m_events.push_back({eventName, {}}); }
    void SetPlayerID(const std::string& playerId) override { m_playerId = playerId; }
    void SetTrackingPermission(bool allowed) override {
        m_trackingPermission = allowed;
        m_trackingPermissions.push_back(allowed);
    }
    // None until the consent hands one over.
    const std::optional<bool>& TrackingPermission() const { return m_trackingPermission; }
    // Every permission handed over, in order.
    const std::vector<bool>& TrackingPermissions() const { return m_trackingPermissions; }

    const std::vector<SentEvent>& Events() const { return m_events; }
    const std::string& PlayerID() const { return m_playerId; }
    void Clear() { m_events.clear(); }

private:
    std::vector<SentEvent> m_events;
    std::string m_playerId;
    std::optional<bool> m_trackingPermission;
    std::vector<bool> m_trackingPermissions;
};

// A recording form in Umbrella's analytics accessor for the scope of a test, the handler it replaced
// put back afterwards (so the game's own closing calls reach a live object).
class ScopedRecordingAnalytics {
public:
    ScopedRecordingAnalytics() : m_previous(&Umbrella::Instance().Analytics()) {
        Umbrella::Instance().InitialiseAnalyticsUmbrella(&m_recording);
    }
    ~ScopedRecordingAnalytics() {
        if (&Umbrella::Instance().Analytics() == &m_recording)
            Umbrella::Instance().InitialiseAnalyticsUmbrella(m_previous);
    }
    ScopedRecordingAnalytics(const ScopedRecordingAnalytics&) = delete;
    ScopedRecordingAnalytics& operator=(const ScopedRecordingAnalytics&) = delete;

    RecordingAnalytics* operator->() { return &m_recording; }
    RecordingAnalytics& Get() { return m_recording; }

private:
    RecordingAnalytics m_recording;
    IAnalytics* m_previous;
};

}  // namespace QNCore
