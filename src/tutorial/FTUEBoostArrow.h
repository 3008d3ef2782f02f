#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

namespace skid {
class GameObject;
class Transform;
}  // namespace skid

namespace QNGameplay {

class Car;

// The tutorial's guide: a flat arrow at the player's car pointing at the next target. It shows in
// its matched colour while the car's own boost arrow lies along it and the thumb is down.
class FTUEBoostArrow final : public skid::Component {
public:
    // Above this the two arrows count as lined up: within about 8 degrees.
    static constexpr float DOT_THRESHOLD = 0.99f;

    struct Colours {
        glm::vec4 matched{0.0f, 1.0f, 0.0f, 1.0f};
        glm::vec4 unmatched{1.0f, 0.0f, 0.0f, 1.0f};
    };
    // Scene set-up: the arrow's mesh (hidden until a target is set) and its two colours.
    void SetSprite(skid::GameObject* sprite);
    void SetColours(const Colours& colours) { m_colours = colours; }
    const Colours& GetColours() const { return m_colours; }
    void SetCar(Car* car) { m_car = car; }

    // Points at `target` and shows the arrow.
    void SetTarget(skid::Transform* target);
    void Show(bool shown);
    bool IsShown() const;
    bool matched() const { return m_matched; }
    // The colour the arrow shows now.
    glm::vec4 CurrentColour() const;

    void OnLateUpdate() override;

private:
    void Follow();

    skid::ObjectRef<skid::GameObject> m_sprite;
    Colours m_colours;
    skid::ObjectRef<Car> m_car;
    skid::ObjectRef<skid::GameObject> m_target;
    bool m_matched = false;
};

}  // namespace QNGameplay
