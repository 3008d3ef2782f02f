#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace QNGameplay {

class Jump;

// The trigger at the foot of a jump's ramp: a car entering it is flown by the jump.
class JumpStart final : public skid::Component {
public:
    void SetJump(Jump* jump) { m_jump = jump; }
    Jump* GetJump() const { return m_jump.Get(); }

    void OnTriggerEnter(skid::Collider& other) override;

private:
    skid::ObjectRef<Jump> m_jump;
};

}  // namespace QNGameplay
