/*
 * Decides which stored track is raced and hands it to the track builder. The catalogue in m_list
 * is narrowed and ordered by the IDs from the game settings into m_tracksInUse, which holds
 * pointers into m_list and must be rebuilt whenever either source changes. A persisted index,
 * which may grow past the end of the list, is mapped to a track only on lookup, by the loop rules
 * in TrackPosition. A restart event runs NewTrack, which loads the current track and then
 * announces it.
 */
#include "track/TrackManager.h"

#include "core/Tessam.h"
#include "gameplay/GameplayEvents.h"
#include "platform/log/Log.h"
#include "platform/math/SaturatingInt.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"
#include "settings/GameplaySettings.h"

#include <algorithm>

namespace QNGameplay {

void TrackManager::Init() {
    m_onRestartedGame = GameplayEvents::RestartedGame.Subscribe([this] { NewTrack(); });
    m_onGameSettingsUpdated =
        QNSettings::GameSettingsEvents::GameSettingsUpdated.Subscribe([this] { GameSettingsReceived(); });
    // Applies the settings that are already there, without waiting for the next update event. The
    // scene is searched for a builder only if none has been set.
    GameSettingsReceived();
    if (!m_trackSplineCreator) m_trackSplineCreator = GetScene().FindObjectOfType<ITrackBuilder>();
}

void TrackManager::SetCatalogue(std::vector<TrackData> catalogue) {
    // Replacing the list leaves the pointers in m_tracksInUse dangling, so the rebuild must follow
    // at once. Pointers handed out earlier by Get are invalid from here on too.
    m_list = std::move(catalogue);
    SortCarsBasedOnGameSettingOrder();
}

void TrackManager::GameSettingsReceived() {
    const auto settings = QNCore::Tessam::GetGameSettings();
    ApplyTrackSettings(settings ? settings->trackSettings.get() : nullptr);
}

// Null settings mean no looping and no chosen tracks. The IDs must be stored before the sort,
// which reads them.
void TrackManager::ApplyTrackSettings(const QNSettings::TrackSettings* settings) {
    m_loop = settings && settings->loop;
    m_loopLastX = settings ? settings->loopLastX : LOOP_WHOLE_LIST;
    // Any other count could never bring an index past the end back into range.
    if (m_loopLastX <= 0 && m_loopLastX != LOOP_WHOLE_LIST) {
        // The count is used only while looping, so a bad one is worth a warning only then. It is
        // replaced either way, because TrackPosition divides by it.
        if (m_loop)
            skid::Log::Warn("track settings: loopLastX {} is not a count; the whole list loops", m_loopLastX);
        m_loopLastX = LOOP_WHOLE_LIST;
    }
    m_inGameTrackIDs = GetInGameTracks(settings);
    SortCarsBasedOnGameSettingOrder();
}

std::vector<std::string> TrackManager::GetInGameTracks(const QNSettings::TrackSettings* settings) {
    std::vector<std::string> ids;
    if (!settings) return ids;
    for (const auto& entry : QNSettings::OrderedClientEntry::SortedByOrder(settings->tracks))
        ids.push_back(entry->clientID);
    return ids;
}

// The order follows the settings, not the catalogue, and an ID listed twice is raced twice. With
// an empty catalogue nothing can match, so nothing is logged.
void TrackManager::SortCarsBasedOnGameSettingOrder() {
    m_tracksInUse.clear();
    for (const std::string& id : m_inGameTrackIDs) {
        auto found = std::find_if(m_list.begin(), m_list.end(),
                                  [&](const TrackData& track) { return track.clientID == id; });
        if (found != m_list.end())
            m_tracksInUse.push_back(&*found);
        else if (!m_list.empty())
            skid::Log::Warn("track settings: \"{}\" is no stored track; skipped", id);
    }
    if (m_tracksInUse.empty() && !m_list.empty())
        skid::Log::Error("track settings name no stored track; the first stored track ({}) is raced",
                         m_list.front().clientID);
}

void TrackManager::NewTrack() {
    const TrackData* track = GetCurrent();
    if (!track) {
        skid::Log::Error("track manager: the build holds no track; nothing to race");
        return;
    }
    // The track is built before it is announced, so listeners find it in place. Without a builder
    // it is still announced.
    if (m_trackSplineCreator) m_trackSplineCreator->LoadTrack(*track);
    SendTrackLoaded();
}

float TrackManager::GetTrackWidth() {
    const TrackManager* tracks = Find();
    const TrackData* track = tracks != nullptr ? tracks->GetCurrent() : nullptr;
    return track != nullptr ? track->width : 0.0f;
}

int32_t TrackManager::GetIndex() {
    const int32_t index = QNCore::Tessam::GetInt(TRACK_INDEX_KEY, 0);
    if (index >= 0) return index;
    // The warning appears once per run, as this getter may be called often. The stored value
    // itself is not corrected.
    if (!s_negativeIndexLogged) {
        s_negativeIndexLogged = true;
        skid::Log::Warn("tracks: \"{}\" holds {}, below 0; reading 0", TRACK_INDEX_KEY, index);
    }
    return 0;
}

void TrackManager::SetIndex(int32_t index) {
    QNCore::Tessam::SetInt(TRACK_INDEX_KEY, index);
}

int32_t TrackManager::IncAndSetIndex(int32_t increment) {
    // At the largest int32 the sum stays there and does not wrap to a negative index.
    const int32_t index = skid::SaturatingAdd(GetIndex(), increment);
    SetIndex(index);
    return index;
}

// The count must be at least 1. With 5 tracks, index 7 gives 4 without looping and 7 % 5 = 2 when
// the whole list loops. With loopLastX 2, index 5 gives 3, 6 gives 4 and 7 gives 3 again, so the
// last two tracks alternate.
int32_t TrackManager::TrackPosition(int32_t index, int32_t count) const {
    const int32_t last = count - 1;
    index = std::max(0, index);
    if (!m_loop) return std::min(index, last);
    if (m_loopLastX == LOOP_WHOLE_LIST) return index % count;
    if (index > last) {
        // Subtracts loopLastX as often as it takes to reach the list, in one step, so a huge index
        // costs no more than a small one.
        const int64_t steps = (int64_t{index} - last + m_loopLastX - 1) / m_loopLastX;
        // Index 7 with last 4 and loopLastX 2 takes (7 - 4 + 1) / 2 = 2 steps and lands on 3. The
        // 64-bit sum cannot overflow for a huge index.
        index = static_cast<int32_t>(index - steps * m_loopLastX);
    }
    // Matters when loopLastX exceeds the count: with 3 tracks and a loopLastX of 5, index 3 drops
    // to -2 and is raised to 0.
    return std::clamp(index, 0, last);
}

// Falls back to the first stored track when the settings name none, and returns null only for an
// empty catalogue.
const TrackData* TrackManager::Get(int32_t index) const {
    if (m_tracksInUse.empty()) return m_list.empty() ? nullptr : &m_list.front();
    const int32_t count = static_cast<int32_t>(m_tracksInUse.size());
    return m_tracksInUse[static_cast<size_t>(TrackPosition(index, count))];
}

// Searches only the tracks in use, so a stored track that the settings leave out gives null, with
// no fallback.
const TrackData* TrackManager::Get(std::string_view clientID) const {
    for (const TrackData* track : m_tracksInUse)
        if (track->clientID == clientID) return track;
    return nullptr;
}

}  // namespace QNGameplay
