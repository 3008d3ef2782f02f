#pragma once

#include "platform/scene/Component.h"

#include <glm/glm.hpp>

namespace QNGameplay {

// Jitters its object about its local position, fading linearly to nothing over the shake's length
// and ending where it started.
class CameraShake final : public skid::Component {
public:
    float intensity = 0.5f;  // metres at the start of a shake
    float totalTime = 0.5f;  // seconds

    void Shake(float shakeIntensity, float duration);
    void Shake() { Shake(intensity, totalTime); }
    bool IsShaking() const { return m_shaking; }
    float TimeLeft() const { return timeLeft; }

    void OnStart() override { m_shaking = false; }
    void OnUpdate() override;

private:
    float timeLeft = 0.0f;
    glm::vec3 m_startPos{0.0f};
    bool m_shaking = false;
    glm::vec3 m_shakePosition{0.0f};
};

}  // namespace QNGameplay
