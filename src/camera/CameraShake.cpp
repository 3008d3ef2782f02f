/*
 * Moves an object to a random point around its resting place each frame, on a sphere that shrinks
 * as the time runs out.
 */
#include "camera/CameraShake.h"

#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace QNGameplay {

namespace {
// A point on the unit sphere, evenly spread.
glm::vec3 OnUnitSphere(skid::Random& random) {
    const float z = random.Range(-1.0f, 1.0f);
    const float angle = random.Range(0.0f, 2.0f * skid::Mathf::PI);
    // Equal steps in z cut equal areas off a sphere, so an even z and angle give an even spread.
    // The clamp keeps rounding from passing a negative number to the root.
    const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {ring * std::cos(angle), ring * std::sin(angle), z};
}
}  // namespace

void CameraShake::Shake(float shakeIntensity, float duration) {
    intensity = shakeIntensity;
    timeLeft = totalTime = duration;
    m_startPos = GetTransform().GetLocalPosition();
    m_shaking = true;
}

void CameraShake::OnUpdate() {
    if (!m_shaking) return;
    if (timeLeft > 0.0f && totalTime > 0.0f) {
        // With intensity 2 and 0.4 s left of 1 s, the offset is 0.8 long.
        m_shakePosition = OnUnitSphere(GetEngine().GetRandom()) * intensity * (timeLeft / totalTime);
        timeLeft -= skid::Time::deltaTime();
    } else {
        timeLeft = 0.0f;
        m_shakePosition = glm::vec3(0.0f);
        m_shaking = false;
    }
    GetTransform().SetLocalPosition(m_startPos + m_shakePosition);
}

}  // namespace QNGameplay
