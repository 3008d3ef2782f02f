/*
 * Spawns copies of a template along a spline once, at start, spaced evenly in the spline's
 * evaluation parameter. Each copy is created under this object, moved to its world position and,
 * if asked, turned along the spline's direction there.
 */
#include "track/SplinePlacer.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "track/Spline.h"

#include <cmath>

namespace QNGameplay {
namespace {

glm::vec3 AxisOf(const skid::Transform& transform, SplinePlacer::DirectionVector direction) {
    switch (direction) {
        case SplinePlacer::DirectionVector::UP:
            return transform.Up();
        case SplinePlacer::DirectionVector::DOWN:
            return -transform.Up();
        case SplinePlacer::DirectionVector::FORWARD:
            return transform.Forward();
        case SplinePlacer::DirectionVector::BACKWARD:
            return -transform.Forward();
        case SplinePlacer::DirectionVector::LEFT:
            return -transform.Right();
        case SplinePlacer::DirectionVector::RIGHT:
            return transform.Right();
    }
    return glm::vec3(0.0f);
}

}  // namespace

void SplinePlacer::OnStart() {
    const Spline* spline = m_spline.Get();
    if (!spline) {
        skid::Log::Error("Spline is null");
        return;
    }
    if (m_objectToSpawn.empty()) {
        skid::Log::Error("Object to spawn on spline is null");
        return;
    }
    // An infinite density would keep the loop below from ending.
    if (!std::isfinite(m_density) || m_density <= 0.0f) return;
    const skid::Transform& splineSpace = spline->GetTransform();
    // The density need not be whole: 2.5 gives three copies, at 0, 0.4 and 0.8. The parameter
    // stays below 1, so a closed spline does not get two copies where its ends meet.
    for (int i = 0; static_cast<float>(i) < m_density; ++i) {
        const float t = static_cast<float>(i) / m_density;
        skid::GameObject* copy = GetScene().Instantiate(m_objectToSpawn, &GetTransform());
        if (!copy) {
            skid::Log::Error("SplinePlacer: no template named {}", m_objectToSpawn);
            // The same name would fail again for every further copy, so the loop ends here.
            return;
        }
        ++m_placed;
        const glm::vec3 point = spline->GetPoint(t);
        const glm::vec3 world = spline->IsInWorldSpace() ? point : splineSpace.TransformPoint(point);
        copy->GetTransform().SetPosition(world);
        if (!m_faceDirection) continue;
        // Faced in one space: the spline's world direction from the copy's world position.
        const glm::vec3 velocity = spline->GetVelocity(t);
        const glm::vec3 direction =
            spline->IsInWorldSpace() ? velocity : glm::mat3(splineSpace.LocalToWorldMatrix()) * velocity;
        // A zero velocity gives no direction to face, so the copy keeps its rotation. The axis is
        // taken from this object, not from the copy being turned.
        if (glm::dot(direction, direction) > 0.0f)
            copy->GetTransform().LookAt(world + direction, AxisOf(GetTransform(), m_rotationDirection));
    }
}

}  // namespace QNGameplay
