#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "track/ITrackBuilder.h"
#include "track/TrackData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QNSettings {
class TrackSettings;
}

namespace QNGameplay {

// The stored tracks, the tracks in play (from the game settings, in their order) and the player's
// level, which is the saved track index. Which track is raced depends only on the saved index and
// the settings' order and looping rules.
class TrackManager : public skid::MonoSingleton<TrackManager> {
public:
    static constexpr const char* TRACK_INDEX_KEY = "track_index";  // bucket "BUCKET_GAMEPLAY"
    static inline bool s_negativeIndexLogged = false;  // a hand-edited index is reported once a launch

    // Raised after a track has been built.
    static inline skid::Event<> TrackLoaded;
    static void ClearTrackLoaded() {
        TrackLoaded.Clear();
        s_negativeIndexLogged = false;
    }
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("TrackManager", &ClearTrackLoaded);
    static void SendTrackLoaded() { TrackLoaded.Raise(); }
    [[nodiscard]] static skid::Connection SubscribeTrackLoaded(skid::Event<>::Callback callback) {
        return TrackLoaded.Subscribe(std::move(callback));
    }

    void Init() override;
    void OnStart() override { NewTrack(); }

    // The stored tracks of the build (TrackCatalogue::Load); rebuilds the tracks in play.
    void SetCatalogue(std::vector<TrackData> catalogue);
    // Another builder than the one found in the scene (none: nothing is built).
    void SetTrackBuilder(ITrackBuilder* builder) { m_trackSplineCreator = builder; }

    void GameSettingsReceived();
    // The looping rule and the tracks in play from `settings` (none: no tracks named, no looping).
    void ApplyTrackSettings(const QNSettings::TrackSettings* settings);
    // The settings' track identifiers by ascending order, equal orders in document order.
    static std::vector<std::string> GetInGameTracks(const QNSettings::TrackSettings* settings);

    // Builds the current level's track, then raises TrackLoaded.
    void NewTrack();

    // The saved index; a negative stored value reads as 0.
    static int32_t GetIndex();
    static void SetIndex(int32_t index);
    static int32_t IncAndSetIndex(int32_t increment);

    const TrackData* GetCurrent() const { return Get(GetIndex()); }
    // The current track's width in metres; 0 when no track is known.
    static float GetTrackWidth();
    // The track in play for a level index, by the looping rule; none only when the build has no track.
    const TrackData* Get(int32_t index) const;
    // The first track in play with this identifier, or none.
    const TrackData* Get(std::string_view clientID) const;

    const std::vector<const TrackData*>& GetTracksInUse() const { return m_tracksInUse; }
    bool IsLooping() const { return m_loop; }
    int32_t GetLoopLastX() const { return m_loopLastX; }

private:
    static constexpr int32_t LOOP_WHOLE_LIST = -1;

    void SortCarsBasedOnGameSettingOrder();
    // The position in the tracks in play for a level index, with `count` at least 1.
    int32_t TrackPosition(int32_t index, int32_t count) const;

    std::vector<TrackData> m_list;
    std::vector<const TrackData*> m_tracksInUse;  // into m_list
    std::vector<std::string> m_inGameTrackIDs;
    bool m_loop = false;
    int32_t m_loopLastX = LOOP_WHOLE_LIST;
    ITrackBuilder* m_trackSplineCreator = nullptr;
    skid::Connection m_onRestartedGame;
    skid::Connection m_onGameSettingsUpdated;
};

}  // namespace QNGameplay
