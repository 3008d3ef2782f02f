#pragma once

#include "core/services/AnalyticsNames.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skid {
class GameObject;
}
namespace QNCore::SaveData {
class SaveDataManager;
}

namespace QNCore::Stats {

// The player's usage counters (install time, launches, resumes, play time, races, the build
// versions seen), kept in the save-data bucket "BUCKET_USE_STATS", and the "session_length"
// analytics event sent at the end of every session. Times are milliseconds since 1970-01-01 UTC.
// Main thread only.
//
// Without a save-data store every read answers 0 or the empty string and every write is dropped.
class UseStatsManager {
public:
    static constexpr const char* STATS_INSTALL_TIME = "stats_install_time";
    static constexpr const char* STATS_BOOT_COUNT = "stats_boot_count";
    static constexpr const char* STATS_BOOT_COUNT_THIS_VERSION = "stats_boot_count_this_version";
    static constexpr const char* STATS_SESSION_COUNT = "stats_session_count";
    static constexpr const char* STATS_SESSION_COUNT_THIS_VERSION = "stats_session_count_this_version";
    static constexpr const char* STATS_SESSION_FINISHED_TIME_STAMP = "stats_session_finished_time_stamp";
    static constexpr const char* ACCUMULATIVE_SESSION_TIME = "accumulative_session_time";
    static constexpr const char* TOTAL_NUMBER_OF_PLAYS = "total_number_of_plays";
    static constexpr const char* INTERSTITIALS_WATCHED = "interstitials_watched";
    static constexpr const char* CURRENT_INSTALL_VERSION = "current_install_version";
    static constexpr const char* ORIGINAL_INSTALL_VERSION = "original_install_version";

    static constexpr const char* SESSION_LENGTH_EVENT = QNCore::AnalyticsNames::Events::SESSION_LENGTH;
    static constexpr const char* PARAM_START_TIME = QNCore::AnalyticsNames::Params::START_TIME;
    static constexpr const char* PARAM_END_TIME = QNCore::AnalyticsNames::Params::END_TIME;
    static constexpr const char* PARAM_SESSION_LENGTH = QNCore::AnalyticsNames::Params::SESSION_LENGTH;
    static constexpr const char* PARAM_AD_SHOWING = QNCore::AnalyticsNames::Params::AD_SHOWING;
    static constexpr const char* PARAM_POP_UP_NAME = QNCore::AnalyticsNames::Params::POP_UP_NAME;
    static constexpr const char* PARAM_SCREEN_NAME = QNCore::AnalyticsNames::Params::SCREEN_NAME;
    // milliseconds: sessions this short or shorter send no event
    static constexpr int64_t MIN_REPORTED_SESSION_LENGTH = 1000;

    // One visible child of the popup canvas, while the session event is built.
    struct VisibleAnalyticItem {
        int layerValue = 0;  // the sorting-layer value of its canvas
        int sortOrder = 0;   // the sorting order of its canvas
        std::string itemName;
    };

    // What the UI knows of one child of the popup canvas: the nearest canvas on it or its parents
    // (none when there is no canvas) and whether the child is a popup.
    struct CanvasPlacement {
        int layerValue = 0;
        int sortOrder = 0;
        bool isPopup = false;
    };
    using CanvasPlacementReader = std::function<std::optional<CanvasPlacement>(skid::GameObject& child)>;
    // Canvases besides the popup canvas whose children compete too (the game's screens sit on a
    // canvas of their own).
    using CanvasesProvider = std::function<std::vector<skid::GameObject*>()>;

    // sessionStartTime: when the game was launched.
    explicit UseStatsManager(int64_t sessionStartTime);

    // The launch: install stamp, version change, boot counts. A null store makes every read answer
    // its default and every write do nothing.
    void Initialise(SaveData::SaveDataManager* saveDataManager);
    // Going to the background (true) ends the session; coming back (false) starts a new one.
    void DoOnApplicationPause(bool paused);
    // One race played.
    void RecordANewPlay();

    // The UI layer gives the reader of its canvases; without one the session event names no popup
    // and no screen.
    void SetCanvasPlacementReader(CanvasPlacementReader reader) {
        m_canvasPlacementReader = std::move(reader);
    }
    void SetOtherCanvasesProvider(CanvasesProvider provider) { m_otherCanvases = std::move(provider); }

    int32_t GetNumberOfBoots() const;
    int32_t GetNumberOfBootsThisVersion() const;
    int32_t GetNumberOfSessions() const;
    int32_t GetNumberOfSessionsThisVersion() const;
    int32_t GetTotalNumberOfPlays() const;
    int32_t GetInterstitialsWatched() const;
    int32_t GetNumberOfPlaysThisBoot() const { return m_gamesPlayedThisBoot; }
    // 0 when absent or when the stored text is not a number.
    int64_t GetInstallTime() const;
    int64_t GetLastSessionFinishedTimeStamp() const;
    int64_t GetSessionStartTime() const { return m_sessionStartTime; }
    int64_t GetTimeSinceInstallTime() const;
    int64_t GetTimeSinceSessionStartTime() const;
    // The finished sessions plus the current one so far (none while in the background).
    int64_t GetAccumulativeSessionTime() const;
    int64_t GetAccumulativeSessionTimeSeconds() const;
    // True when the game was first installed with another build version than this one.
    bool GetHasBeenUpdated() const;

    // Whether `candidate` takes a slot from `held`: a greater layer, or the same layer and a greater
    // order. On a full tie the held item stays.
    static bool Replaces(const VisibleAnalyticItem& candidate,
                         const std::optional<VisibleAnalyticItem>& held);

private:
    int32_t ReadInt(const char* key) const;
    int64_t ReadLong(const char* key) const;
    std::string ReadString(const char* key) const;
    void WriteInt(const char* key, int32_t value);
    void WriteLong(const char* key, int64_t value);
    void WriteString(const char* key, const std::string& value);
    void Increment(const char* key);

    // milliseconds, never negative: a clock set back does not take time off the total
    int64_t CurrentSessionLength() const;
    void SendSessionLengthAnalytic();

    SaveData::SaveDataManager* m_saveDataManager = nullptr;
    CanvasPlacementReader m_canvasPlacementReader;
    CanvasesProvider m_otherCanvases;
    int64_t m_sessionStartTime;
    int32_t m_gamesPlayedThisBoot = 0;
    // Between a pause and the next resume: no session is running.
    bool m_inBackground = false;
};

}  // namespace QNCore::Stats
