#pragma once

#include "platform/scene/Component.h"

namespace QNGameplay {

// The hooks the gameplay screen's start-lights animation calls: one at each light, one when the
// lights go out and the race begins.
class AnimEvents final : public skid::Component {
public:
    void CountDown();
    void StartCarDriving();
};

}  // namespace QNGameplay
