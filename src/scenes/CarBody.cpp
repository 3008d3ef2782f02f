/*
 * Puts the shared car numbers on physics components; a car needs both overloads, one for its body
 * and one for its box.
 */
#include "scenes/CarBody.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace QNScenes {

void CarBody::Apply(skid::Rigidbody& body) {
    body.SetMass(MASS);
    body.SetDrag(DRAG);
    body.SetAngularDrag(ANGULAR_DRAG);
}

void CarBody::Apply(skid::BoxCollider& collider) {
    collider.SetSize(SIZE);
    collider.SetCenter(COLLIDER_CENTRE);
    collider.SetFriction(FRICTION);
}

}  // namespace QNScenes
