#pragma once

#include "platform/scene/Component.h"

namespace QNGameplay {

// A one-off effect (an explosion's flash) that removes itself once it has played.
class ExplosionEffect final : public skid::Component {
public:
    void SetLifetime(float seconds) { m_lifetime = seconds; }
    float GetLifetime() const { return m_lifetime; }

    void OnStart() override;

private:
    skid::Coroutine RemoveWhenPlayed();

    float m_lifetime = 1.0f;  // scaled seconds
};

}  // namespace QNGameplay
