/*
 * Records where a sliding wheel has been and turns those points into a flat mesh, then fades the
 * mesh once the wheel's object has no parent. The late update picks between the two: recording
 * adds spaced points and rebuilds the strip, fading lowers the colour's alpha and finally destroys
 * the object. The mesh sits on a separate scene object, which is created and destroyed along with
 * this component.
 */
#include "cars/SkidMark.h"

#include "cars/Car.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace QNGameplay {

void SkidMark::SetLook(const Look& look) {
    m_look = look;
    m_points.reserve(static_cast<size_t>(std::max(m_look.maxPoints, 2)));
    // Before OnCreate there is no renderer; the colour then reaches the strip when OnCreate reads
    // the look.
    if (skid::MeshRenderer* renderer = GetStripRenderer()) renderer->SetColor(m_look.colour);
}

skid::MeshRenderer* SkidMark::GetStripRenderer() const {
    skid::GameObject* drawn = m_drawn.Get();
    return drawn ? drawn->GetComponent<skid::MeshRenderer>() : nullptr;
}

void SkidMark::OnCreate() {
    skid::GameObject* drawn = GetScene().CreateGameObject("SkidMarkStrip");
    drawn->AddComponent<skid::MeshFilter>();
    drawn->AddComponent<skid::MeshRenderer>()->SetColor(m_look.colour);
    m_drawn = drawn;
    m_points.reserve(static_cast<size_t>(std::max(m_look.maxPoints, 2)));
}

void SkidMark::OnDestroy() {
    // The strip's object is not a child of this one, so it must be destroyed explicitly or it
    // would stay in the scene.
    if (skid::GameObject* drawn = m_drawn.Get()) GetScene().Destroy(drawn);
}

void SkidMark::OnLateUpdate() {
    if (GetTransform().GetParent())
        Record();
    else
        Fade();
}

void SkidMark::Record() {
    // Time counts from the latest separation, so riding in a parent again restarts it.
    m_leftFor = 0.0f;
    const Car* car = GetGameObject().GetComponentInParent<Car>();
    const bool sliding = car && car->IsGrounded() && car->State() != Car::CarState::JUMPING &&
                         std::fabs(car->GetSidewaysSpeed()) >= m_look.minSlide;
    if (!sliding) {
        m_strokeOpen = false;
        return;
    }
    const glm::vec3 here = GetTransform().GetPosition();
    // An open stroke has at least one point, because opening it is followed by a push and the
    // limit is at least two; back() relies on that.
    if (m_strokeOpen && glm::distance(m_points.back().position, here) < m_look.spacing) return;
    // A new number keeps the strip from bridging the gap between two slides.
    if (!m_strokeOpen) ++m_stroke;
    m_strokeOpen = true;
    if (m_points.size() >= static_cast<size_t>(std::max(m_look.maxPoints, 2)))
        m_points.erase(m_points.begin());
    m_points.push_back({here, m_stroke});
    RebuildStrip();
}

void SkidMark::Fade() {
    m_strokeOpen = false;
    m_leftFor += skid::Time::deltaTime();
    const float fading = m_look.fadeTime > 0.0f ? (m_leftFor - m_look.fadeAfter) / m_look.fadeTime : 1.0f;
    // With the default look the alpha is 0.7 up to 4 seconds, 0.35 at 5, and the object goes at 6.
    if (m_leftFor >= m_look.fadeAfter + m_look.fadeTime) {
        GetScene().Destroy(&GetGameObject());
        return;
    }
    if (skid::MeshRenderer* renderer = GetStripRenderer()) {
        glm::vec4 colour = m_look.colour;
        colour.a *= 1.0f - std::clamp(fading, 0.0f, 1.0f);
        renderer->SetColor(colour);
    }
}

void SkidMark::RebuildStrip() {
    skid::Mesh mesh;
    const float half = m_look.width * 0.5f;
    for (size_t i = 1; i < m_points.size(); ++i) {
        const Point& from = m_points[i - 1];
        const Point& to = m_points[i];
        if (from.stroke != to.stroke) continue;
        const glm::vec3 along = to.position - from.position;
        // The cross product with up is level and at right angles to the travel. For a step of 0.4
        // along z it is (0.4, 0, 0), scaled by 0.175 / 0.4 to half the default width.
        glm::vec3 across = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), along);
        const float length = glm::length(across);
        // A step straight up or down, or none at all, has no sideways direction and would divide
        // by zero.
        if (!(length > 1e-6f)) continue;
        across *= half / length;
        // Taken before the insert, so the indices point at this quad's own four corners.
        const auto first = static_cast<uint32_t>(mesh.positions.size());
        mesh.positions.insert(mesh.positions.end(), {from.position - across, from.position + across,
                                                     to.position + across, to.position - across});
        mesh.normals.insert(mesh.normals.end(), 4, glm::vec3(0.0f, 1.0f, 0.0f));
        mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    // A new mesh replaces the old one, so a holder of an earlier strip keeps it unchanged.
    m_strip = std::make_shared<const skid::Mesh>(std::move(mesh));
    if (skid::GameObject* drawn = m_drawn.Get())
        if (auto* filter = drawn->GetComponent<skid::MeshFilter>()) filter->SetSharedMesh(m_strip);
}

}  // namespace QNGameplay
