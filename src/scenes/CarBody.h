#pragma once

#include <glm/vec3.hpp>

namespace skid {
class BoxCollider;
class Rigidbody;
}  // namespace skid

namespace QNScenes {

// The body of every car in the race, the player's and the opponents' alike, so a ram between
// them is a fair fight. Designer values: metres, kilograms.
class CarBody {
public:
    static constexpr float MASS = 10.0f;
    static constexpr float DRAG = 0.1f;
    static constexpr float ANGULAR_DRAG = 5.0f;
    static constexpr glm::vec3 SIZE{2.0f, 1.0f, 4.0f};
    // The car's origin is where it stands on the road: the box stands on it, a little below, so
    // that the ground ray always starts above the surface it rests on.
    static constexpr glm::vec3 COLLIDER_CENTRE{0.0f, 0.4f, 0.0f};
    static constexpr float FRICTION = 0.0f;  // the grip model holds the car, not the surface

    // Mass and drags.
    static void Apply(skid::Rigidbody& body);
    // Size, centre and friction.
    static void Apply(skid::BoxCollider& collider);
};

}  // namespace QNScenes
