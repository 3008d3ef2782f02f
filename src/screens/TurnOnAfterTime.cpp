/*
 * Waits the set number of real seconds, then activates the target if it still exists.
 */
#include "screens/TurnOnAfterTime.h"

#include "platform/scene/GameObject.h"

namespace QNGameplay {

skid::Coroutine TurnOnAfterTime::TurnOn() {
    co_await skid::WaitRealSeconds{m_time};
    if (m_target) m_target->SetActive(true);
}

}  // namespace QNGameplay
