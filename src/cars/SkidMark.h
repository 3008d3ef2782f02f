#pragma once

#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace skid {
class GameObject;
class MeshRenderer;
}  // namespace skid

namespace QNGameplay {

// One wheel's skid mark: while it rides in a car's skid-mark container it lays a dark strip on the
// road wherever the car slides; once the car leaves it behind (a take-off) it stays where it lies,
// fades and removes itself. The strip is drawn by an object of its own at the world's origin, so
// the road keeps it while the wheel moves on.
class SkidMark final : public skid::Component {
public:
    struct Look {
        float width = 0.35f;  // metres across
        glm::vec4 colour{0.05f, 0.05f, 0.05f, 0.7f};
        float minSlide = 3.0f;   // sideways metres per second that mark the road
        float spacing = 0.4f;    // metres between the strip's points
        int maxPoints = 240;     // the oldest go first beyond this
        float fadeAfter = 4.0f;  // scaled seconds a left-behind strip stays whole
        float fadeTime = 2.0f;   // scaled seconds it then takes to vanish
    };

    void SetLook(const Look& look);
    const Look& GetLook() const { return m_look; }

    // The strip as drawn (world space); none before the first slide.
    std::shared_ptr<const skid::Mesh> GetStrip() const { return m_strip; }
    skid::MeshRenderer* GetStripRenderer() const;
    size_t PointCount() const { return m_points.size(); }

    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    struct Point {
        glm::vec3 position;
        int stroke;  // points of one stroke join; a new slide starts a new stroke
    };
    void Record();
    void Fade();
    void RebuildStrip();

    Look m_look;
    std::vector<Point> m_points;
    int m_stroke = 0;
    bool m_strokeOpen = false;
    float m_leftFor = 0.0f;  // scaled seconds since the car left it behind
    std::shared_ptr<const skid::Mesh> m_strip;
    skid::ObjectRef<skid::GameObject> m_drawn;
};

}  // namespace QNGameplay
