#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/coroutine/Coroutine.h"
#include "platform/scene/MonoSingleton.h"

#include <map>
#include <string>
#include <vector>

namespace QNGameplay {

// The game's own clips, by name, and the music's start, stop and fade. Effects play through the
// game sound player (CWSoundManager); a name without a clip plays nothing.
class GameSounds final : public skid::MonoSingleton<GameSounds> {
public:
    // The clips the race plays. Lists are named with their index ("Explosions0", "Bumps2").
    static constexpr const char* BUTTON_IN = "ButtonIn";
    static constexpr const char* LIGHT = "Light0";  // each start light coming on
    static constexpr const char* START_RACE = "StartRace";
    static constexpr const char* WHOOSH = "Whoosh";
    static constexpr const char* BOOST = "Boost";
    static constexpr const char* FINISH = "Finish";
    static constexpr const char* EXPLOSION = "Explosions0";  // the first of the explosion clips
    static constexpr const char* BUMPS = "Bumps";            // the crate's, three of them
    static constexpr int BUMP_COUNT = 3;
    static constexpr const char* CAR_TO_CAR = "Car2CarCollisions0";
    // The music fades out over this many real seconds when it stops.
    static constexpr float MUSIC_FADE_SECONDS = 1.0f;

    // Every clip name the game knows, in the order of the designers' list.
    static const std::vector<std::string>& ClipNames();

    void SetClip(const std::string& name, skid::AudioClipPtr clip);
    skid::AudioClipPtr GetClip(const std::string& name) const;
    void SetMusicMain(skid::AudioClipPtr clip) { m_musicMain = std::move(clip); }
    void SetMusicIntro(skid::AudioClipPtr clip) { m_musicIntro = std::move(clip); }
    const skid::AudioClipPtr& GetMusicMain() const { return m_musicMain; }

    void OnStart() override;
    void PlayMusic();
    void StopMusic();

    // The clip of that name once through the game sound player, at full volume.
    static void Play(const std::string& name);
    static void StartMusic();
    static void EndMusic();

private:
    skid::Coroutine FadeOutMusic();

    std::map<std::string, skid::AudioClipPtr> m_clips;
    skid::AudioClipPtr m_musicIntro;
    skid::AudioClipPtr m_musicMain;
    float m_musicVolume = 1.0f;
    skid::CoroutineHandle m_fade{};
};

}  // namespace QNGameplay
