#pragma once

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

#include <glm/glm.hpp>

#include <optional>

namespace QNGameplay {

// The arrow under the player's car that grows with the drag; it points along the car's heading.
// Its colour tells whether a release now would boost: a drag too short to count shows the arrow in
// its "too short" colour.
class BoostArrow final : public skid::Component {
public:
    struct Colours {
        glm::vec4 counts{1.0f};
        glm::vec4 tooShort{1.0f};
    };

    // Length along the car's heading; 0 hides it.
    void SetSize(float size) { GetTransform().SetLocalScale({1.0f, 1.0f, size}); }
    float GetSize() const { return GetTransform().GetLocalScale().z; }

    // The designer's two colours for the arrow's mesh (the first renderer on or under the arrow).
    void SetColours(const Colours& colours) {
        m_colours = colours;
        ShowCounts(m_counts);
    }
    void ShowCounts(bool counts) {
        m_counts = counts;
        if (!m_colours) return;
        if (skid::MeshRenderer* renderer = GetGameObject().GetComponentInChildren<skid::MeshRenderer>(true))
            renderer->SetColor(counts ? m_colours->counts : m_colours->tooShort);
    }
    bool ShowsCounts() const { return m_counts; }

private:
    std::optional<Colours> m_colours;
    bool m_counts = true;
};

}  // namespace QNGameplay
