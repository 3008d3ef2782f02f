#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/scene/Component.h"

#include <string>

namespace QNGameplay {

class Car;

// How a car's race ends badly: the sequence after it fell off the track (the player's car blows up
// and the race starts again from the start line; an opponent's blows up and is gone), and the
// explosion itself, which a crash sets off too. The car (Car) notices the fall.
class CarFall final : public skid::Component {
public:
    static constexpr float FALL_SEQUENCE_STEP = 1.0f;  // seconds between the fall's beats

    // Scene set-up: the explosion effect's template; none shows no effect.
    void SetExplosionTemplate(std::string templateName) { m_explosionTemplate = std::move(templateName); }

    // The car has just left the track; `finished`: after crossing the finish line.
    void StartFallSequence(bool finished);
    // The explosion's effect, sound and (for the player) haptics, once; the car goes too when
    // `destroyCar` is set.
    void ExplodeCar(bool destroyCar);

private:
    skid::Coroutine PlayerFallSequence(bool finished);
    skid::Coroutine OpponentFallSequence();
    bool IsPlayer() const;

    std::string m_explosionTemplate;
};

}  // namespace QNGameplay
