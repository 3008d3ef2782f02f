/*
 * Hands whatever enters to the jump, which decides whether it flies.
 */
#include "hazards/JumpStart.h"

#include "hazards/Jump.h"

namespace QNGameplay {

void JumpStart::OnTriggerEnter(skid::Collider& other) {
    if (Jump* jump = m_jump.Get()) jump->TryLaunch(other);
}

}  // namespace QNGameplay
