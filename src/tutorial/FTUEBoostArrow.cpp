/*
 * Keeps the guide arrow on the car, turned towards the target, and compares its direction with the
 * car's boost arrow. Follow does this on each late update and at once when a target is set; it
 * stores the result in m_matched, which the colour and the tutorial manager read.
 */
#include "tutorial/FTUEBoostArrow.h"

#include "cars/BoostArrow.h"
#include "cars/Car.h"
#include "platform/engine/Engine.h"
#include "platform/math/Rotation.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace QNGameplay {

void FTUEBoostArrow::SetSprite(skid::GameObject* sprite) {
    m_sprite = sprite;
    Show(false);
}

// A null target still shows the arrow, which then keeps the rotation it last had.
void FTUEBoostArrow::SetTarget(skid::Transform* target) {
    m_target = target ? &target->GetGameObject() : nullptr;
    Show(true);
    Follow();
}

void FTUEBoostArrow::Show(bool shown) {
    if (skid::GameObject* sprite = m_sprite.Get()) sprite->SetActive(shown);
}

bool FTUEBoostArrow::IsShown() const {
    const skid::GameObject* sprite = m_sprite.Get();
    return sprite && sprite->IsActiveSelf();
}

glm::vec4 FTUEBoostArrow::CurrentColour() const {
    return m_matched && skid::Input::Pointer().held ? m_colours.matched : m_colours.unmatched;
}

void FTUEBoostArrow::OnLateUpdate() {
    Follow();
}

void FTUEBoostArrow::Follow() {
    Car* car = m_car.Get();
    if (!car) return;
    skid::Transform& own = GetTransform();
    // Moved first, since the direction below is measured from the arrow's own position.
    own.SetPosition(car->GetTransform().GetPosition());
    if (skid::GameObject* target = m_target.Get()) {
        glm::vec3 towards = target->GetTransform().GetPosition() - own.GetPosition();
        towards.y = 0.0f;  // flat on the road
        // A target within about 0.0001 units gives no usable direction, so the last rotation
        // stays.
        if (glm::dot(towards, towards) > 1e-8f) own.SetRotation(skid::Rotation::LookRotation(towards));
    }
    const BoostArrow* boostArrow = car->GetBoostArrow();
    const glm::vec3 boost = boostArrow ? boostArrow->GetTransform().Forward() : car->GetTransform().Forward();
    // The dot product of two unit directions is the cosine of their angle: 8 degrees gives 0.9903
    // and matches, 9 degrees gives 0.9877 and doesn't.
    m_matched = glm::dot(own.Forward(), boost) > DOT_THRESHOLD;
    if (skid::GameObject* sprite = m_sprite.Get())
        if (auto* renderer = sprite->GetComponentInChildren<skid::MeshRenderer>(true))
            renderer->SetColor(CurrentColour());
}

}  // namespace QNGameplay
