/*
 * Samples a spline at even parameter steps and hands the points to a line renderer under this
 * object. The start step obtains the renderer, from a template copy or newly made, and fills it
 * once; later fills happen on fixed updates when real-time updating is on.
 */
#include "track/SplineDrawer.h"

#include "platform/log/Log.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "track/Spline.h"

#include <algorithm>
#include <vector>

namespace QNGameplay {

void SplineDrawer::OnStart() {
    if (!m_spline) {
        skid::Log::Error("Spline is null");
        return;
    }
    skid::LineRenderer* line = nullptr;
    if (!m_lineRenderTemplate.empty()) {
        if (skid::GameObject* copy = GetScene().Instantiate(m_lineRenderTemplate, &GetTransform()))
            line = copy->GetComponentInChildren<skid::LineRenderer>(true);
    }
    // Also reached when the template could not be instantiated or its copy holds no line renderer.
    if (!line) {
        skid::GameObject* child = GetScene().CreateGameObject(LINE_OBJECT_NAME, &GetTransform());
        line = child->AddComponent<skid::LineRenderer>();
    }
    if (m_lineMat) line->SetColor(*m_lineMat);
    line->SetWidthCurve(m_lineCurve);
    // Must be set before Fill, which reads the renderer from this reference.
    m_line = line;
    Fill();
}

void SplineDrawer::OnFixedUpdate() {
    if (m_updateInRealtime) Fill();
}

void SplineDrawer::Fill() {
    const Spline* spline = m_spline.Get();
    skid::LineRenderer* line = m_line.Get();
    if (!spline || !line) return;
    // At least one step, so the division below is never by zero. An accuracy of 4 samples 0, 0.25,
    // 0.5, 0.75 and 1.
    const int steps = std::max(m_accuracy, 1);
    std::vector<glm::vec3> points;
    points.reserve(static_cast<size_t>(steps) + 1);
    const skid::Transform& splineSpace = spline->GetTransform();
    const skid::Transform& lineSpace = line->GetTransform();
    for (int i = 0; i <= steps; ++i) {
        const glm::vec3 point = spline->GetPoint(static_cast<float>(i) / static_cast<float>(steps));
        // The line keeps its points in its own space, wherever the spline and the line stand.
        const glm::vec3 world = spline->IsInWorldSpace() ? point : splineSpace.TransformPoint(point);
        points.push_back(lineSpace.InverseTransformPoint(world));
    }
    line->SetPositions(std::move(points));
}

}  // namespace QNGameplay
