#pragma once

#include "platform/scene/Component.h"
#include "track/TrackData.h"

namespace skid {
class Rigidbody;
}

namespace QNGameplay {

// Carried by every barrel, cone and crate. A body on the object is held kinematic for its first
// frame, so an obstacle the track builder has just placed settles exactly where it was put before
// physics acts on it. The player's car hitting it gives a haptic pulse.
class Obstacle : public skid::Component {
public:
    using Type = ObstacleType;

    explicit Obstacle(Type type = Type::BARREL) : m_type(type) {}

    Type GetType() const { return m_type; }
    skid::Rigidbody* GetBody() const { return m_body; }
    void SetBody(skid::Rigidbody* body) { m_body = body; }

    // A moving obstacle: its pattern moves it by its transform, so its body stays kinematic (the
    // first frame's release would drop it out of its path), and the register measures it each frame.
    void SetMover(bool mover);
    bool IsMover() const { return m_mover; }

    // Whether the other side of a contact is (a part of) the player's car.
    static bool IsPlayersCar(const skid::Collision& collision);

    void OnCreate() override;
    void OnCollisionEnter(const skid::Collision& collision) override;

private:
    skid::Coroutine ReleaseBodyNextFrame();

    Type m_type;
    skid::Rigidbody* m_body = nullptr;
    bool m_mover = false;
};

}  // namespace QNGameplay
