#pragma once

#include "platform/physics/Collision.h"
#include "platform/scene/Component.h"

#include <functional>

namespace QNGameplay {

// Sits on a part of a computer-driven car and hands each contact that part makes to the car's
// controller.
class CollisionDetector : public skid::Component {
public:
    using Callback = std::function<void(const skid::Collision&)>;

    // Replaces any earlier callback; none stops the forwarding.
    void Init(Callback callback) { m_callback = std::move(callback); }

    void OnCollisionEnter(const skid::Collision& collision) override {
        if (m_callback) m_callback(collision);
    }

private:
    Callback m_callback;
};

}  // namespace QNGameplay
