#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace QNGameplay {

// Switches a target object on a while after this one starts, in real time so slow motion does not
// hold it back.
class TurnOnAfterTime final : public skid::Component {
public:
    void SetTarget(skid::GameObject* target) { m_target = target; }
    void SetTime(float seconds) { m_time = seconds; }

    void OnStart() override { StartCoroutine(TurnOn()); }

private:
    skid::Coroutine TurnOn();

    skid::ObjectRef<skid::GameObject> m_target;
    float m_time = 0.0f;  // real seconds
};

}  // namespace QNGameplay
