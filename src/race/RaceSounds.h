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

    static void Play(const char* clip) { QNCore::Tessam::PlayOneShotSFX(clip); }
};

}  // namespace QNGameplay
