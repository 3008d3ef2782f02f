#pragma once

#include "core/Tessam.h"

namespace QNGameplay {

// The race's sound effects, by the clip names the game's sound set uses. They play through the
// audio service, which stays silent until start-up sets a real one.
class RaceSounds {
public:
    static constexpr const char* BOOST = "Boost";
    static constexpr const char* FINISH = "Finish";
    static constexpr const char* EXPLOSION = "Explosions0";  // the first of the explosion clips
    static constexpr const char* WHOOSH = "Whoosh";
    static constexpr const char* LIGHT = "Light0";  // each start light coming on
    static constexpr const char* START_RACE = "StartRace";
    static constexpr const char* MUSIC_MAIN = "MusicMain";
    static constexpr int MUSIC_CHANNEL = 1;

    static void Play(const char* clip) { QNCore::Tessam::PlayOneShotSFX(clip); }
    static void PlayMusic() { QNCore::Tessam::PlayMusic(MUSIC_MAIN, 0.0f, false, true, {}, MUSIC_CHANNEL); }
    static void StopMusic() { QNCore::Tessam::StopSFX(MUSIC_CHANNEL); }
};

}  // namespace QNGameplay
