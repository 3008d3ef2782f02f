#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/spline/SplineCurve.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace skid {

class Transform;

// A spline whose control points are the child objects of its object, in sibling order: each
// active child that is not being destroyed is one point, at its local position. The spline's own
// object stays at the identity transform, so those positions and every answer here are world
// positions.
//
// The curve is rebuilt by Refresh, synchronously. Adding or deleting points through the spline
// marks it dirty; so does SetDirty, for code that moved the points itself. A dirty spline, or one
// whose points moved or changed in number, refreshes itself in its next frame update. Queries
// answer from the last refresh.
class Spline final : public Component {
public:
    SplineInterpolation GetInterpolation() const { return m_interpolation; }
    void SetInterpolation(SplineInterpolation interpolation);

    // True once the curve has been built and no change is known to be waiting.
    bool IsInitialized() const { return m_refreshed && !m_dirty; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty() { m_dirty = true; }
    // Rebuilds the curve from the control points now.
    void Refresh();
    // Counts the refreshes, so a user of the curve (the extruder) can tell when to rebuild.
    uint64_t GetRevision() const { return m_revision; }

    // The control points as of the last refresh; a point destroyed since reads as none.
    size_t ControlPointCount() const { return m_controlPoints.size(); }
    Transform* GetControlPoint(size_t index) const;
    // The current control points, read from the children now.
    std::vector<Transform*> FindControlPoints() const;

    // New control points after the last one, as children named "CP" and a four-digit number.
    Transform* AddPoint(const glm::vec3& position);
    void AddPoints(std::span<const glm::vec3> positions);
    // Destroys the control point's object (the point is gone at the next refresh, which need not
    // wait for the end of the frame). A transform that is not one of its points is ignored.
    void DeleteControlPoint(Transform& point);
    void DeleteControlPoint(size_t index);

    const SplineCurve& Curve() const { return m_curve; }
    glm::vec3 GetPoint(float tf) const { return m_curve.GetPoint(tf); }
    glm::vec3 GetTangent(float tf) const { return m_curve.GetTangent(tf); }
    glm::quat GetOrientation(float tf) const { return m_curve.GetOrientation(tf); }
    float GetLength() const { return m_curve.GetLength(); }
    float TfToDistance(float tf) const { return m_curve.TfToDistance(tf); }
    float DistanceToTf(float distance) const { return m_curve.DistanceToTf(distance); }
    float GetNearestTf(const glm::vec3& point) const { return m_curve.GetNearestTf(point); }
    float ControlPointTf(size_t index) const { return m_curve.ControlPointTf(index); }

    void OnEnable() override;
    void OnUpdate() override;

private:
    bool PointsChanged() const;

    SplineInterpolation m_interpolation = SplineInterpolation::CATMULL_ROM;
    SplineCurve m_curve;
    std::vector<ObjectRef<GameObject>> m_controlPoints;  // as of the last refresh
    bool m_refreshed = false;
    bool m_dirty = false;
    bool m_warnedAboutTransform = false;
    uint64_t m_revision = 0;
    int m_nextPointNumber = 0;
};

}  // namespace skid
