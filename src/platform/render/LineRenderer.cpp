/*
 * Builds a flat ribbon mesh along a list of points and hands it to the MeshFilter and MeshRenderer
 * of the same object. A change of points or width goes through Rebuild, which computes the
 * distance along the line, then places a left and a right vertex at each point and joins
 * neighbouring pairs with two triangles. A colour change skips the rebuild, as colour is not part
 * of the mesh.
 */
#include "platform/render/LineRenderer.h"

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace skid {

void LineRenderer::OnCreate() {
    // Even without points this adds the filter and renderer where they are missing.
    Rebuild();
}

void LineRenderer::SetPositions(std::vector<glm::vec3> positions) {
    m_positions = std::move(positions);
    Rebuild();
}

void LineRenderer::SetWidthCurve(AnimationCurve curve) {
    m_widthCurve = std::move(curve);
    Rebuild();
}

void LineRenderer::SetColor(const glm::vec4& color) {
    m_color = color;
    if (auto* renderer = GetGameObject().GetComponent<MeshRenderer>()) renderer->SetColor(color);
}

void LineRenderer::Rebuild() {
    GameObject& object = GetGameObject();
    auto* filter = object.GetComponent<MeshFilter>();
    if (!filter) filter = object.AddComponent<MeshFilter>();
    auto* renderer = object.GetComponent<MeshRenderer>();
    if (!renderer) renderer = object.AddComponent<MeshRenderer>();
    renderer->SetColor(m_color);

    // A new mesh each time, because the previous one is shared and may still be in use by a
    // reader.
    auto mesh = std::make_shared<Mesh>();
    const size_t count = m_positions.size();
    // Running length up to each point: segments of 1 and 3 give 0, 1, 4, so the width curve is
    // read at 0, 0.25 and 1.
    std::vector<float> along(count, 0.0f);
    for (size_t i = 1; i < count; ++i)
        along[i] = along[i - 1] + glm::distance(m_positions[i - 1], m_positions[i]);
    const float total = count > 0 ? along.back() : 0.0f;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    glm::vec3 lastSide(1.0f, 0.0f, 0.0f);
    // Fewer than two points give an empty mesh, which still replaces the old ribbon.
    for (size_t i = 0; i < count && count >= 2; ++i) {
        const glm::vec3& before = m_positions[i > 0 ? i - 1 : i];
        const glm::vec3& after = m_positions[i + 1 < count ? i + 1 : i];
        // An inner point takes its direction from both neighbours, which makes the two segments
        // meet in a shared edge; an end point uses its one segment. A line along +z gets side +x.
        glm::vec3 side = glm::cross(up, after - before);
        side.y = 0.0f;
        // A vertical step or a repeated point has no sideways direction: keep the last one.
        const float length = glm::length(side);
        if (length > 1e-6f && std::isfinite(length)) lastSide = side / length;
        const float fraction = total > 0.0f ? along[i] / total : 0.0f;
        // A negative width would swap left and right and turn the triangles face down.
        const float half = 0.5f * std::max(m_widthCurve.Evaluate(fraction), 0.0f);
        const glm::vec3 centre = m_positions[i] + up * LIFT;
        mesh->positions.push_back(centre - lastSide * half);
        mesh->positions.push_back(centre + lastSide * half);
        mesh->normals.push_back(up);
        mesh->normals.push_back(up);
        if (i + 1 < count) {
            // Point i owns vertices 2i and 2i + 1, so point 1 starts the quad 2, 3, 4, 5. The last
            // point starts none.
            const auto left = static_cast<uint32_t>(2 * i);
            // Both triangles face up.
            mesh->indices.insert(mesh->indices.end(),
                                 {left, left + 2, left + 1, left + 1, left + 2, left + 3});
        }
    }
    filter->SetSharedMesh(std::move(mesh));
}

}  // namespace skid
