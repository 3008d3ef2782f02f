/*
 * Keeps the use statistics of an installation, such as boots, sessions, plays, play time and
 * versions, in the save-data store, and reports the length of a finished session to analytics.
 * Initialise hands over the store and must run before the counters mean anything: until then reads
 * give 0 or an empty string and writes are dropped. After that, pause and resume drive the
 * sessions: a pause adds the running session to the stored total and sends the event, a resume
 * counts and starts the next one. The session start and the background flag live only in memory.
 */
#include "core/stats/UseStatsManager.h"

#include "core/EmbededVersion.h"
#include "core/json/JsonValue.h"
#include "core/savedata/SaveDataManager.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/TimeUtils.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace QNCore::Stats {

namespace {

using SaveData::SubKey;
using Utils::TimeUtils;

int64_t Now() {
    return TimeUtils::GetEpochTimeMills();
}

}  // namespace

UseStatsManager::UseStatsManager(int64_t sessionStartTime) : m_sessionStartTime(sessionStartTime) {}

// The store is kept as a plain pointer, so it has to outlive its use here.
void UseStatsManager::Initialise(SaveData::SaveDataManager* saveDataManager) {
    m_saveDataManager = saveDataManager;
    const std::string buildVersion = EmbededVersion::Version;

    // Zero is what a missing entry reads as, so the install time is written once and later boots
    // leave it alone.
    if (GetInstallTime() == 0) WriteLong(STATS_INSTALL_TIME, Now());
    // The reset has to come before the increments below, so that the first boot of a new version
    // counts as 1: a stored 7 goes to 0, then to 1.
    if (ReadString(CURRENT_INSTALL_VERSION) != buildVersion) {
        WriteInt(STATS_SESSION_COUNT_THIS_VERSION, 0);
        WriteInt(STATS_BOOT_COUNT_THIS_VERSION, 0);
        WriteString(CURRENT_INSTALL_VERSION, buildVersion);
    }
    Increment(STATS_BOOT_COUNT);
    Increment(STATS_BOOT_COUNT_THIS_VERSION);
    // Written only while empty, so it keeps the first version seen here while the current version
    // moves on with each update.
    if (ReadString(ORIGINAL_INSTALL_VERSION).empty()) WriteString(ORIGINAL_INSTALL_VERSION, buildVersion);
}

void UseStatsManager::DoOnApplicationPause(bool paused) {
    if (paused) {
        // A second pause without a resume between (the desktop closes a window that is already in
        // the background) must not count the same session twice.
        if (m_inBackground) return;
        WriteLong(STATS_SESSION_FINISHED_TIME_STAMP, Now());
        // Must run before m_inBackground is set: with the flag up, the getter leaves out the
        // running session and its time would never reach the stored total.
        WriteLong(ACCUMULATIVE_SESSION_TIME, GetAccumulativeSessionTime());
        SendSessionLengthAnalytic();
        m_inBackground = true;
        return;
    }
    // Sessions are counted on resume; Initialise counts only the boot.
    Increment(STATS_SESSION_COUNT);
    Increment(STATS_SESSION_COUNT_THIS_VERSION);
    m_sessionStartTime = Now();
    m_inBackground = false;
}

void UseStatsManager::RecordANewPlay() {
    ++m_gamesPlayedThisBoot;
    Increment(TOTAL_NUMBER_OF_PLAYS);
}

int32_t UseStatsManager::GetNumberOfBoots() const {
    return ReadInt(STATS_BOOT_COUNT);
}

int32_t UseStatsManager::GetNumberOfBootsThisVersion() const {
    return ReadInt(STATS_BOOT_COUNT_THIS_VERSION);
}

int32_t UseStatsManager::GetNumberOfSessions() const {
    return ReadInt(STATS_SESSION_COUNT);
}

int32_t UseStatsManager::GetNumberOfSessionsThisVersion() const {
    return ReadInt(STATS_SESSION_COUNT_THIS_VERSION);
}

int32_t UseStatsManager::GetTotalNumberOfPlays() const {
    return ReadInt(TOTAL_NUMBER_OF_PLAYS);
}

int32_t UseStatsManager::GetInterstitialsWatched() const {
    return ReadInt(INTERSTITIALS_WATCHED);
}

int64_t UseStatsManager::GetInstallTime() const {
    return ReadLong(STATS_INSTALL_TIME);
}

int64_t UseStatsManager::GetLastSessionFinishedTimeStamp() const {
    return ReadLong(STATS_SESSION_FINISHED_TIME_STAMP);
}

int64_t UseStatsManager::GetTimeSinceInstallTime() const {
    return Now() - GetInstallTime();
}

// Unlike the accumulated time, this neither stops in the background nor is held at zero.
int64_t UseStatsManager::GetTimeSinceSessionStartTime() const {
    return Now() - m_sessionStartTime;
}

int64_t UseStatsManager::GetAccumulativeSessionTime() const {
    // In the background the session already sits in the stored total.
    const int64_t current = m_inBackground ? 0 : CurrentSessionLength();
    return ReadLong(ACCUMULATIVE_SESSION_TIME) + current;
}

int64_t UseStatsManager::GetAccumulativeSessionTimeSeconds() const {
    return GetAccumulativeSessionTime() / TimeUtils::SECOND;
}

// Compares with the first version, not the previous one, so it stays true on every later boot of a
// newer build.
bool UseStatsManager::GetHasBeenUpdated() const {
    // Nothing stored (no store) is no evidence of an update.
    const std::string original = ReadString(ORIGINAL_INSTALL_VERSION);
    return !original.empty() && original != EmbededVersion::Version;
}

// The layer decides first and the sort order only within the same layer. Against a held item at
// layer 2, order 5, a candidate at layer 3, order 0 wins, while one at layer 2, order 5 loses
// because an equal item does not replace.
bool UseStatsManager::Replaces(const VisibleAnalyticItem& candidate,
                               const std::optional<VisibleAnalyticItem>& held) {
    if (!held) return true;
    if (candidate.layerValue != held->layerValue) return candidate.layerValue > held->layerValue;
    return candidate.sortOrder > held->sortOrder;
}

// A device clock set back during the session would give a negative length; zero keeps it from
// shrinking the total.
int64_t UseStatsManager::CurrentSessionLength() const {
    return std::max<int64_t>(0, Now() - m_sessionStartTime);
}

void UseStatsManager::SendSessionLengthAnalytic() {
    const int64_t now = Now();
    const int64_t length = now - m_sessionStartTime;
    // A session of exactly the minimum length is not reported either.
    if (length <= MIN_REPORTED_SESSION_LENGTH) return;

    Umbrella& umbrella = Umbrella::Instance();
    AnalyticsParams params;
    params.Set(PARAM_START_TIME, JsonValue(m_sessionStartTime));
    params.Set(PARAM_END_TIME, JsonValue(now));
    params.Set(PARAM_SESSION_LENGTH, JsonValue(length));
    params.Set(PARAM_AD_SHOWING, JsonValue(umbrella.Ads().IsAdShowing()));

    // The topmost popup and screen under the popup canvas and the other canvases (the screens');
    // later children are on top, so they are visited first and keep their slot on a tie, and the
    // popup canvas goes first.
    std::optional<VisibleAnalyticItem> popUp;
    std::optional<VisibleAnalyticItem> screen;
    // The popup canvas may be null before the UI exists; the loop below skips it. The search keeps
    // a canvas that is also among the others from being visited twice.
    std::vector<skid::GameObject*> canvases{umbrella.Core().GetCanvas()};
    if (m_otherCanvases)
        for (skid::GameObject* other : m_otherCanvases())
            if (std::find(canvases.begin(), canvases.end(), other) == canvases.end())
                canvases.push_back(other);
    for (skid::GameObject* canvas : canvases) {
        if (!canvas || !m_canvasPlacementReader) continue;
        const std::vector<skid::Transform*> children = canvas->GetTransform().Children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            skid::GameObject& item = (*child)->GetGameObject();
            // An item under an inactive parent is not on screen, even if its own flag is set.
            if (!item.IsActiveInHierarchy()) continue;
            const auto placement = m_canvasPlacementReader(item);
            if (!placement) continue;
            VisibleAnalyticItem candidate{placement->layerValue, placement->sortOrder, item.GetName()};
            // Popups and screens compete separately, so a popup on a higher layer does not hide
            // the name of the screen beneath it.
            auto& slot = placement->isPopup ? popUp : screen;
            if (Replaces(candidate, slot)) slot = std::move(candidate);
        }
    }
    // With nothing found the parameter is left out rather than sent empty; the event goes out
    // either way.
    if (popUp) params.Set(PARAM_POP_UP_NAME, JsonValue(popUp->itemName));
    if (screen) params.Set(PARAM_SCREEN_NAME, JsonValue(screen->itemName));

    umbrella.Analytics().SendEvent(SESSION_LENGTH_EVENT, params);
}

int32_t UseStatsManager::ReadInt(const char* key) const {
    return m_saveDataManager ? m_saveDataManager->GetInt(key, SubKey(), 0) : 0;
}

int64_t UseStatsManager::ReadLong(const char* key) const {
    return m_saveDataManager ? m_saveDataManager->GetLong(key, SubKey(), 0) : 0;
}

std::string UseStatsManager::ReadString(const char* key) const {
    return m_saveDataManager ? m_saveDataManager->GetString(key, SubKey(), "") : std::string();
}

void UseStatsManager::WriteInt(const char* key, int32_t value) {
    if (m_saveDataManager) m_saveDataManager->SetInt(key, SubKey(), value);
}

void UseStatsManager::WriteLong(const char* key, int64_t value) {
    if (m_saveDataManager) m_saveDataManager->SetLong(key, SubKey(), value);
}

void UseStatsManager::WriteString(const char* key, const std::string& value) {
    if (m_saveDataManager) m_saveDataManager->SetString(key, SubKey(), value);
}

// A missing counter reads as 0, so its first increment stores 1.
void UseStatsManager::Increment(const char* key) {
    const int32_t value = ReadInt(key);
    // A damaged store could hold the largest int; it stays there rather than wrapping negative.
    WriteInt(key, value == std::numeric_limits<int32_t>::max() ? value : value + 1);
}

}  // namespace QNCore::Stats
