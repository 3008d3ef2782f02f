#pragma once

#include "platform/scene/Component.h"

namespace QNGameplay {

// Carried by the invisible wall colliders beside the track: the player's car touching one gives a
// medium haptic pulse.
class Wall : public skid::Component {
public:
    void OnCollisionEnter(const skid::Collision& collision) override;
};

}  // namespace QNGameplay
