/*
 * Keeps a curve in step with the child objects that serve as its points. Edits made here only set
 * m_dirty; OnUpdate then calls Refresh, as it does when PointsChanged finds children altered from
 * outside. Refresh reads the points in sibling order into m_controlPoints and the curve, whose
 * lists must stay equal in length.
 */
#include "platform/spline/Spline.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <fmt/format.h>

namespace skid {

namespace {
// Refresh and PointsChanged both depend on this filter, since they must count the same children.
bool IsControlPoint(const Transform& child) {
    const GameObject& object = child.GetGameObject();
    return object.IsActiveSelf() && !object.IsDestroyRequested();
}
}  // namespace

void Spline::SetInterpolation(SplineInterpolation interpolation) {
    if (interpolation == m_interpolation) return;
    m_interpolation = interpolation;
    m_dirty = true;
}

std::vector<Transform*> Spline::FindControlPoints() const {
    std::vector<Transform*> points;
    for (Transform* child : GetTransform().Children())
        if (IsControlPoint(*child)) points.push_back(child);
    return points;
}

Transform* Spline::GetControlPoint(size_t index) const {
    if (index >= m_controlPoints.size()) return nullptr;
    GameObject* object = m_controlPoints[index].Get();
    return object && !object->IsDestroyRequested() ? &object->GetTransform() : nullptr;
}

void Spline::Refresh() {
    const Transform& own = GetTransform();
    if (!m_warnedAboutTransform && own.LocalToWorldMatrix() != glm::mat4(1.0f)) {
        m_warnedAboutTransform = true;
        Log::Warn("spline \"{}\" is not at the identity transform; its points are read as world positions",
                  GetGameObject().GetName());
    }
    std::vector<Transform*> points = FindControlPoints();
    std::vector<glm::vec3> positions;
    positions.reserve(points.size());
    // The references are replaced even when the curve is kept below: recreated points may sit at
    // the same positions, and PointsChanged would otherwise report a change on each frame.
    m_controlPoints.clear();
    for (Transform* point : points) {
        positions.push_back(point->GetLocalPosition());
        m_controlPoints.emplace_back(&point->GetGameObject());
    }
    // Cleared ahead of the early return, or an unchanged spline would refresh every frame.
    m_dirty = false;
    // The same points again (a track rebuilt after a restart) keep the curve and its revision, so
    // nothing built from the spline is built again.
    if (m_refreshed && positions == m_curve.Points() && m_interpolation == m_curve.GetInterpolation()) return;
    m_curve = SplineCurve(std::move(positions), m_interpolation);
    m_refreshed = true;
    ++m_revision;
}

bool Spline::PointsChanged() const {
    const std::vector<glm::vec3>& known = m_curve.Points();
    size_t index = 0;
    for (Transform* child : GetTransform().Children()) {
        if (!IsControlPoint(*child)) continue;
        // The size test comes first because it guards the indexing of both lists.
        if (index >= known.size() || m_controlPoints[index].Get() != &child->GetGameObject() ||
            child->GetLocalPosition() != known[index])
            return true;
        ++index;
    }
    // Fewer points also count as a change: with 4 known and the last one removed, the loop ends at
    // 3.
    return index != known.size();
}

// Numbers are not reused after a deletion: CP0000, CP0001 and so on.
Transform* Spline::AddPoint(const glm::vec3& position) {
    GameObject* point =
        GetScene().CreateGameObject(fmt::format("CP{:04}", m_nextPointNumber++), &GetTransform());
    point->GetTransform().SetLocalPosition(position);
    m_dirty = true;
    return &point->GetTransform();
}

void Spline::AddPoints(std::span<const glm::vec3> positions) {
    for (const glm::vec3& position : positions) AddPoint(position);
}

void Spline::DeleteControlPoint(Transform& point) {
    if (point.GetParent() != &GetTransform() || !IsControlPoint(point)) return;
    GetScene().Destroy(&point.GetGameObject());
    m_dirty = true;
}

// The index counts the points as they are now, whereas GetControlPoint counts those of the last
// refresh.
void Spline::DeleteControlPoint(size_t index) {
    std::vector<Transform*> points = FindControlPoints();
    if (index < points.size()) DeleteControlPoint(*points[index]);
}

void Spline::OnEnable() {
    if (!m_refreshed) Refresh();
}

void Spline::OnUpdate() {
    if (m_dirty || PointsChanged()) Refresh();
}

}  // namespace skid
