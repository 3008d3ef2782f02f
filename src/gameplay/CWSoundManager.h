#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/engine/StaticResets.h"
#include "platform/scene/MonoSingleton.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace skid {
class PreferenceStore;
}

namespace QNGameplay {

// The race's own sound player: effects take the sources of its pool in turn, music has a source of
// its own. It keeps its own mute flags in the preference store; its output groups are the mixer's
// effects and music groups, so the player's switches and an ad silence the race too.
class CWSoundManager final : public skid::MonoSingleton<CWSoundManager> {
public:
    static constexpr int DEFAULT_SOURCE_COUNT = 8;
    static constexpr const char* MUTE_EFFECTS_KEY = "MuteEffects";
    static constexpr const char* MUTE_MUSIC_KEY = "MuteMusic";

    explicit CWSoundManager(int sourceCount = DEFAULT_SOURCE_COUNT, int effectsGroup = -1,
                            int musicGroup = -1, float initialPitch = 1.0f);
    ~CWSoundManager() override;

    // Where the mute flags are kept; none: in memory only.
    static void SetPreferenceStore(skid::PreferenceStore* store) { s_preferences = store; }

    void Init() override;

    void PlayEffect(const skid::AudioClipPtr& clip, float volume);
    void PlayMusic(const skid::AudioClipPtr& clip, bool loop);
    void StopMusic();
    float GetMusicVolume() const;
    void SetMusicVolume(float volume);
    bool IsMusicPlaying() const;
    void MuteEffects(bool mute);
    void MuteMusic(bool mute);
    void MuteAllToggle();
    bool IsEffectMuted() const { return m_muteEffects; }
    bool IsMusicMuted() const { return m_muteMusic; }

    // How often an effect of that clip name was played (what tests and the log count).
    int TimesPlayed(const std::string& clip) const;
    int CurrentSource() const { return m_currentSource; }
    skid::AudioSource& GetSource(int index) const { return *m_sources[static_cast<size_t>(index)]; }
    int SourceCount() const { return static_cast<int>(m_sources.size()); }
    skid::AudioSource* GetMusicSource() const { return m_musicSource.get(); }

private:
    void StoreFlag(const char* key, bool value);

    static inline skid::PreferenceStore* s_preferences = nullptr;
    static void ResetStatics() { s_preferences = nullptr; }
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("CWSoundManager", &ResetStatics);

    int m_sourceCount;
    int m_mixerGroup;       // effects
    int m_musicMixerGroup;  // music
    float m_initialPitch;
    std::unique_ptr<skid::AudioSource> m_musicSource;
    std::vector<std::unique_ptr<skid::AudioSource>> m_sources;
    int m_currentSource = 0;
    bool m_muteMusic = false;
    bool m_muteEffects = false;
    std::map<std::string, int> m_timesPlayed;
};

}  // namespace QNGameplay
