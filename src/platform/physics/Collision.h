#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace skid {

class Collider;
class GameObject;
class Rigidbody;

// One point where two colliders touch, as seen from the collider receiving the callback.
struct ContactPoint {
    glm::vec3 point{0.0f};    // world position, midway between the two surfaces
    glm::vec3 normal{0.0f};   // unit, from the other collider towards this one
    float separation = 0.0f;  // world units; negative while they overlap
};

// What OnCollisionEnter, OnCollisionStay and OnCollisionExit receive: the other side of a contact.
// The pointers stay valid for the callback; keep an ObjectRef to hold on to them longer.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the body the other collider moves with; none when static
    std::string tag;
    int layer = 0;
    // The other side's velocity minus this side's, both as they were before the step's solver
    // resolved the contact (metres per second). A car hitting a wall head on at 20 m/s reads 20 m/s
    // pointing back at the car.
    glm::vec3 relativeVelocity{0.0f};
    // Sum of the impulses the solver applied to this side this step (newton seconds).
    glm::vec3 impulse{0.0f};
    // Empty on exit.
    std::vector<ContactPoint> contacts;
};

// Where a ray met a collider.
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // of the surface hit, unit
    float distance = 0.0f;   // world units from the ray's origin
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the body the collider moves with, if any
    GameObject* gameObject = nullptr;
};

// Whether a query reports trigger colliders.
enum class TriggerQuery {
    IGNORE,
    HIT,
};

}  // namespace skid
